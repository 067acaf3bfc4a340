/*
 * Checks how a hand's tiles are laid out and in which order they are drawn. ShuffleWalls uses the
 * record's own generator to fill the four wall sides, clears the last hand's state and leaves the
 * game waiting for the dice. FillDrawOrder then turns the dice and the dealer into a list of
 * two-tile stacks, and DrawIndexPosition reads this list to find where a draw index lies. The
 * dead-wall counter is -1 until valid dice set it to 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "mahjong/mahjong_entry_codes.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_shuffle.h"

namespace qvrtest {
namespace {

// Joins the sides in order 0 to 3, so comparing two results compares the positions of the tiles as
// well as the tiles.
std::vector<uint32_t> AllWallTiles(const qnMahjongGame& game) {
  std::vector<uint32_t> tiles;
  for (const qnMahjongWallSide& side : game.walls) tiles.insert(tiles.end(), side.tiles, side.tiles + side.count);
  return tiles;
}

TEST(MahjongShuffle, Seed4357LaysTheReferenceWalls) {
  // Worked out apart from this code: MT19937 seeded with 4357, swaps of
  // entry i with next() mod 136, tile words with red fives 1, 2, 1.
  qnMahjongGame game;
  game.random.Seed(4357);
  qn::ShuffleWalls(game);
  const uint32_t side0[] = {0x341, 0x363, 0x10, 0x320, 0x3, 0x350, 0x1, 0x310};
  const uint32_t side3[] = {0x361, 0x201, 0x222, 0x83, 0x120, 0x262, 0x41, 0x182};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(game.walls[0].tiles[i], side0[i]) << i;
    EXPECT_EQ(game.walls[3].tiles[i], side3[i]) << i;
  }
}

TEST(MahjongShuffle, TheSameSeedGivesTheSameWalls) {
  qnMahjongGame first, second, other;
  first.random.Seed(77);
  second.random.Seed(77);
  other.random.Seed(78);
  qn::ShuffleWalls(first);
  qn::ShuffleWalls(second);
  qn::ShuffleWalls(other);
  EXPECT_EQ(AllWallTiles(first), AllWallTiles(second));
  EXPECT_NE(AllWallTiles(first), AllWallTiles(other));
  // The next hand goes on from where the generator stands.
  qn::ShuffleWalls(first);
  EXPECT_NE(AllWallTiles(first), AllWallTiles(second));
}

TEST(MahjongShuffle, EveryShuffleHoldsEachTileOnceWithTheConfiguredRedFives) {
  struct Row {
    int red[3];
  };
  const Row rows[] = {{{1, 2, 1}}, {{0, 0, 0}}, {{4, 3, 0}}, {{-1, 9, 2}}};
  for (const Row& row : rows) {
    qnMahjongGame game;
    // The counts are written to the running setup, because that is what the shuffle reads. Values
    // outside 0 to 4 are clamped: -1 gives no red five and 9 gives four.
    for (int suit = 0; suit < 3; ++suit) game.live_setup[qn::kSetupRedFives + suit] = row.red[suit];
    for (int hand = 0; hand < 20; ++hand) {
      qn::ShuffleWalls(game);
      std::vector<uint32_t> tiles = AllWallTiles(game);
      ASSERT_EQ(tiles.size(), 136u);
      std::set<uint32_t> without_red;
      int red[3] = {};
      for (uint32_t tile : tiles) {
        // Without the red mark all 136 words must differ. A red five that replaced the wrong copy
        // would show up as a duplicate.
        without_red.insert(tile & ~qn::kTileRedFive);
        if (tile & qn::kTileRedFive) {
          // Numbers count from 0, so a five has the number 4.
          ASSERT_EQ(qn::TileNumber(tile), 4);
          ++red[qn::TileSuit(tile)];
        }
      }
      EXPECT_EQ(without_red.size(), 136u);
      EXPECT_EQ(*without_red.rbegin(), qn::MakeTileWord(3, 6, 3));
      for (int suit = 0; suit < 3; ++suit) EXPECT_EQ(red[suit], std::clamp(row.red[suit], 0, 4)) << suit;
    }
  }
}

TEST(MahjongShuffle, StartsAFreshHandAndWaitsForTheDice) {
  qnMahjongGame game;
  // These leftovers of a played hand must all be gone after the shuffle.
  game.players[2].ready = 1;
  game.players[2].first_turn_win = 0;
  game.players[1].hand_count = 14;
  game.discards[3].count = 9;
  game.state_stack = {20021, 20007};
  game.ready_player_this_turn = 2;
  game.dead_wall_available = 0;
  qn::ShuffleWalls(game);
  EXPECT_EQ(game.next_state, qn::kMahjongCommandDice);
  EXPECT_TRUE(game.state_stack.empty());
  EXPECT_EQ(game.players[2].ready, 0);
  EXPECT_EQ(game.players[2].first_turn_win, 1);
  EXPECT_EQ(game.players[2].first_draw_win, 1);
  EXPECT_EQ(game.players[2].first_turn_ready, 1);
  EXPECT_EQ(game.players[1].hand_count, 0);
  EXPECT_EQ(game.discards[3].count, 0);
  EXPECT_EQ(game.ready_player_this_turn, -1);
  EXPECT_EQ(game.dead_wall_available, -1);
  EXPECT_EQ(game.tiles_left, 122);
  // The number of tiles left is worked out anew at each shuffle from the running setup's player
  // count.
  game.live_setup[qn::kSetupPlayerCount] = 2;
  qn::ShuffleWalls(game);
  EXPECT_EQ(game.tiles_left, 61);
}

// With dice sum s the first stack is on side (dealer + s - 1) & 3, and its upper tile is at index
// 33 - 2s. Dealer 2 with 3 and 4 gives side 8 & 3 = 0 and index 33 - 14 = 19. Each following stack
// lies two positions lower.
TEST(MahjongDice, FirstStackFollowsTheDiceAndTheDealer) {
  struct Row {
    int dealer, die1, die2;
    int first_position;  // side × 34 + index
  };
  const Row rows[] = {
      {0, 1, 1, 1 * 34 + 29},  // sum 2: side (0 + 1) & 3, index 33 - 4
      {0, 6, 6, 3 * 34 + 9},   // sum 12: side 11 & 3
      {2, 3, 4, 0 * 34 + 19},  // sum 7: side (2 + 6) & 3
      {3, 2, 3, 3 * 34 + 23},  // sum 5: side (3 + 4) & 3
  };
  for (const Row& row : rows) {
    qnMahjongGame game;
    game.dealer = row.dealer;
    ASSERT_TRUE(qn::FillDrawOrder(game, row.die1, row.die2));
    EXPECT_EQ(game.draw_order[0], row.first_position) << row.die1 << "+" << row.die2;
    EXPECT_EQ(game.draw_order[1], row.first_position - 2);
    EXPECT_EQ(game.dead_wall_available, 0);
  }
}

TEST(MahjongDice, TheDrawOrderNamesEveryStackOnce) {
  for (int dealer = 0; dealer < 4; ++dealer) {
    for (int sum = 2; sum <= 12; ++sum) {
      qnMahjongGame game;
      game.dealer = dealer;
      // Splitting the sum in halves keeps both dice within 1 to 6 for every sum: 3 gives 1 and 2,
      // 11 gives 5 and 6.
      ASSERT_TRUE(qn::FillDrawOrder(game, sum / 2, sum - sum / 2));
      std::set<int> positions;
      for (int k = 0; k < 136; ++k) positions.insert(qn::DrawIndexPosition(game, k));
      // 136 different positions with 0 as the lowest and 135 as the highest mean that each wall
      // place is drawn exactly once.
      EXPECT_EQ(positions.size(), 136u) << "dealer " << dealer << " sum " << sum;
      EXPECT_EQ(*positions.begin(), 0);
      EXPECT_EQ(*positions.rbegin(), 135);
      // After a side's bottom stack the order goes on at the top of the side before.
      for (int e = 1; e < qn::kDrawOrderEntries; ++e) {
        const int before = game.draw_order[e - 1], now = game.draw_order[e];
        // Index 1 is the upper tile of a side's last stack. Between sides 3, 2, 1 and 0 the next
        // entry is still two lower, as in 35 → 33, but from side 0 the order must wrap: 1 → 135,
        // not -1.
        if (before % 34 == 1) {
          EXPECT_EQ(now, ((before / 34 + 3) % 4) * 34 + 33);
        } else {
          EXPECT_EQ(now, before - 2);
        }
      }
    }
  }
}

// A refused roll must leave the order as it was and the dead-wall counter at -1, so the dice can
// be rolled again.
TEST(MahjongDice, DiceOutsideOneToSixAreRefused) {
  const int bad[][2] = {{0, 3}, {3, 0}, {7, 1}, {1, 7}, {-1, 4}};
  for (const auto& dice : bad) {
    qnMahjongGame game;
    const int before = game.draw_order[0];
    EXPECT_FALSE(qn::FillDrawOrder(game, dice[0], dice[1]));
    EXPECT_EQ(game.draw_order[0], before);
    EXPECT_EQ(game.dead_wall_available, -1);
  }
}

// Indicators count down from entry 65, one stack each, with the lower tile one index further on.
// Replacement tiles start at the last entry and use up both tiles of a stack before moving to the
// one in front: 134, 135, 132.
TEST(MahjongDice, DeadWallIndexesNameItsStacks) {
  EXPECT_EQ(qn::IndicatorDrawIndex(0, false), 130);  // entry 65, first tile
  EXPECT_EQ(qn::IndicatorDrawIndex(0, true), 131);
  EXPECT_EQ(qn::IndicatorDrawIndex(4, false), 122);  // entry 61
  EXPECT_EQ(qn::ReplacementDrawIndex(0), 134);       // entry 67, first tile
  EXPECT_EQ(qn::ReplacementDrawIndex(1), 135);
  EXPECT_EQ(qn::ReplacementDrawIndex(2), 132);  // entry 66, first tile
  qnMahjongGame game;
  ASSERT_TRUE(qn::FillDrawOrder(game, 1, 1));
  EXPECT_EQ(qn::DrawIndexPosition(game, 130), game.draw_order[65]);
  // An entry stores the position of the upper tile, so the odd draw index of a pair lies one
  // position below it.
  EXPECT_EQ(qn::DrawIndexPosition(game, 131), game.draw_order[65] - 1);
}

TEST(MahjongGameRecord, StartsWithTheSetupDefaults) {
  qnMahjongGame game;
  const int32_t defaults[15] = {4, 2, 0, 1, 2, 1, 0, 0, 0, 0, 0, 25000, 25000, 25000, 25000};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(game.setup[i], defaults[i]) << i;
  // The tile list starts in plain order. The shuffle swaps entries of this list, so its result for
  // a seed depends on this starting order.
  for (int i = 0; i < qn::kTileCount; ++i) EXPECT_EQ(game.tiles[i], i);
  EXPECT_EQ(game.ready_player_this_turn, -1);
  EXPECT_EQ(game.added_quad_tile, -1);
  EXPECT_EQ(game.dead_wall_available, -1);
}

TEST(MahjongGameRecord, DiscardListAndCounterStopTogetherAtThirtyTwo) {
  qnMahjongGame game;
  for (int i = 0; i < 40; ++i) qn::AddDiscard(game, 1, qn::MakeTileWord(i % 3, i % 9, 0));
  EXPECT_EQ(game.discards[1].count, qn::kMaxDiscards);
  EXPECT_EQ(game.players[1].discards_made, qn::kMaxDiscards);
  // The last tile kept is the one added at i = 31, suit 1 and number 4, so the eight later ones
  // are dropped and do not overwrite it.
  EXPECT_EQ(game.discards[1].tiles[31], qn::MakeTileWord(31 % 3, 31 % 9, 0));
  qn::AddDiscard(game, 4, 0x10);  // no such player: nothing happens
  qn::AddDiscard(game, -1, 0x10);
}

}  // namespace
}  // namespace qvrtest
