/*
 * Decodes frame BMPs and X window dumps into the same top-down 0xRRGGBB picture, then measures
 * such pictures. Both readers check sizes against the bytes at hand before they touch a pixel,
 * with 64-bit arithmetic. The frame helpers read a file and decode it anew on each call. The
 * quantising functions share Widen with the dump reader, so an expected colour and a dumped one
 * are rounded alike.
 */
#include "tests/support/screen_pictures.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "tests/support/temp_dir.h"

namespace qvrtest {

namespace {

// The fixed part of an X window dump header: 25 big-endian 32-bit fields.
enum XwdField {
  // Each value is the field's index in the file, so the order must not change: kPixmapWidth is 4
  // and is read at byte 16.
  kHeaderSize,
  kFileVersion,
  kPixmapFormat,
  kPixmapDepth,
  kPixmapWidth,
  kPixmapHeight,
  kXOffset,
  kByteOrder,
  kBitmapUnit,
  kBitmapBitOrder,
  kBitmapPad,
  kBitsPerPixel,
  kBytesPerLine,
  kVisualClass,
  kRedMask,
  kGreenMask,
  kBlueMask,
  kBitsPerRgb,
  kColormapEntries,
  kColorCount,
  kWindowWidth,
  kWindowHeight,
  kWindowX,
  kWindowY,
  kWindowBorderWidth,
  // Stays last, so that it equals the number of fields: 25, which makes the shortest header 100
  // bytes.
  kXwdFieldCount,
};
constexpr uint32_t kXwdVersion = 7;
constexpr uint32_t kZPixmap = 2;
constexpr uint32_t kTrueColor = 4, kDirectColor = 5;
constexpr uint32_t kMsbFirst = 1;
constexpr size_t kXwdColorSize = 12;
// Far beyond any screen; keeps the size arithmetic small.
constexpr uint32_t kMaxSide = 1 << 15;

uint32_t BigEndian32(const std::string& b, size_t at) {
  const auto* p = reinterpret_cast<const uint8_t*>(b.data() + at);
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t LittleEndian32(const std::string& b, size_t at) {
  uint32_t v = 0;
  // memcpy allows the unaligned offsets of a BMP header, such as 10 and 18. It takes the machine's
  // own byte order, so the result relies on a little-endian host.
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Scales a channel to 0-255 with rounding, so that full stays full: of 5 bits, 31 gives 255 and 16
// gives (4080 + 15) / 31 = 132. Wider channels keep their top 8 bits. Needs at least 1 bit, or the
// division is by zero.
int Widen(uint32_t v, int bits) {
  if (bits >= 8) return int(v >> (bits - 8));
  const uint32_t top = (1u << bits) - 1;
  return int((v * 255 + top / 2) / top);
}

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool ReadFrameBmp(const std::string& b, RgbPicture& out) {
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || (LittleEndian32(b, 28) & 0xFFFF) != 24) return false;
  const uint32_t offset = LittleEndian32(b, 10), width = LittleEndian32(b, 18), height = LittleEndian32(b, 22);
  // The height is read as unsigned, so a top-down BMP, whose height is negative, becomes huge and
  // is refused here.
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes and is stored in 16.
  const uint64_t stride = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
  if (offset + stride * height > b.size()) return false;
  out = RgbPicture{};
  out.width = int(width);
  out.height = int(height);
  out.pixels.resize(uint64_t(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    // The file's first row is the picture's lowest, so row 0 comes from file row height - 1.
    const auto* row = reinterpret_cast<const uint8_t*>(b.data() + offset + stride * (height - 1 - y));
    for (uint32_t x = 0; x < width; ++x)
      out.pixels[uint64_t(y) * width + x] = uint32_t(row[x * 3 + 2]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3];
  }
  return true;
}

int64_t FrameCentreMean(const std::string& path, int side) {
  RgbPicture picture;
  if (side <= 0 || !ReadFrameBmp(TempDir::ReadFile(path), picture) || picture.width < side || picture.height < side)
    return -1;
  uint64_t sum[3] = {};
  // A side of 4 in a width of 10 starts at 5 - 2 = 3 and covers columns 3 to 6.
  const int left = picture.width / 2 - side / 2, top = picture.height / 2 - side / 2;
  for (int y = top; y < top + side; ++y)
    for (int x = left; x < left + side; ++x)
      for (int k = 0; k < 3; ++k) sum[k] += uint64_t(Channel(picture.At(x, y), k));
  const uint64_t count = uint64_t(side) * uint64_t(side);
  // Sums are indexed as Channel does, blue first, so red is sum[2]. Each mean is rounded down, and
  // the 64-bit result keeps -1 apart from every colour.
  return int64_t(sum[2] / count) << 16 | int64_t(sum[1] / count) << 8 | int64_t(sum[0] / count);
}

int64_t FramePixel(const std::string& path, int x, int y) {
  RgbPicture picture;
  if (!ReadFrameBmp(TempDir::ReadFile(path), picture) || x < 0 || y < 0 || x >= picture.width || y >= picture.height)
    return -1;
  return picture.At(x, y);
}

bool ReadXwd(const std::string& b, RgbPicture& out, std::string* error) {
  if (b.size() < kXwdFieldCount * 4) return Fail(error, "shorter than a dump header");
  uint32_t h[kXwdFieldCount];
  for (size_t i = 0; i < kXwdFieldCount; ++i) h[i] = BigEndian32(b, i * 4);
  if (h[kFileVersion] != kXwdVersion) return Fail(error, "not a version 7 dump");
  if (h[kPixmapFormat] != kZPixmap) return Fail(error, "not a Z pixmap");
  if (h[kVisualClass] != kTrueColor && h[kVisualClass] != kDirectColor)
    return Fail(error, "not a true- or direct-colour picture");
  const uint32_t width = h[kPixmapWidth], height = h[kPixmapHeight], bpp = h[kBitsPerPixel];
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return Fail(error, "bad size");
  if (bpp != 16 && bpp != 24 && bpp != 32) return Fail(error, "unsupported bits per pixel " + std::to_string(bpp));
  const uint32_t bytes = bpp / 8;
  // Rows may be longer than their pixels because of padding, so the reader steps by the stored row
  // length, not by the width.
  if (uint64_t(h[kBytesPerLine]) < uint64_t(width) * bytes) return Fail(error, "rows shorter than the width");
  if (h[kHeaderSize] < kXwdFieldCount * 4) return Fail(error, "bad header size");
  // The pixels follow the header, whose stated size includes the window's name, and the colour
  // table, which is skipped.
  const uint64_t data = uint64_t(h[kHeaderSize]) + uint64_t(h[kColorCount]) * kXwdColorSize;
  if (data + uint64_t(h[kBytesPerLine]) * height > b.size()) return Fail(error, "pixels cut short");

  const uint32_t masks[3] = {h[kRedMask], h[kGreenMask], h[kBlueMask]};
  int shifts[3];
  out = RgbPicture{};
  for (int k = 0; k < 3; ++k) {
    // An empty mask would give a shift of 32 and a channel of 0 bits, which Widen cannot divide
    // by.
    if (masks[k] == 0) return Fail(error, "a colour mask is empty");
    // The lowest set bit gives the shift and the number of set bits the depth: 0xF800 gives 11 and
    // 5.
    shifts[k] = std::countr_zero(masks[k]);
    out.channel_bits[k] = std::popcount(masks[k]);
  }
  out.width = int(width);
  out.height = int(height);
  // Signed, because a window can lie partly left of or above the screen: 0xFFFFFFF6 is -10.
  out.left = static_cast<int32_t>(h[kWindowX]);
  out.top = static_cast<int32_t>(h[kWindowY]);
  out.pixels.resize(uint64_t(width) * height);
  const bool msb_first = h[kByteOrder] == kMsbFirst;
  for (uint32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(b.data() + data + uint64_t(h[kBytesPerLine]) * y);
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + uint64_t(x) * bytes;
      uint32_t v = 0;
      // Puts the least significant byte first whatever the dump's order: bytes F8 00, most
      // significant first, give 0xF800, which under a red mask of 0xF800 becomes full red.
      for (uint32_t i = 0; i < bytes; ++i) v |= uint32_t(p[msb_first ? bytes - 1 - i : i]) << (8 * i);
      uint32_t rgb = 0;
      for (int k = 0; k < 3; ++k) rgb = rgb << 8 | uint32_t(Widen((v & masks[k]) >> shifts[k], out.channel_bits[k]));
      out.pixels[uint64_t(y) * width + x] = rgb;
    }
  }
  return true;
}

int QuantiseChannel(int value, int bits) {
  if (bits >= 8) return value;
  // Dropping the low bits first mimics the shallower screen: 200 at 5 bits becomes 25, widened to
  // 206.
  return Widen(uint32_t(value) >> (8 - bits), bits);
}

uint32_t QuantisePixel(uint32_t rgb, const int channel_bits[3]) {
  uint32_t out = 0;
  for (int k = 0; k < 3; ++k)
    out = out << 8 | uint32_t(QuantiseChannel(int(rgb >> (16 - 8 * k) & 0xFF), channel_bits[k]));
  return out;
}

// Takes the mean position of the matching pixels, rounded down. With band_rows 5 and a first match
// in row 20, rows 20 to 25 count, and a row without a match does not end the band. On failure x
// and y are left unset.
bool CentreOfFirstBand(const RgbPicture& picture, int top, int band_rows, bool (*match)(uint32_t rgb), int* x, int* y) {
  int first = -1;
  int64_t sum_x = 0, sum_y = 0, count = 0;
  for (int row = std::max(top, 0); row < picture.height && (first < 0 || row <= first + band_rows); ++row)
    for (int col = 0; col < picture.width; ++col) {
      if (!match(picture.At(col, row))) continue;
      if (first < 0) first = row;
      sum_x += col;
      sum_y += row;
      ++count;
    }
  if (count == 0) return false;
  *x = static_cast<int>(sum_x / count);
  *y = static_cast<int>(sum_y / count);
  return true;
}

PictureDistance DistanceFromEngine(const RgbPicture& shown, const std::vector<uint8_t>& bgra, int width, int height) {
  PictureDistance d;
  auto dark = [](int r, int g, int b) { return r + g + b < 3 * 100; };
  // Compares only the area both pictures share; each keeps its own row width for indexing.
  for (int y = 0; y < std::min(height, shown.height); ++y) {
    for (int x = 0; x < std::min(width, shown.width); ++x) {
      const uint8_t* p = &bgra[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      const uint32_t s = shown.At(x, y);
      bool is_far = false;
      for (int k = 0; k < 3; ++k) {
        // channel_bits runs red to blue while k runs blue to red, hence 2 - k. The slack grows
        // with the step of the channel: 102 at 8 bits, 108 at 6 and 116 at 5.
        const int slack = 100 + 2 * (1 << (8 - shown.channel_bits[2 - k]));
        is_far = is_far || std::abs(Channel(s, k) - p[k]) > slack;
      }
      // Adds 1 at most for a pixel, however many of its channels are off.
      d.far += is_far;
      const bool engine_ink = dark(p[2], p[1], p[0]);
      d.ink += engine_ink;
      // Counts a mismatch either way, ink missing on the screen or dark where the engine drew
      // none, so it can exceed the ink count.
      d.ink_moved += engine_ink != dark(Channel(s, 2), Channel(s, 1), Channel(s, 0));
    }
  }
  return d;
}

}  // namespace qvrtest
