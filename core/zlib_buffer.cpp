#include "core/zlib_buffer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/adler32.h"

namespace {

constexpr uint32_t kStagingSize = 4096;
// Inflated bytes per call, checked while they are still in cache.
constexpr uint32_t kInflatePiece = 64 * 1024;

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
  // The two-byte header is read here and the deflate data inflated raw, so
  // the check value is computed by the fast Adler32 on each piece while it is
  // still in cache; the stream is refused exactly where the library would
  // refuse it (header, dictionary, data, check value, input ending early).
  const auto* in = static_cast<const uint8_t*>(source);
  if (source_size < 2) return -1;
  const uint32_t cmf = in[0], flg = in[1];
  if ((cmf * 256 + flg) % 31 != 0 || (cmf & 15) != Z_DEFLATED || (cmf >> 4) > 7 || (flg & 0x20) != 0) return -1;
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return -1;
  // Inflated straight into the destination, a piece at a time; once it is
  // full, a small probe area tells a stream that runs on (the cut) from one
  // that breaks there.
  uint8_t probe[kStagingSize];
  auto* out = static_cast<uint8_t*>(destination);
  uint64_t written = 0;
  bool full = destination_size == 0;
  uint32_t check = 1;
  z.next_in = const_cast<Bytef*>(in + 2);
  z.avail_in = source_size - 2;
  int32_t outcome = -1;
  for (;;) {
    uint8_t* piece = full ? probe : out + written;
    z.next_out = piece;
    z.avail_out =
        full ? kStagingSize : static_cast<uInt>(std::min<uint64_t>(destination_size - written, kInflatePiece));
    const int result = inflate(&z, Z_NO_FLUSH);
    const size_t produced = static_cast<size_t>(z.next_out - piece);
    if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR ||
        (result == Z_BUF_ERROR && produced == 0)) {
      // Z_BUF_ERROR with nothing produced: the input ended inside the stream.
      break;
    }
    check = Adler32(check, piece, produced);
    if (!full) written += produced;
    if (result == Z_STREAM_END) {
      // The stated check value, most significant byte first, follows the data.
      if (z.avail_in < 4) break;
      const uint8_t* t = z.next_in;
      const uint32_t stated = uint32_t(t[0]) << 24 | uint32_t(t[1]) << 16 | uint32_t(t[2]) << 8 | t[3];
      if (stated == check)
        outcome = static_cast<int32_t>(std::min<uint64_t>(full ? destination_size : written, INT32_MAX));
      break;
    }
    if (full && produced != 0) {
      // The destination is full and the stream runs on: the caller gets the
      // cut, without inflating the rest for nothing.
      outcome = static_cast<int32_t>(std::min<uint64_t>(destination_size, INT32_MAX));
      break;
    }
    if (written == destination_size) full = true;
  }
  inflateEnd(&z);
  return outcome;
}
