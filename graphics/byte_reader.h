// Bounded reads from outside input. Every picture decoder takes its header
// fields through this view: each (offset, length) pair is checked against the
// buffer in 64-bit arithmetic before a byte is touched, so no header value can
// move a read past the end or wrap a 32-bit sum.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/shared_buffer.h"

class qnByteReader {
 public:
  qnByteReader() = default;
  qnByteReader(const uint8_t* data, uint64_t size) : data_(data), size_(data ? size : 0) {}
  explicit qnByteReader(const qnSharedBufferRef& buffer) : qnByteReader(buffer.data, buffer.size) {}

  const uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }

  // True when [offset, offset + length) lies inside the buffer.
  bool Has(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }
  // The address of [offset, offset + length), or null when it leaves the buffer.
  const uint8_t* At(uint64_t offset, uint64_t length) const { return Has(offset, length) ? data_ + offset : nullptr; }
  // The view of [offset, offset + length); an empty view when it leaves the buffer.
  qnByteReader Sub(uint64_t offset, uint64_t length) const {
    return Has(offset, length) ? qnByteReader(data_ + offset, length) : qnByteReader();
  }
  // True when the bytes at offset equal the text (without its NUL).
  bool Matches(uint64_t offset, const char* text, uint64_t length) const {
    const uint8_t* p = At(offset, length);
    return p && std::memcmp(p, text, length) == 0;
  }

  // Little-endian fields; false (and *out untouched) past the end.
  bool U16(uint64_t offset, uint16_t* out) const { return Read(offset, 2, false, out); }
  bool U32(uint64_t offset, uint32_t* out) const { return Read(offset, 4, false, out); }
  bool I16(uint64_t offset, int16_t* out) const { return Read(offset, 2, false, out); }
  bool I32(uint64_t offset, int32_t* out) const { return Read(offset, 4, false, out); }
  // Big-endian fields.
  bool U16BE(uint64_t offset, uint16_t* out) const { return Read(offset, 2, true, out); }
  bool U32BE(uint64_t offset, uint32_t* out) const { return Read(offset, 4, true, out); }

 private:
  template <typename T>
  bool Read(uint64_t offset, uint64_t n, bool big_endian, T* out) const {
    const uint8_t* p = At(offset, n);
    if (!p) return false;
    uint32_t v = 0;
    for (uint64_t i = 0; i < n; ++i) {
      uint32_t byte = p[big_endian ? i : n - 1 - i];
      v = (v << 8) | byte;
    }
    *out = static_cast<T>(v);
    return true;
  }

  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
};

// Little-endian stores for the encoders.
inline void StoreU16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v) {
  StoreU16(p, v);
  StoreU16(p + 2, v >> 16);
}
