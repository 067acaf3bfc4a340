#include "graphics/image_hg2_coder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/zlib_buffer.h"
#include "graphics/image.h"

static_assert(std::endian::native == std::endian::little, "plane groups are stored as little-endian words");

namespace {

// A zlib stream inflates to at most about 1,032 times its size; a stated size
// beyond that cannot be met, so it is refused before memory is set aside.
constexpr uint64_t kMaxInflateRatio = 1032;
// Bytes a coded frame may carry past its pixels (the writer pads small
// pictures to 1,024 bytes).
constexpr uint64_t kCodedSlack = 4096;
// A gamma code never needs more leading zeros than this for any coded length.
constexpr int kMaxGammaZeros = 40;

struct CoderTables {
  uint8_t unzigzag[256];
  uint8_t zigzag[256];
  // plane[p][j]: the four 2-bit fields of j moved to bits 6-2p and 7-2p of bytes 0..3.
  uint32_t plane[4][256];

  CoderTables() {
    for (int i = 0; i < 128; ++i) {
      unzigzag[2 * i] = uint8_t(i);
      unzigzag[2 * i + 1] = uint8_t(255 - i);
    }
    for (int d = 0; d < 256; ++d) zigzag[d] = uint8_t(d <= 127 ? 2 * d : 2 * (255 - d) + 1);
    for (int p = 0; p < 4; ++p) {
      for (uint32_t j = 0; j < 256; ++j) {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= ((j >> (2 * k)) & 3u) << (8 * k + 6 - 2 * p);
        plane[p][j] = v;
      }
    }
  }
};

const CoderTables& Tables() {
  static const CoderTables tables;
  return tables;
}

// Bits taken least significant first, byte after byte; every read is bounded.
class BitReader {
 public:
  BitReader(const uint8_t* data, uint64_t size) : data_(data), bits_(size * 8) {}
  bool Bit(uint32_t* out) {
    if (pos_ >= bits_) return false;
    *out = (data_[pos_ >> 3] >> (pos_ & 7)) & 1u;
    ++pos_;
    return true;
  }
  bool Gamma(uint64_t* out) {
    int zeros = 0;
    uint32_t b = 0;
    for (;;) {
      if (!Bit(&b)) return false;
      if (b) break;
      if (++zeros > kMaxGammaZeros) return false;
    }
    uint64_t v = 1;
    for (int i = 0; i < zeros; ++i) {
      if (!Bit(&b)) return false;
      v = (v << 1) | b;
    }
    *out = v;
    return true;
  }

