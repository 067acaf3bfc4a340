/*
 * Puts numbered queries to hand-built mahjong positions and compares the return code and the
 * values that come back. Ask() passes one vector to MahjongQuery(), which reads the arguments from
 * it and leaves the answer in it. The fixture builds its four-player position anew before each
 * test, so a test may change the game without touching the others. The wait queries at the end
 * build a position of their own, because they need a current player with a drawn tile. Much of the
 * checking concerns indexes: some queries wrap them, others fail.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mahjong/mahjong_entry.h"
#include "mahjong/mahjong_entry_codes.h"
#include "mahjong/mahjong_game.h"
#include "tests/support/mahjong_state_builder.h"

namespace qvrtest {
namespace {

using Values = std::vector<int32_t>;

// Keeps the return code beside the answer because a failed query can still answer: code 10 gives
// result 0 with a single 0 for a meld the player lacks.
struct Asked {
  int result;
  Values answer;
};

Asked Ask(qnMahjongGame& game, int32_t code, Values values) {
  const int result = qn::MahjongQuery(game, code, values);
  return {result, values};
}

int32_t W(uint32_t word) { return static_cast<int32_t>(word); }

// Two players at a table of four seats: player indexes 2 and 3 are outside the game.
class MahjongQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    MahjongStateBuilder(4)
        .Dealer(1)
        .RoundWind(1)
        .CurrentPlayer(2)
        .Hand(0, "123m 456p 789s 11z [550p<]")
        .Hand(3, "19m 19p 19s 1234567z +1m")
        .Discards(1, "9p 1z 5s")
        .Flag(2, &qnMahjongPlayer::ready)
        .Points(0, 30000)
        .Points(1, 20000)
        .Points(2, 20000)
        .Points(3, 30000)
        .TilesLeft(37)
        .Indicators("3p 7z", "4s")
        .Build(game);
    // These words pack to 0x12101 and 0x1000400: the first number after the kind starts at bit 8,
    // the second at bit 12, the third at bit 0.
    game.players[1].options = {qn::MakeOption(qn::kOptionClaimTriplet, 1, 2, 1),
                               qn::MakeOption(qn::kOptionReady, 4, 0)};
    // Code 3 reads this field, so it is set here to match the options above.
    game.players[1].option_kinds = qn::kOptionClaimTriplet | qn::kOptionReady;
    game.players[3].abilities[2] = {1, 0, 1};
    game.players[3].abilities[6] = {0, 1, 0};
    game.pending_actions = {0x10000 | 0x21 | 0x300, 0x40000 | 0x05, 0x10000000 | 0x21};
    game.point_changes[2] = -8000;
    game.repeat_count = 2;
    game.deposits = 3;
    game.hand_in_round = 1;
    game.first_dealer = 0;
  }
  qnMahjongGame game;
};

TEST_F(MahjongQueries, PlayerCountCurrentPlayerAndCounters) {
  EXPECT_EQ(Ask(game, 1, {}).answer, Values{4});
  EXPECT_EQ(Ask(game, 2, {9}).answer, Values{2});  // the argument is ignored
  EXPECT_EQ(Ask(game, 21, {}).answer, (Values{1, 1, 0}));
  EXPECT_EQ(Ask(game, 23, {}).answer, Values{37});
  EXPECT_EQ(Ask(game, 24, {}).answer, Values{2});
  EXPECT_EQ(Ask(game, 25, {}).answer, Values{3});
  EXPECT_EQ(Ask(game, 12, {}).answer, Values{2});
}

TEST_F(MahjongQueries, CodesOutsideTheTableFail) {
  for (int32_t code : {33, 100, -1, 10001}) {
    const Asked asked = Ask(game, code, {1});
    // The argument 1 went in and nothing comes back: a refused code also empties the vector.
    EXPECT_EQ(asked.result, 0) << code;
    EXPECT_TRUE(asked.answer.empty()) << code;
  }
}

TEST_F(MahjongQueries, IndexesTakenModuloAreNeverNegative) {
  struct Row {
    int32_t code;
    Values args;
    Values answer;
  };
  const uint32_t kinds1 = qn::kOptionClaimTriplet | qn::kOptionReady;
  const Row rows[] = {
      {3, {1}, {W(kinds1)}},
      {3, {5}, {W(kinds1)}},
      {3, {-3}, {W(kinds1)}},                  // modulo the player count
      {3, {-2}, {0}},                          // player 2 has no options
      {6, {-3}, {0x10183, 0x10303, 0x10243}},  // modulo 4: player 1, each discard placed
      {7, {-4}, {0x3, 0x13, 0x23, 0x133, 0x143, 0x153, 0x263, 0x273, 0x283, 0x303, 0x302}},
      {7, {8}, {0x3, 0x13, 0x23, 0x133, 0x143, 0x153, 0x263, 0x273, 0x283, 0x303, 0x302}},
      {5, {-1}, {}},  // side 3, checked below by size
  };
  // Wrapping gives -3 modulo 4 = 1, where the plain % operator would give -3 and index before the
  // array. The row for code 5 has an empty answer because its result is compared after the loop.
  for (const Row& row : rows) {
    const Asked asked = Ask(game, row.code, row.args);
    EXPECT_EQ(asked.result, 1) << row.code << " " << row.args[0];
    if (row.code != 5) {
      EXPECT_EQ(asked.answer, row.answer) << row.code << " " << row.args[0];
    }
  }
  const Asked side = Ask(game, 5, {-1});
  // A side is a quarter of the 136 tiles, and -1 wraps to side 3.
  ASSERT_EQ(side.answer.size(), 34u);
  EXPECT_EQ(side.answer[0], W(game.walls[3].tiles[0]));
}

TEST_F(MahjongQueries, PlayerIndexesWithoutModuloFailOutsideTheGame) {
  // With the count lowered to 2, players 2 and 3 still have data in the record but must be
  // refused, as must indexes beyond the four seats.
  game.live_setup[qn::kSetupPlayerCount] = 2;
  for (int32_t code : {4, 13, 18, 19, 20, 22, 31}) {
    for (int32_t player : {-1, 2, 3, 4, 1 << 30}) {
      const Asked asked = Ask(game, code, {player});
      EXPECT_EQ(asked.result, 0) << code << " " << player;
      EXPECT_TRUE(asked.answer.empty()) << code << " " << player;
    }
  }
  EXPECT_EQ(Ask(game, 18, {}).answer, (Values{30000, 20000}));  // all: the two players
  EXPECT_EQ(Ask(game, 13, {1}).result, 1);
}

TEST_F(MahjongQueries, OptionWordsWithAndWithoutAMask) {
  EXPECT_EQ(Ask(game, 4, {1}).answer, (Values{0x12101, 0x1000400}));
  // The mask keeps the options whose kind bit it contains. 0x80000 matches neither option, so the
  // answer is empty.
  EXPECT_EQ(Ask(game, 4, {1, W(qn::kOptionReady)}).answer, (Values{0x1000400}));
  EXPECT_EQ(Ask(game, 4, {1, 0x80000}).answer, Values{});
  EXPECT_EQ(Ask(game, 4, {}).result, 0);
}

TEST_F(MahjongQueries, MeldTilesKindsAndCounts) {
  struct Row {
    int32_t code;
    Values args;
    int result;
    Values answer;
  };
  // Codes 8 and 9 wrap the player but not the meld index, so meld -1 fails. Code 10 wraps both:
  // meld 4 becomes 0 and is found, meld -3 becomes 1 and is not. With the player alone, code 10
  // counts the melds.
  const Row rows[] = {
      {8, {0, 0}, 1, {0x142, 0x141, 0x1140}},  // 5p 5p and a red 5p, as written
      {8, {4, 0}, 1, {0x142, 0x141, 0x1140}},  // player modulo 4
      {8, {0, 1}, 0, {}},                      // only one meld
      {8, {0, -1}, 0, {}},
      {8, {0}, 0, {}},
      {9, {0, 0}, 1, {0x10000}},  // claimed triplet from the left
      {9, {-4, 0}, 1, {0x10000}},
      {9, {1, 0}, 0, {}},
      {10, {0}, 1, {1}},
      {10, {0, 0}, 1, {3}},
      {10, {0, 4}, 1, {3}},   // meld modulo 4
      {10, {0, -3}, 0, {0}},  // meld 1 of 1: 0 and failure
      {10, {2, 0}, 0, {0}},
      {10, {}, 0, {}},
  };
  for (const Row& row : rows) {
    const Asked asked = Ask(game, row.code, row.args);
    EXPECT_EQ(asked.result, row.result) << row.code << " row " << (&row - rows);
    EXPECT_EQ(asked.answer, row.answer) << row.code << " row " << (&row - rows);
  }
}

TEST_F(MahjongQueries, DeadWallStacksAndIndicators) {
  const Asked all = Ask(game, 11, {});
  ASSERT_EQ(all.result, 1);
  // Seven stacks of two tiles: stack s has its lower tile at 2s and its upper one at 2s + 1, so
  // stack 4 fills entries 8 and 9. Asked for one stack, the query gives the upper tile unless bit
  // 0 of the second value is set.
  ASSERT_EQ(all.answer.size(), 14u);
  // Stack 4 is entry 65, the first indicator: second tile then first tile.
  EXPECT_EQ(all.answer[9], 0x10123);  // 3p, turned over
  EXPECT_EQ(all.answer[8], 0x233);    // 4s beneath it
  EXPECT_EQ(Ask(game, 11, {4}).answer, Values{0x10123});
  EXPECT_EQ(Ask(game, 11, {4, 1}).answer, Values{0x233});
  EXPECT_EQ(Ask(game, 11, {4, 3}).answer, Values{0x233});  // bit 0 of the second value
  EXPECT_EQ(Ask(game, 11, {3}).answer, Values{0x10363});   // the second indicator, 7z
  for (int32_t stack : {7, -1, 100}) EXPECT_EQ(Ask(game, 11, {stack}).result, 0) << stack;
  game.dead_wall_available = -1;  // before the dice
  EXPECT_EQ(Ask(game, 11, {}).result, 0);
  EXPECT_EQ(Ask(game, 11, {4}).result, 0);
}

TEST_F(MahjongQueries, ReadyDeclarationPerPlayer) {
  // A declared ready reads as -1, not 1.
  EXPECT_EQ(Ask(game, 13, {2}).answer, Values{-1});
  EXPECT_EQ(Ask(game, 13, {1}).answer, Values{0});
  EXPECT_EQ(Ask(game, 13, {}).answer, Values{0});  // player 0
}

TEST_F(MahjongQueries, PointsChangesRanksAndSeats) {
  EXPECT_EQ(Ask(game, 18, {}).answer, (Values{30000, 20000, 20000, 30000}));
  EXPECT_EQ(Ask(game, 18, {3}).answer, Values{30000});
  EXPECT_EQ(Ask(game, 19, {}).answer, (Values{0, 0, -8000, 0}));
  // The rank is the number of players with fewer points, so equal points share a rank: both
  // players with 30000 have two below them, both with 20000 have none.
  EXPECT_EQ(Ask(game, 20, {}).answer, (Values{2, 0, 0, 2}));
  EXPECT_EQ(Ask(game, 20, {1}).answer, Values{0});
  // The seat is the distance from the dealer, wrapped: player 0 with dealer 1 gives (0 - 1) modulo
  // 4 = 3.
  EXPECT_EQ(Ask(game, 22, {}).answer, (Values{3, 0, 1, 2}));  // dealer 1
  EXPECT_EQ(Ask(game, 22, {0}).answer, Values{3});
}

TEST_F(MahjongQueries, PendingActions) {
  // Code 28 joins the upper 16 bits of the three words: 0x10000, 0x40000 and 0x10000000 make
  // 0x10050000. Code 30 keeps the low part without the 0x300 bits, and 0x21, found twice, is
  // listed once.
  EXPECT_EQ(Ask(game, 28, {}).answer, Values{0x10050000});
  EXPECT_EQ(Ask(game, 29, {}).answer, (Values{0x10321, 0x40005, 0x10000021}));
  EXPECT_EQ(Ask(game, 30, {}).answer, (Values{0x21, 0x05}));  // distinct, in order of first appearance
}

TEST_F(MahjongQueries, AbilitiesArmedAndUsed) {
  const Asked asked = Ask(game, 31, {3});
  ASSERT_EQ(asked.result, 1);
  // Two values for each of eight abilities: armed at 2a, used at 2a + 1. The third number of an
  // ability set in SetUp() does not show here.
  Values expected(16, 0);
  expected[4] = 1;   // ability 2 armed
  expected[13] = 1;  // ability 6 used
  EXPECT_EQ(asked.answer, expected);
}

}  // namespace
}  // namespace qvrtest

namespace qvrtest {
namespace {

TEST(MahjongWaitQueries, WaitsAfterADiscardOfTheCurrentPlayer) {
  qnMahjongGame game;
  MahjongStateBuilder(4)
      .CurrentPlayer(2)
      .Hand(2, "23m 456p 789s 234s 99p +7z")
      .Hand(1, "23m 456p 789s 234s 99p")
      .Build(game);
  // Index 13 is the drawn tile, the last of the 14. Discarding it leaves 23m open at both ends,
  // hence kinds 0 and 3.
  EXPECT_EQ(Ask(game, 17, {13}).answer, (Values{0, 3}));  // without the east wind: 1m and 4m
  // Index 0 is a tile of the hand, but giving up the 2m leaves no waits; the other three lie
  // outside the 14 tiles.
  for (int32_t index : {0, 14, 16, -1}) EXPECT_EQ(Ask(game, 17, {index}).result, 0) << index;
  EXPECT_EQ(Ask(game, 17, {}).result, 0);
  game.current_player = 1;  // holds 13
  EXPECT_EQ(Ask(game, 17, {0}).result, 0);
  EXPECT_EQ(Ask(game, 14, {1}).answer, Values{-1});
  EXPECT_EQ(Ask(game, 14, {2}).answer, Values{0});  // 14 tiles that do not win
  for (int32_t player : {-1, 4}) {
    EXPECT_EQ(Ask(game, 14, {player}).result, 0);
    EXPECT_EQ(Ask(game, 15, {player}).result, 0);
    EXPECT_EQ(Ask(game, 16, {player}).result, 0);
  }
  EXPECT_EQ(Ask(game, 15, {2}).result, 0);  // no win: no items
  EXPECT_EQ(Ask(game, 16, {2}).answer, Values{0});
}

}  // namespace
}  // namespace qvrtest
