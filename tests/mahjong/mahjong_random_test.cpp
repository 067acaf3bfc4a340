/*
 * Checks the Mahjong random generator against known MT19937 outputs and against itself, since a
 * seed has to give the same sequence each time. Seed sets the state, Next takes 32-bit words from
 * it, and NextBelow16 draws on the same stream. The last tests cover the packing of a clock time
 * into a seed and the single game record the process shares.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_game_instance.h"
#include "mahjong/mahjong_random.h"

namespace qvrtest {
namespace {

// The first outputs of MT19937 seeded with 4357 by the 1998 multiplicative
// seeding, worked out from the published algorithm.
constexpr uint32_t kFirstOutputsOf4357[] = {3510405877u, 4290933890u, 2191955339u, 564929546u, 152112058u};

TEST(MahjongRandom, SeededWith4357GivesTheReferenceOutputs) {
  qn::MahjongRandom random;
  random.Seed(4357);
  for (uint32_t expected : kFirstOutputsOf4357) EXPECT_EQ(random.Next(), expected);
}

TEST(MahjongRandom, NeverSeededStartsAsSeed4357) {
  qn::MahjongRandom random;
  for (uint32_t expected : kFirstOutputsOf4357) EXPECT_EQ(random.Next(), expected);
}

TEST(MahjongRandom, ASeedReplaysItsSequenceAcrossRegenerations) {
  qn::MahjongRandom first, second, other;
  first.Seed(20261214);
  second.Seed(20261214);
  other.Seed(20261215);
  int differing = 0;
  for (int i = 0; i < 2000; ++i) {  // past 624: the state is regenerated more than once
    const uint32_t value = first.Next();
    ASSERT_EQ(value, second.Next()) << i;
    differing += value != other.Next();
  }
  // Two different sequences can agree by chance now and then, so a few equal values out of 2000
  // are allowed.
  EXPECT_GT(differing, 1990);
}

TEST(MahjongRandom, ReseedingRestartsTheSequence) {
  qn::MahjongRandom random;
  random.Seed(99);
  std::vector<uint32_t> first;
  for (int i = 0; i < 700; ++i) first.push_back(random.Next());
  random.Seed(99);
  for (int i = 0; i < 700; ++i) ASSERT_EQ(random.Next(), first[static_cast<size_t>(i)]) << i;
}

TEST(MahjongRandom, BelowBoundTakesTheLow16Bits) {
  qn::MahjongRandom reference, random;
  reference.Seed(4357);
  random.Seed(4357);
  // Each call uses up one word, so the two generators stay in step. The first output, 3510405877,
  // has the low bits 35573 and gives 9; the whole word mod 34 would give 23.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(random.NextBelow16(34), (reference.Next() & 0xffff) % 34);
}

TEST(MahjongRandom, StartSeedPacksTheLocalTimeIntoThirtyTwoBits) {
  // 2008-03-15 10:20:30: ((((108×16+2)×32+15)×32+10)×64+20)×64+30 = 7258154270, less 2^32.
  EXPECT_EQ(qn::PackedTimeSeed(2008, 3, 15, 10, 20, 30), 2963186974u);
  EXPECT_EQ(qn::PackedTimeSeed(1900, 1, 0, 0, 0, 1), 1u);
  EXPECT_EQ(qn::PackedTimeSeed(1900, 1, 0, 0, 1, 0), 64u);
}

TEST(MahjongRandom, TheProcessGameIsOneRecordSeededFromTheClock) {
  qnMahjongGame& game = qn::ProcessMahjongGame();
  EXPECT_EQ(&qn::ProcessMahjongGame(), &game);
  qnMahjongGame copy = game;  // the record's generator, without advancing it
  qn::MahjongRandom unseeded;
  EXPECT_NE(copy.random.Next(), unseeded.Next());
}

}  // namespace
}  // namespace qvrtest
