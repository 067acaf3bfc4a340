// Each instruction as a table of cases: a short program, then the stack top,
// the stack depth, memory words and how the run stopped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "script/script_vm.h"
#include "tests/support/qns_test_natives.h"

namespace {

using qn::ScriptStop;

uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

constexpr uint32_t kGlobals = 64;

struct OpCase {
  const char* name;
  const char* code;
  int depth;     // words on the stack above the globals afterwards; -1: not checked
  uint32_t top;  // the top word, checked when depth > 0
  std::vector<std::pair<uint32_t, uint32_t>> words = {};  // data address -> word
  ScriptStop stop = ScriptStop::kEnded;
};

void PrintTo(const OpCase& c, std::ostream* os) { *os << c.name; }

std::string Program(const OpCase& c) {
  return ".globals 64\n.stack 128\n.string 32 \"main.qns\"\n" + std::string(c.code) + "\nend\n";
}

const uint32_t kMin = 0x80000000u;

const std::vector<OpCase> kOpCases = {
    // Arithmetic: A is the word pushed last.
    {"SubtractTakesAPushedLast", "push 2\npush 7\nsub pop pop", 1, 5},
    {"AddWraps", "add 0xFFFFFFFF 2", 1, 1},
    {"MultiplyWraps", "mul 0x10000 0x10000", 1, 0},
    {"SignedDivision", "div s:7 -2", 1, static_cast<uint32_t>(-3)},
    {"UnsignedDivision", "div 7 -2", 1, 0},
    {"DivideMinByMinusOne", "div s:0x80000000 s:-1", 1, kMin},
    {"ModuloMinByMinusOne", "mod s:0x80000000 s:-1", 1, 0},
    {"SignedModulo", "mod s:-7 2", 1, static_cast<uint32_t>(-1)},
    {"DivideByZero", "div 7 0", 1, 0},
    {"ModuloByZero", "mod s:7 0", 1, 0},
    {"FloatDivideByZero", "div f:1.0 f:0.0", 1, 0},
    {"FloatAddWhenEitherIsFloat", "add 0x3F800000 f:2.0", 1, Bits(3.0f)},
    {"ShiftLeftMasksCount", "shl 1 33", 1, 2},
    {"ShiftRightFillsZeros", "shr s:-8 1", 1, 0x7FFFFFFC},
    {"Not", "not 0", 1, 0xFFFFFFFF},
    {"LogicalAndReadsBoth", "push 5\npush 0\nland pop pop", 1, 0},
    {"LogicalOr", "lor 0 3", 1, 1},
    {"LogicalNot", "lnot 0", 1, 1},
    {"Negate", "neg 5", 1, static_cast<uint32_t>(-5)},
    {"NegateFloat", "neg f:2.0", 1, Bits(-2.0f)},
    // Comparisons: float when A is float (B's flag ignored), signed when either is.
    {"FloatCompareTakesBothPatternsAsFloats", "gt f:-1.0 1", 1, 0},
    {"UnsignedCompare", "gt -1 1", 1, 1},
    {"SignedCompare", "gt s:-1 1", 1, 0},
    {"LessEqual", "le 3 3", 1, 1},
    {"FloatEqualityOfZeros", "eq f:0.0 f:-0.0", 1, 1},
    {"PatternEquality", "ne 0 0x80000000", 1, 1},
    // Assignments.
    {"SetPushesValue", "set G0 5", 1, 5, {{0, 5}}},
    {"SetByteStoresAndPushesLowByte", "set G4 0x11111111\neos\nset G4.b 0x1FF", 1, 0xFF, {{4, 0x111111FF}}},
    {"ByteVariableIncrementPushesUnnarrowed", "set G0.b 255\neos\naddset G0.b 1", 1, 256, {{0, 0}}},
    {"WordIncrement", "set G0.w 0xFFFF\neos\npreinc G0.w", 1, 0x10000, {{0, 0}}},
    {"PostIncrementPushesOld", "set G0 5\neos\npostinc G0", 1, 5, {{0, 6}}},
    {"PreDecrement", "set G0 5\neos\npredec G0", 1, 4, {{0, 4}}},
    {"FloatIncrement", "set G0.f f:1.5\neos\npreinc G0.f", 1, Bits(2.5f), {{0, Bits(2.5f)}}},
    {"SignedByteReadAtItsWidth",
     "set G0 0xFFFFFF80\neos\ndivset G0.sb 2",
     1,
     static_cast<uint32_t>(-64),
     {{0, 0xFFFFFFC0}}},
    {"ArithmeticShiftWhenSigned", "set G0 -16\neos\nshrset G0.s 2", 1, static_cast<uint32_t>(-4)},
    {"LogicalShiftWhenUnsigned", "set G0 -16\neos\nshrset G0 2", 1, 0x3FFFFFFC},
    {"CompoundDivideMinByMinusOne", "set G0 0x80000000\neos\ndivset G0.s -1", 1, kMin},
    {"CompoundModuloByZero", "set G0 9\neos\nmodset G0 0", 1, 0, {{0, 0}}},
    {"CompoundFloatMultiply", "set G0.f f:1.5\neos\nmulset G0.f f:2.0", 1, Bits(3.0f)},
    {"CompoundOnNothingPushesValue", "addset G100000 7", 1, 7},
    {"SetOnNothingPushesTarget", "set G100000 7", 1, 100000},
    {"StoreThatDoesNotFitIsSkipped", "set G190 7", 1, 190, {{188, 0}}},
    {"HostVariable", "set H8 0x1234\neos\npush H8", 1, 0x1234},
    // Stack and memory.
    {"PushReadsWholeWord", "set G0 0xAABBCCDD\neos\npush G0.b", 1, 0xAABBCCDD},
    {"PushThroughNarrowOperand", "set G0 0xAABBCCDD\neos\nadd G0.b 0", 1, 0xDD},
    {"PushRawIgnoresAddress", "pushraw G12", 1, 12},
    {"LoadWordAtAddress", "set G8 77\neos\nload 8", 1, 77},
    {"PushPopDeref", "set G8 77\neos\npush 8\npush *pop", 1, 77},
    {"PopToByte", "push 0x12345678\npopto G0.b", 0, 0, {{0, 0x78}}},
    {"PopToOtherWidthStoresNothing", "push 5\npopto raw:0x15:0", 0, 0, {{0, 0}}},
    {"DropAndDup", "push 1\npush 2\ndrop\ndup", 2, 1},
    {"CopyTopBytes", "push 1\npush 2\ncopy G0 8", 2, 2, {{0, 1}, {4, 2}}},
    {"LocalAddress", "local 4", 1, kGlobals + 4},
    {"OffsetOfImmediate", "offset 100 8", 1, 108},
    {"OffsetOfWordAtAddress", "set G0 10\neos\noffset G0 4", 1, 14},
    {"EnterMakesRoomForLocals", "enter 8\npush 1", 3, 1},
    {"EndOfStatementResetsStack", "push 1\npush 2\neos", 0, 0},
    // Control flow.
    {"JumpIfZeroTakenResetsStack", "push 9\npush 0\njz @skip\nset G0 1\nskip:", 0, 0, {{0, 0}}},
    {"JumpIfZeroNotTakenResetsStack", "push 9\npush 1\njz @skip\nset G0 1\nskip:", 1, 1, {{0, 1}}},
    {"JumpIfNonZero", "push 1\njnz @skip\nset G0 1\nskip:", 0, 0, {{0, 0}}},
    {"Jump", "jmp @skip\nset G0 1\nskip:", 0, 0, {{0, 0}}},
    {"CallAndReturn", "push 11\npush 22\ncall @f 8\njmp @out\nf:\npush 99\nret 4 8\nout:", -1, 0},
    {"Switch", "push 3\nswitch\ncase 2 @no\ncase 3 @yes\nno:\nset G0 1\nend\nyes:\nset G0 2", 1, 2, {{0, 2}}},
    {"CaseRangeEitherOrder", "push 3\nswitch\ncaserange 5 1 @yes\nset G0 1\nend\nyes:\nset G0 2", 1, 2, {{0, 2}}},
    {"CaseRangeIsUnsigned", "push -1\nswitch\ncaserange s:-5 5 @yes\nset G0 1\nend\nyes:\nset G0 2", 1, 1},
    // Conversions.
    {"UnsignedToFloat", "utof 0xFFFFFFFF", 1, Bits(4294967296.0f)},
    {"SignedToFloat", "itof -1", 1, Bits(-1.0f)},
    {"FloatToIntTruncates", "ftoi f:-2.7", 1, static_cast<uint32_t>(-2)},
    {"FloatToIntKeepsUnsignedRange", "ftou f:3.0e9", 1, 0xB2D05E00},
    {"FloatToIntNaN", "ftoi f:nan", 1, 0},
    {"FloatToIntInfinity", "ftoi f:-inf", 1, 0},
    {"FloatToIntBeyond64Bits", "ftoi f:1e30", 1, 0},
    {"FloatToIntLow32Bits", "ftoi f:1e18", 1,
     static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(1e18f)))},
    // Debug information is read and skipped.
    {"DebugScopes", "scope 1\nsymbol 2 3\nendscope 4\nnop", 0, 0},
    // Faults end the script without touching memory outside the data area.
    {"Opcode63Ends", "set G0 1\nop 63\nset G0 2", -1, 0, {{0, 1}}, ScriptStop::kBadOpcode},
    {"Opcode64Ends", "op 64", -1, 0, {}, ScriptStop::kBadOpcode},
    {"Opcode69Ends", "op 69", -1, 0, {}, ScriptStop::kBadOpcode},
    {"Opcode255Ends", "op 255", -1, 0, {}, ScriptStop::kBadOpcode},
    {"ReturnWithCorruptArgumentBytes", "call @f 0\nf:\nret 0 100000", -1, 0, {}, ScriptStop::kBadFrame},
    {"ReturnWithMoreResultThanStack", "call @f 0\nf:\neos\nret 0x7FFFFFFF 0", -1, 0, {}, ScriptStop::kBadFrame},
    {"CallWithMoreArgumentsThanStack", "call @f 1000\nf:", -1, 0, {}, ScriptStop::kBadFrame},
    {"CopyMoreThanStack", "copy G0 1000", -1, 0, {}, ScriptStop::kBadFrame},
    {"EnterPastDataArea", "enter 1000", -1, 0, {}, ScriptStop::kBadFrame},
    {"LeaveBelowZero", "leave 100", -1, 0, {}, ScriptStop::kBadFrame},
    {"RecursionOverflowsStack", "f:\ncall @f 0", -1, 0, {}, ScriptStop::kStackOverflow},
    {"NativeArgumentsNotWordMultiple", "push 1\nnative 1 2", -1, 0, {}, ScriptStop::kBadNativeCall},
    {"NativeArgumentsTooLarge", "native 1 260", -1, 0, {}, ScriptStop::kBadNativeCall},
    {"NativeArgumentsBelowStack", "native 1 128", -1, 0, {}, ScriptStop::kBadNativeCall},
    {"TruncatedOperand", "set G0 1\nop 21", -1, 0, {{0, 1}}, ScriptStop::kTruncatedCode},
};

