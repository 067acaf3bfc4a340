// The machine runs the common instruction forms from records decoded at
// load, fusing frequent pairs. These cases show that nothing a script can
// observe changes: the fused pairs' stack words, faults and instruction
// budgets, jumps into the middle of a pair or of an instruction, and code
// past the part that is decoded.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "authoring/qns_assembler.h"
#include "script/script_holder.h"
#include "script/script_vm.h"
#include "tests/support/qns_test_natives.h"

namespace {

using qn::ScriptStop;
using qvrtest::LoadTestScript;

constexpr uint32_t kGlobalBytes = 64;

struct FusedCase {
  const char* name;
  const char* code;
  std::vector<std::pair<uint32_t, uint32_t>> words;  // data address -> word
};

// Each program ends with "end"; the globals are 64 bytes, so the word at 64
// is where the first push of a statement goes.
const FusedCase kFusedCases[] = {
    {"CountingLoop",
     "top:\nlt G0 10\njz @out\naddset G4 G0\neos\naddset G0 1\neos\njmp @top\nout:",
     {{0, 10}, {4, 45}, {kGlobalBytes, 0}}},
    {"DiscardedAssignmentStillWritesItsStackWord", "set G0 7\neos", {{0, 7}, {kGlobalBytes, 7}}},
    {"DiscardedPostIncrementWritesTheOldValue", "set G0 7\neos\npostinc G0\neos", {{0, 8}, {kGlobalBytes, 7}}},
    {"DiscardedDivisionBySignedMinusOne",
     "set G0 0x80000000\neos\ndivset G0.s -1\neos",
     {{0, 0x80000000u}, {kGlobalBytes, 0x80000000u}}},
    {"TakenBranchStillWritesItsCondition", "gt 5 3\njnz @out\nset G0 1\nout:", {{0, 0}, {kGlobalBytes, 1}}},
    {"SignedCompareBranch", "lt s:-1 1\njz @out\nset G0 1\nout:", {{0, 1}}},
    {"UnsignedCompareBranch", "lt -1 1\njz @out\nset G0 1\nout:", {{0, 0}}},
    {"CompareOfVariablesBranch", "set G0 3\neos\nset G4 3\neos\neq G0 G4\njz @out\nset G8 1\nout:", {{8, 1}}},
    // A jump to the second instruction of a pair runs it on its own: here
    // the branch pops the global below the stack.
    {"JumpToTheBranchOfAPair", "set G60 1\neos\njmp @mid\nlt 1 2\nmid:\njz @out\nset G0 1\nout:", {{0, 1}}},
    {"JumpToTheEndOfAnAssignment", "jmp @mid\naddset G0 1\nmid:\neos\nset G4 2", {{0, 0}, {4, 2}}},
    // A branch target that is a variable, and one given through the stack.
    {"BranchToAVariableTarget", "set G0 @out\neos\npush 0\njz G0\nset G4 1\nout:", {{4, 0}}},
};

void PrintTo(const FusedCase& c, std::ostream* os) { *os << c.name; }

class FusedPair : public testing::TestWithParam<FusedCase> {};

TEST_P(FusedPair, LeavesMemoryAsTheSeparateInstructionsDo) {
  const FusedCase& c = GetParam();
  auto script = LoadTestScript(".globals 64\n.stack 64\n" + std::string(c.code) + "\nend\n");
  ASSERT_NE(script->holder->machine(), nullptr);
  EXPECT_EQ(script->vm().Run(), 0);
  EXPECT_EQ(script->vm().stop_reason(), ScriptStop::kEnded);
  for (const auto& [address, word] : c.words) EXPECT_EQ(script->Word(address), word) << "at " << address;
}

INSTANTIATE_TEST_SUITE_P(Cases, FusedPair, testing::ValuesIn(kFusedCases),
                         [](const testing::TestParamInfo<FusedCase>& info) { return info.param.name; });

TEST(FusedPairFaults, AFullStackStopsTheFirstInstructionAsAlone) {
  // No room for the comparison's push: the branch never runs.
  auto compare = LoadTestScript(".globals 4\n.stack 0\nlt 1 2\njz @out\nset G0 1\nout:\nend\n");
  ASSERT_NE(compare->holder->machine(), nullptr);
  EXPECT_EQ(compare->vm().Run(), 0);
  EXPECT_EQ(compare->vm().stop_reason(), ScriptStop::kStackOverflow);
  EXPECT_EQ(compare->Word(0), 0u);

  // The assignment stores before its push fails.
  auto assign = LoadTestScript(".globals 4\n.stack 0\naddset G0 5\neos\nset G0 9\nend\n");
  ASSERT_NE(assign->holder->machine(), nullptr);
  EXPECT_EQ(assign->vm().Run(), 0);
  EXPECT_EQ(assign->vm().stop_reason(), ScriptStop::kStackOverflow);
  EXPECT_EQ(assign->Word(0), 5u);
  EXPECT_EQ(assign->vm().pc(), assign->vm().code_length());
}

TEST(FusedPairBudget, ABudgetOfOneRunsTheFirstInstructionOnly) {
  auto script = LoadTestScript(".globals 64\nlt 1 2\njz @out\nset G0 1\nout:\nend\n");
  ASSERT_NE(script->holder->machine(), nullptr);
  qnScriptVm& vm = script->vm();
  EXPECT_EQ(vm.RunBounded(1), 1);
  EXPECT_EQ(vm.pc(), 11u);  // lt: opcode and two 5-byte operands
  EXPECT_EQ(vm.sp(), kGlobalBytes + 4);
  EXPECT_EQ(script->Top(), 1u);
  EXPECT_EQ(vm.RunBounded(1), 1);
  EXPECT_EQ(vm.sp(), kGlobalBytes);
  EXPECT_EQ(vm.Run(), 0);
  EXPECT_EQ(script->Word(0), 1u);
}

TEST(FusedPairBudget, EachInstructionOfAPairCountsOnce) {
  // Per round: lt+jz, addset+eos, jmp = 5 instructions.
  auto script = LoadTestScript(".globals 64\ntop:\nlt G0 100\njz @out\naddset G0 1\neos\njmp @top\nout:\nend\n");
  ASSERT_NE(script->holder->machine(), nullptr);
  EXPECT_EQ(script->vm().RunBounded(50), 1);
  EXPECT_EQ(script->Word(0), 10u);
  EXPECT_EQ(script->vm().RunBounded(3), 1);  // lt, jz, addset
  EXPECT_EQ(script->Word(0), 11u);
  EXPECT_EQ(script->vm().sp(), kGlobalBytes + 4);  // the end of statement has not run
}

// The code as bytes: a jump into the word of a push, whose bytes are
// themselves instructions.
std::vector<uint8_t> JumpIntoAnOperand(uint8_t last_inner_opcode) {
  using namespace qvrauthor;
  // Little-endian: the bytes 8..11 are eos, eos, eos and the last opcode.
  const uint32_t word = 0x003C3C3Cu | (uint32_t{last_inner_opcode} << 24);
  QnsBuilder b;
  b.Op(qn::kOpJump, {Imm(8)})  // bytes 0-5; the push's word starts at 8
      .Op(qn::kOpPush, {Imm(static_cast<int32_t>(word))})
      .Op(qn::kOpSet, {IntVar(0), Imm(1)})
      .End();
  return b.File();
}

TEST(OffGridCode, AJumpIntoAnInstructionRunsTheBytesThere) {
  // 0x3B (end) as the operand word's last byte: the script ends inside it.
  const auto ending = JumpIntoAnOperand(qn::kOpEnd);
  qnScriptHolder holder;
  ASSERT_TRUE(holder.LoadMemory(ending.data(), ending.size()));
  qnScriptVm& vm = *holder.machine();
  EXPECT_EQ(vm.Run(), 0);
  EXPECT_EQ(vm.stop_reason(), ScriptStop::kEnded);
  EXPECT_EQ(vm.pc(), 11u);
  uint32_t g0 = 7;
  ASSERT_TRUE(vm.ReadRange(0, &g0, 4));
  EXPECT_EQ(g0, 0u);

  // 0x3C (eos): the bytes lead back to the next whole instruction.
  const auto rejoining = JumpIntoAnOperand(qn::kOpEndStatement);
  ASSERT_TRUE(holder.LoadMemory(rejoining.data(), rejoining.size()));
  qnScriptVm& again = *holder.machine();
  EXPECT_EQ(again.Run(), 0);
  EXPECT_EQ(again.stop_reason(), ScriptStop::kEnded);
  ASSERT_TRUE(again.ReadRange(0, &g0, 4));
  EXPECT_EQ(g0, 1u);
}

TEST(OffGridCode, CodePastTheDecodedPartRunsFromItsBytes) {
  using namespace qvrauthor;
  QnsBuilder b;
  for (uint32_t i = 0; i < qn::kMaxDecodedInstructions; ++i) b.Op(qn::kOpNop);
  // From here on nothing is decoded: a loop, a branch and a fused-looking pair.
  b.Label("top")
      .Op(qn::kOpLess, {IntVar(0), Imm(5)})
      .Op(qn::kOpJumpIfZero, {LabelRef("out")})
      .Op(qn::kOpAddSet, {IntVar(0), Imm(1)})
      .Op(qn::kOpEndStatement)
      .Op(qn::kOpJump, {LabelRef("top")})
      .Label("out")
      .Op(qn::kOpSet, {IntVar(4), IntVar(0)})
      .End();
  const auto file = b.File();
  qnScriptHolder holder;
  ASSERT_TRUE(holder.LoadMemory(file.data(), file.size()));
  qnScriptVm& vm = *holder.machine();
  // The budget counts the undecoded instructions as it counts the others.
  EXPECT_EQ(vm.RunBounded(qn::kMaxDecodedInstructions + 3), 1);
  uint32_t g0 = 0;
  ASSERT_TRUE(vm.ReadRange(0, &g0, 4));
  EXPECT_EQ(g0, 1u);
  EXPECT_EQ(vm.Run(), 0);
  EXPECT_EQ(vm.stop_reason(), ScriptStop::kEnded);
  uint32_t g4 = 0;
  ASSERT_TRUE(vm.ReadRange(4, &g4, 4));
  EXPECT_EQ(g4, 5u);
}

}  // namespace
