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
