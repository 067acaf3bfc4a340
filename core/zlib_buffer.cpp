#include "core/zlib_buffer.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr uint32_t kStagingSize = 4096;

}  // namespace

uint64_t DeflateBound(uint64_t source_size) {
  // compressBound's formula in 64-bit arithmetic, plus room for the zlib
  // header and check value that deflateInit2 with window bits 15 writes.
  return source_size + (source_size >> 12) + (source_size >> 14) + (source_size >> 25) + 13 + 6;
}

int32_t DeflateBuffer(void* destination, uint32_t destination_size, const void* source, uint32_t source_size) {
  if ((!source && source_size) || (!destination && destination_size)) return -1;
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return -1;
  uint8_t staging[kStagingSize];
  z.next_in = static_cast<Bytef*>(const_cast<void*>(source));
  z.avail_in = source_size;
  uint64_t total = 0;
  bool copying = true;
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    z.next_out = staging;
    z.avail_out = kStagingSize;
    result = deflate(&z, z.avail_in ? Z_NO_FLUSH : Z_FINISH);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
      deflateEnd(&z);
      return -1;
    }
    uint32_t produced = kStagingSize - z.avail_out;
    // Once a pass does not fit, nothing more is copied; the count goes on.
    if (copying && total + produced <= destination_size) {
      if (produced) std::memcpy(static_cast<uint8_t*>(destination) + total, staging, produced);
    } else {
      copying = false;
    }
    total += produced;
    if (total > INT32_MAX) {
      deflateEnd(&z);
      return -1;
    }
  }
  deflateEnd(&z);
  return static_cast<int32_t>(total);
}

int32_t InflateBuffer(void* destination, uint32_t destination_size, const void* source, uint32_t source_size) {
  if ((!source && source_size) || (!destination && destination_size)) return -1;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return -1;
  uint8_t staging[kStagingSize];
  z.next_in = static_cast<Bytef*>(const_cast<void*>(source));
  z.avail_in = source_size;
  uint64_t written = 0;
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    z.next_out = staging;
    z.avail_out = kStagingSize;
    result = inflate(&z, Z_NO_FLUSH);
    uint32_t produced = kStagingSize - z.avail_out;
    if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR ||
        (result == Z_BUF_ERROR && produced == 0)) {
      // Z_BUF_ERROR with nothing produced: the input ended inside the stream.
      inflateEnd(&z);
      return -1;
    }
    uint64_t room = destination_size - written;
    uint32_t take = produced < room ? produced : static_cast<uint32_t>(room);
    if (take) std::memcpy(static_cast<uint8_t*>(destination) + written, staging, take);
    written += take;
    // The destination is full and the stream runs on: the caller gets the
    // cut, without inflating the rest for nothing.
    if (take < produced) break;
  }
  inflateEnd(&z);
  return static_cast<int32_t>(written > INT32_MAX ? INT32_MAX : written);
}


namespace qn {
namespace {

// zlib counts in 32-bit uInt; larger buffers are fed in slices of this size.
constexpr uint64_t kSlice = UINT_MAX;

uInt Slice(uint64_t n) { return static_cast<uInt>(std::min(n, kSlice)); }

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
    if (z.avail_in == 0 && in_left) {
      z.next_in = const_cast<Bytef*>(in);
      z.avail_in = Slice(in_left);
      in += z.avail_in;
      in_left -= z.avail_in;
    }
    if (z.avail_out == 0 && out_left) {
      z.next_out = out;
      z.avail_out = Slice(out_left);
      out += z.avail_out;
      out_left -= z.avail_out;
    }
    if (z.avail_out == 0) {
      // The destination is full. A stream that still has its trailer to read
      // ends without output; one that would give more bytes is cut here.
      Bytef probe;
      for (;;) {
        if (z.avail_in == 0 && in_left) {
          z.next_in = const_cast<Bytef*>(in);
          z.avail_in = Slice(in_left);
          in += z.avail_in;
          in_left -= z.avail_in;
        }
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
    if (z.avail_in == 0 && in_left) {
      z.next_in = const_cast<Bytef*>(in);
      z.avail_in = Slice(in_left);
      in += z.avail_in;
      in_left -= z.avail_in;
    }
    if (z.avail_out == 0) {
      if (!out_left) break;  // no room left: too small a destination
      z.next_out = out;
      z.avail_out = Slice(out_left);
      out += z.avail_out;
      out_left -= z.avail_out;
    }
    rc = deflate(&z, in_left || z.avail_in ? Z_NO_FLUSH : Z_FINISH);
    if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) break;
  }
  int64_t size = static_cast<int64_t>(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END ? size : -1;
}

}  // namespace qn
