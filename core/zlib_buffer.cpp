#include "core/zlib_buffer.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace qn {
namespace {

// zlib counts in 32-bit uInt; larger buffers are fed in slices of this size.
constexpr uint64_t kSlice = UINT_MAX;

uInt Slice(uint64_t n) { return static_cast<uInt>(std::min(n, kSlice)); }

// Gives zlib the next slice of input once it has used up the last one.
void RefillInput(z_stream& z, const Bytef*& in, uint64_t& left) {
  if (z.avail_in != 0 || left == 0) return;
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = Slice(left);
  in += z.avail_in;
  left -= z.avail_in;
}

// The same for the output room.
void RefillOutput(z_stream& z, Bytef*& out, uint64_t& left) {
  if (z.avail_out != 0 || left == 0) return;
  z.next_out = out;
  z.avail_out = Slice(left);
  out += z.avail_out;
  left -= z.avail_out;
}

}  // namespace

int64_t InflateBuffer(void* dst, uint64_t dst_size, const void* src, uint64_t src_size, bool* complete) {
  if (complete) *complete = false;
  if ((!dst && dst_size) || (!src && src_size)) return -1;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return -1;

  auto* out = static_cast<Bytef*>(dst);
  auto* in = static_cast<const Bytef*>(src);
  uint64_t out_left = dst_size;
  uint64_t in_left = src_size;
  uint64_t written = 0;
  bool ended = false;
  bool cut = false;
  for (;;) {
    RefillInput(z, in, in_left);
    RefillOutput(z, out, out_left);
    if (z.avail_out == 0) {
      // The destination is full. A stream that still has its trailer to read
      // ends without output; one that would give more bytes is cut here.
      Bytef probe;
      for (;;) {
        RefillInput(z, in, in_left);
        z.next_out = &probe;
        z.avail_out = 1;
        int rc = inflate(&z, Z_NO_FLUSH);
        if (z.avail_out == 0) cut = true;
        ended = rc == Z_STREAM_END && !cut;
        if (ended || cut || rc != Z_OK || (z.avail_in == 0 && in_left == 0)) break;
      }
      break;
    }
    uInt before = z.avail_out;
    int rc = inflate(&z, Z_NO_FLUSH);
    written += before - z.avail_out;
    if (rc == Z_STREAM_END) {
      ended = true;
      break;
    }
    if (rc != Z_OK) break;  // corrupt data, or no progress possible
    if (z.avail_in == 0 && in_left == 0 && z.avail_out != 0) break;  // input ran out early
  }
  inflateEnd(&z);
  if (complete) *complete = ended && !cut;
  return static_cast<int64_t>(written);
}

uint64_t DeflateBound(uint64_t n) {
  // zlib's own bound for one call, plus the per-block overhead of feeding
  // more than 4 GiB in slices.
  return n + (n >> 12) + (n >> 14) + (n >> 25) + 13 + 6 + 5 * (n / kSlice + 1);
}

int64_t DeflateBuffer(void* dst, uint64_t dst_size, const void* src, uint64_t src_size) {
  if ((!dst && dst_size) || (!src && src_size)) return -1;
  z_stream z{};
  if (deflateInit(&z, 9) != Z_OK) return -1;
  auto* out = static_cast<Bytef*>(dst);
  auto* in = static_cast<const Bytef*>(src);
  uint64_t out_left = dst_size;
  uint64_t in_left = src_size;
  int rc = Z_OK;
  for (;;) {
    RefillInput(z, in, in_left);
    if (z.avail_out == 0 && !out_left) break;  // no room left: too small a destination
    RefillOutput(z, out, out_left);
    rc = deflate(&z, in_left || z.avail_in ? Z_NO_FLUSH : Z_FINISH);
    if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) break;
  }
  int64_t size = static_cast<int64_t>(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END ? size : -1;
}

}  // namespace qn
