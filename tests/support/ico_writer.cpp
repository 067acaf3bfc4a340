#include "tests/support/ico_writer.h"

namespace qvrtest {

namespace {

void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

std::string Dib(const IcoImageSpec& spec) {
  std::string d;
  const uint32_t palette = spec.bpp <= 8 ? (1u << spec.bpp) : 0;
  Put32(d, 40);
  Put32(d, static_cast<uint32_t>(spec.width));
  Put32(d, static_cast<uint32_t>(spec.height * 2));
  Put16(d, 1);
  Put16(d, static_cast<uint32_t>(spec.bpp));
  Put32(d, 0);
  Put32(d, 0);
  Put32(d, 0);
  Put32(d, 0);
  Put32(d, 0);
  Put32(d, 0);
  for (uint32_t i = 0; i < palette; ++i) Put32(d, i * 0x010101u);  // grey ramp
  const size_t stride = ((static_cast<size_t>(spec.width) * spec.bpp + 31) / 32) * 4;
  for (int y = spec.height - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < spec.width; ++x) {
      const uint32_t p = spec.pixel ? spec.pixel(x, y) : 0;
      if (spec.bpp == 32) {
        for (int b = 0; b < 4; ++b) row[x * 4 + b] = static_cast<char>((p >> (8 * b)) & 0xFF);
      } else if (spec.bpp == 24) {
        for (int b = 0; b < 3; ++b) row[x * 3 + b] = static_cast<char>((p >> (8 * b)) & 0xFF);
      } else {
        const size_t bit = static_cast<size_t>(x) * spec.bpp;
        row[bit / 8] = static_cast<char>(row[bit / 8] | ((p & ((1u << spec.bpp) - 1)) << (8 - spec.bpp - bit % 8)));
      }
    }
    d += row;
  }
  const size_t mask_stride = ((static_cast<size_t>(spec.width) + 31) / 32) * 4;
  for (int y = spec.height - 1; y >= 0; --y) {
    std::string row(mask_stride, '\0');
    for (int x = 0; x < spec.width; ++x) {
      if (spec.transparent && spec.transparent(x, y)) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
    d += row;
  }
  return d;
}

}  // namespace

std::string IcoFile(const std::vector<IcoImageSpec>& images) {
  std::string out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(images.size()));
  std::vector<std::string> dibs;
  for (const auto& spec : images) dibs.push_back(Dib(spec));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    out.push_back(static_cast<char>(images[i].width & 0xFF));
    out.push_back(static_cast<char>(images[i].height & 0xFF));
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(images[i].bpp));
    Put32(out, static_cast<uint32_t>(dibs[i].size()));
    Put32(out, offset);
    offset += static_cast<uint32_t>(dibs[i].size());
  }
  for (const auto& d : dibs) out += d;
  return out;
}

}  // namespace qvrtest
