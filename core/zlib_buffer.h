// Whole-buffer zlib streams: compiled scripts, save files, packed tables and
// models keep their bodies as one zlib stream (2-byte header, adler32 trailer)
// behind a small header of their own.
#pragma once

#include <cstdint>

namespace qn {

// Inflates one whole zlib stream into dst; the output is cut at dst_size.
// Returns the bytes written, or -1 when the inflater cannot start (bad
// arguments, no memory). A corrupt or truncated stream keeps what was written
// before the damage. When complete is given it is set only if the stream ended
// properly (checksum read) and nothing was cut, so loaders can insist on an
// exact size with  written == expected && complete.
int64_t InflateBuffer(void* dst, uint64_t dst_size, const void* src, uint64_t src_size,
                      bool* complete = nullptr);

// The largest zlib stream DeflateBuffer can make of n bytes.
uint64_t DeflateBound(uint64_t n);

// Compresses src as one zlib stream at level 9 into dst. Returns the stream's
// size, or -1 when it does not fit in dst_size or the deflater cannot start.
int64_t DeflateBuffer(void* dst, uint64_t dst_size, const void* src, uint64_t src_size);

}  // namespace qn
