// The ANM player run against the frame clock: the program cases that
// animations rely on, and files and programs that must neither crash nor hang.
#include "graphics/anm_player.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/random.h"
#include "tests/support/anm_writer.h"

namespace {

using qvrtest::AnmCommand;
using qvrtest::AnmJump;
using qvrtest::AnmShow;
using qvrtest::AnmValue;
using qvrtest::AnmVariable;
using qvrtest::WriteAnm;

class AnmPlayerTest : public ::testing::Test {
 protected:
  // Seeding random_ also fixes what AnmRandom draws, as the random tests below compare it with a
  // MersenneTwister of the same seed; each test gets a new fixture and so starts from the same
  // draws.
  void SetUp() override { random_.Seed(1234); }
  void Load(const std::vector<qnAnmCommand>& commands) {
    const std::vector<uint8_t> file = WriteAnm(commands);
    ASSERT_EQ(player_.Load(file.data(), file.size()), 1);
  }
  qnRandom random_;
  qnAnmPlayer player_;
};

TEST_F(AnmPlayerTest, SingleShowShowsItsFrameThenRunsPastTheEnd) {
  Load({AnmShow(5, 10)});
  EXPECT_EQ(player_.Step(0), 1);
  EXPECT_EQ(player_.outputs().frame, 5);
  EXPECT_EQ(player_.Step(9), 0);
  EXPECT_LT(player_.pc(), player_.command_count());
  // The wait ends at 10 exactly: the program moves past its end, but no frame is new, so Step
  // returns 0 and frame 5 stays in the outputs.
  EXPECT_EQ(player_.Step(10), 0);
  EXPECT_GE(player_.pc(), player_.command_count());
  EXPECT_EQ(player_.Step(1000), 0);
  EXPECT_EQ(player_.outputs().frame, 5);
}

TEST_F(AnmPlayerTest, ThreeCommandLoopAlternatesFramesStepByStep) {
  Load({AnmShow(1, 10), AnmShow(2, 10), AnmJump(0)});
  const int32_t frames[] = {1, 2, 1, 2};
  // At 20 the wait of frame 2 runs out, the jump costs no time and frame 1 is shown in the same
  // step.
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(player_.Step(i * 10), 1) << "time " << i * 10;
    EXPECT_EQ(player_.outputs().frame, frames[i]);
  }
}

TEST_F(AnmPlayerTest, OneLateStepRunsEveryWaitThatRanOut) {
  Load({AnmShow(1, 10), AnmShow(2, 10), AnmJump(0)});
  // Four shows run out at 35: the clock of the program stands at 30, so the
  // next show is due at 40 and not earlier.
  EXPECT_EQ(player_.Step(35), 1);
  EXPECT_EQ(player_.outputs().frame, 2);
  EXPECT_EQ(player_.Step(39), 0);
  EXPECT_EQ(player_.Step(40), 1);
  EXPECT_EQ(player_.outputs().frame, 1);
}

// The counted loop takes a nonzero variable down by one and goes on to the next command; at zero
// it jumps to its second operand. With 3 in variable 0 the AnmJump(1) behind it runs three times,
// at 10, 20 and 30, and at 40 the loop leaves for command 4, frame 9.
TEST_F(AnmPlayerTest, CountedLoopFallsThroughThenJumps) {
  Load({AnmCommand(kAnmRandom, {AnmValue(0), AnmValue(3), AnmValue(3)}),  // variable 0 = 3
        AnmShow(1, 10), AnmCommand(kAnmCountedLoop, {AnmValue(0), AnmValue(4)}), AnmJump(1), AnmShow(9, 10)});
  EXPECT_EQ(player_.Step(0), 1);
  EXPECT_EQ(player_.variable(0), 3);
  const int32_t counters[] = {2, 1, 0};
  for (int32_t pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(player_.Step(10 * (pass + 1)), 0);
    EXPECT_EQ(player_.variable(0), counters[pass]);
    EXPECT_EQ(player_.outputs().frame, 1);
  }
  EXPECT_EQ(player_.Step(40), 1);
  EXPECT_EQ(player_.outputs().frame, 9);
  EXPECT_EQ(player_.variable(0), 0);
}

TEST_F(AnmPlayerTest, RandomOfEqualBoundsDrawsNothing) {
  qn::MersenneTwister reference;
  reference.Seed(1234);
  EXPECT_EQ(AnmRandom(5, 5), 5);
  EXPECT_EQ(random_.NextInt(), reference.Next());  // the source did not move
}

