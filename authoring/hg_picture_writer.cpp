/*
 * Codes pixels as differences, splits these into two-bit planes and run lengths, and wraps the two
 * deflated streams in HG-2 frames or HG-3 chunks. CodeHgFrame is the shared core: WriteHg2 calls
 * it for each frame and Hg3Stripe for each stripe, and both write the stream sizes ahead of the
 * streams. The chunk makers fill in only a name and data; WriteHg3 adds the sizes and the links
 * between chunks and between frames. Numbers are stored low byte first.
 */
#include "authoring/hg_picture_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace qvrauthor {
namespace {

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in) {
  uLongf n = compressBound(uLong(in.size()));
  std::vector<uint8_t> out(n);
  if (compress2(out.data(), &n, in.data(), uLong(in.size()), 6) != Z_OK) throw std::runtime_error("deflate");
  out.resize(n);
  return out;
}

// A bit string that fills each byte from its lowest bit upward; n counts bits, and a fresh byte is
// added at every eighth.
struct Bits {
  std::vector<uint8_t> bytes;
  uint64_t n = 0;
  void Put(int bit) {
    if (n % 8 == 0) bytes.push_back(0);
    if (bit) bytes.back() |= uint8_t(1u << (n % 8));
    ++n;
  }
  // Writes k zeros, a one, and then the k bits below the top bit of v, high bit first, where k is
  // the position of that top bit: 5 becomes 0 0 1 0 1. v must be at least 1, because 0 would give
  // the same code as 1. Extra zeros announce more digits than follow.
  void Gamma(uint64_t v, int extra_zeros = 0) {
    int k = 0;
    while ((v >> (k + 1)) != 0) ++k;
    for (int i = 0; i < k + extra_zeros; ++i) Put(0);
    Put(1);
    for (int i = k - 1; i >= 0; --i) Put(int((v >> i) & 1));
  }
};

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void AppendU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

}  // namespace

// at() throws when the position lies past the end, so a patch never grows the bytes.
void PutU16(std::vector<uint8_t>& bytes, uint64_t at, uint32_t v) {
  bytes.at(at) = uint8_t(v);
  bytes.at(at + 1) = uint8_t(v >> 8);
}
void PutU32(std::vector<uint8_t>& bytes, uint64_t at, uint32_t v) {
  PutU16(bytes, at, v & 0xFFFF);
  PutU16(bytes, at + 2, v >> 16);
}

HgStreams CodeHgFrame(const std::vector<uint8_t>& pixels, uint32_t w, uint32_t h, uint32_t bpp,
                      const HgCoderKnobs& knobs) {
  const uint64_t row = uint64_t(w) * bpp, n = row * h;
  if (pixels.size() < n) throw std::runtime_error("too few pixels");
  // Differences: the bottom row against its left neighbours, every other row
  // against the row below it; coded bottom-up.
  std::vector<uint8_t> coded;
  // k counts rows from the bottom. The reference is the original pixel, not its coded difference,
  // so a decoder has to restore the rows in this same order.
  for (uint64_t k = 0; k < h; ++k) {
    const uint8_t* cur = pixels.data() + (h - 1 - k) * row;
    for (uint64_t j = 0; j < row; ++j) {
      int ref = 0;
      if (k == 0) {
        ref = j >= bpp ? cur[j - bpp] : 0;
      } else {
        ref = cur[j + row];
      }
      // The difference wraps to a signed byte and is folded so that small values of either sign
      // stay small: 3 becomes 6, -3 becomes 5 and -128 becomes 255.
      const auto d = int8_t(uint8_t(cur[j] - ref));
      coded.push_back(d >= 0 ? uint8_t(2 * d) : uint8_t(-2 * d - 1));
    }
  }
  // The natural length is at least 1024 and a multiple of 4: 1025 bytes give 1028. The bytes past
  // the picture are zeros.
  uint64_t length = (std::max<uint64_t>(n, 1024) + 3) / 4 * 4;
  if (knobs.length_override) length = knobs.length_override;
  // An overriding length need not divide by 4, so the planes are built for the rounded-up size and
  // cut to the length afterwards.
  const uint64_t q = (length + 3) / 4;
  coded.resize(q * 4, 0);
  std::vector<uint8_t> planes(q * 4, 0);
  for (uint64_t i = 0; i < q * 4; ++i) {
    for (int p = 0; p < 4; ++p) {
      // Plane 0 takes the top two bits of each byte and plane 3 the lowest two; four neighbouring
      // bytes share one plane byte. For i = 5 and p = 1, bits 5 and 4 go to byte q + 1, shifted
      // left by 2.
      const int field = (coded[i] >> (6 - 2 * p)) & 3;
      planes[p * q + i / 4] |= uint8_t(field << (2 * (i % 4)));
    }
  }
  planes.resize(length);

  std::vector<uint8_t> data;
  Bits control;
  // This bit tells whether the first run is nonzero. Runs alternate from there, so no later run
  // needs its kind stored. The length is never 0 here, so a first byte and a last run exist.
  control.Put(planes[0] != 0);
  control.Gamma(length, knobs.gamma_40_zeros ? 40 : 0);
  std::vector<uint64_t> runs;
  for (uint64_t i = 0; i < length;) {
    uint64_t j = i;
    const bool nonzero = planes[i] != 0;
    // Zero runs cost only their length: the bytes 0 0 7 9 0 give the runs 2, 2, 1 and the data 7
    // 9.
    while (j < length && (planes[j] != 0) == nonzero) {
      if (nonzero) data.push_back(planes[j]);
      ++j;
    }
    runs.push_back(j - i);
    i = j;
  }
  if (knobs.oversized_run) runs.back() += 8;
  for (uint64_t r : runs) control.Gamma(r);
  data.resize(data.size() - std::min<uint64_t>(knobs.drop_data_bytes, data.size()));
  control.bytes.resize(control.bytes.size() - std::min<uint64_t>(knobs.cut_control, control.bytes.size()));

  HgStreams s;
  // The stated size follows the data after any dropped bytes, so it disagrees with the stream only
  // through the delta.
  s.data_size = uint32_t(int64_t(data.size()) + knobs.data_size_delta);
  s.control_size = uint32_t(control.bytes.size());
  s.data_packed = Deflate(data);
  s.control_packed = Deflate(control.bytes);
  return s;
}

