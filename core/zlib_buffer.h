// Whole-buffer zlib compression, used by save files and every compressed
// format of the engine (images, scripts, scene data, packed models).
#pragma once

#include <cstdint>

// Deflates `source` at level 9 (window bits 15, memory level 8) into
// `destination`. Returns the full compressed size, also when it did not fit
// (only as many whole staging passes as fit were copied; the caller compares
// the result with its destination size), or -1 when the compressor cannot be
// set up or fails.
int32_t DeflateBuffer(void* destination, uint32_t destination_size, const void* source, uint32_t source_size);

// Inflates one zlib stream into `destination`, cut at `destination_size`.
// Returns the bytes written once the stream ended (destination_size when the
// stream is longer: the rest is not inflated); -1 when the decompressor
// cannot be set up, when the data is corrupt, needs a dictionary or ends
// before the stream does. Never loops on bad input: every pass consumes input
// or produces output, or the call ends.
int32_t InflateBuffer(void* destination, uint32_t destination_size, const void* source, uint32_t source_size);

// The largest compressed size of `source_size` bytes at any level.
uint64_t DeflateBound(uint64_t source_size);

// The same operations with 64-bit sizes, as the compiled-script loader and
// its tools call them.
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
