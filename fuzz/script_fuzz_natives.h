// Natives for the script fuzz targets: they exercise the machine services a
// real native uses (texts, formatting, heap blocks, waits, every run code)
// on whatever words the fuzzed script passes.
#pragma once

#include <array>
#include <cstdint>

#include "script/script_vm.h"

namespace fuzzscript {

inline int32_t RunCode(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  *result = args[1];
  return static_cast<int32_t>(args[0] % 7);
}

inline int32_t Format(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  char out[256];
  *result = static_cast<uint32_t>(vm->FormatText(vm->ReadText(args[0]), out, sizeof out));
  vm->WriteText(args[1], out);
  return 1;
}

inline int32_t Alloc(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  *result = vm->AllocHeapBlock(args[0] & 0xFFFF);  // kept small: the fuzzer's memory is bounded
  return 1;
}

inline int32_t Free(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  *result = static_cast<uint32_t>(vm->FreeHeapBlock(args[0]));
  return 1;
}

inline int32_t Wait(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  vm->BeginEventWait(args[0]);
  return 4;
}

inline int32_t Copy(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  uint8_t buf[64];
  const uint32_t n = args[2] % sizeof buf;
  *result = vm->ReadRange(args[0], buf, n) && vm->WriteRange(args[1], buf, n);
  return 1;
}

inline constexpr std::array<qnScriptNative, 7> kNatives = {nullptr, RunCode, Format, Alloc, Free, Wait, Copy};

// Runs a loaded machine for a few bounded slices, answering waits.
inline void RunSome(qnScriptVm& vm) {
  vm.SetNatives({kNatives.data(), static_cast<uint32_t>(kNatives.size())}, nullptr);
  for (int slice = 0; slice < 8; ++slice) {
    if (vm.IsWaitingForEvent()) {
      if (slice % 2) {
        qnScriptEvent event{1, 2, 3, 4};
        if (vm.DeliverEvent(&event, 2000) == 0 && !vm.IsWaitingForEvent()) break;
        continue;
      }
      vm.AnswerWaitWithNothing();
    }
    if (vm.RunBounded(2000) == 0) break;
  }
}

}  // namespace fuzzscript
