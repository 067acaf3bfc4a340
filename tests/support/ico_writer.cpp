/*
 * Builds icon files in memory with every number in little-endian order. Each image becomes a
 * bitmap of its own, colour rows first and a one-bit mask after them. All bitmaps are made before
 * the directory is written, because its entries give each one's size and offset.
 */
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

std::string Dib(const IcoImageLayout& layout) {
  std::string d;
  // Only depths up to 8 carry a palette: 4 bpp gives 16 entries, 24 and 32 give none.
  const uint32_t palette = layout.bpp <= 8 ? (1u << layout.bpp) : 0;
  Put32(d, 40);
  Put32(d, static_cast<uint32_t>(layout.width));
  // The icon format counts colour and mask rows together, so a 32-pixel image stores 64.
  Put32(d, static_cast<uint32_t>(layout.height * 2));
  Put16(d, 1);
  Put16(d, static_cast<uint32_t>(layout.bpp));
  Put32(d, 0);
  Put32(d, 0);
  Put32(d, 0);
  Put32(d, 0);
  Put32(d, 0);
  Put32(d, 0);
  for (uint32_t i = 0; i < palette; ++i) Put32(d, i * 0x010101u);  // grey ramp
  // Rows are padded to four bytes: 3 pixels at 24 bpp are 72 bits, so (72 + 31) / 32 * 4 = 12
  // bytes.
  const size_t stride = ((static_cast<size_t>(layout.width) * layout.bpp + 31) / 32) * 4;
  for (int y = layout.height - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < layout.width; ++x) {
      const uint32_t p = layout.pixel ? layout.pixel(x, y) : 0;
      if (layout.bpp == 32) {
        for (int b = 0; b < 4; ++b) row[x * 4 + b] = static_cast<char>((p >> (8 * b)) & 0xFF);
      } else if (layout.bpp == 24) {
        for (int b = 0; b < 3; ++b) row[x * 3 + b] = static_cast<char>((p >> (8 * b)) & 0xFF);
      } else {
        const size_t bit = static_cast<size_t>(x) * layout.bpp;
        // Pixels fill a byte from its high bits: at 4 bpp, x = 0 shifts by 4 and x = 1 by 0.
        row[bit / 8] = static_cast<char>(row[bit / 8] | ((p & ((1u << layout.bpp) - 1)) << (8 - layout.bpp - bit % 8)));
      }
    }
    d += row;
  }
  const size_t mask_stride = ((static_cast<size_t>(layout.width) + 31) / 32) * 4;
  for (int y = layout.height - 1; y >= 0; --y) {
    std::string row(mask_stride, '\0');
    for (int x = 0; x < layout.width; ++x) {
      if (layout.transparent && layout.transparent(x, y))
        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
    d += row;
  }
  return d;
}

}  // namespace

std::string IcoFile(const std::vector<IcoImageLayout>& images) {
  std::string out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(images.size()));
  std::vector<std::string> dibs;
  for (const auto& layout : images) dibs.push_back(Dib(layout));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    // One byte holds the width, so 256 is stored as 0, which the format reads as 256.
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
