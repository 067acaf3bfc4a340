// The calling convention between the byte-code machine and the engine's
// built-in functions (natives). Opcode 43 calls a native by number from the
// table its host installed; the native answers with a run code.
#pragma once

#include <cstdint>

class qnScriptVm;

// machine: the calling machine; host: the object that installed the table;
// args: the argument words in push order (a zero-padded copy, so a native that
// reads more words than the script passed sees zeros); result: one word that
// run codes 1 and 3 push.
using qnScriptNative = int32_t (*)(qnScriptVm* machine, void* host, const uint32_t* args, uint32_t* result);

namespace qn {

// What a native's return value asks of the machine. Any other value acts as kScriptYield.
enum ScriptRunCode : int32_t {
  kScriptYield = 0,         // end the slice; nothing pushed
  kScriptPushContinue = 1,  // push the result and go on
  kScriptContinue = 2,      // go on; nothing pushed
  kScriptPushYield = 3,     // push the result and end the slice
  kScriptWait = 4,          // as kScriptYield (natives that start a wait)
  kScriptCallAgain = 5,     // put the arguments back and run the same call next slice
};

// Argument blocks larger than this end the script: no native takes more.
inline constexpr uint32_t kScriptMaxArgBytes = 256;

// A native table: numbers at or above count, and null entries, are empty
// (the arguments are dropped, nothing is pushed, the script goes on).
struct ScriptNatives {
  const qnScriptNative* entries = nullptr;
  uint32_t count = 0;
};

}  // namespace qn
