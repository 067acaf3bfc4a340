// Shared by the sound decoders' fuzz targets: the input as an engine file,
// and a drain that reads a decoder to its end with a bound on the work.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/file_stream.h"
#include "fuzz/fuzz_scratch_file.h"
#include "sound/wl_base.h"

namespace qvrfuzz {

// The input written to a scratch file and opened as the engine opens files.
inline qnFileBase* OpenInputAsFile(const char* name, const uint8_t* data, size_t size) {
  const std::string path = WriteScratch(name, data, size);
  const size_t slash = path.rfind('/');
  auto* file = new qnFile();
  if (slash == std::string::npos || !file->OpenBeneath(path.substr(0, slash), path.substr(slash + 1), name)) {
    delete file;
    return nullptr;
  }
  return file;
}

// Reads to the end in odd-sized pieces (whole frames of up to 8 bytes) and
// returns the bytes delivered; aborts when a read delivers more than asked
// or the decoder never reaches its end.
inline int64_t DrainDecoder(qnWLBase& decoder, int64_t most_bytes) {
  std::vector<uint8_t> buffer(3000 * 8);
  int64_t total = 0;
  for (int reads = 0;; ++reads) {
    if (reads > 100000) std::abort();  // a decoder that never ends
    const int32_t asked = static_cast<int32_t>(buffer.size());
    const int32_t got = decoder.Read(buffer.data(), asked);
    if (got < 0 || got > asked) std::abort();
    if (got == 0) break;
    total += got;
    if (total > most_bytes) break;
  }
  return total;
}

}  // namespace qvrfuzz
