// The maths natives (50-64, 318-321, 352-358, 397, 461), each called by a script.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "script/script_maths.h"
#include "tests/script/library_natives_fixture.h"

namespace {

constexpr float kFloatInf = std::numeric_limits<float>::infinity();
constexpr float kFloatNaN = std::numeric_limits<float>::quiet_NaN();

class MathNatives : public qvrtest::LibraryNatives {
 protected:
  // Runs one call with float words laid into memory first (floats cannot go
  // through .string texts, which stop at a NUL: they are stored by the script).
  void RunWithFloats(uint32_t n, const std::vector<uint32_t>& args,
                     const std::vector<std::pair<uint32_t, float>>& floats) {
    std::string body;
    for (const auto& [at, value] : floats)
      body += "  set G" + std::to_string(at) + " s:" + std::to_string(static_cast<int32_t>(qn::FloatBits(value))) +
              "\n  drop\n";
    RunBody(body + CallLines(n, args));
  }
};

TEST_F(MathNatives, EveryNumberOfTheFamilyIsBuilt) {
  for (uint32_t n : {50u, 51u,  52u,  53u,  54u,  55u,  56u,  57u,  58u,  59u,  60u,  61u,  62u,  63u,
                     64u, 318u, 319u, 320u, 321u, 352u, 353u, 354u, 355u, 356u, 357u, 358u, 397u, 461u})
    EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
}

TEST_F(MathNatives, ScalarFunctions) {
  struct Case {
    uint32_t native;
    std::vector<float> args;
    float expected;
  };
  const Case cases[] = {
      {50, {0.5f}, std::sin(0.5f)},
      {51, {0.5f}, std::cos(0.5f)},
      {52, {0.5f}, std::tan(0.5f)},
      {53, {0.5f}, std::asin(0.5f)},
      {54, {0.5f}, std::acos(0.5f)},
      {55, {2.0f}, std::atan(2.0f)},
      {56, {1.25f}, 2.0f},
      {56, {-1.25f}, -1.0f},
      {57, {-3.5f}, 3.5f},
      {58, {-1.25f}, -2.0f},
      {59, {7.5f, 2.0f}, 1.5f},
      {59, {-7.5f, 2.0f}, -1.5f},
      {60, {2.25f}, 1.5f},
      {61, {2.0f, 10.0f}, 1024.0f},
      {62, {180.0f}, 3.1415927f},
      {63, {3.1415927f}, 180.0f},
      {397, {1.0f, -1.0f}, std::atan2(1.0f, -1.0f)},
      {461, {1000.0f}, 3.0f},
      {318, {10.0f, 20.0f, 1.0f, 3.0f, 2.0f}, 15.0f},
      {318, {10.0f, 20.0f, 1.0f, 3.0f, 0.0f}, 10.0f},
      {318, {10.0f, 20.0f, 1.0f, 3.0f, 9.0f}, 20.0f},
      {318, {10.0f, 20.0f, 2.0f, 2.0f, 2.0f}, 10.0f},  // an empty span: t at t0 gives a
      {321, {0.25f, 1.0f}, 1.0f},
      {321, {0.75f, 1.0f}, -1.0f},
      {321, {0.0f, 1.0f}, 0.0f},
      {321, {0.125f, 1.0f}, 0.5f},
      {321, {-0.25f, 1.0f}, 1.0f},  // even in x
      {321, {2.5f, -2.0f}, 1.0f},   // the period's sign does not matter
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(RunFloat(c.native, c.args), c.expected) << c.native;
}

TEST_F(MathNatives, NonFiniteArgumentsGiveValuesNotFaults) {
  EXPECT_TRUE(std::isnan(RunFloat(53, {2.0f})));   // asin outside [-1, 1]
  EXPECT_TRUE(std::isnan(RunFloat(60, {-1.0f})));  // sqrt of a negative
  EXPECT_EQ(RunFloat(461, {0.0f}), -kFloatInf);
  EXPECT_TRUE(std::isnan(RunFloat(59, {1.0f, 0.0f})));   // fmod by zero
  EXPECT_TRUE(std::isnan(RunFloat(321, {1.0f, 0.0f})));  // a zero period
  EXPECT_TRUE(std::isnan(RunFloat(50, {kFloatInf})));
  EXPECT_EQ(RunFloat(57, {-kFloatInf}), kFloatInf);
  EXPECT_TRUE(std::isnan(RunFloat(318, {0.0f, 1.0f, 0.0f, 1.0f, kFloatNaN})));
}

TEST_F(MathNatives, IntegerResultsFollowTheMachinesConversion) {
  struct Case {
    uint32_t native;
    uint32_t word;
    uint32_t expected;
  };
  const Case cases[] = {
      {64, static_cast<uint32_t>(-5), 5},  {64, 7, 7},
      {64, 0x80000000u, 0x80000000u},  // the most negative value has no positive twin
      {319, qn::FloatBits(2.5f), 3},       {319, qn::FloatBits(-2.5f), static_cast<uint32_t>(-2)},
      {319, qn::FloatBits(-0.4f), 0},      {319, qn::FloatBits(3.0e9f), 3000000000u},  // beyond int32: the low 32 bits
      {319, qn::FloatBits(kFloatNaN), 0},  {319, qn::FloatBits(kFloatInf), 0},
      {319, qn::FloatBits(-kFloatInf), 0}, {319, qn::FloatBits(1.0e30f), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(static_cast<uint32_t>(Run(c.native, {c.word})), c.expected) << c.native;
}

// The spline's value at u between keys i and i + 1.
float EvaluateSpline(const qn::SplineRecord* keys, size_t n, float u) {
  size_t i = 0;
  while (i + 2 < n && u >= keys[i + 1].x) ++i;
  const float t = u - keys[i].x;
  return keys[i].y + keys[i].b * t + keys[i].c * t * t + keys[i].d * t * t * t;
}

TEST_F(MathNatives, SplineThroughKeysOfACubicIsThatCubic) {
  auto cubic = [](float x) { return x * x * x - 2.0f * x * x + 0.5f * x + 1.0f; };
  std::vector<std::pair<uint32_t, float>> floats;
  for (int i = 0; i < 4; ++i) {
    floats.push_back({uint32_t(200 + 20 * i), float(i)});
    floats.push_back({uint32_t(204 + 20 * i), cubic(float(i))});
  }
  RunWithFloats(320, {200, 4}, floats);
  qn::SplineRecord keys[4];
  ASSERT_TRUE(vm->ReadRange(200, keys, sizeof keys));
  for (float u : {0.0f, 0.3f, 1.5f, 2.2f, 2.9f}) EXPECT_NEAR(EvaluateSpline(keys, 4, u), cubic(u), 1e-4f) << u;
  // Second derivative 2c and third derivative 6d of that cubic at the first key.
  EXPECT_NEAR(keys[0].c, -2.0f, 1e-4f);
  EXPECT_NEAR(keys[0].d, 1.0f, 1e-4f);
}

TEST_F(MathNatives, SplineThroughThreeKeysIsTheirParabola) {
  // With three keys the end conditions leave one parabola: the second
  // derivative is the same at both ends (here -2, of y = 2x - x^2).
  RunWithFloats(320, {200, 3}, {{200, 0.0f}, {204, 0.0f}, {220, 1.0f}, {224, 1.0f}, {240, 2.0f}, {244, 0.0f}});
  qn::SplineRecord keys[3];
  ASSERT_TRUE(vm->ReadRange(200, keys, sizeof keys));
  EXPECT_NEAR(2.0f * keys[0].c, -2.0f, 1e-5f);
  EXPECT_NEAR(2.0f * keys[2].c, -2.0f, 1e-5f);
  for (float u : {0.5f, 1.5f}) EXPECT_NEAR(EvaluateSpline(keys, 3, u), 2.0f * u - u * u, 1e-5f);
}

TEST_F(MathNatives, SplineLeavesTooFewOrUnreachableKeysAlone) {
  const std::vector<std::pair<uint32_t, float>> two = {{200, 0.0f}, {204, 5.0f}, {208, 7.0f}, {220, 1.0f}, {224, 6.0f}};
  RunWithFloats(320, {200, 2}, two);
  EXPECT_EQ(Float(208), 7.0f);  // b untouched
  // Keys that would run past the data area: nothing read, nothing written.
  const uint32_t near_end = kDataSize - 3 * 20;
  RunWithFloats(320, {near_end, 4}, {{near_end + 8, 7.0f}});
  EXPECT_EQ(Float(near_end + 8), 7.0f);
  RunWithFloats(320, {near_end, static_cast<uint32_t>(-4)}, {{near_end + 8, 7.0f}});
  EXPECT_EQ(Float(near_end + 8), 7.0f);
}

TEST_F(MathNatives, FourFloatVectors) {
  auto vector_at = [&](uint32_t at) {
    return std::vector<float>{Float(at), Float(at + 4), Float(at + 8), Float(at + 12)};
  };
  const std::vector<std::pair<uint32_t, float>> a = {{200, 3.0f}, {204, 0.0f}, {208, 4.0f}, {212, 0.0f}};
  const std::vector<std::pair<uint32_t, float>> b = {{300, 1.0f}, {304, 2.0f}, {308, 3.0f}, {312, 4.0f}};
  auto both = a;
  both.insert(both.end(), b.begin(), b.end());

  RunWithFloats(352, {200}, a);
  EXPECT_EQ(vector_at(200), (std::vector<float>{0.6f, 0.0f, 0.8f, 0.0f}));
  RunWithFloats(353, {200, 300}, both);
  EXPECT_EQ(vector_at(200), (std::vector<float>{4.0f, 2.0f, 7.0f, 4.0f}));
  RunWithFloats(354, {200, 300}, both);
  EXPECT_EQ(vector_at(200), (std::vector<float>{2.0f, -2.0f, 1.0f, -4.0f}));
  RunWithFloats(355, {200}, a);
  EXPECT_EQ(Float(0), 5.0f);
  RunWithFloats(356, {200}, a);
  EXPECT_EQ(Float(0), 25.0f);
  auto scaled = a;
  scaled.push_back({300, -2.0f});
  RunWithFloats(357, {200, 300}, scaled);
  EXPECT_EQ(vector_at(200), (std::vector<float>{-6.0f, 0.0f, -8.0f, 0.0f}));

  // A translation matrix moves a point (w = 1) and leaves a direction (w = 0).
  std::vector<std::pair<uint32_t, float>> m;
  const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
  for (int i = 0; i < 16; ++i) m.push_back({uint32_t(400 + 4 * i), translate[i]});
  auto point = m;
  point.insert(point.end(), {{200, 1.0f}, {204, 2.0f}, {208, 3.0f}, {212, 1.0f}});
  RunWithFloats(358, {200, 400}, point);
  EXPECT_EQ(vector_at(200), (std::vector<float>{11.0f, 22.0f, 33.0f, 1.0f}));
  auto direction = m;
  direction.insert(direction.end(), {{200, 1.0f}, {204, 2.0f}, {208, 3.0f}, {212, 0.0f}});
  RunWithFloats(358, {200, 400}, direction);
  EXPECT_EQ(vector_at(200), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));

  // A vector or matrix that does not lie whole in script memory changes nothing.
  const uint32_t near_end = kDataSize - 8;
  RunWithFloats(353, {near_end, 300}, {{near_end, 1.0f}, {300, 5.0f}});
  EXPECT_EQ(Float(near_end), 1.0f);
  RunWithFloats(358, {200, kDataSize - 32}, {{200, 1.0f}});
  EXPECT_EQ(Float(200), 1.0f);
  RunWithFloats(355, {near_end}, {{near_end, 3.0f}});
  EXPECT_EQ(Float(0), 0.0f);
}

}  // namespace
