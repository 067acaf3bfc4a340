// Test-side writers of the published picture formats: bitmaps, layered
// documents (merged picture only) and JFIF files made with libjpeg.
// Pixels are top-down B, G, R(, A) rows without padding.
#pragma once

#include <cstdint>
#include <vector>

namespace qvrtest {

// A bitmap of 24 or 32 bits with a 40- or 12-byte information header, rows
// stored bottom-up (or top-down with a negative height when top_down is set).
std::vector<uint8_t> WriteBmp(const std::vector<uint8_t>& bgra, uint32_t w, uint32_t h, uint32_t bits,
                              uint32_t header_size = 40, bool top_down = false);

struct PsdOptions {
  uint16_t channels = 3;     // 3: RGB; 4: RGB and alpha
  uint16_t compression = 0;  // 0 raw, 1 PackBits
  uint16_t mode = 3;
  bool noop_headers = false;  // PackBits: a 128 header byte before every row
  bool overrun = false;       // PackBits: each row's last run goes 2 bytes past the width
};
// The merged picture of 32-bit pixels (alpha goes to the fourth channel).
std::vector<uint8_t> WritePsd(const std::vector<uint8_t>& bgra, uint32_t w, uint32_t h, const PsdOptions& options = {});

enum class JpegKind { kRgb, kGray, kCmykWithJfif, kNoJfif };
// A JPEG of the pixels (3-byte B, G, R rows) at quality 90.
std::vector<uint8_t> WriteJpeg(const std::vector<uint8_t>& bgr, uint32_t w, uint32_t h, JpegKind kind = JpegKind::kRgb);

}  // namespace qvrtest
