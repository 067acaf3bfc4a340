// Writes a presented picture as a 24-bit BMP file (frame dumps of headless
// runs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pf {

namespace by_path {
// pixels: B, G, R, X bytes, rows top-down, width * height * 4 bytes. `path`
// is in the folder the tester named for frame dumps (QVR_FRAME_DIR).
bool WriteFrameBmp(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height);
}  // namespace by_path
// "DIR/frame_NNNNNN.bmp" for presented frame `number`.
std::string FrameDumpPath(const std::string& dir, uint64_t number);

}  // namespace pf
