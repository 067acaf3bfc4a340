#include "platform/ui/frame_dump.h"

#include <cstdio>
#include <string_view>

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

bool WriteFrameBmp(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height) {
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
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* src = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    for (int x = 0; x < width; ++x) {
      out.push_back(src[x * 4 + 0]);
      out.push_back(src[x * 4 + 1]);
      out.push_back(src[x * 4 + 2]);
    }
    for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < row; ++pad) out.push_back(0);
  }
  // Written beside the target and renamed, so a reader never sees half a
  // file. A dump is a test's record, rewritten every few frames: it is not
  // worth a flush to disk.
  const std::string_view bytes(reinterpret_cast<const char*>(out.data()), out.size());
  return WriteWholeFileAtomically(path, bytes, FlushToDisk::kNo) == WholeFileResult::kOk;
}

}  // namespace pf
