// The Adler-32 check value of zlib streams, computed 32 bytes at a time where
// the processor allows: the inflater checks every stream it unpacks, and on
// pictures of barely compressible bytes the check costs more than the unpacking.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues the check value `adler` (1 for an empty run) over n more bytes.
uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t n);

// The plain one-byte-at-a-time form (tests compare the fast one with it).
uint32_t Adler32Bytewise(uint32_t adler, const uint8_t* data, size_t n);
