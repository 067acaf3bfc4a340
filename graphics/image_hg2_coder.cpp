#include "graphics/image_hg2_coder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/zlib_buffer.h"
#include "graphics/image.h"
#include "graphics/image_hg2_planes.h"

static_assert(std::endian::native == std::endian::little,
              "the bit reader loads eight stream bytes as a little-endian word");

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
  uint8_t zigzag[256];

  CoderTables() {
    for (int d = 0; d < 256; ++d) zigzag[d] = uint8_t(d <= 127 ? 2 * d : 2 * (255 - d) + 1);
  }
};

const CoderTables& Tables() {
  static const CoderTables tables;
  return tables;
}

// Each byte with its bits in reverse order.
struct ByteReversal {
  uint8_t v[256];
  constexpr ByteReversal() : v() {
    for (int i = 0; i < 256; ++i) {
      for (int b = 0; b < 8; ++b) v[i] = uint8_t(v[i] | ((i >> b) & 1) << (7 - b));
    }
  }
};
constexpr ByteReversal kByteReversal;

// The control stream's bits are taken least significant first, byte after
// byte, and a gamma code's value bits most significant first. With the bits
// of every byte reversed beforehand, the stream reads most significant bit
// first throughout: a code is its count of leading zeros and then its value
// as it stands. The reader keeps up to 63 bits in a register and tops it up
// a whole number of bytes at a time with one 8-byte load. It may read into
// the kReaderPadding zero bytes that must follow the stream: there a code
// finds too many zeros and fails, and the caller checks Overrun() once at
// the end for a code that ended past the stream.
constexpr uint64_t kReaderPadding = 32;

void ReverseBitsOfBytes(uint8_t* bytes, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) bytes[i] = kByteReversal.v[bytes[i]];
}

class BitReader {
 public:
  BitReader(const uint8_t* reversed, uint64_t size) : start_(reversed), next_(reversed), bits_(size * 8) {}
  uint32_t Bit() {
    if (held_ == 0) TopUp();
    const uint32_t b = uint32_t(buffer_ >> 63);
    Drop(1);
    return b;
  }
  // Zeros, a one, then as many bits as there were zeros.
  bool Gamma(uint64_t* out) {
    for (;;) {
      const int zeros = buffer_ == 0 ? 64 : std::countl_zero(buffer_);
      const int length = 2 * zeros + 1;
      if (length <= held_) {
        *out = buffer_ >> (64 - length);
        Drop(length);
        return true;
      }
      if (held_ >= 56) break;  // just topped up: a code too long for the register
      TopUp();
    }
    // 28 or more zeros: the zeros and the one, then the value bits.
    const int zeros = buffer_ == 0 ? 64 : std::countl_zero(buffer_);
    if (zeros > kMaxGammaZeros) return false;
    Drop(zeros + 1);
    TopUp();
    *out = uint64_t(1) << zeros | buffer_ >> (64 - zeros);
    Drop(zeros);
    return true;
  }
  // Whether the bits taken so far reach past the stream.
  bool Overrun() const { return uint64_t(next_ - start_) * 8 - uint64_t(held_) > bits_; }

 private:
  // Brings the bits held to 56..63.
  void TopUp() {
    uint64_t v;
    std::memcpy(&v, next_, 8);
    buffer_ |= __builtin_bswap64(v) >> held_;
    next_ += (63 - held_) >> 3;
    held_ |= 56;
  }
  void Drop(int n) {
    buffer_ <<= n;
    held_ -= n;
  }

