#include "tools/banner_picture.h"

#include <cstring>
#include <string>

#include "core/shared_buffer.h"
#include "graphics/image_bmp.h"
#include "platform/os/fs_path.h"
#include "platform/os/fs_whole_file.h"

namespace qn {

namespace {
// A banner is a small picture; a larger file is not one.
inline constexpr uint64_t kBannerMaxFileBytes = 16ull << 20;
}  // namespace

bool LoadBannerPicture(std::string_view game_name, qnBannerPicture& out) {
  out = qnBannerPicture{};
  std::string below, bytes;
  if (game_name.empty() || !pf::ResolveConfinedBelow(".", game_name, below)) return false;
  // Read beneath the game folder where the name was checked: a link swapped
  // in meanwhile shows no picture from outside.
  if (pf::ReadWholeFileBeneath(".", below, kBannerMaxFileBytes, bytes) != pf::WholeFileResult::kOk) return false;
  qnSharedBufferRef source;
  source.Borrow(reinterpret_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  qnImageBmp image;
  if (!image.Decode(source, 0) || image.bpp != 4 || !image.pixels || image.width == 0 || image.height == 0)
    return false;
  out.width = static_cast<int32_t>(image.width);
  out.height = static_cast<int32_t>(image.height);
  out.bgra.resize(static_cast<size_t>(image.width) * image.height * 4);
  for (uint32_t y = 0; y < image.height; ++y) {
    uint8_t* row = out.bgra.data() + static_cast<size_t>(y) * image.width * 4;
    std::memcpy(row, image.PixelAddress(0, y), static_cast<size_t>(image.width) * 4);
    for (uint32_t x = 0; x < image.width; ++x) row[x * 4 + 3] = 0xFF;
  }
  return true;
}

}  // namespace qn
