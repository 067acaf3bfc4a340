// Whole seeded games played by the scripted player 0 through the entry
// points: the event logs are the golden ones (tests/mahjong/data), the
// same run after run, and every game ends with the points and the deposits
// adding up to the starting total.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_states.h"
#include "tests/support/mahjong_scripted_player.h"

namespace {

constexpr int kMaxPolls = 400000;

struct PlayedGame {
  std::string log;
  int hands = 0;
  int64_t points_and_deposits = 0;
  bool ended = false;
};

PlayedGame Play(int players, int round_limit, uint32_t seed, int character_type) {
  qnMahjongGame game;
  game.random.Seed(seed);
  qvrtest::MahjongScriptedPlayer player(game);
  PlayedGame played;
  if (!player.Start(players, round_limit, 0, character_type)) return played;
  played.ended = player.PlayToEnd(kMaxPolls);
  played.log = player.LogText();
  played.hands = player.hands();
  for (int p = 0; p < players; ++p) played.points_and_deposits += game.points[p];
  played.points_and_deposits += int64_t{game.deposits} * qn::kReadyDeposit;
  return played;
}

std::string Golden(const std::string& name) {
  std::ifstream in(std::string(QVR_SOURCE_DIR) + "/tests/mahjong/data/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct GoldenGame {
  const char* file;
  int players;
  int round_limit;
  uint32_t seed;
  int character_type;
};

class MahjongGoldenGame : public ::testing::TestWithParam<GoldenGame> {};

TEST_P(MahjongGoldenGame, PlaysToTheEndWithTheRecordedEvents) {
  const GoldenGame& g = GetParam();
  const PlayedGame first = Play(g.players, g.round_limit, g.seed, g.character_type);
  ASSERT_TRUE(first.ended);
  EXPECT_GT(first.hands, 1);
  EXPECT_EQ(first.points_and_deposits, int64_t{g.players} * 25000);
  const PlayedGame second = Play(g.players, g.round_limit, g.seed, g.character_type);
  EXPECT_EQ(first.log, second.log);
  if (std::getenv("QVR_WRITE_MAHJONG_GOLDEN")) {
    std::ofstream(std::string(QVR_SOURCE_DIR) + "/tests/mahjong/data/" + g.file) << first.log;
  }
  EXPECT_EQ(first.log, Golden(g.file));
}

INSTANTIATE_TEST_SUITE_P(Seeded, MahjongGoldenGame,
                         ::testing::Values(GoldenGame{"game_4p_seed11.log", 4, 1, 11, 0},
                                           GoldenGame{"game_2p_seed5.log", 2, 1, 5, 2}));

}  // namespace

namespace {

// Seeds and characters beyond the golden ones: every game ends by itself
// and keeps the point total, abilities of the two-player characters
// included.
TEST(MahjongSeededGames, EveryGameEndsAndKeepsThePointTotal) {
  std::set<int32_t> visited;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    for (const auto& [players, character] : {std::pair{4, 0}, std::pair{2, static_cast<int>(seed % 10)}}) {
      const PlayedGame played = Play(players, 2, seed * 7919, character);
      EXPECT_TRUE(played.ended) << "seed " << seed << " players " << players;
      std::istringstream lines(played.log);
      for (std::string line; std::getline(lines, line);) visited.insert(std::stoi(line));
      EXPECT_EQ(played.points_and_deposits, int64_t{players} * 25000) << "seed " << seed << " players " << players;
    }
  }
  // The sweep reaches the quads, claims, wins, draws and abilities.
  for (int32_t code :
       {qn::kStateConcealedQuad, qn::kStateAddedQuad, qn::kStateWinOnDiscard, qn::kStateTripletClaim,
        qn::kStateQuadClaim, qn::kStateRunClaim, qn::kStateReadyDeclared, qn::kStateSelfDrawnWin,
        qn::kStateExhaustiveDraw, qn::kStateAnnounceAbilities, qn::kStateAnyTripletClaim, qn::kStateRevealIndicators}) {
    EXPECT_EQ(visited.count(code), 1u) << code;
  }
}

}  // namespace