  const uint8_t* start_;
  const uint8_t* next_;  // the next byte not yet in the register
  uint64_t bits_;
  uint64_t buffer_ = 0;  // held bits, the next one highest; those below them are 0
  int held_ = 0;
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

qnHgFrameDecoder& qnHgFrameDecoder::ForThisThread() {
  thread_local qnHgFrameDecoder decoder;
  return decoder;
}

namespace {

// A run list entry: lengths below 255 in one byte, longer ones as 255 and
// four bytes. An entry never takes more bytes than its run covers, nor more
// than its gamma code took bits.
inline uint8_t* PutRun(uint8_t* at, uint64_t run) {
  if (run < 255) {
    *at = uint8_t(run);
    return at + 1;
  }
  *at = 255;
  const uint32_t v = uint32_t(run);
  std::memcpy(at + 1, &v, 4);
  return at + 5;
}

inline uint64_t TakeRun(const uint8_t*& at) {
  const uint8_t b = *at++;
  if (b != 255) return b;
  uint32_t v;
  std::memcpy(&v, at, 4);
  at += 4;
  return v;
}

// Copies (or zeroes) n bytes in steps of kStep: up to kStep - 1 bytes past
// the end are written (and read), and put right by the next piece. Most
// runs take one step, without a loop whose count the processor must guess.
constexpr uint64_t kStep = 64;

inline void CopySteps(uint8_t* out, const uint8_t* from, uint64_t n) {
  std::memcpy(out, from, kStep);
  for (uint64_t i = kStep; i < n; i += kStep) std::memcpy(out + i, from + i, kStep);
}

inline void ZeroSteps(uint8_t* out, uint64_t n) {
  std::memset(out, 0, kStep);
  for (uint64_t i = kStep; i < n; i += kStep) std::memset(out + i, 0, kStep);
}

}  // namespace

void qnHgFrameDecoder::PlaneCursor::Fill(uint8_t* out, uint64_t n) {
  // The cursor is worked on in locals: the bytes written could otherwise
  // alias it, and every step would go through memory.
  const uint8_t* at_run = run;
  const uint8_t* at_data = data;
  uint64_t run_left = left;
  bool in_data = data_run;
  while (n != 0) {
    if (run_left == 0) {
      run_left = TakeRun(at_run);
      in_data = !in_data;
    }
    const uint64_t take = std::min(run_left, n);
    if (in_data) {
      CopySteps(out, at_data, take);
      at_data += take;
    } else {
      ZeroSteps(out, take);
    }
    out += take;
    n -= take;
    run_left -= take;
  }
  run = at_run;
  data = at_data;
  left = run_left;
  data_run = in_data;
}

const uint8_t* qnHgFrameDecoder::PlaneCursor::Take(uint8_t* scratch, const uint8_t* zeros, uint64_t n) {
  if (left == 0 && n != 0) {
    left = TakeRun(run);
    data_run = !data_run;
  }
  if (n > left) {
    Fill(scratch, n);
    return scratch;
  }
  left -= n;
  if (!data_run) return zeros;
  const uint8_t* in_place = data;
  data += n;
  return in_place;
}

bool qnHgFrameDecoder::ScanRuns(const qnHgStreams& s, uint64_t n, uint64_t coded_limit, uint64_t* length) {
  if (!Grow(&control_, &control_capacity_, uint64_t(s.control_size) + kReaderPadding)) return false;
  uint8_t* control = control_.get();
  if (InflateBuffer(control, s.control_size, s.control, s.control_packed) != int64_t(s.control_size)) return false;
  std::memset(control + s.control_size, 0, kReaderPadding);
  ReverseBitsOfBytes(control, s.control_size);

  // The coded length L, then alternating run lengths until L is covered.
  BitReader bits(control, s.control_size);
  const uint32_t data_first = bits.Bit();
  uint64_t L = 0;
  if (!bits.Gamma(&L) || bits.Overrun()) return false;
  if (L % 4 != 0 || L < n || L > coded_limit) return false;
  if (!Grow(&runs_, &runs_capacity_, std::min<uint64_t>(L, uint64_t(s.control_size) * 8) + 8)) return false;

  // Each plane's cursor starts where its quarter of the coded bytes begins,
  // which may be inside a run.
  const uint64_t q = L / 4;
  uint8_t* entry = runs_.get();
  cursors_[0] = PlaneCursor{entry, 0, data_first == 0, nullptr};
  data_offsets_[0] = 0;
  uint32_t next_plane = 1;
  uint64_t covered = 0, used = 0;
  bool data_run = data_first != 0;
  while (covered < L) {
    uint64_t run = 0;
    if (!bits.Gamma(&run) || run > L - covered) return false;
    if (data_run && run > s.data_size - used) return false;
    entry = PutRun(entry, run);
    for (; next_plane < 4 && next_plane * q < covered + run; ++next_plane) {
      const uint64_t into = next_plane * q - covered;
      cursors_[next_plane] = PlaneCursor{entry, run - into, data_run, nullptr};
      data_offsets_[next_plane] = used + (data_run ? into : 0);
    }
    if (data_run) used += run;
    covered += run;
    data_run = !data_run;
  }
  if (bits.Overrun()) return false;
  *length = L;
  return true;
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
  uint64_t length = 0;
  if (!ScanRuns(s, n, coded_limit, &length)) return false;
  if (!Grow(&data_, &data_capacity_, uint64_t(s.data_size) + kStep)) return false;
  if (InflateBuffer(data_.get(), s.data_size, s.data, s.data_packed) != int64_t(s.data_size)) return false;
  for (int p = 0; p < 4; ++p) cursors_[p].data = data_.get() + data_offsets_[p];

  // Row by row, each plane's bytes for the row come from its cursor (in
  // place when one run holds them, else copied into a small area), are
  // merged and the delta undone into the block. A row's bytes may start and
  // end inside a group of four (3-byte pixels): whole groups are merged, and
  // a group shared with the row before is kept.
  const uint64_t span = (row_bytes + 3) / 4 + 1;
  if (!Grow(&rows_area_, &rows_area_capacity_, 4 * (span + kStep) + 4 * span + 8 + span)) return false;
  const uint8_t* planes[4];
  uint8_t* plane_rows[4];
  for (int p = 0; p < 4; ++p) planes[p] = plane_rows[p] = rows_area_.get() + p * (span + kStep);
  uint8_t* diffs = rows_area_.get() + 4 * (span + kStep);
  uint8_t* zeros = diffs + 4 * span + 8;
  std::memset(zeros, 0, span);
  const qn::hg::MergeGroupsFn merge = qn::hg::BestMergeGroupsKernel();
  const qn::hg::MergeAddGroupsFn merge_add = qn::hg::BestMergeAddGroupsKernel();
  uint64_t filled = 0, last_count = 0;
  // Gathers the planes' bytes of row k; the row's first byte is byte
  // *offset of the merged groups.
  auto gather_row = [&](uint32_t k, uint64_t* offset) {
    const uint64_t begin = uint64_t(k) * row_bytes, first = begin / 4, end = (begin + row_bytes + 3) / 4;
    const uint64_t count = end - first;
    if (first < filled) {
      for (int p = 0; p < 4; ++p) {
        plane_rows[p][0] = planes[p][last_count - 1];
        cursors_[p].Fill(plane_rows[p] + 1, count - 1);
        planes[p] = plane_rows[p];
      }
    } else {
      for (int p = 0; p < 4; ++p) planes[p] = cursors_[p].Take(plane_rows[p], zeros, count);
    }
    filled = end;
    last_count = count;
    *offset = begin % 4;
  };

  // Undo the delta: the first coded row from its left neighbours, every
  // other row from the row below it (merged and added in one pass when the
  // row is whole groups).
  const uint32_t bpp = r.bytes_per_pixel;
  uint8_t* row = r.block + uint64_t(r.first_row) * r.stride;
  uint64_t offset = 0;
  gather_row(0, &offset);
  merge(planes, last_count, diffs);
  const uint8_t* c = diffs + offset;
  for (uint32_t j = 0; j < bpp; ++j) row[j] = c[j];
  for (uint64_t j = bpp; j < row_bytes; ++j) row[j] = uint8_t(c[j] + row[j - bpp]);
  for (uint32_t k = 1; k < r.count; ++k) {
    const uint8_t* below = row;
    row -= r.stride;
    gather_row(k, &offset);
    if (offset == 0 && 4 * last_count == row_bytes) {
      merge_add(planes, last_count, below, row);
    } else {
      merge(planes, last_count, diffs);
      qn::hg::AddRowBelow(row, diffs + offset, below, row_bytes);
    }
  }
  return true;
}

bool EncodeHgFrame(const uint8_t* pixels, uint64_t stride, uint32_t width, uint32_t height, uint32_t bytes_per_pixel,
                   qnHgEncodedFrame* out) {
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
