// Writers of HG-2 and HG-3 files for the demo game and the tests, built from
// the file layout alone (no engine code), with knobs that break one rule of
// the frame coding at a time. Pixels are top-down rows of width *
// bytes-per-pixel bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvrauthor {

// Corruptions of the coded streams; the defaults code the frame correctly.
struct HgCoderKnobs {
  uint64_t length_override = 0;  // the coded length L declared and covered (0: natural)
  bool oversized_run = false;    // the last run reaches 8 bytes past L
  uint32_t drop_data_bytes = 0;  // data bytes missing from the end of the data stream
  bool gamma_40_zeros = false;   // L written as a gamma code with 40 leading zeros
  uint32_t cut_control = 0;      // bytes cut from the end of the control stream
  int64_t data_size_delta = 0;   // stated inflated data size minus the true one
};

struct HgStreams {
  std::vector<uint8_t> data_packed, control_packed;
  uint32_t data_size = 0, control_size = 0;
};

// Codes a picture as an HG-2 frame (or HG-3 stripe) codes it.
HgStreams CodeHgFrame(const std::vector<uint8_t>& pixels, uint32_t w, uint32_t h, uint32_t bpp,
                      const HgCoderKnobs& knobs = {});

struct Hg2FrameLayout {
  uint32_t id = 0;
  uint32_t w = 1, h = 1;
  int16_t bits = 32, significant_bits = 0;
  int32_t canvas_w = 0, canvas_h = 0;  // 0: the frame's size
  uint32_t offset_x = 0, offset_y = 0, transparency = 0;
  int32_t base_x = 0, base_y = 0;
  std::vector<uint8_t> pixels;
  HgCoderKnobs knobs;
};

// An HG-2 file of version 0x10 (first frame only), 0x20 or 0x25.
std::vector<uint8_t> WriteHg2(int16_t version, const std::vector<Hg2FrameLayout>& frames);
// File offset of the n-th frame written by WriteHg2 (for patching fields).
uint64_t Hg2FrameOffset(const std::vector<uint8_t>& file, uint32_t n);

struct Hg3Chunk {
  std::string name;  // up to 8 bytes; 8 bytes are stored without a NUL
  std::vector<uint8_t> data;
};
struct Hg3Frame {
  uint32_t id = 0;
  std::vector<Hg3Chunk> chunks;
};

std::vector<uint8_t> WriteHg3(const std::vector<Hg3Frame>& frames, uint32_t header_size = 12);

Hg3Chunk Hg3StdInfo(uint32_t w, uint32_t h, int16_t bits, uint32_t offset_x = 0, uint32_t offset_y = 0,
                    int32_t canvas_w = 0, int32_t canvas_h = 0, uint32_t transparency = 0, int32_t base_x = 0,
                    int32_t base_y = 0);
// Stripe number `index` holding `count` rows starting `y` rows above the
// bottom of the whole picture (pixels of w x h).
Hg3Chunk Hg3Stripe(uint32_t index, uint32_t y, uint32_t count, const std::vector<uint8_t>& pixels, uint32_t w,
                   uint32_t h, uint32_t bpp, const HgCoderKnobs& knobs = {});
// An "img_al" chunk of the alpha bytes; stated_size 0 states the true size.
Hg3Chunk Hg3Alpha(const std::vector<uint8_t>& alpha, uint32_t stated_size = 0);
Hg3Chunk Hg3Cptype(uint32_t value);
Hg3Chunk Hg3Ats(const std::string& number, const int32_t (&values)[5], uint32_t size = 20);

// Little-endian patching of fixture bytes.
void PutU16(std::vector<uint8_t>& bytes, uint64_t at, uint32_t v);
void PutU32(std::vector<uint8_t>& bytes, uint64_t at, uint32_t v);

}  // namespace qvrauthor
