// The natives motion scripts call, each from an assembled motion script run
// by a script object: results land in the object's host block, points and
// matrices in the script's globals.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/random.h"
#include "script/script_float.h"
#include "script/script_object.h"
#include "tests/support/qns_assemble_checked.h"

namespace {

using qn::AsFloat;
using qn::FloatBits;

// Pushes each word, calls the native and keeps a pushed result at host offset 0.
std::string MotionCall(uint32_t native, const std::vector<uint32_t>& args, bool pushes = true) {
  std::string lines;
  for (uint32_t word : args) lines += "push s:" + std::to_string(static_cast<int32_t>(word)) + "\n";
  lines += "native " + std::to_string(native) + " " + std::to_string(4 * args.size()) + "\n";
  if (pushes) lines += "popto H0\n";
  return lines;
}

// Raw bits into a global.
std::string SetGlobal(uint32_t at, uint32_t bits) {
  return "set G" + std::to_string(at) + " s:" + std::to_string(static_cast<int32_t>(bits)) + "\ndrop\n";
}
std::string SetGlobalFloats(uint32_t at, const std::vector<float>& values) {
  std::string lines;
  for (size_t i = 0; i < values.size(); ++i)
    lines += SetGlobal(at + 4 * static_cast<uint32_t>(i), FloatBits(values[i]));
  return lines;
}
// Copies n words of globals from `at` to the host block from `to`.
std::string GlobalsToHost(uint32_t at, uint32_t to, int n) {
  std::string lines;
  for (int i = 0; i < n; ++i)
    lines += "set H" + std::to_string(to + 4 * i) + " G" + std::to_string(at + 4 * i) + "\ndrop\n";
  return lines;
}

class MotionNatives : public ::testing::Test {
 protected:
  // Runs the motion once with local time 0; the host word at an offset is then Word(offset).
  void Run(const std::string& source) {
    const std::vector<uint8_t> image = qvrtest::AssembleQns(".globals 256\n" + source);
    ASSERT_FALSE(image.empty()) << source;
    object_ = std::make_unique<qnScriptObject>(image.data(), image.size());
    ASSERT_TRUE(object_->HasMachine());
    object_->RunAt(0);
  }
  uint32_t Word(uint32_t offset) const { return static_cast<uint32_t>(object_->Word(offset)); }
  float Float(uint32_t offset) const { return AsFloat(Word(offset)); }

  qnRandom random_;  // natives 39 and 40 draw from the engine's random source
  std::unique_ptr<qnScriptObject> object_;
};

TEST_F(MotionNatives, TheTableHasFortyThreeNumbersAllFilled) {
  const qn::ScriptNatives natives = qn::ScriptObjectNatives();
  ASSERT_EQ(natives.count, 43u);
  for (uint32_t n = 0; n < natives.count; ++n) EXPECT_NE(natives.entries[n], nullptr) << n;
}

TEST_F(MotionNatives, ScalarFunctions) {
  struct Case {
    uint32_t native;
    std::vector<float> args;
    float expected;
  };
  const Case cases[] = {
      {1, {0.5f}, std::sin(0.5f)},
      {2, {0.5f}, std::cos(0.5f)},
      {3, {0.5f}, std::tan(0.5f)},
      {4, {0.5f}, std::asin(0.5f)},
      {5, {0.5f}, std::acos(0.5f)},
      {6, {2.0f}, std::atan(2.0f)},
      {7, {1.0f, -1.0f}, std::atan2(1.0f, -1.0f)},
      {8, {-1.25f}, -1.0f},
      {9, {-3.5f}, 3.5f},
      {10, {-1.25f}, -2.0f},
      {11, {7.5f, 2.0f}, 1.5f},
      {12, {2.25f}, 1.5f},
      {13, {2.0f, 10.0f}, 1024.0f},
      {14, {180.0f}, 3.1415927f},
      {15, {3.1415927f}, 180.0f},
      {41, {1.0f, 2.0f, 5.0f, 5.0f, 5.0f}, 1.0f},  // ta = tb = t: a
      {41, {0.0f, 10.0f, 0.0f, 10.0f, 2.5f}, 2.5f},
      {41, {0.0f, 10.0f, 0.0f, 10.0f, -1.0f}, 0.0f},
      {41, {0.0f, 10.0f, 0.0f, 10.0f, 11.0f}, 10.0f},
      {42, {0.25f, 1.0f}, 1.0f},
      {42, {-0.125f, 1.0f}, 0.5f},
      {42, {0.625f, 1.0f}, -0.5f},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> words;
    for (float f : c.args) words.push_back(FloatBits(f));
    Run(MotionCall(c.native, words));
    EXPECT_NEAR(Float(0), c.expected, 1e-5f) << c.native;
  }
}

TEST_F(MotionNatives, IntegerResultsNeverTrap) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    uint32_t native;
    uint32_t arg;
    int32_t expected;
  };
  const Case cases[] = {
      {17, FloatBits(2.5f), 3},        {17, FloatBits(-2.5f), -3},         {17, FloatBits(-1.2f), -1},
      {17, FloatBits(0.49999997f), 0}, {17, FloatBits(kNaN), 0},           {17, FloatBits(1e20f), 0},
      {17, FloatBits(-1e20f), 0},      {16, static_cast<uint32_t>(-5), 5}, {16, 0x80000000u, INT32_MIN},
  };
  for (const Case& c : cases) {
    Run(MotionCall(c.native, {c.arg}));
    EXPECT_EQ(static_cast<int32_t>(Word(0)), c.expected) << c.native << " " << c.arg;
  }
}

