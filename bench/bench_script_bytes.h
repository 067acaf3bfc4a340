// A UI script held in memory, handed to the script context's read callback
// as if it were the file the script names.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

struct BenchScriptBytes {
  std::string bytes;
  // Asked first without room for the size, then again with room for the bytes.
  static int64_t Read(void* context, const char*, uint8_t* destination, uint64_t capacity) {
    const std::string& bytes = static_cast<const BenchScriptBytes*>(context)->bytes;
    if (destination && capacity >= bytes.size()) std::memcpy(destination, bytes.data(), bytes.size());
    return static_cast<int64_t>(bytes.size());
  }
};
