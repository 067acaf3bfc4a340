// A small native table for machine tests: records calls, returns any run
// code, repeats calls, measures texts, manages heap blocks and starts waits.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "script/script_holder.h"

namespace qvrtest {

enum TestNative : int32_t {
  kNativeRecord = 1,      // records its first 8 argument words; run code 2
  kNativeRunCode = 2,     // (code, result): returns code with that result
  kNativeCallAgain = 3,   // (times): run code 5 that many times, then pushes the call count (1)
  kNativeTextLength = 4,  // (address): pushes the length of the text there (1)
  kNativeAlloc = 5,       // (size): pushes a new heap block's address (1)
  kNativeFree = 6,        // (address): pushes FreeHeapBlock's answer (1)
  kNativeWait = 7,        // (record address): starts an event wait; run code 4
  kTestNativeCount = 8,   // entry 0 stays empty
};

struct TestNativeHost {
  struct Call {
    int32_t number;
    std::vector<uint32_t> args;
  };
  std::vector<Call> calls;
  int32_t repeats = 0;  // calls of kNativeCallAgain so far
};

qn::ScriptNatives TestNatives();

// A holder with the test natives, loaded from the text form of a script.
struct TestScript {
  TestNativeHost host;
  std::vector<uint8_t> host_block;
  std::unique_ptr<qnScriptHolder> holder;

  qnScriptVm& vm() const { return *holder->machine(); }
  uint32_t Word(uint32_t address) const;
  // The word below sp (the stack top).
  uint32_t Top() const { return Word(vm().sp() - 4); }
};

// Loads the assembled source; the test fails when it does not load.
std::unique_ptr<TestScript> LoadTestScript(std::string_view source, uint32_t host_block_size = 64);

}  // namespace qvrtest
