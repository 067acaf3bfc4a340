// Icons: the window icon a game names in its settings (an .ico file), decoded
// into pixels the window server shows.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;  // B, G, R, A per pixel, rows top-down
};

// Decodes the image of an .ico file that best fits a large icon (32 x 32, the
// most colours). Only uncompressed images are taken; false when the file holds
// none or is malformed. Every size and offset is checked against the file.
bool DecodeIconFile(std::span<const uint8_t> file, IconImage& out);

// Loads icon number `index` of a file (an .ico file holds one icon: index 0)
// that a name confined below `base` names (ResolveConfinedBelow), read
// beneath the base so that a link swapped in after the check leads nowhere
// outside it. Returns a handle for window classes, or 0 when there is no such
// icon.
uintptr_t LoadIconFromFileBeneath(const std::string& base, std::string_view below, int index);
namespace by_path {
// The same for a file at a path the player gives (see os/by_path_files.h).
uintptr_t LoadIconFromFile(const std::string& host_path, int index);
}  // namespace by_path

// Loads a built-in icon (resources/icons.txt); 0 when there is none.
uintptr_t LoadIconResource(int32_t id);
// The decoded icon of a handle, or null. The window server reads it on its
// own thread while the game may destroy the handle: the pixels stay whole
// for as long as the caller holds them.
std::shared_ptr<const IconImage> FindIcon(uintptr_t handle);
void DestroyIcon(uintptr_t handle);

}  // namespace pf
