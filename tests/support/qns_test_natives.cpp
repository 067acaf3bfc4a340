/*
 * Supplies the natives that script machine tests call and loads a script with them installed. The
 * machine passes the host pointer back to each native, which reaches the test's TestNativeHost
 * through it; the recording natives append to its call list, and the others act on the machine.
 * LoadTestScript assembles the source, binds table and host to a holder and returns everything in
 * one object.
 */
#include "tests/support/qns_test_natives.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/support/qns_assemble_checked.h"

namespace qvrtest {
namespace {

TestNativeHost* Host(void* host) { return static_cast<TestNativeHost*>(host); }

// Copies eight words however many the script meant to pass, so a call must have eight argument
// words on the stack.
int32_t Record(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  Host(host)->calls.push_back({kNativeRecord, std::vector<uint32_t>(args, args + 8)});
  return qn::kScriptContinue;
}

int32_t RunCode(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  Host(host)->calls.push_back({kNativeRunCode, {args[0], args[1]}});
  *result = args[1];
  return static_cast<int32_t>(args[0]);
}

int32_t CallAgain(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  TestNativeHost* h = Host(host);
  h->calls.push_back({kNativeCallAgain, {args[0]}});
  // With 2 asked for, the first two calls ask to be repeated and the third pushes 3. The counter
  // lives in the host and is not reset, so it runs on across later uses.
  if (static_cast<uint32_t>(h->repeats++) < args[0]) return qn::kScriptCallAgain;
  *result = static_cast<uint32_t>(h->repeats);
  return qn::kScriptPushContinue;
}

int32_t TextLength(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  *result = static_cast<uint32_t>(vm->ReadText(args[0]).size());
  return qn::kScriptPushContinue;
}

int32_t Alloc(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  *result = vm->AllocHeapBlock(args[0]);
  return qn::kScriptPushContinue;
}

int32_t Free(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  *result = static_cast<uint32_t>(vm->FreeHeapBlock(args[0]));
  return qn::kScriptPushContinue;
}

int32_t Wait(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  vm->BeginEventWait(args[0]);
  return qn::kScriptWait;
}

// The position in the table is the native's number, so the order must follow TestNative.
constexpr std::array<qnScriptNative, kTestNativeCount> kTable = {
    nullptr, Record, RunCode, CallAgain, TextLength, Alloc, Free, Wait,
};

}  // namespace

qn::ScriptNatives TestNatives() { return {kTable.data(), static_cast<uint32_t>(kTable.size())}; }

uint32_t TestScript::Word(uint32_t address) const {
  uint32_t v = 0;
  EXPECT_TRUE(vm().ReadRange(address, &v, 4)) << "address " << address;
  return v;
}

std::unique_ptr<TestScript> LoadTestScript(std::string_view source, uint32_t host_block_size) {
  auto script = std::make_unique<TestScript>();
  script->host_block.assign(host_block_size, 0);
  // The holder gets raw pointers to the block and the host, so the block must not be resized
  // afterwards. Keeping the TestScript on the heap leaves the host's address unchanged when the
  // pointer is returned.
  script->holder = std::make_unique<qnScriptHolder>(script->host_block.data(), host_block_size);
  script->holder->SetNatives(TestNatives(), &script->host);
  const std::vector<uint8_t> file = AssembleQns(source);
  // A failed load is recorded but does not stop the test, so the script comes back even then.
  EXPECT_TRUE(script->holder->LoadMemory(file.data(), file.size()))
      << qn::ScriptLoadErrorText(script->holder->last_error());
  return script;
}

}  // namespace qvrtest
