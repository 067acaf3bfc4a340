// rand, randtbl, sysvoice, fileexist, debug and dbgtime: the numbers they
// store, against a twin of the seeded generator, and their edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "tests/uiscript/fe_system_fixture.h"

namespace {

// Each test runs script lines through the fixture and compares what they leave in the variables
// with values worked out here. twin_ follows the script's own generator, so a test that predicts a
// draw must call twin_.Next() once for each draw the command makes, in the same order; an extra or
// missing call shifts every later prediction in that test. Variables are preset to a marker such
// as 99 or -5 wherever a test must tell a stored result from an untouched slot.
class FeSystemValues : public qvrtest::FeSystemScript {
 protected:
  // Both ends are included, so Vars(10, 19) gives ten values.
  std::vector<int32_t> Vars(int32_t first, int32_t last) const {
    std::vector<int32_t> out;
    for (int32_t i = first; i <= last; ++i) out.push_back(Var(i));
    return out;
  }
  // For sysvoice a voice is playable when its name is not empty and play is not 0; the tests
  // switch off one or the other to rule a voice out.
  void SetSystemVoice(int32_t id, const char* name, int32_t play) {
    std::strcpy(Settings().system_voice.name[id], name);
    Settings().system_voice.play[id] = play;
  }
};

TEST_F(FeSystemValues, RandDrawsMinPlusTheDrawModuloTheSpan) {
  struct Case {
    int64_t min, max;
  };
  // The pair INT_MIN, INT_MAX covers 4294967296 values, one more than 32 bits can count, which is
  // why the limits are held as int64_t here. A range of one value, 0 to 0, still uses up a draw.
  const Case cases[] = {{1, 6}, {-10, 10}, {0, 0}, {100, 1000000}, {INT_MIN, INT_MAX}, {INT_MIN, 0}, {-1, INT_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + " " + std::to_string(c.max));
    for (int n = 0; n < 20; ++n) {
      SetVar(2, static_cast<int32_t>(c.min));
      SetVar(3, static_cast<int32_t>(c.max));
      Run("rand 1 $2 $3");
      const uint64_t span = static_cast<uint64_t>(c.max - c.min) + 1;
      // With limits -10 and 10 the span is 21, so a draw of 25 leaves 4 and the variable gets -6.
      EXPECT_EQ(Var(1), static_cast<int32_t>(c.min + static_cast<int64_t>(twin_.Next() % span)));
    }
  }
}

TEST_F(FeSystemValues, RandWithARangeThatEndsBeforeItStartsGivesItsStart) {
  // max = min - 1 made the span 0 (a division by zero); other reversed
  // ranges made spans of billions.
  struct Case {
    int32_t min, max;
  };
  for (const Case c : {Case{5, 4}, Case{10, 3}, Case{INT_MAX, INT_MIN}, Case{0, -1}}) {
    SetVar(2, c.min);
    SetVar(3, c.max);
    // No case starts at 99, so finding the start value proves that the command stored it.
    SetVar(1, 99);
    EXPECT_EQ(Run("rand 1 $2 $3"), 0);
    EXPECT_EQ(Var(1), c.min);
  }
  SetVar(1, 99);
  Run("rand 1 5");  // no max: nothing
  EXPECT_EQ(Var(1), 99);
}

TEST_F(FeSystemValues, RandTableShufflesTheStartValuesAcrossTheRange) {
  Run("randtbl 10 19 0 0");
  std::vector<int32_t> values = Vars(10, 19);
  EXPECT_NE(values, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));  // 1001 swaps moved something
  // The order depends on the shuffle, so sorting checks only that each value from 0 to 9 is there
  // exactly once.
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(Var(9), 0);
  EXPECT_EQ(Var(20), 0);
}

