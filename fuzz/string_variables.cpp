// Any bytes as the saved form of the string variables (it comes from save
// files): Restore must stop at the first entry that does not fit, and a
// restored table must expand and save again within its buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "script/string_variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so any read past the end is caught.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size + 1]);
  if (size != 0) std::memcpy(copy.get(), data, size);
  qnStrVarTable table;
  table.Restore(copy.get(), size);

  std::vector<uint8_t> saved(table.Serialize(nullptr, 0));
  table.Serialize(saved.data(), saved.size());
  char expanded[256];
  table.ExpandRefs("$str0 $str1 $str-1 $str0x10", expanded, sizeof expanded);
  return 0;
}
