// The machine around the instructions: slices, natives and run codes, event
// waits, the run state, heap blocks and the checked memory interface.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "authoring/qns_assembler.h"
#include "core/script_stop_request.h"
#include "script/script_holder.h"
#include "script/script_vm.h"
#include "tests/support/qns_test_natives.h"

namespace {

using qvrtest::LoadTestScript;

#define ASSERT_LOADED(script) ASSERT_NE((script)->holder->machine(), nullptr)

TEST(MachineSlice, FirstOpcodeEndEndsAtOnce) {
  auto s = LoadTestScript("end\nset G0 1\n");
  ASSERT_LOADED(s);
  EXPECT_EQ(s->holder->Run(), 0);
  EXPECT_EQ(s->Word(0), 0u);
}

TEST(MachineSlice, RunningPastTheCodeReportsOneThenZero) {
  qvrauthor::QnsBuilder b;
  b.Op(qn::kOpSet, {qvrauthor::IntVar(0), qvrauthor::Imm(5)});  // no end opcode
  const auto file = b.File();
  qnScriptHolder holder;
  ASSERT_TRUE(holder.LoadMemory(file.data(), file.size()));
  EXPECT_EQ(holder.Run(), 1);
  EXPECT_EQ(holder.Run(), 0);
}

TEST(MachineSlice, NoMachineRunsNothing) {
  qnScriptHolder holder;
  EXPECT_EQ(holder.Run(), 0);
}

TEST(MachineSlice, RunStateZeroHoldsTheScript) {
  auto s = LoadTestScript("set G0 1\nend\n");
  ASSERT_LOADED(s);
  s->vm().set_run_state(0);
  EXPECT_EQ(s->holder->Run(), 1);
  EXPECT_EQ(s->Word(0), 0u);
  s->vm().set_run_state(1);
  EXPECT_EQ(s->holder->Run(), 0);
  EXPECT_EQ(s->Word(0), 1u);
}

TEST(MachineSlice, BoundedRunYieldsAfterItsBudget) {
  auto s = LoadTestScript("top:\naddset G0 1\njmp @top\n");
  ASSERT_LOADED(s);
  EXPECT_EQ(s->vm().RunBounded(10), 1);
  EXPECT_EQ(s->Word(0), 5u);
  EXPECT_EQ(s->vm().RunBounded(4), 1);
  EXPECT_EQ(s->Word(0), 7u);
}

// --- the stop request of a closing program ----------------------------------

// Raised for one test only: other tests run scripts in the same process.
struct RaisedStopRequest {
  RaisedStopRequest() { qn::RequestScriptStop(); }
  ~RaisedStopRequest() { qn::ClearScriptStopRequest(); }
};

// Loops of a million rounds without a yield, each closed by another kind of
// jump back, then a mark in G4; and a loop that runs after a wait.
constexpr const char* kLongLoops[] = {
    "top:\naddset G0 1\neos\nlt G0 1000000\njz @out\njmp @top\nout:\nset G4 1\nend\n",
    "top:\naddset G0 1\neos\nlt G0 1000000\njnz @top\nset G4 1\nend\n",
    "top:\naddset G0 1\neos\nlt G0 1000000\nswitch\ncase 1 @top\nset G4 1\nend\n",
    "top:\naddset G0 1\neos\nlt G0 1000000\nswitch\ncaserange 1 1 @top\nset G4 1\nend\n",
    "top:\ncall @count 0\nlt G0 1000000\njnz @top\nset G4 1\nend\ncount:\naddset G0 1\neos\nret 0 0\n",
};
constexpr const char* kWaitThenLongLoop =
    "push 16\nnative 7 4\ndrop\ntop:\naddset G0 1\neos\nlt G0 1000000\njnz @top\nset G4 1\nend\n";

TEST(MachineStop, SlicesThatEndByThemselvesRunToTheirEnd) {
  for (const char* loop : kLongLoops) {
    auto s = LoadTestScript(loop);
    ASSERT_LOADED(s);
    EXPECT_EQ(s->vm().Run(), 0) << loop;
    EXPECT_EQ(s->Word(0), 1000000u) << loop;
    EXPECT_EQ(s->Word(4), 1u) << loop;
    EXPECT_EQ(s->vm().stop_reason(), qn::ScriptStop::kEnded) << loop;
  }
}

// The request stops a slice that does not yield within one look interval,
// whatever jump closes its loop, and also a slice that answers a wait.
TEST(MachineStop, ARaisedRequestStopsALongSliceWithinOneInterval) {
  std::vector<const char*> loops(std::begin(kLongLoops), std::end(kLongLoops));
  loops.push_back(kWaitThenLongLoop);
  for (const char* loop : loops) {
    SCOPED_TRACE(loop);
    auto s = LoadTestScript(loop);
    ASSERT_LOADED(s);
    RaisedStopRequest request;
    int32_t result = -1;
    if (loop == kWaitThenLongLoop) {
      ASSERT_EQ(s->vm().Run(), 1);  // waits
      qnScriptEvent event{1, 2, 3, 4};
      result = s->vm().DeliverEvent(&event);
    } else {
      result = s->vm().Run();
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(s->vm().stop_reason(), qn::ScriptStop::kStopRequested);
    // Each round passes far more than one code byte.
    EXPECT_GT(s->Word(0), 0u);
    EXPECT_LE(s->Word(0), qn::kScriptStopCheckInterval / 8);
    EXPECT_EQ(s->Word(4), 0u) << "the end of the loop is never reached";
    EXPECT_EQ(s->vm().Run(), 0) << "a stopped script stays ended";
  }
}

// --- natives ------------------------------------------------------------------

struct RunCodeCase {
  int32_t code;
  int32_t first_run;  // Run's answer on the slice with the call
  bool pushed;        // the result reached G0 in the same slice
};

TEST(MachineNatives, RunCodesControlTheSliceAndThePush) {
  const RunCodeCase cases[] = {
      {0, 1, false}, {1, 0, true}, {2, 0, false}, {3, 1, true}, {4, 1, false}, {77, 1, false}, {-1, 1, false},
  };
  for (const RunCodeCase& c : cases) {
    SCOPED_TRACE(c.code);
    // G0 catches the result if one was pushed; sp shows whether one was.
    auto s = LoadTestScript("push " + std::to_string(c.code) + "\npush 1234\nnative 2 8\nset G4 1\nend\n");
    ASSERT_LOADED(s);
    qnScriptVm& vm = s->vm();
    EXPECT_EQ(vm.Run(), c.first_run);
    EXPECT_EQ(vm.sp(), 64u + (c.pushed ? 4 : 0) + (c.first_run == 0 ? 4 : 0));
    if (c.pushed) {
      EXPECT_EQ(s->Word(64), 1234u);
    }
    EXPECT_EQ(vm.Run(), 0);  // the rest of the script ran
    EXPECT_EQ(s->Word(4), 1u);
  }
}

TEST(MachineNatives, CallAgainRepeatsWithTheSameArgumentWords) {
  auto s = LoadTestScript("set G0 2\neos\npush G0\nnative 3 4\npopto G8\nend\n");
  ASSERT_LOADED(s);
  EXPECT_EQ(s->holder->Run(), 1);
  s->vm().WriteRange(0, "\x09\0\0\0", 4);  // the global changes; the pushed word does not
  EXPECT_EQ(s->holder->Run(), 1);
  EXPECT_EQ(s->holder->Run(), 0);
  ASSERT_EQ(s->host.calls.size(), 3u);
  for (const auto& call : s->host.calls) EXPECT_EQ(call.args[0], 2u);
  EXPECT_EQ(s->Word(8), 3u);
}

TEST(MachineNatives, ArgumentsAreACopyPaddedWithZeros) {
  // Words left above the stack by an earlier statement must not reach a
  // native that reads more than the script passed.
  auto s = LoadTestScript("push 9\npush 9\npush 9\neos\npush 5\nnative 1 4\nend\n");
  ASSERT_LOADED(s);
  s->vm().Run();
  ASSERT_EQ(s->host.calls.size(), 1u);
  EXPECT_EQ(s->host.calls[0].args, (std::vector<uint32_t>{5, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(s->Word(68), 9u);
}

TEST(MachineNatives, EmptyEntriesDropTheArgumentsAndGoOn) {
  for (const char* number : {"0", "8", "633", "-1"}) {
    auto s = LoadTestScript(std::string("push 1\npush 2\nnative ") + number + " 8\nset G0 1\nend\n");
    ASSERT_LOADED(s);
    EXPECT_EQ(s->vm().Run(), 0) << number;
    EXPECT_EQ(s->vm().sp(), 68u) << number;  // only set's value
    EXPECT_EQ(s->Word(0), 1u) << number;
  }
}

// --- events -------------------------------------------------------------------

constexpr const char* kWaitScript = R"(
    push 16            ; the event record at G16
    native 7 4
    popto G0           ; the wait's answer
    set G20 77         ; the script answers the sender through the event code
    end
)";

TEST(MachineEvents, WaitAnsweredInTheSameFramePushesOneAndTheEvent) {
  auto s = LoadTestScript(kWaitScript);
  ASSERT_LOADED(s);
  EXPECT_EQ(s->holder->Run(), 1);
  ASSERT_TRUE(s->vm().IsWaitingForEvent());
  qnScriptEvent event{5, 6, 7, 8};
  EXPECT_EQ(s->vm().DeliverEvent(&event), 0);
  EXPECT_EQ(s->Word(0), 1u);
  EXPECT_EQ(s->Word(16), 5u);
  EXPECT_EQ(s->Word(24), 7u);
  EXPECT_EQ(s->Word(28), 8u);
  EXPECT_EQ(event.code, 77);
  EXPECT_EQ(s->vm().DeliverEvent(&event), 0);  // no wait any more
}

TEST(MachineEvents, WaitWithoutAnEventPushesZeroOnTheNextSlice) {
  auto s = LoadTestScript(kWaitScript);
  ASSERT_LOADED(s);
  s->vm().WriteRange(0, "\xFF\xFF\xFF\xFF", 4);
  EXPECT_EQ(s->holder->Run(), 1);
  EXPECT_EQ(s->holder->Run(), 0);
  EXPECT_EQ(s->Word(0), 0u);
  EXPECT_FALSE(s->vm().IsWaitingForEvent());
}

TEST(MachineEvents, ARecordThatDoesNotFitStartsNoWait) {
  auto s = LoadTestScript("push 312\nnative 7 4\nend\n");  // 312 + 16 > 320
  ASSERT_LOADED(s);
  s->holder->Run();
  EXPECT_FALSE(s->vm().IsWaitingForEvent());
}

// --- heap -----------------------------------------------------------------------

TEST(MachineHeap, BlocksLieAfterTheDataAreaAndMoveDownWhenAnEarlierOneIsFreed) {
  auto s = LoadTestScript("end\n");
  ASSERT_LOADED(s);
  qnScriptVm& vm = s->vm();
  const uint32_t d = vm.data_size();
  const uint32_t a = vm.AllocHeapBlock(16);
  const uint32_t b = vm.AllocHeapBlock(8);
  EXPECT_EQ(a, d);
  EXPECT_EQ(b, d + 16);
  uint8_t zero[16] = {};
  EXPECT_EQ(std::memcmp(vm.ResolveRange(a, 16), zero, 16), 0);
  ASSERT_TRUE(vm.WriteRange(b, "blockB!", 8));
  EXPECT_EQ(vm.FreeHeapBlock(a + 4), 0);  // not a block start
  EXPECT_EQ(vm.FreeHeapBlock(a), 1);
  EXPECT_EQ(vm.ReadText(d), "blockB!");  // B moved down to the data size
  EXPECT_EQ(vm.ResolveAddress(d + 8), nullptr);
  EXPECT_EQ(vm.FreeHeapBlock(a), 1);  // B now starts there
  EXPECT_EQ(vm.FreeHeapBlock(a), 0);
  EXPECT_EQ(vm.HeapBlockCount(), 0u);
}

TEST(MachineHeap, AddressesStayBelowTheHostBit) {
  auto s = LoadTestScript("end\n");
  ASSERT_LOADED(s);
  EXPECT_EQ(s->vm().AllocHeapBlock(0x7FFFFFFF), qn::kScriptNoAddress);
  EXPECT_EQ(s->vm().HeapBlockCount(), 0u);
}

TEST(MachineHeap, ScriptAllocatesWritesThroughTheAddressAndFrees) {
  auto s = LoadTestScript(R"(
    push 12
    native 5 4          ; allocate 12 bytes
    popto G0
    push G0
    set *pop 0xABCD     ; store through the popped block address
    eos
    push G0
    load pop
    popto G4            ; read it back
    push G0
    native 6 4          ; free
    popto G8
    end
  )");
  ASSERT_LOADED(s);
  EXPECT_EQ(s->vm().Run(), 0);
  EXPECT_EQ(s->Word(0), s->vm().data_size());
  EXPECT_EQ(s->Word(4), 0xABCDu);
  EXPECT_EQ(s->Word(8), 1u);
  EXPECT_EQ(s->vm().HeapBlockCount(), 0u);
}

// --- memory interface ---------------------------------------------------------

TEST(MachineMemory, RangesMustLieInsideOneSpace) {
  auto s = LoadTestScript(".globals 16\n.stack 16\nend\n", 8);
  ASSERT_LOADED(s);
  qnScriptVm& vm = s->vm();
  uint8_t buf[8] = {};
  EXPECT_TRUE(vm.ReadRange(24, buf, 8));
  EXPECT_FALSE(vm.ReadRange(28, buf, 8));  // runs past the data area
  EXPECT_TRUE(vm.WriteRange(qn::kScriptHostBit, "12345678", 8));
  EXPECT_FALSE(vm.WriteRange(qn::kScriptHostBit | 1, "12345678", 8));
  EXPECT_EQ(vm.Resolve(qn::kScriptHostBit | 3).size, 5u);
  EXPECT_EQ(vm.Resolve(30).size, 2u);
  EXPECT_EQ(vm.ResolveAddress(32), nullptr);  // no heap yet
  EXPECT_EQ(vm.ResolveAddress(qn::kScriptHostBit | 8), nullptr);
  EXPECT_EQ(std::memcmp(s->host_block.data(), "12345678", 8), 0);
}

TEST(MachineMemory, TextsStopAtTheirSpaceAndWritesKeepTheDoubleNul) {
  auto s = LoadTestScript(".globals 16\n.stack 0\nend\n");
  ASSERT_LOADED(s);
  qnScriptVm& vm = s->vm();
  std::memset(vm.data(), 'x', 16);
  EXPECT_EQ(vm.ReadText(12), "xxxx");  // no NUL before the end of the area
  EXPECT_EQ(vm.ReadText(99).data(), nullptr);
  EXPECT_FALSE(vm.WriteText(10, "abcdefgh"));  // 6 bytes of room: 4 characters and two NULs
  EXPECT_EQ(std::string(reinterpret_cast<char*>(vm.data()) + 10, 6), std::string("abcd\0\0", 6));
  EXPECT_TRUE(vm.WriteText(0, "hi"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(vm.data()), 4), std::string("hi\0\0", 4));
  EXPECT_FALSE(vm.WriteText(15, "z"));
  EXPECT_EQ(vm.data()[15], 0);
}

TEST(MachineMemory, MakeAddressIsTheInverseOfResolve) {
  auto s = LoadTestScript("end\n", 32);
  ASSERT_LOADED(s);
  qnScriptVm& vm = s->vm();
  const uint32_t block = vm.AllocHeapBlock(8);
  for (uint32_t address : {0u, 100u, vm.data_size() - 1, qn::kScriptHostBit | 31, block, block + 7}) {
    EXPECT_EQ(vm.MakeAddress(vm.ResolveAddress(address)), address);
  }
  int outside = 0;
  EXPECT_EQ(vm.MakeAddress(&outside), qn::kScriptNoAddress);
  EXPECT_EQ(vm.MakeAddress(nullptr), qn::kScriptNoAddress);
}

TEST(MachineSnapshot, ReportsRegistersOnlyWithAnImage) {
  auto s = LoadTestScript("push 1\nnative 2 0\nend\n");
  ASSERT_LOADED(s);
  s->vm().Run();
  qnScriptSnapshot snap{};
  ASSERT_TRUE(s->vm().Snapshot(&snap));
  EXPECT_EQ(snap.data_size, 320);
  EXPECT_EQ(snap.sp, 68);
  EXPECT_EQ(snap.frame_base, 64);
  EXPECT_EQ(snap.arg_base, 64);
  EXPECT_EQ(snap.pc, 17);
  qnScriptVm empty(nullptr, 0);
  EXPECT_FALSE(empty.Snapshot(&snap));
  EXPECT_EQ(empty.Run(), 0);
}

}  // namespace