// The upper bound is excluded: AnmRandom(0, 4) has a span of 4 and gives 0 to 3. From -2000000000
// to 2000000000 the span is 4000000000, too large for int32_t but not for 32 unsigned bits.
TEST_F(AnmPlayerTest, RandomRangeIsTheDrawModuloTheSpan) {
  qn::MersenneTwister reference;
  reference.Seed(1234);
  for (int i = 0; i < 200; ++i) {
    const int32_t value = AnmRandom(0, 4);
    EXPECT_EQ(value, static_cast<int32_t>(reference.Next() % 4));
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 3);
  }
  // A span past 31 bits is taken as unsigned, so the result still lies in it.
  for (int i = 0; i < 50; ++i) EXPECT_GE(AnmRandom(-2000000000, 2000000000), -2000000000);
}

TEST_F(AnmPlayerTest, ShowWaitsARandomTimeBetweenItsBounds) {
  Load({AnmCommand(kAnmShowAndWait, {AnmValue(1), AnmValue(5), AnmValue(5)}), AnmShow(2, 100)});
  EXPECT_EQ(player_.Step(0), 1);
  EXPECT_EQ(player_.Step(4), 0);
  EXPECT_EQ(player_.Step(5), 1);
  EXPECT_EQ(player_.outputs().frame, 2);
}

TEST_F(AnmPlayerTest, AlphaChangeAloneReportsNoNewFrame) {
  Load({AnmShow(3, 10), AnmCommand(kAnmSetAlpha, {AnmValue(128)}), AnmCommand(kAnmWait, {AnmValue(10), AnmValue(10)})});
  EXPECT_EQ(player_.Step(0), 1);
  // Step reports frame changes only. A caller that redraws just on 1 would miss the new alpha,
  // which is already in the outputs.
  EXPECT_EQ(player_.Step(10), 0);
  EXPECT_EQ(player_.outputs().alpha, 128);
  EXPECT_EQ(player_.outputs().frame, 3);
}

TEST_F(AnmPlayerTest, ParameterAndVariablesFeedLaterCommands) {
  player_.SetParameter(7);
  // The parameter goes into variable 2 when the program runs, and later operands read the variable
  // at that moment: 7 serves first as the frame, then as the y offset.
  Load({AnmCommand(kAnmGetParameter, {AnmValue(2)}), AnmCommand(kAnmShowAndWait, {AnmVariable(2), AnmValue(10)}),
        AnmCommand(kAnmSetOffset, {AnmValue(-3), AnmVariable(2)}), AnmCommand(kAnmSetVisible, {AnmValue(0)}),
        AnmCommand(kAnmWait, {AnmValue(10), AnmValue(10)})});
  EXPECT_EQ(player_.parameter(), 7);  // a load keeps the parameter
  EXPECT_EQ(player_.Step(0), 1);
  EXPECT_EQ(player_.outputs().frame, 7);
  EXPECT_EQ(player_.Step(10), 0);
  EXPECT_EQ(player_.outputs().x_offset, -3);
  EXPECT_EQ(player_.outputs().y_offset, 7);
  EXPECT_EQ(player_.outputs().visible, 0);
}

TEST_F(AnmPlayerTest, ConditionalJumpsCompareTheirFirstTwoOperands) {
  struct Case {
    int32_t type, a, b;
    bool jumps;
  };
  const Case cases[] = {
      {kAnmJumpIfEqual, 2, 2, true},         {kAnmJumpIfEqual, 2, 3, false},    {kAnmJumpIfNotEqual, 2, 3, true},
      {kAnmJumpIfNotEqual, 2, 2, false},     {kAnmJumpIfGreater, 3, 2, true},   {kAnmJumpIfGreater, 2, 2, false},
      {kAnmJumpIfLess, -1, 0, true},         {kAnmJumpIfLess, 0, 0, false},     {kAnmJumpIfGreaterEqual, 2, 2, true},
      {kAnmJumpIfGreaterEqual, 1, 2, false}, {kAnmJumpIfLessEqual, 2, 2, true}, {kAnmJumpIfLessEqual, 3, 2, false},
      {kAnmJumpIfPositive, 1, 0, true},      {kAnmJumpIfPositive, 0, 0, false},
  };
  for (const Case& c : cases) {
    // Jump-if-positive takes its target from the second operand, the others from the third.
    const qnAnmCommand test = c.type == kAnmJumpIfPositive
                                  ? AnmCommand(c.type, {AnmValue(c.a), AnmValue(2)})
                                  : AnmCommand(c.type, {AnmValue(c.a), AnmValue(c.b), AnmValue(2)});
    // Command 1 shows frame 10 and command 2 frame 20, so the frame alone tells whether the jump
    // to 2 was taken.
    Load({test, AnmShow(10, 10), AnmShow(20, 10)});
    EXPECT_EQ(player_.Step(0), 1);
    EXPECT_EQ(player_.outputs().frame, c.jumps ? 20 : 10) << "type " << c.type << " " << c.a << " " << c.b;
  }
}

