// Any bytes as a compiled script file: loading must refuse it cleanly or give
// a machine that runs inside its own memory.
#include <cstddef>
#include <cstdint>

#include "fuzz/script_fuzz_natives.h"
#include "script/script_vm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t host[64] = {};
  qnScriptVm vm(host, sizeof host);
  if (vm.Load(data, size)) fuzzscript::RunSome(vm);
  return 0;
}
