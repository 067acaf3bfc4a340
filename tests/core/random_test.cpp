#include "core/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reference outputs of the published 1998 generator (the 1998 seeding with
// 69069 steps, then standard MT19937 tempering), produced by a separate
// implementation: the seeding written anew and the state run by another
// language's standard MT19937.
struct Reference {
  uint32_t seed;
  std::vector<uint32_t> first;
  uint32_t thousandth;
};

const Reference kReferences[] = {
    {4357, {2867219139u, 1585203162u, 3113124129u}, 1030650439u},
    {2026, {2343301917u, 4157693867u, 1347421172u}, 3586230548u},
};

TEST(MersenneTwister, MatchesTheReferenceSequences) {
  for (const Reference& ref : kReferences) {
    qn::MersenneTwister mt;
    mt.Seed(ref.seed);
    uint32_t v = 0;
    for (size_t i = 0; i < 1000; ++i) {
      v = mt.Next();
      if (i < ref.first.size()) {
        EXPECT_EQ(v, ref.first[i]) << "seed " << ref.seed << " draw " << i;
      }
    }
    EXPECT_EQ(v, ref.thousandth) << "seed " << ref.seed;
  }
}

TEST(MersenneTwister, NeverSeededStateSeedsWith4357) {
  qn::MersenneTwister unseeded;
  EXPECT_EQ(unseeded.Next(), 2867219139u);
  EXPECT_EQ(unseeded.Next(), 1585203162u);
}

TEST(Random, FloatAndIntDrawsRunIndependently) {
  qnRandom r;
  r.Seed(4357);
  // Float draws use the first state, so they leave the integer stream untouched.
  for (int i = 0; i < 10; ++i) r.NextFloat();
  EXPECT_EQ(r.NextInt(), 2867219139u);
  r.Seed(4357);
  EXPECT_FLOAT_EQ(r.NextFloat(), static_cast<float>(2867219139.0L * 2.3283064370807974e-10L));
  EXPECT_EQ(qnRandom::Instance(), &r);
}

TEST(Random, FloatCoversBothEnds) {
  // The scale is 1 / (2^32 - 1): the largest word maps to exactly 1.
  EXPECT_EQ(static_cast<float>(4294967295.0L * 2.3283064370807974e-10L), 1.0f);
  qnRandom r;
  for (int i = 0; i < 1000; ++i) {
    float f = r.NextFloat();
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
  }
}

}  // namespace
