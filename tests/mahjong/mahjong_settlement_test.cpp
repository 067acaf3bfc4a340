// What a hand's end pays and who deals next: the win table (discard and
// self-draw, dealer and non-dealer, two and four players), repeat payments,
// deposits, exhaustive-draw payments and the move to the next hand.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

#include "mahjong/mahjong_entry_codes.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_settlement.h"
#include "mahjong/mahjong_states.h"

namespace {

using Changes = std::array<int32_t, 4>;

// All four point entries are filled even for two players, and the first dealer is player 0, which
// the round wind cases below rely on.
qnMahjongGame Table(int players, int dealer) {
  qnMahjongGame game;
  game.live_setup[qn::kSetupPlayerCount] = players;
  game.dealer = dealer;
  game.first_dealer = 0;
  for (int p = 0; p < 4; ++p) game.points[p] = 25000;
  return game;
}

Changes ChangesOf(const qnMahjongGame& game) {
  return {game.point_changes[0], game.point_changes[1], game.point_changes[2], game.point_changes[3]};
}

struct WinCase {
  const char* what;
  int players;
  int dealer;
  int winner;
  int discarder;  // -1: self-drawn
  int32_t total;
  Changes expected;
};

// With four players a non-dealer's self-draw takes half from the dealer and a quarter from each
// other player, each share rounded up to 100. For 7700 that is 3850 → 3900 and 1925 → 2000 twice,
// so the winner gets 7900, more than the total. A dealer's 11600 gives 3866.7 → 3900 from each,
// 11700 in all. With two players the loser pays the exact total either way.
TEST(MahjongSettlement, WinPaymentsFollowTheTable) {
  const WinCase cases[] = {
      {"two players, on a discard", 2, 0, 1, 0, 8000, {-8000, 8000, 0, 0}},
      {"two players, self-drawn by the dealer", 2, 0, 0, -1, 12000, {12000, -12000, 0, 0}},
      {"two players, self-drawn by the other", 2, 0, 1, -1, 3900, {-3900, 3900, 0, 0}},
      {"four players, on a discard: only the discarder pays", 4, 0, 2, 3, 7700, {0, 0, 7700, -7700}},
      {"four players, the non-dealer's 7700 self-drawn", 4, 0, 1, -1, 7700, {-3900, 7900, -2000, -2000}},
      {"four players, the dealer's self-draw: ceil100(T/3) each", 4, 2, 2, -1, 11600, {-3900, -3900, 11700, -3900}},
      {"four players, the dealer's 12000 self-drawn", 4, 3, 3, -1, 12000, {-4000, -4000, -4000, 12000}},
  };
  for (const WinCase& c : cases) {
    qnMahjongGame game = Table(c.players, c.dealer);
    game.point_changes[0] = 555;  // the changes are cleared first
    qn::SetWinPointChanges(game, c.winner, c.discarder, c.total);
    EXPECT_EQ(ChangesOf(game), c.expected) << c.what;
  }
}

// A discarder pays all 300 per repeat alone. On a self-draw with four players each of the other
// three pays 100 per repeat, so 2 repeats bring 3 × 200 = 600; with two players the only opponent
// pays the full 300, so 3 repeats bring 900.
TEST(MahjongSettlement, RepeatPaymentsAre300PerRepeat) {
  struct Case {
    int players, winner, discarder, repeats;
    Changes expected;
  } cases[] = {
      {4, 1, 3, 2, {0, 600, 0, -600}},
      {4, 1, -1, 2, {-200, 600, -200, -200}},
      {2, 0, -1, 3, {900, -900, 0, 0}},
      {4, 0, 2, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    qnMahjongGame game = Table(c.players, 0);
    game.repeat_count = c.repeats;
    qn::SetRepeatPointChanges(game, c.winner, c.discarder);
    EXPECT_EQ(ChangesOf(game), c.expected) << c.players << " players, " << c.repeats << " repeats";
  }
}

TEST(MahjongSettlement, TheDepositsGoToTheWinner) {
  qnMahjongGame game = Table(4, 0);
  game.deposits = 3;  // one of them this hand's own ready declaration
  // Each deposit is worth 1000. No other player's change goes below zero for it.
  qn::SetDepositPointChanges(game, 2);
  EXPECT_EQ(ChangesOf(game), (Changes{0, 0, 3000, 0}));
}

// Bit p of the mask stands for player p. With four players 3000 changes hands: the players who are
// not ready pay it in equal parts and the ready ones share it equally, so mask 0b0101 gives 1500
// each way. With two players the sum is 1500. Nothing is paid when everyone or no one is ready.
TEST(MahjongSettlement, ExhaustiveDrawPaymentsByTheReadyPlayers) {
  struct Case {
    int players, ready_mask;
    Changes expected;
  } cases[] = {
      {4, 0b0000, {0, 0, 0, 0}},
      {4, 0b0001, {3000, -1000, -1000, -1000}},
      {4, 0b0101, {1500, -1500, 1500, -1500}},
      {4, 0b1110, {-3000, 1000, 1000, 1000}},
      {4, 0b1111, {0, 0, 0, 0}},
      {2, 0b01, {1500, -1500, 0, 0}},
      {2, 0b11, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    qnMahjongGame game = Table(c.players, 0);
    qn::SetExhaustiveDrawPointChanges(game, c.ready_mask);
    EXPECT_EQ(ChangesOf(game), c.expected) << c.players << " players, mask " << c.ready_mask;
  }
}

TEST(MahjongSettlement, ApplyingAddsTheChangesAndReportsPointsAndChange) {
  qnMahjongGame game = Table(2, 0);
  game.points[1] = INT32_MAX - 10;
  game.point_changes[0] = -1500;
  game.point_changes[1] = 1500;
  std::vector<int32_t> event;
  qn::ApplyPointChanges(game, event);
  // The event lists, for each player in the game, the points before the change and then the change
  // itself. The change stays 1500 even where the new total is cut off at the 32-bit limit.
  EXPECT_EQ(event, (std::vector<int32_t>{25000, -1500, INT32_MAX - 10, 1500}));
  EXPECT_EQ(game.points[0], 23500);
  EXPECT_EQ(game.points[1], INT32_MAX);  // kept within 32 bits
  // The changes are cleared once applied, so they cannot be added a second time.
  EXPECT_EQ(ChangesOf(game), (Changes{0, 0, 0, 0}));
}

struct NextHandCase {
  const char* what;
  int players;
  int dealer;
  bool dealer_keeps;
  bool win;
  int round_limit;
  int32_t lowest_points;
  int32_t expected_state;
  int expected_dealer;
  int expected_repeats;
  int expected_wind;
};

// Every case starts with one repeat and round wind 0. Keeping the deal or a draw raises the
// repeats to 2, a non-dealer win clears them, and the wind rises when the deal comes back to
// player 0. Too few points end the game before anything moves, so dealer and repeats stay as they
// were. The round limit is tested after the move, so the new dealer and wind already show; two
// players go on there with the wind back at 0.
TEST(MahjongSettlement, TheNextHandKeepsOrPassesTheDealerAndEndsTheGame) {
  const NextHandCase cases[] = {
      {"a dealer win keeps the deal", 4, 1, true, true, 2, 25000, qn::kMahjongCommandShuffle, 1, 2, 0},
      {"a non-dealer win passes it and clears the repeats", 4, 1, false, true, 2, 25000, qn::kMahjongCommandShuffle, 2,
       0, 0},
      {"a draw passes it and counts a repeat", 4, 1, false, false, 2, 25000, qn::kMahjongCommandShuffle, 2, 2, 0},
      {"back to the first dealer the round wind rises", 4, 3, false, true, 2, 25000, qn::kMahjongCommandShuffle, 0, 0,
       1},
      {"at the round limit four players stop", 4, 3, false, true, 1, 25000, qn::kStateGameOver, 0, 0, 1},
      {"at the round limit two players start again", 2, 1, false, true, 1, 25000, qn::kMahjongCommandShuffle, 0, 0, 0},
      {"negative points end the game", 4, 1, true, true, 2, -100, qn::kStateGameOver, 1, 1, 0},
      {"zero points go on with four players", 4, 1, false, true, 2, 0, qn::kMahjongCommandShuffle, 2, 0, 0},
      {"zero points end a two-player game", 2, 1, false, true, 2, 0, qn::kStateGameOver, 1, 1, 0},
  };
  for (const NextHandCase& c : cases) {
    qnMahjongGame game = Table(c.players, c.dealer);
    game.round_limit = c.round_limit;
    game.round_wind = 0;
    game.repeat_count = 1;
    game.dealer_passes = c.dealer_keeps ? 0 : 1;
    game.win_happened = c.win ? 1 : 0;
    // The last player gets the low score, so the points of every player in the game have to be
    // looked at, not only the dealer's.
    game.points[c.players - 1] = c.lowest_points;
    EXPECT_EQ(qn::AdvanceToNextHand(game), c.expected_state) << c.what;
    EXPECT_EQ(game.dealer, c.expected_dealer) << c.what;
    EXPECT_EQ(game.repeat_count, c.expected_repeats) << c.what;
    EXPECT_EQ(game.round_wind, c.expected_wind) << c.what;
  }
}

}  // namespace