 private:
  const uint8_t* data_;
  uint64_t bits_;
  uint64_t pos_ = 0;
};

class BitWriter {
 public:
  void Bit(uint32_t b) {
    if ((count_ & 7) == 0) bytes_.push_back(0);
    bytes_.back() = uint8_t(bytes_.back() | (b & 1u) << (count_ & 7));
    ++count_;
  }
  void Gamma(uint64_t v) {
    int k = 63 - std::countl_zero(v);
    for (int i = 0; i < k; ++i) Bit(0);
    Bit(1);
    for (int i = k - 1; i >= 0; --i) Bit(uint32_t(v >> i) & 1u);
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t count_ = 0;
};

// Grows an owned area to at least n bytes; its old content is not kept.
bool Grow(std::unique_ptr<uint8_t[]>* area, uint64_t* capacity, uint64_t n) {
  if (n <= *capacity) return true;
  area->reset(new (std::nothrow) uint8_t[n]);
  *capacity = *area ? n : 0;
  return *area != nullptr;
}

bool Deflate(const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
  out->resize(DeflateBound(in.size()));
  const int32_t n = DeflateBuffer(out->data(), uint32_t(out->size()), in.data(), uint32_t(in.size()));
  if (n < 0 || uint64_t(n) > out->size()) return false;
  out->resize(uint64_t(n));
  return true;
}

}  // namespace

bool qnHgFrameDecoder::Reserve(uint64_t data_size, uint64_t coded_limit, uint64_t control_size) {
  // Data area, then the plane area and the run area of coded_limit bytes each.
  return Grow(&work_, &work_capacity_, data_size + 2 * coded_limit) &&
         Grow(&control_, &control_capacity_, std::max<uint64_t>(control_size, 1));
}

bool qnHgFrameDecoder::Decode(const qnHgStreams& s, const qnHgRows& r) {
  if (r.bytes_per_pixel < 3 || r.bytes_per_pixel > 4 || r.width == 0 || r.count == 0) return false;
  if (uint64_t(r.first_row) + 1 < r.count) return false;  // rows would land above the block
  const uint64_t row_bytes = uint64_t(r.width) * r.bytes_per_pixel;
  if (r.stride < row_bytes) return false;
  const uint64_t n = row_bytes * r.count;
  if (n > kImageMaxBytes) return false;
  const uint64_t coded_limit = n + kCodedSlack;
  // The data bytes fill part of the coded length; the control stream spends
  // at most 1.5 bits per coded byte plus its two leading codes.
  if (s.data_size > coded_limit || s.control_size > coded_limit / 4 + 64) return false;
  if (s.data_size > uint64_t(s.data_packed) * kMaxInflateRatio ||
      s.control_size > uint64_t(s.control_packed) * kMaxInflateRatio) {
    return false;
  }
  if (!Reserve(s.data_size, coded_limit, s.control_size)) return false;
  uint8_t* data = work_.get();
  uint8_t* planes = data + s.data_size;
  uint8_t* runs = planes + coded_limit;

  if (InflateBuffer(data, s.data_size, s.data, s.data_packed) != int64_t(s.data_size)) return false;
  if (InflateBuffer(control_.get(), s.control_size, s.control, s.control_packed) != int64_t(s.control_size)) {
    return false;
  }

  // Runs: the coded length L, then alternating run lengths until L is covered.
  BitReader bits(control_.get(), s.control_size);
  uint32_t data_first = 0;
  uint64_t length = 0;
  if (!bits.Bit(&data_first) || !bits.Gamma(&length)) return false;
  if (length % 4 != 0 || length < n || length > coded_limit) return false;
  std::memset(runs, 0, length);
  uint64_t covered = 0, used = 0;
  bool data_run = data_first != 0;
  while (covered < length) {
    uint64_t run = 0;
    if (!bits.Gamma(&run) || run > length - covered) return false;
    if (data_run) {
      if (run > s.data_size - used) return false;
      std::memcpy(runs + covered, data + used, run);
      used += run;
    }
    covered += run;
    data_run = !data_run;
  }

  // Merge the four planes, one table lookup per plane byte.
  const CoderTables& t = Tables();
  const uint64_t q = length / 4;
  const uint8_t *p0 = runs, *p1 = runs + q, *p2 = runs + 2 * q, *p3 = runs + 3 * q;
  for (uint64_t i = 0; i < q; ++i) {
    uint32_t v = t.plane[0][p0[i]] | t.plane[1][p1[i]] | t.plane[2][p2[i]] | t.plane[3][p3[i]];
    std::memcpy(planes + 4 * i, &v, 4);
  }

  // Undo zigzag and delta: the first coded row from its left neighbours,
  // every other row from the row below it.
  const uint8_t* z = t.unzigzag;
  const uint8_t* c = planes;
  const uint32_t bpp = r.bytes_per_pixel;
  uint8_t* row = r.block + uint64_t(r.first_row) * r.stride;
  for (uint32_t j = 0; j < bpp; ++j) row[j] = z[c[j]];
  for (uint64_t j = bpp; j < row_bytes; ++j) row[j] = uint8_t(z[c[j]] + row[j - bpp]);
  c += row_bytes;
  for (uint32_t k = 1; k < r.count; ++k) {
    const uint8_t* below = row;
    row -= r.stride;
    for (uint64_t j = 0; j < row_bytes; ++j) row[j] = uint8_t(z[c[j]] + below[j]);
    c += row_bytes;
  }
  return true;
}

bool EncodeHgFrame(const uint8_t* pixels, uint64_t stride, uint32_t width, uint32_t height,
                   uint32_t bytes_per_pixel, qnHgEncodedFrame* out) {
  if (!pixels || !out || width == 0 || height == 0 || (bytes_per_pixel != 3 && bytes_per_pixel != 4)) return false;
  const uint64_t row_bytes = uint64_t(width) * bytes_per_pixel;
  const uint64_t n = row_bytes * height;
  if (n > kImageMaxBytes || stride < row_bytes) return false;
  // Small pictures are coded over 1,024 bytes; the padding codes as zero.
  const uint64_t length = (std::max<uint64_t>(n, 1024) + 3) / 4 * 4;
  const CoderTables& t = Tables();
  const uint8_t* zz = t.zigzag;

  std::vector<uint8_t> coded(length, 0);
  for (uint32_t k = 0; k < height; ++k) {
    const uint8_t* src = pixels + uint64_t(height - 1 - k) * stride;
    uint8_t* dst = coded.data() + k * row_bytes;
    if (k == 0) {
      for (uint32_t j = 0; j < bytes_per_pixel; ++j) dst[j] = zz[src[j]];
      for (uint64_t j = bytes_per_pixel; j < row_bytes; ++j) dst[j] = zz[uint8_t(src[j] - src[j - bytes_per_pixel])];
    } else {
      const uint8_t* below = src + stride;
      for (uint64_t j = 0; j < row_bytes; ++j) dst[j] = zz[uint8_t(src[j] - below[j])];
    }
  }

  const uint64_t q = length / 4;
  std::vector<uint8_t> planes(length);
  for (uint64_t g = 0; g < q; ++g) {
    const uint8_t* b = coded.data() + 4 * g;
    for (int p = 0; p < 4; ++p) {
      const int shift = 6 - 2 * p;
      planes[p * q + g] = uint8_t(((b[0] >> shift) & 3) | ((b[1] >> shift) & 3) << 2 | ((b[2] >> shift) & 3) << 4 |
                                  ((b[3] >> shift) & 3) << 6);
    }
  }

  // Runs: nonzero bytes to the data stream (compacted into the coding area),
  // run lengths to the control stream.
  BitWriter control;
  control.Bit(planes[0] != 0);
  control.Gamma(length);
  uint64_t data_count = 0;
  for (uint64_t i = 0; i < length;) {
    const bool nonzero = planes[i] != 0;
    uint64_t j = i;
    while (j < length && (planes[j] != 0) == nonzero) {
      if (nonzero) coded[data_count++] = planes[j];
      ++j;
    }
    control.Gamma(j - i);
    i = j;
  }
  coded.resize(data_count);
  out->data_size = uint32_t(data_count);
  out->control_size = uint32_t(control.bytes().size());
  return Deflate(coded, &out->data_packed) && Deflate(control.bytes(), &out->control_packed);
}
