// The zlib calls of the picture codecs, kept in one place so that the
// engine-wide whole-buffer helpers can take their place without touching the
// codecs.
#pragma once

#include <cstdint>

// Inflates one zlib stream into dest. The bytes written once the stream
// ended, capacity when the stream is longer (the rest is not inflated), or
// -1 when the data is corrupt or ends before the stream does.
int64_t PictureInflate(uint8_t* dest, uint64_t capacity, const uint8_t* source, uint64_t source_size);

// Deflates source (level 9) into dest; the compressed size, or -1 when it
// does not fit in capacity or the compressor fails.
int64_t PictureDeflate(uint8_t* dest, uint64_t capacity, const uint8_t* source, uint64_t source_size);

// The largest compressed size of n bytes.
uint64_t PictureDeflateBound(uint64_t n);
