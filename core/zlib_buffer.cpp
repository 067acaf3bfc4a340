#include "core/zlib_buffer.h"

#include <zlib.h>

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
