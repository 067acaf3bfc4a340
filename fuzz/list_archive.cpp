// Any bytes as a list archive: every line either mounts or is skipped, and the
// listing and lookups through it stay within bounds.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/file_manager.h"
#include "fuzz/fuzz_scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = qvrfuzz::WriteScratch("fuzz.lst", data, size);
  qnFileManager manager;
  manager.Mount(path.c_str(), "txt", nullptr, nullptr);
  std::unique_ptr<qnNameSet> names(manager.ListFiles(path.c_str(), "txt"));
  for (uint32_t mode = 2; mode <= 4; ++mode) {
    std::unique_ptr<qnFileBase> f(manager.Lookup("fuzz.lst/none.txt", mode));
  }
  return 0;
}