std::vector<uint8_t> WriteHg2(int16_t version, const std::vector<Hg2FrameLayout>& frames) {
  std::vector<uint8_t> out = {'H', 'G', '-', '2'};
  AppendU32(out, 12);
  AppendU16(out, uint16_t(version));
  AppendU16(out, 0);
  // Version 0x10 reads frames[0] whatever the list holds, so the list must not be empty.
  const size_t count = version == 0x10 ? 1 : frames.size();
  for (size_t i = 0; i < count; ++i) {
    const Hg2FrameLayout& f = frames[i];
    const uint32_t bpp = uint32_t(f.bits) / 8;
    HgStreams s = CodeHgFrame(f.pixels, f.w, f.h, bpp, f.knobs);
    AppendU32(out, f.w);
    AppendU32(out, f.h);
    AppendU16(out, uint16_t(f.bits));
    AppendU16(out, uint16_t(f.significant_bits));
    AppendU32(out, 0);
    AppendU32(out, 0);
    AppendU32(out, uint32_t(s.data_packed.size()));
    AppendU32(out, s.data_size);
    AppendU32(out, uint32_t(s.control_packed.size()));
    AppendU32(out, s.control_size);
    if (version != 0x10) {
      const uint32_t extension = version == 0x25 ? 40 : 32;
      const bool last = i + 1 == count;
      AppendU32(out, extension);
      AppendU32(out, f.id);
      AppendU32(out, uint32_t(f.canvas_w ? f.canvas_w : int32_t(f.w)));
      AppendU32(out, uint32_t(f.canvas_h ? f.canvas_h : int32_t(f.h)));
      AppendU32(out, f.offset_x);
      AppendU32(out, f.offset_y);
      AppendU32(out, f.transparency);
      // The distance from this frame's start to the next one: 36 bytes of fields before the
      // extension, the extension itself and both streams. Zero marks the last frame.
      AppendU32(out, last ? 0 : uint32_t(36 + extension + s.data_packed.size() + s.control_packed.size()));
      if (version == 0x25) {
        AppendU32(out, uint32_t(f.base_x));
        AppendU32(out, uint32_t(f.base_y));
      }
    }
    Append(out, s.data_packed);
    Append(out, s.control_packed);
  }
  return out;
}

// Follows the links from the first frame at byte 12. The link lies at 64, which is 36 plus 28
// bytes into the extension. Version 0x10 stores no link, so only n = 0 suits it. An n past the
// last frame stays on the last one, whose link is 0.
uint64_t Hg2FrameOffset(const std::vector<uint8_t>& file, uint32_t n) {
  uint64_t at = 12;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t next = 0;
    std::memcpy(&next, file.data() + at + 64, 4);
    at += next;
  }
  return at;
}