class Opcode : public testing::TestWithParam<OpCase> {};

TEST_P(Opcode, EndsWithTheExpectedStackMemoryAndStop) {
  const OpCase& c = GetParam();
  auto script = qvrtest::LoadTestScript(Program(c));
  ASSERT_NE(script->holder->machine(), nullptr);
  qnScriptVm& vm = script->vm();
  EXPECT_EQ(vm.Run(), 0);
  EXPECT_EQ(vm.stop_reason(), c.stop);
  if (c.depth >= 0) {
    ASSERT_EQ(vm.sp(), kGlobals + 4u * c.depth);
    if (c.depth > 0) {
      EXPECT_EQ(script->Top(), c.top);
    }
  }
  for (const auto& [address, word] : c.words) EXPECT_EQ(script->Word(address), word) << "address " << address;
  EXPECT_EQ(vm.Run(), 0);  // an ended script stays ended
}

INSTANTIATE_TEST_SUITE_P(Table, Opcode, testing::ValuesIn(kOpCases),
                         [](const testing::TestParamInfo<OpCase>& info) { return info.param.name; });

TEST(OpcodeFrames, CallAndReturnLeaveTheResultWhereTheFirstArgumentWas) {
  auto script = qvrtest::LoadTestScript(R"(
    .globals 64
    push 11
    push 22
    call @f 8
    popto G0          ; the result
    local 0
    popto G4          ; the caller's argBase is back
    end
  f:
    enter 4           ; one local
    local 0
    popto G8          ; callee's argBase: where 11 was pushed
    push 99
    ret 4 8
  )");
  ASSERT_NE(script->holder->machine(), nullptr);
  qnScriptVm& vm = script->vm();
  ASSERT_EQ(vm.Run(), 0);
  EXPECT_EQ(vm.stop_reason(), ScriptStop::kEnded);
  EXPECT_EQ(script->Word(0), 99u);
  EXPECT_EQ(script->Word(4), kGlobals);
  EXPECT_EQ(script->Word(8), kGlobals);
  EXPECT_EQ(vm.frame_base(), kGlobals);
}

