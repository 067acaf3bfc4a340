// Colour and depth operations on a picture in place.
#include <algorithm>
#include <cstring>

#include "core/shared_buffer.h"
#include "graphics/image.h"

namespace {

// Grey weights as single-precision constants, truncated: white gives 254.
struct GreyTables {
  // Each channel is truncated on its own, so the losses add up: 255 gives 76, 149 and 29.
  uint8_t r[256], g[256], b[256];
  GreyTables() {
    for (int i = 0; i < 256; ++i) {
      r[i] = uint8_t(int(float(i) * 0.298912f));
      g[i] = uint8_t(int(float(i) * 0.586611f));
      b[i] = uint8_t(int(float(i) * 0.114478f));
    }
  }
  // Pixel bytes run blue, green, red. The sum never exceeds 254, so callers can narrow it to a
  // byte.
  uint32_t Grey(const uint8_t* p) const { return uint32_t(r[p[2]]) + g[p[1]] + b[p[0]]; }
};

const GreyTables& Grey() {
  static const GreyTables tables;
  return tables;
}

// Calls f(pixel) for every 4-byte pixel.
template <typename F>
void ForEachPixel32(qnImage& image, F&& f) {
  // The address is taken afresh for every row because the stride may be longer than the pixels.
  // Callers check the depth first, as the step is fixed at 4 bytes.
  for (uint32_t y = 0; y < image.height; ++y) {
    uint8_t* p = image.PixelAddress(0, y);
    for (uint32_t x = 0; x < image.width; ++x, p += 4) f(p);
  }
}

bool Is32(const qnImage& image) { return image.bpp == 4 && image.pixels; }

}  // namespace

int qnImage::ToGrayscale() {
  if (!Is32(*this)) return 0;
  const GreyTables& t = Grey();
  // The grey is computed from all three colours before any is overwritten; alpha stays as it was.
  ForEachPixel32(*this, [&t](uint8_t* p) { p[0] = p[1] = p[2] = uint8_t(t.Grey(p)); });
  return 1;
}

int qnImage::ToSepia() {
  if (!Is32(*this)) return 0;
  const GreyTables& t = Grey();
  ForEachPixel32(*this, [&t](uint8_t* p) {
    uint32_t y = t.Grey(p);
    // Each shift is clamped before narrowing so that no byte wraps: grey 240 becomes blue 205,
    // green 245, red 255, and grey 20 becomes 0, 25, 50.
    p[0] = uint8_t(y < 35 ? 0 : y - 35);
    p[1] = uint8_t(y >= 251 ? 255 : y + 5);
    p[2] = uint8_t(y >= 226 ? 255 : y + 30);
  });
  return 1;
}

int qnImage::InvertColors() {
  if (!Is32(*this)) return 0;
  ForEachPixel32(*this, [](uint8_t* p) {
    p[0] = uint8_t(255 - p[0]);
    p[1] = uint8_t(255 - p[1]);
    p[2] = uint8_t(255 - p[2]);
  });
  return 1;
}

int qnImage::MultiplyColor(uint32_t argb) {
  if (bpp != 4) return 0;
  // Having no pixels counts as success here; only a wrong depth fails.
  if (!pixels || height == 0) return 1;
  uint32_t k[4] = {argb & 0xFF, (argb >> 8) & 0xFF, (argb >> 16) & 0xFF, argb >> 24};
  ForEachPixel32(*this, [&k](uint8_t* p) {
    // 255 leaves a channel unchanged and other factors round down: 200 times 128 gives 100.
    for (int c = 0; c < 4; ++c) p[c] = uint8_t(p[c] * k[c] / 255);
  });
  // Only an alpha factor below 255 can alter alphas, so only then is the known transparency
  // dropped.
  if (k[3] != 255) transparency = kTransparencyUnknown;
  return 1;
}

int qnImage::ScaleChannels(uint32_t red_percent, uint32_t green_percent, uint32_t blue_percent) {
  if (!Is32(*this)) return 0;
  if (red_percent == 100 && green_percent == 100 && blue_percent == 100) return 1;
  uint8_t table[3][256];
  // Same order as the pixel bytes, not as the parameters.
  uint32_t percent[3] = {blue_percent, green_percent, red_percent};
  for (int c = 0; c < 3; ++c) {
    // The 64-bit index keeps the product from overflowing at huge percentages. At 150, 101 becomes
    // 151 and 200 is capped at 255.
    for (uint64_t i = 0; i < 256; ++i) table[c][i] = uint8_t(std::min<uint64_t>(i * percent[c] / 100, 255));
  }
  ForEachPixel32(*this, [&table](uint8_t* p) {
    for (int c = 0; c < 3; ++c) p[c] = table[c][p[c]];
  });
  return 1;
}

int qnImage::MakeOpaque() {
  if (!pixels) return 0;
  if (bpp == 4) {
    ForEachPixel32(*this, [](uint8_t* p) { p[3] = 255; });
    transparency = kTransparencyNone;
  } else if (bpp == 2) {
    for (uint32_t y = 0; y < height; ++y) {
      uint8_t* p = PixelAddress(0, y);
      // 4444 pixels keep alpha in the high four bits of the second byte; the low four are colour
      // and must survive.
      for (uint32_t x = 0; x < width; ++x, p += 2) p[1] |= 0xF0;
    }
  }
  return 1;
}

int qnImage::ConvertTo32() {
  if (bpp != 3 || !pixels) return 0;
  if (!ImageSizeAllowed(width, height, 4)) return 0;
  uint64_t row = uint64_t(width) * 4;
  auto* block = static_cast<uint8_t*>(qn::AllocSharedBuffer(row * height));
  if (!block) return 0;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* s = PixelAddress(0, y);
    uint8_t* d = block + y * row;
    for (uint32_t x = 0; x < width; ++x, s += 3, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = 255;
    }
  }
  AdoptPixels(block, width, height, 4, uint32_t(row), uint32_t(row * height));
  transparency = kTransparencyNone;
  return 1;
}

int qnImage::FlattenOnWhite() {
  if (!Is32(*this)) return 0;
  uint64_t row = ImageStride(width, 3);
  auto* block = static_cast<uint8_t*>(qn::AllocSharedBuffer(row * height));
  if (!block) return 0;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* s = PixelAddress(0, y);
    uint8_t* d = block + y * row;
    for (uint32_t x = 0; x < width; ++x, s += 4, d += 3) {
      // Alpha 0 gives 255, plain white. Black at alpha 255 gives -65025 >> 8 = -255, so exactly 0;
      // black at alpha 128 gives 127.
      int a = s[3];
      // The pixel laid over white; ">> 8" of a negative product is arithmetic.
      for (int c = 0; c < 3; ++c) d[c] = uint8_t(255 + ((a * (s[c] - 255)) >> 8));
    }
    // The block is not cleared beforehand, so the padding at the row's end is zeroed here.
    std::memset(d, 0, row - uint64_t(width) * 3);
  }
  AdoptPixels(block, width, height, 3, uint32_t(row), uint32_t(row * height));
  transparency = kTransparencyUnknown;
  return 1;
}
