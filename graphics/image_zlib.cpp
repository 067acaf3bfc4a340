/*
 * Wraps zlib for whole buffers in memory. Inflating loops over slices of at most 1 GiB until the
 * stream ends, the room is full or no progress is possible; deflating is a single call limited to
 * that size on both sides.
 */
#include "graphics/image_zlib.h"

#include <zlib.h>

#include <algorithm>

namespace {

// zlib counts in uInt; larger buffers are fed in slices.
constexpr uint64_t kSlice = 1u << 30;

}  // namespace

int64_t PictureInflate(uint8_t* dest, uint64_t capacity, const uint8_t* source, uint64_t source_size) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return -1;
  uint64_t in_left = source_size, out_left = capacity;
  z.next_in = const_cast<Bytef*>(source);
  z.next_out = dest;
  int rc = Z_OK;
  while (rc == Z_OK) {
    // zlib advances next_in and next_out itself, so only a used-up count needs refilling with the
    // next slice.
    if (z.avail_in == 0 && in_left) {
      z.avail_in = uInt(std::min(in_left, kSlice));
      in_left -= z.avail_in;
    }
    if (z.avail_out == 0 && out_left) {
      z.avail_out = uInt(std::min(out_left, kSlice));
      out_left -= z.avail_out;
    }
    if (z.avail_out == 0) break;  // the stream is longer than the room: cut
    uLong before_in = z.total_in, before_out = z.total_out;
    rc = inflate(&z, Z_NO_FLUSH);
    // No progress with input left means the stream cannot go on.
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && in_left == 0) break;
    if (rc == Z_BUF_ERROR && before_in == z.total_in && before_out == z.total_out) break;
    if (rc == Z_BUF_ERROR) rc = Z_OK;
  }
  uint64_t written = z.total_out;
  inflateEnd(&z);
  if (rc == Z_STREAM_END) return int64_t(written);
  // With capacity 100, a 250-byte stream stops at 100 with Z_OK and returns 100; input that runs
  // out after 60 bytes returns -1.
  if (written == capacity && (rc == Z_OK || rc == Z_BUF_ERROR)) return int64_t(written);
  return -1;
}

int64_t PictureDeflate(uint8_t* dest, uint64_t capacity, const uint8_t* source, uint64_t source_size) {
  if (source_size > kSlice || capacity > kSlice) return -1;
  // Holds the room on entry to compress2 and the compressed size afterwards.
  uLongf out = uLongf(capacity);
  if (compress2(dest, &out, source, uLong(source_size), 9) != Z_OK) return -1;
  return int64_t(out);
}

uint64_t PictureDeflateBound(uint64_t n) { return compressBound(uLong(n)); }