TEST(OpcodeFrames, ReturnPlacesResultAtTheFirstArgumentPlusItsSize) {
  auto script = qvrtest::LoadTestScript(".globals 64\npush 11\npush 22\ncall @f 8\nend\nf:\npush 99\nret 4 8\n");
  ASSERT_NE(script->holder->machine(), nullptr);
  ASSERT_EQ(script->vm().Run(), 0);
  EXPECT_EQ(script->vm().sp(), kGlobals + 4);
  EXPECT_EQ(script->Top(), 99u);
}

TEST(OpcodeDebug, LineRecordsPositionAndName) {
  auto script = qvrtest::LoadTestScript(".globals 64\n.string 32 \"main.qns\"\nline 42 32\nend\n");
  ASSERT_NE(script->holder->machine(), nullptr);
  script->vm().Run();
  EXPECT_EQ(script->vm().source_line(), 42);
  EXPECT_STREQ(script->vm().source_name(), "main.qns");
}

TEST(OpcodeJumps, TargetOutsideTheCodeEndsAfterTheSlice) {
  for (const char* target : {"-1", "0x7FFFFFFF", "1000000"}) {
    auto script = qvrtest::LoadTestScript(std::string(".globals 64\njmp ") + target + "\nend\n");
    ASSERT_NE(script->holder->machine(), nullptr);
    EXPECT_EQ(script->vm().Run(), 1) << target;
    EXPECT_EQ(script->vm().Run(), 0) << target;
  }
}