TEST_F(MotionNatives, PointsMoveThroughThreeAddresses) {
  struct Case {
    uint32_t native;
    std::vector<float> values;  // after the three addresses
    float x, y, z;
  };
  const Case cases[] = {
      {18, {1.5707964f}, 1.0f, 3.0f, -2.0f},  // about X: y' = c y + s z, z' = c z - s y
      {19, {1.5707964f}, -3.0f, 2.0f, 1.0f},  // about Y: x' = c x - s z, z' = s x + c z
      {20, {1.5707964f}, 2.0f, -1.0f, 3.0f},  // about Z: x' = c x + s y, y' = c y - s x
      {21, {1.0f, -2.0f, 0.5f}, 2.0f, 0.0f, 3.5f}, {22, {2.0f, 3.0f, -1.0f}, 2.0f, 6.0f, -3.0f},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> args = {0, 4, 8};
    for (float f : c.values) args.push_back(FloatBits(f));
    Run(SetGlobalFloats(0, {1.0f, 2.0f, 3.0f}) + MotionCall(c.native, args, false) + GlobalsToHost(0, 128, 3));
    EXPECT_NEAR(Float(128), c.x, 1e-5f) << c.native;
    EXPECT_NEAR(Float(132), c.y, 1e-5f) << c.native;
    EXPECT_NEAR(Float(136), c.z, 1e-5f) << c.native;
    // One address outside script memory: nothing moves.
    args[1] = 0x7FFFFFF0u;
    Run(SetGlobalFloats(0, {1.0f, 2.0f, 3.0f}) + MotionCall(c.native, args, false) + GlobalsToHost(0, 128, 3));
    EXPECT_EQ(Float(128), 1.0f) << c.native;
    EXPECT_EQ(Float(136), 3.0f) << c.native;
  }
}

