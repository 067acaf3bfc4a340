// Compiled script files built by hand for the benchmarks, which link only the
// engine (the test assembler lives with the tests).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/zlib_buffer.h"

namespace qvrbench {

// One operand: flag byte and little-endian int32.
inline void AppendOperand(std::vector<uint8_t>& code, uint8_t flag, int32_t value) {
  code.push_back(flag);
  uint8_t bytes[4];
  std::memcpy(bytes, &value, 4);
  code.insert(code.end(), bytes, bytes + 4);
}

// The file of a script whose image is the header and the code: 64 bytes of
// globals, a 256-byte stack, no strings.
inline std::vector<uint8_t> PackQnsFile(const std::vector<uint8_t>& code) {
  std::vector<uint8_t> image(52, 0);
  image.insert(image.end(), code.begin(), code.end());
  auto put = [&](size_t at, uint32_t v) { std::memcpy(image.data() + at, &v, 4); };
  std::memcpy(image.data(), "QNS\0", 4);
  put(12, 52);
  put(16, static_cast<uint32_t>(code.size()));
  put(20, static_cast<uint32_t>(image.size()));
  put(32, 64);
  put(36, 256);
  put(48, static_cast<uint32_t>(image.size() - 52));
  std::vector<uint8_t> file(52 + DeflateBound(image.size()));
  std::memcpy(file.data(), image.data(), 52);
  const int32_t packed = DeflateBuffer(file.data() + 52, static_cast<uint32_t>(file.size() - 52), image.data() + 52,
                                       static_cast<uint32_t>(image.size() - 52));
  file.resize(packed > 0 ? 52 + static_cast<size_t>(packed) : 0);
  return file;
}

}  // namespace qvrbench