TEST_F(FeSystemValues, RandTableKeepsToTheVariableArray) {
  // The array has 64 variables. Each case: the line, the variables it may
  // fill, and the values they must hold between them.
  struct Case {
    const char* line;
    int32_t first, last;
    std::vector<int32_t> values;
  };
  // A value belongs to its offset from the first word, even when that slot lies outside the array.
  // From -3 to 2, the slots -3 to -1 would take 0, 1 and 2, so variables 0 to 2 share 3, 4 and 5.
  // From INT_MIN, variable 0 is at offset 2147483648, which wraps to INT_MIN as an int32_t.
  const Case cases[] = {
      {"randtbl 60 70 100 0", 60, 63, {100, 101, 102, 103}},
      {"randtbl (0-3) 2 0 0", 0, 2, {3, 4, 5}},
      {"randtbl 5 5 42 0", 5, 5, {42}},
      {"randtbl (0-2147483647-1) 1 0 0", 0, 1, {INT_MIN, INT_MIN + 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    for (int32_t i = 0; i < 64; ++i) SetVar(i, -5);
    EXPECT_EQ(Run(c.line), 0);
    std::vector<int32_t> values = Vars(c.first, c.last);
    std::sort(values.begin(), values.end());
    std::vector<int32_t> expected = c.values;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(values, expected);
    for (int32_t i = 0; i < 64; ++i) {
      if (i < c.first || i > c.last) {
        EXPECT_EQ(Var(i), -5) << i;
      }
    }
  }
}

// The range from 2147483647 down to INT_MIN is the sly one: last - first + 1 wraps to 2 in 32 bits
// and looks like a sound count.
TEST_F(FeSystemValues, RandTableWithAnEmptyRangeOrMissingWordsChangesNothing) {
  // last < first made the span 0 or wrapped it to billions of slots.
  for (const char* line : {"randtbl 19 10 0 0", "randtbl 0 (0-1) 0 0", "randtbl 64 100 0 0",
                           "randtbl 2147483647 (0-2147483647-1) 0 0", "randtbl 10 19 0", "randtbl"}) {
    SCOPED_TRACE(line);
    for (int32_t i = 0; i < 64; ++i) SetVar(i, -5);
    EXPECT_EQ(Run(line), 0);
    EXPECT_EQ(Vars(0, 63), std::vector<int32_t>(64, -5));
  }
}

TEST_F(FeSystemValues, SysVoicePicksAPlayableVoiceAmongTheCandidates) {
  SetSystemVoice(2, "yes", 1);
  SetSystemVoice(5, "muted", 0);
  SetSystemVoice(7, "", 1);
  SetSystemVoice(9, "also", 1);
  struct Case {
    const char* line;
    std::vector<int32_t> candidates;  // empty: -1
  };
  // Without ids the candidates come in table order; with ids they come in the order of the line,
  // so "9 2" gives {9, 2}. Ids that name no playable voice, such as 40 and -1, are passed over.
  const Case cases[] = {
      {"sysvoice 1", {2, 9}},       {"sysvoice 1 9 2", {9, 2}}, {"sysvoice 1 5 7 9 40 (0-1)", {9}},
      {"sysvoice 1 5 7 40 32", {}}, {"sysvoice 1 40", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SetVar(1, 99);
    EXPECT_EQ(Run(c.line), 0);
    if (c.candidates.empty()) {
      EXPECT_EQ(Var(1), -1);
    } else {
      // A draw of 5 among two candidates picks index 1: voice 9 for the first line, voice 2 for
      // the second.
      EXPECT_EQ(Var(1), c.candidates[twin_.Next() % c.candidates.size()]);
    }
  }
}

TEST_F(FeSystemValues, SysVoiceWithoutAnyPlayableVoiceGivesMinusOne) {
  SetVar(1, 99);
  Run("sysvoice 1");
  EXPECT_EQ(Var(1), -1);
}

TEST_F(FeSystemValues, FileExistLooksOnlyInsideTheGame) {
  dir_.WriteFile("game/here.txt", "x");
  dir_.WriteFile("game/sub/deep.txt", "x");
  // This file does exist, so a 0 for it can come only from its place outside the game folder.
  dir_.WriteFile("outside.txt", "x");
  struct Case {
    std::string line;
    int32_t expected;
  };
  // Both separators are accepted. The path through sub climbs out only after going in, so looking
  // at the start of the name alone would not catch it.
  const Case cases[] = {
      {"fileexist here.txt 1", 1},
      {"fileexist sub\\deep.txt 1", 1},
      {"fileexist nothere.txt 1", 0},
      {"fileexist ../outside.txt 1", 0},
      {"fileexist sub\\..\\..\\outside.txt 1", 0},
      {"fileexist " + dir_.Join("outside.txt") + " 1", 0},
  };
  for (const Case& c : cases) {
    SetVar(1, 99);
    EXPECT_EQ(Run(c.line), 0);
    EXPECT_EQ(Var(1), c.expected) << c.line;
  }
}

TEST_F(FeSystemValues, DebugEvaluatesItsWordAndDbgTimeStartsTheClock) {
  Run("debug ($4=12)");
  EXPECT_EQ(Var(4), 12);
  context_.system().debug_start_ms = 0;
  Run("dbgtime stop");
  EXPECT_EQ(context_.system().debug_start_ms, 0u);
  const uint32_t before = pf::TickCount();
  Run("dbgtime start");
  const uint32_t after = pf::TickCount();
  // Unsigned differences stay right when the tick counter wraps: with before at 0xFFFFFFF0, a
  // start at 5 and after at 16, the check is 21 <= 32.
  EXPECT_LE(context_.system().debug_start_ms - before, after - before);
}

}  // namespace
