#include "platform/ui/frame_dump.h"

#include <cstdio>
#include <string_view>

#include "platform/os/by_path_files.h"
#include "platform/os/fs_whole_file.h"

namespace pf {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::string FrameDumpPath(const std::string& dir, uint64_t number) {
  char name[40];
  std::snprintf(name, sizeof(name), "frame_%06llu.bmp", static_cast<unsigned long long>(number));
  return dir + "/" + name;
}

bool by_path::WriteFrameBmp(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height) {
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return false;
  const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t image = row * static_cast<uint32_t>(height);
  std::vector<uint8_t> out;
  out.reserve(54 + image);
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + image);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));  // positive: rows bottom-up
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, image);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  // The rows are written in place, into a buffer sized once (the resize
  // zeroes each row's padding): a test may dump every frame, and a push per
  // byte made that slow.
  const size_t header = out.size();
  out.resize(header + image);
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* src = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    uint8_t* dst = out.data() + header + static_cast<size_t>(height - 1 - y) * row;
    for (int x = 0; x < width; ++x, src += 4, dst += 3) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
    }
  }
  // Written beside the target and renamed, so a reader never sees half a
  // file. A dump is a test's record, rewritten every few frames: it is not
  // worth a flush to disk.
  const std::string_view bytes(reinterpret_cast<const char*>(out.data()), out.size());
  return by_path::WriteWholeFileAtomically(path, bytes, FlushToDisk::kNo) == WholeFileResult::kOk;
}

}  // namespace pf