TEST_F(AnmPlayerTest, ShortOrMalformedFilesAreRefused) {
  const std::vector<uint8_t> good = WriteAnm({AnmShow(1, 10)});
  // A 32-byte header and one command of 68 bytes; cut to 99 bytes, the same file is refused.
  ASSERT_EQ(good.size(), 100u);
  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> f = good;
    f[at] = value;
    return f;
  };
  std::vector<uint8_t> short_file(good.begin(), good.end() - 1);
  // For the wrapping count, 0x3C3C3C4 * 68 is 2^32 + 16: in 32 bits that leaves 16, which with the
  // header is 48 and would fit in the 100 bytes present.
  const std::vector<std::vector<uint8_t>> refused = {
      short_file,
      std::vector<uint8_t>(good.begin(), good.begin() + 31),
      with(3, '!'),  // the magic ends in a NUL
      with(0, 'a'),
      qvrtest::WriteAnmWithCount({AnmShow(1, 10)}, 0),
      qvrtest::WriteAnmWithCount({AnmShow(1, 10)}, -1),
      qvrtest::WriteAnmWithCount({AnmShow(1, 10)}, 2),
      // 0x3C3C3C4 commands of 68 bytes wrap a 32-bit size to a small number.
      qvrtest::WriteAnmWithCount({AnmShow(1, 10)}, 0x3C3C3C4),
      qvrtest::WriteAnmWithCount({AnmShow(1, 10)}, INT32_MIN),
  };
  for (size_t i = 0; i < refused.size(); ++i) {
    // A valid program goes in first, so the command count of 0 shows that a refused load drops the
    // program already held.
    Load({AnmShow(4, 10)});
    EXPECT_EQ(player_.Load(refused[i].data(), refused[i].size()), 0) << "case " << i;
    EXPECT_EQ(player_.command_count(), 0);
    EXPECT_EQ(player_.Step(0), 0);
    EXPECT_EQ(player_.outputs().frame, 0);
  }
  EXPECT_EQ(player_.Load(nullptr, 100), 0);
  EXPECT_EQ(player_.Load(good.data(), good.size()), 1);
  // Bytes past the commands are allowed.
  std::vector<uint8_t> longer = good;
  longer.resize(150, 0xEE);
  EXPECT_EQ(player_.Load(longer.data(), longer.size()), 1);
}

TEST_F(AnmPlayerTest, HeaderWordIsKept) {
  const std::vector<uint8_t> file = WriteAnm({AnmShow(1, 10)}, 0x1234);
  ASSERT_EQ(player_.Load(file.data(), file.size()), 1);
  EXPECT_EQ(player_.header_word(), 0x1234);
}

TEST_F(AnmPlayerTest, NegativeJumpTargetsEndTheProgram) {
  const qnAnmCommand jumps[] = {
      AnmJump(-1),
      AnmJump(INT32_MIN),
      AnmCommand(kAnmJumpIfEqual, {AnmValue(0), AnmValue(0), AnmValue(-5)}),
      AnmCommand(kAnmCountedLoop, {AnmValue(0), AnmValue(-2)}),
  };
  for (const qnAnmCommand& jump : jumps) {
    // Each load starts the clock and the frame afresh, so Step(0) reports frame 1 as new in every
    // round although the round before ended at 100 with the same frame. The zero wait lets the
    // jump run in that same step.
    Load({AnmShow(1, 0), jump, AnmShow(2, 10)});
    EXPECT_EQ(player_.Step(0), 1);
    EXPECT_EQ(player_.outputs().frame, 1);
    // A negative target counts as the end, not as an index; taken as one it would point before the
    // first command.
    EXPECT_GE(player_.pc(), player_.command_count());
    EXPECT_EQ(player_.Step(100), 0);
  }
}