TEST_F(MotionNatives, MatricesOfTheMotionState) {
  // The state's matrix (host 36): identity, translated by (10, 20, 30), scaled
  // by 2; then the vector (1, 1, 1, 1) at G0 transformed by it:
  // ((1 + 10) x 2, (1 + 20) x 2, (1 + 30) x 2, 1).
  constexpr uint32_t kMatrix = 0x80000000u + 36;
  Run(MotionCall(26, {kMatrix}, false) +
      MotionCall(24, {kMatrix, FloatBits(10.0f), FloatBits(20.0f), FloatBits(30.0f)}, false) +
      MotionCall(25, {kMatrix, FloatBits(2.0f), FloatBits(2.0f), FloatBits(2.0f)}, false) +
      SetGlobalFloats(0, {1.0f, 1.0f, 1.0f, 1.0f}) + MotionCall(37, {0, kMatrix}, false) + GlobalsToHost(0, 0, 3));
  EXPECT_EQ(Float(0), 22.0f);
  EXPECT_EQ(Float(4), 42.0f);
  EXPECT_EQ(Float(8), 62.0f);
  EXPECT_EQ(Float(36), 2.0f);
  EXPECT_EQ(Float(36 + 4 * 12), 20.0f);

  // 28 copies the matrix to G64, 27 inverts the copy, 29 multiplies the
  // state's matrix by it (the identity), 30 subtracts the identity from it
  // (all zero), and 23 rotates a zero matrix (still zero).
  Run(MotionCall(26, {kMatrix}, false) +
      MotionCall(24, {kMatrix, FloatBits(5.0f), FloatBits(0.0f), FloatBits(0.0f)}, false) +
      MotionCall(28, {64, kMatrix}, false) + MotionCall(27, {64}, false) + MotionCall(29, {kMatrix, 64}, false) +
      GlobalsToHost(64 + 4 * 12, 0, 1) + MotionCall(26, {192}, false) + MotionCall(30, {kMatrix, 192}, false) +
      MotionCall(23, {kMatrix, FloatBits(0.5f), FloatBits(0.5f), FloatBits(0.5f)}, false));
  EXPECT_EQ(Float(0), -5.0f);  // the inverse's translation
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Float(36 + 4 * i), 0.0f) << i;

  // A matrix that does not lie wholly in script memory is left alone.
  Run(SetGlobalFloats(0, {1.0f, 1.0f, 1.0f, 1.0f}) + MotionCall(37, {0, 0x80000000u + 1150}, false) +
      MotionCall(29, {0x80000000u + 1150, 0}, false) + GlobalsToHost(0, 0, 4));
  EXPECT_EQ(Float(0), 1.0f);
  EXPECT_EQ(Float(12), 1.0f);
}

TEST_F(MotionNatives, FourFloatVectors) {
  Run(SetGlobalFloats(0, {3.0f, 4.0f, 0.0f, 0.0f}) + SetGlobalFloats(16, {1.0f, 1.0f, 1.0f, 1.0f}) +
      SetGlobal(32, FloatBits(2.0f)) + MotionCall(34, {0}) + "set H4 H0\ndrop\n" + MotionCall(35, {0}) +
      "set H8 H0\ndrop\n" + MotionCall(32, {0, 16}, false) + MotionCall(36, {0, 32}, false) +
      MotionCall(33, {0, 16}, false) + GlobalsToHost(0, 128, 4) + MotionCall(31, {16}, false) +
      GlobalsToHost(16, 24, 1));
  EXPECT_EQ(Float(4), 5.0f);
  EXPECT_EQ(Float(8), 25.0f);
  EXPECT_EQ(Float(128), 7.0f);  // (3 + 1) x 2 - 1
  EXPECT_EQ(Float(132), 9.0f);
  EXPECT_EQ(Float(140 - 4), 1.0f);
  EXPECT_EQ(Float(24), 0.5f);  // (1, 1, 1, 1) normalised
}

TEST_F(MotionNatives, TheEndOfAMotionStopsItsRun) {
  Run("set H144 1\ndrop\n" + MotionCall(38, {}, false) + "set H24 99\n");
  EXPECT_EQ(Word(144), 0u);
  EXPECT_EQ(Word(24), 0u);
}

TEST_F(MotionNatives, RandomNumbersAndTheUnreadText) {
  Run(".string 0 \"%d at %d\"\n" + MotionCall(0, {0}, false) + MotionCall(40, {}) + "set H4 H0\ndrop\n" +
      MotionCall(39, {}) + "set H8 1\n");
  EXPECT_GE(Float(4), 0.0f);
  EXPECT_LE(Float(4), 1.0f);
  EXPECT_EQ(Word(8), 1u);  // the run went on past each of them
}

}  // namespace