TEST(OpcodeStack, UnderflowStaysAtZeroAndReReadsOffsetZero) {
  auto script = qvrtest::LoadTestScript(".globals 0\n.stack 8\ndrop\ndrop\npush 7\ndup\nend\n");
  ASSERT_NE(script->holder->machine(), nullptr);
  EXPECT_EQ(script->vm().Run(), 0);
  EXPECT_EQ(script->vm().stop_reason(), ScriptStop::kEnded);
  EXPECT_EQ(script->vm().sp(), 8u);
  EXPECT_EQ(script->Word(0), 7u);
  EXPECT_EQ(script->Word(4), 7u);
}

TEST(OpcodeStack, OverflowStopsBeforeWritingPastTheDataArea) {
  // The data area ends right after the stack: AddressSanitizer would report
  // any push past it.
  auto script = qvrtest::LoadTestScript(".globals 4\n.stack 8\npush 1\npush 2\npush 3\nset G0 9\nend\n");
  ASSERT_NE(script->holder->machine(), nullptr);
  EXPECT_EQ(script->vm().Run(), 0);
  EXPECT_EQ(script->vm().stop_reason(), ScriptStop::kStackOverflow);
  EXPECT_EQ(script->vm().sp(), 12u);
  EXPECT_EQ(script->Word(0), 0u);  // the statement after the overflow never ran
}

}  // namespace
