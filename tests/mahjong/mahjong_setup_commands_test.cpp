/*
 * Sends numbered commands to a game record and reads the record back. Code 10001 writes key and
 * value pairs into the setup, and 10002 copies that setup into the running game, which then waits
 * for the shuffle, so they are sent in this order. Code 10016 swaps two tiles named by packed
 * locations, and 10017 sorts the hands. A command answers 1 when it is accepted and 0 when it is
 * refused or unknown.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mahjong/mahjong_entry.h"
#include "mahjong/mahjong_entry_codes.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_shuffle.h"
#include "tests/support/mahjong_state_builder.h"

namespace qvrtest {
namespace {

using Values = std::vector<int32_t>;

// Taking the list by value lets the tests write it in braces.
int Command(qnMahjongGame& game, int32_t code, Values values) { return qn::MahjongCommand(game, code, values); }

Values SetupValues(const qnMahjongGame& game) { return Values(game.setup, game.setup + qn::kSetupValueCount); }

TEST(MahjongSetupCommand, ReadsPairsOfKeyAndValue) {
  struct Row {
    const char* what;
    Values pairs;
    Values setup;
  };
  // The values are players, round limit, first dealer, three red five counts, one entry that stays
  // 0 here, four character types and four point totals. Keys 0 to 2 take one value, key 3 takes
  // three, and keys 4 and 5 take a player and a value: 5, 3, 30000 sets the last entry. Entries
  // for players outside the game are read past but not stored, so the pairs after them still line
  // up. A group cut short at the end changes nothing.
  const Row rows[] = {
      {"defaults", {}, {4, 2, 0, 1, 2, 1, 0, 0, 0, 0, 0, 25000, 25000, 25000, 25000}},
      {"two players", {0, 2}, {2, 2, 0, 1, 2, 1, 0, 0, 0, 0, 0, 25000, 25000, 25000, 25000}},
      {"three players become four", {0, 3}, {4, 2, 0, 1, 2, 1, 0, 0, 0, 0, 0, 25000, 25000, 25000, 25000}},
      {"limit, dealer, red fives",
       {1, 1, 2, 3, 3, 0, 4, 1},
       {4, 1, 3, 0, 4, 1, 0, 0, 0, 0, 0, 25000, 25000, 25000, 25000}},
      {"characters and points",
       {4, 1, 7, 5, 3, 30000, 4, 0, 2},
       {4, 2, 0, 1, 2, 1, 0, 2, 7, 0, 0, 25000, 25000, 25000, 30000}},
      {"players outside the game",
       {0, 2, 4, 2, 9, 5, 3, 1, 4, -1, 9, 5, 1, 100},
       {2, 2, 0, 1, 2, 1, 0, 0, 0, 0, 0, 25000, 100, 25000, 25000}},
      {"unknown keys skip a value",
       {9, 1, 1, 5, -7, 2, 2, 1},
       {4, 5, 1, 1, 2, 1, 0, 0, 0, 0, 0, 25000, 25000, 25000, 25000}},
      {"a pair cut short", {1, 3, 2}, {4, 3, 0, 1, 2, 1, 0, 0, 0, 0, 0, 25000, 25000, 25000, 25000}},
      {"red fives cut short", {1, 3, 3, 0, 0}, {4, 3, 0, 1, 2, 1, 0, 0, 0, 0, 0, 25000, 25000, 25000, 25000}},
      {"points cut short", {5, 1}, {4, 2, 0, 1, 2, 1, 0, 0, 0, 0, 0, 25000, 25000, 25000, 25000}},
  };
  for (const Row& row : rows) {
    qnMahjongGame game;
    Values pairs = row.pairs;
    EXPECT_EQ(qn::MahjongCommand(game, 10001, pairs), 1) << row.what;
    EXPECT_EQ(SetupValues(game), row.setup) << row.what;
    EXPECT_EQ(pairs, row.pairs) << row.what;  // the same vector goes on to the start
  }
}

TEST(MahjongStartCommand, CopiesTheSetupAndWaitsForTheShuffle) {
  qnMahjongGame game;
  // Leftovers of an earlier game, which the start has to clear.
  game.round_wind = 2;
  game.deposits = 4;
  game.point_changes[1] = 500;
  ASSERT_EQ(Command(game, 10001, {0, 2, 1, 1, 2, 1, 5, 0, 31000, 5, 1, 19000}), 1);
  ASSERT_EQ(Command(game, 10002, {}), 1);
  EXPECT_EQ(qn::PlayerCount(game), 2);
  EXPECT_EQ(game.first_dealer, 1);
  EXPECT_EQ(game.dealer, 1);
  EXPECT_EQ(game.round_limit, 1);
  EXPECT_EQ(game.round_wind, 0);
  EXPECT_EQ(game.deposits, 0);
  EXPECT_EQ(game.points[0], 31000);
  EXPECT_EQ(game.points[1], 19000);
  EXPECT_EQ(game.point_changes[1], 0);
  // Of the 136 tiles 14 form the dead wall. The other 122 are all drawn with four players, and
  // half of them, 61, with two.
  EXPECT_EQ(game.tiles_left, 61);
  EXPECT_EQ(game.next_state, qn::kMahjongCommandShuffle);
}

TEST(MahjongStartCommand, TheFirstDealerIsOneOfThePlayers) {
  struct Row {
    int players, first_dealer, dealer;
  };
  // A dealer number outside the game wraps round to 0 up to players - 1, also from below zero: -1
  // becomes 3 of four, where a plain C++ remainder would stay -1. The last row is the smallest
  // int, written as a subtraction because 2147483648 does not fit an int.
  const Row rows[] = {{4, 3, 3}, {4, 4, 0}, {4, -1, 3}, {2, 3, 1}, {2, -4, 0}, {4, -2147483647 - 1, 0}};
  for (const Row& row : rows) {
    qnMahjongGame game;
    ASSERT_EQ(Command(game, 10001, {0, row.players, 2, row.first_dealer}), 1);
    ASSERT_EQ(Command(game, 10002, {}), 1);
    EXPECT_EQ(game.first_dealer, row.dealer) << row.players << " " << row.first_dealer;
    EXPECT_EQ(game.dealer, row.dealer) << row.players << " " << row.first_dealer;
    EXPECT_EQ(game.tiles_left, row.players == 2 ? 61 : 122);
  }
}

TEST(MahjongCommands, NothingAndUnknownCodes) {
  qnMahjongGame game;
  // Code 10015 is accepted whatever its values are. 10000 and 10018 lie just outside the codes
  // used here.
  EXPECT_EQ(Command(game, 10015, {1, 2, 3}), 1);
  EXPECT_EQ(Command(game, 10000, {}), 0);
  EXPECT_EQ(Command(game, 10018, {}), 0);
  EXPECT_EQ(Command(game, 5, {}), 0);
}

class MahjongSwapCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    MahjongStateBuilder(2).Hand(0, "123m 456p").Hand(1, "789s").Discards(1, "1z 2z").Build(game);
    game.discards[1].tiles[1] |= qn::kTileClaimed;
  }
  // The area is in the bits from 16 up, the owner in bits 8 to 15 and the index in the low byte:
  // 0x00321 is wall side 3, index 33. Nothing is checked and any other area is taken as a hand, so
  // pass only locations that exist.
  uint32_t* At(uint32_t location) {
    const qn::TileLocation at = qn::UnpackLocation(location);
    switch (at.area) {
      case 0: return &game.walls[at.owner].tiles[at.index];
      case 0x10000: return &game.discards[at.owner].tiles[at.index];
      default: return &game.players[at.owner].hand[at.index];
    }
  }
  qnMahjongGame game;
};

TEST_F(MahjongSwapCommand, ExchangesTwoExistingTiles) {
  struct Row {
    uint32_t a, b;
  };
  const Row rows[] = {
      {0x20002, 0x20100},  // hand of player 0 with hand of player 1
      {0x00321, 0x20005},  // wall side 3 with a hand
      {0x10100, 0x00000},  // a discard with the wall
      {0x20101, 0x20101},  // a tile with itself
  };
  for (const Row& row : rows) {
    // Both words are read before the command. The rows share one game and swaps add up, so each
    // row compares with what it has just read.
    const uint32_t a = *At(row.a), b = *At(row.b);
    EXPECT_EQ(Command(game, 10016, {static_cast<int32_t>(row.a), static_cast<int32_t>(row.b)}), 1) << std::hex << row.a;
    EXPECT_EQ(*At(row.a), b);
    EXPECT_EQ(*At(row.b), a);
  }
}

TEST_F(MahjongSwapCommand, RefusesWhatNamesNoTileAndChangesNothing) {
  const Values refused[] = {
      {0x20000},                    // one location
      {0x20000, 0x20001, 0x20002},  // three
      {0x20006, 0x20000},           // player 0 holds 6 tiles: index 6 is past the hand
      {0x20200, 0x20000},           // player 2 is outside a two-player game
      {0x20000, 0x00422},           // wall side 4
      {0x20000, 0x00022},           // wall index 34
      {0x20000, 0x10101},           // a claimed discard
      {0x20000, 0x10102},           // past the discards
      {0x20000, 0x30000},           // melds cannot be swapped
      {0x20000, 0x40000},           // no such area
  };
  for (const Values& vector : refused) {
    qnMahjongGame before = game;
    EXPECT_EQ(Command(game, 10016, vector), 0) << std::hex << vector[0];
    // All 16 stored words are compared, not only the 6 in use, so a write past the end of the hand
    // would show too.
    EXPECT_EQ(std::vector<uint32_t>(game.players[0].hand, game.players[0].hand + 16),
              std::vector<uint32_t>(before.players[0].hand, before.players[0].hand + 16));
    EXPECT_EQ(game.walls[0].tiles[0], before.walls[0].tiles[0]);
  }
  game.walls[1].count = 0;  // before the first shuffle the walls hold nothing
  EXPECT_EQ(Command(game, 10016, {0x20000, 0x00100}), 0);
}

TEST(MahjongSortCommand, SortsEveryHandAndDropsTakenTiles) {
  qnMahjongGame game;
  MahjongStateBuilder(4).Hand(0, "9s 1z 3m 0p 5p 1m").Hand(2, "7z 1p").Build(game);
  game.players[0].hand[2] |= qn::kTileTaken;  // the third word, 3m, is gone from the hand
  ASSERT_EQ(Command(game, 10017, {}), 1);
  EXPECT_EQ(game.players[0].hand_count, 5);
  // By suit, number and copy; the red five's mark takes no part.
  const uint32_t sorted0[] = {0x003, 0x1140, 0x143, 0x283, 0x303};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(game.players[0].hand[i], sorted0[i]) << i;
  EXPECT_EQ(game.players[2].hand[0], 0x103u);
  EXPECT_EQ(game.players[2].hand[1], 0x363u);
  EXPECT_EQ(game.players[2].hand_count, 2);
}

TEST(MahjongSortCommand, AHandOfTakenTilesSortsToNothing) {
  qnMahjongPlayer player = {};
  player.hand_count = 3;
  player.hand[0] = 0x10 | qn::kTileTaken;
  player.hand[1] = 0x20 | qn::kTileTaken;
  player.hand[2] = 0x30 | qn::kTileTaken;
  qn::SortHand(player);
  EXPECT_EQ(player.hand_count, 0);
  player.hand_count = 99;  // never past the stored words
  qn::SortHand(player);
  EXPECT_LE(player.hand_count, 16);
}

}  // namespace
}  // namespace qvrtest