TEST_F(AnmPlayerTest, JumpPastTheLastCommandEndsTheProgram) {
  Load({AnmShow(1, 0), AnmJump(INT32_MAX), AnmShow(2, 10)});
  EXPECT_EQ(player_.Step(0), 1);
  EXPECT_EQ(player_.outputs().frame, 1);
  EXPECT_EQ(player_.Step(100), 0);
}

TEST_F(AnmPlayerTest, VariableNumbersOutsideTheSixtyFourReadZeroAndWriteNothing) {
  Load({AnmCommand(kAnmRandom, {AnmValue(64), AnmValue(9), AnmValue(9)}),
        AnmCommand(kAnmRandom, {AnmValue(-1), AnmValue(9), AnmValue(9)}),
        AnmCommand(kAnmRandom, {AnmValue(3), AnmValue(5000), AnmValue(5000)}),  // variable 3 = 5000
        AnmCommand(kAnmGetParameter, {AnmVariable(3)}),                         // names variable 5000
        AnmCommand(kAnmSetAlpha, {AnmVariable(5000)}),
        AnmCommand(kAnmCountedLoop, {AnmValue(-7), AnmValue(7)}),  // reads 0: jumps
        AnmShow(1, 10), AnmCommand(kAnmShowAndWait, {AnmVariable(-3), AnmValue(10)})});
  // The counted loop at index 5 reads 0 for variable -7 and jumps to 7, over frame 1; there
  // variable -3 also reads 0, the frame a load starts with.
  EXPECT_EQ(player_.Step(0), 0);  // frame 0 shown: no change
  for (int32_t i = 0; i < kAnmVariableCount; ++i) EXPECT_EQ(player_.variable(i), i == 3 ? 5000 : 0) << i;
  // Alpha starts at 255, so 0 here is the value read from variable 5000 and shows that the command
  // did run.
  EXPECT_EQ(player_.outputs().alpha, 0);
  EXPECT_EQ(player_.variable(64), 0);
  EXPECT_EQ(player_.variable(-1), 0);
}

TEST_F(AnmPlayerTest, ALoopWithoutAWaitIsCutPerStep) {
  const std::vector<std::vector<qnAnmCommand>> programs = {
      {AnmJump(0)},
      {AnmShow(1, 0), AnmShow(2, 0), AnmJump(0)},
      {AnmCommand(kAnmShowAndWait, {AnmValue(1), AnmValue(-5), AnmValue(-5)}), AnmJump(0)},
  };
  for (const auto& program : programs) {
    Load(program);
    // The results are ignored, since the cut may come after either frame.
    player_.Step(0);
    player_.Step(1);
    // Still running: the program never ends, but each step came back.
    EXPECT_LT(player_.pc(), player_.command_count());
  }
}

TEST_F(AnmPlayerTest, UnknownCommandTypesAreSkipped) {
  Load({AnmCommand(16, {AnmValue(5)}), AnmCommand(-1, {}), AnmCommand(1000, {AnmValue(1)}), AnmShow(4, 10)});
  EXPECT_EQ(player_.Step(0), 1);
  EXPECT_EQ(player_.outputs().frame, 4);
}

TEST_F(AnmPlayerTest, StepAndGetCopiesTheOutputsOnlyOnAChange) {
  Load({AnmShow(6, 10), AnmCommand(kAnmSetAlpha, {AnmValue(9)}), AnmShow(6, 10)});
  qnAnmOutput out;
  // The player gives no alpha of -1 here, so the value shows whether out was written.
  out.alpha = -1;
  EXPECT_EQ(player_.StepAndGet(0, &out), 1);
  EXPECT_EQ(out.frame, 6);
  EXPECT_EQ(out.alpha, 255);
  out.alpha = -1;
  // At 10 alpha becomes 9 and frame 6 is shown again; the same frame is no change, so only
  // GetOutputs fetches the new alpha.
  EXPECT_EQ(player_.StepAndGet(10, &out), 0);
  EXPECT_EQ(out.alpha, -1);
  player_.GetOutputs(&out);
  EXPECT_EQ(out.alpha, 9);
}

TEST_F(AnmPlayerTest, SpeedScalesTheClock) {
  Load({AnmShow(1, 10), AnmShow(2, 10)});
  // Times are multiplied by the speed: 4 counts as 8 and the wait of 10 goes on, 5 counts as 10
  // and ends it.
  player_.set_speed(2.0f);
  EXPECT_EQ(player_.Step(0), 1);
  EXPECT_EQ(player_.Step(4), 0);
  EXPECT_EQ(player_.Step(5), 1);
}

}  // namespace
