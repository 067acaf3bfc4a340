// Memory copy and fill in the engine's argument order. The library routines
// are already the fastest form on every processor we run on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qn {

inline void CopyMemoryFast(void* destination, const void* source, size_t n) {
  if (n != 0) std::memcpy(destination, source, n);
}

inline void FillMemoryFast(void* destination, size_t n, uint8_t byte) {
  if (n != 0) std::memset(destination, byte, n);
}

inline void ZeroMemoryFast(void* destination, size_t n) {
  if (n != 0) std::memset(destination, 0, n);
}

}  // namespace qn
