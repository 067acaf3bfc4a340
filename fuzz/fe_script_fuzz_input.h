// The fuzzer's bytes as the files of a UI script: the same bytes stand for
// every file name the target lets through, so a script reaches its includes
// without a game folder. Errors are read to the end and dropped; motion
// files resolve without the file manager.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace fefuzz {

struct FeFuzzFiles {
  const uint8_t* data;
  size_t size;
  const char* const* names;  // the file names that read the bytes
  size_t name_count;
};

// A read callback of the script context: the bytes for a known name, -1 for
// any other.
inline int64_t ReadFeFuzzFile(void* context, const char* name, uint8_t* destination, uint64_t capacity) {
  const auto* files = static_cast<const FeFuzzFiles*>(context);
  bool known = false;
  for (size_t i = 0; i < files->name_count; ++i) known = known || std::strcmp(name, files->names[i]) == 0;
  if (!known) return -1;
  if (destination && capacity >= files->size && files->size > 0) std::memcpy(destination, files->data, files->size);
  return static_cast<int64_t>(files->size);
}

// An error callback that touches every byte, so a message built past its end is caught.
inline void IgnoreFeFuzzError(void*, const char* message) {
  volatile size_t length = std::strlen(message);
  (void)length;
}

// Motion files resolve as "<category>/<name>".
inline int32_t ResolveFeFuzzMotion(const char* name, const char* category, char* destination, size_t capacity) {
  const int written = std::snprintf(destination, capacity, "%s/%s", category, name);
  return written >= 0 && static_cast<size_t>(written) < capacity ? 1 : 0;
}

}  // namespace fefuzz