std::vector<uint8_t> WriteHg3(const std::vector<Hg3Frame>& frames, uint32_t header_size) {
  std::vector<uint8_t> out = {'H', 'G', '-', '3'};
  // Only the stated size varies; the header written is 12 bytes long in each case.
  AppendU32(out, header_size);
  AppendU32(out, 0x300);
  for (size_t i = 0; i < frames.size(); ++i) {
    const size_t record = out.size();
    AppendU32(out, 0);
    AppendU32(out, frames[i].id);
    const auto& chunks = frames[i].chunks;
    for (size_t c = 0; c < chunks.size(); ++c) {
      // Shorter names are padded with zeros and longer ones cut to 8 bytes.
      char name[8] = {};
      std::memcpy(name, chunks[c].name.data(), std::min<size_t>(8, chunks[c].name.size()));
      out.insert(out.end(), name, name + 8);
      const bool last = c + 1 == chunks.size();
      AppendU32(out, last ? 0 : uint32_t(16 + chunks[c].data.size()));
      AppendU32(out, uint32_t(chunks[c].data.size()));
      Append(out, chunks[c].data);
    }
    // The frame's length is known only now, so the zero written at its start is patched; the last
    // frame keeps the zero.
    if (i + 1 < frames.size()) PutU32(out, record, uint32_t(out.size() - record));
  }
  return out;
}

// Builds 40 bytes of fields. Unlike in WriteHg2, a canvas size of 0 is stored as 0.
Hg3Chunk Hg3StdInfo(uint32_t w, uint32_t h, int16_t bits, uint32_t offset_x, uint32_t offset_y, int32_t canvas_w,
                    int32_t canvas_h, uint32_t transparency, int32_t base_x, int32_t base_y) {
  Hg3Chunk c{"stdinfo", {}};
  AppendU32(c.data, w);
  AppendU32(c.data, h);
  AppendU16(c.data, uint16_t(bits));
  AppendU16(c.data, 0);
  AppendU32(c.data, offset_x);
  AppendU32(c.data, offset_y);
  AppendU32(c.data, uint32_t(canvas_w));
  AppendU32(c.data, uint32_t(canvas_h));
  AppendU32(c.data, transparency);
  AppendU32(c.data, uint32_t(base_x));
  AppendU32(c.data, uint32_t(base_y));
  return c;
}

Hg3Chunk Hg3Stripe(uint32_t index, uint32_t y, uint32_t count, const std::vector<uint8_t>& pixels, uint32_t w,
                   uint32_t h, uint32_t bpp, const HgCoderKnobs& knobs) {
  // y counts from the bottom: the stripe's rows are h - y - count .. h - y - 1.
  const uint64_t row = uint64_t(w) * bpp;
  // With h = 10, y = 2 and count = 3 the stripe takes rows 5 to 7. y + count must not exceed h, or
  // the subtraction wraps.
  const uint64_t top = uint64_t(h) - y - count;
  std::vector<uint8_t> part(pixels.begin() + long(top * row), pixels.begin() + long((top + count) * row));
  // The stripe is coded as a picture of its own: its bottom row refers to left neighbours, not to
  // the stripe below.
  HgStreams s = CodeHgFrame(part, w, count, bpp, knobs);
  char name[9];
  std::snprintf(name, sizeof name, "img%04u", index);
  Hg3Chunk c{name, {}};
  AppendU32(c.data, y);
  AppendU32(c.data, count);
  AppendU32(c.data, uint32_t(s.data_packed.size()));
  AppendU32(c.data, s.data_size);
  AppendU32(c.data, uint32_t(s.control_packed.size()));
  AppendU32(c.data, s.control_size);
  Append(c.data, s.data_packed);
  Append(c.data, s.control_packed);
  return c;
}

Hg3Chunk Hg3Alpha(const std::vector<uint8_t>& alpha, uint32_t stated_size) {
  std::vector<uint8_t> packed = Deflate(alpha);
  Hg3Chunk c{"img_al", {}};
  AppendU32(c.data, uint32_t(packed.size()));
  AppendU32(c.data, stated_size ? stated_size : uint32_t(alpha.size()));
  Append(c.data, packed);
  return c;
}

Hg3Chunk Hg3Cptype(uint32_t value) {
  Hg3Chunk c{"cptype", {}};
  AppendU32(c.data, value);
  return c;
}

Hg3Chunk Hg3Ats(const std::string& number, const int32_t (&values)[5], uint32_t size) {
  Hg3Chunk c{"ats" + number, {}};
  for (int32_t v : values) AppendU32(c.data, uint32_t(v));
  // A size above 20 pads with zeros and a smaller one cuts values: 12 leaves three.
  c.data.resize(size, 0);
  return c;
}

}  // namespace qvrauthor
