/*
 * Works out the point transfers at a hand's end as entries in point_changes and moves the totals
 * later, in one place, so that the changes can be shown or replaced in between. The setters for a
 * win, repeats and a draw clear the entries first, while the deposit setter adds to what stands
 * there, so ApplyPointChanges must have emptied the earlier changes before it runs.
 * AdvanceToNextHand comes last, because it judges the new totals and reads the dealer_passes and
 * win_happened flags the hand left behind.
 */
#include "mahjong/mahjong_settlement.h"

#include <algorithm>

#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_states.h"

namespace qn {

namespace {

void ClearChanges(qnMahjongGame& game) { std::fill(std::begin(game.point_changes), std::end(game.point_changes), 0); }

// Point totals and changes come partly from the script (starting points,
// replaced changes): sums are kept within 32 bits.
int32_t Saturate(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

void Pay(qnMahjongGame& game, int from, int to, int64_t amount) {
  game.point_changes[from] = Saturate(int64_t{game.point_changes[from]} - amount);
  game.point_changes[to] = Saturate(int64_t{game.point_changes[to]} + amount);
}

}  // namespace

// An invalid winner, an invalid discarder or a discarder equal to the winner leaves the changes at
// zero.
void SetWinPointChanges(qnMahjongGame& game, int winner, int discarder, int32_t total) {
  ClearChanges(game);
  const int n = PlayerCount(game);
  if (!IsPlayer(game, winner)) return;
  const int32_t t = std::max(total, 0);
  if (discarder >= 0) {
    if (IsPlayer(game, discarder) && discarder != winner) Pay(game, discarder, winner, t);
    return;
  }
  for (int p = 0; p < n; ++p) {
    if (p == winner) continue;
    int32_t share = t;
    // In a four-player self-draw the shares are rounded one by one, so the winner can gain more
    // than t: a dealer's 2900 gives 966, rounded to 1000 from each of three, 3000 together. Two
    // players skip the split and t passes whole.
    if (n != 2) {
      if (winner == game.dealer) {
        share = Ceil100(t / 3);
      } else {
        share = Ceil100(p == game.dealer ? t / 2 : t / 4);
      }
    }
    Pay(game, p, winner, share);
  }
}

void SetRepeatPointChanges(qnMahjongGame& game, int winner, int discarder) {
  ClearChanges(game);
  const int n = PlayerCount(game);
  if (!IsPlayer(game, winner)) return;
  const int64_t repeats = int64_t{kRepeatPayment} * std::max(game.repeat_count, 0);
  if (discarder >= 0) {
    if (IsPlayer(game, discarder) && discarder != winner) Pay(game, discarder, winner, repeats);
    return;
  }
  for (int p = 0; p < n; ++p) {
    if (p != winner) game.point_changes[p] = Saturate(-(repeats / (n - 1)));
  }
  game.point_changes[winner] = Saturate(repeats);
}

void SetDepositPointChanges(qnMahjongGame& game, int winner) {
  if (!IsPlayer(game, winner)) return;
  game.point_changes[winner] =
      Saturate(int64_t{game.point_changes[winner]} + int64_t{std::max(game.deposits, 0)} * kReadyDeposit);
}

void SetExhaustiveDrawPointChanges(qnMahjongGame& game, int ready_mask) {
  ClearChanges(game);
  const int n = PlayerCount(game);
  int ready = 0;
  for (int p = 0; p < n; ++p) ready += (ready_mask >> p) & 1;
  // Nobody pays when the players are alike; without this return four unready players would each
  // lose 750.
  if (ready == 0 || ready == n) return;
  for (int p = 0; p < n; ++p) {
    const bool is_ready = (ready_mask >> p) & 1;
    if (n == 2) {
      game.point_changes[p] = is_ready ? kDrawPaymentTwoPlayers : -kDrawPaymentTwoPlayers;
    } else {
      game.point_changes[p] = is_ready ? kDrawPaymentFourPlayers / ready : -kDrawPaymentFourPlayers / (n - ready);
    }
  }
}

void ApplyPointChanges(qnMahjongGame& game, std::vector<int32_t>& event) {
  for (int p = 0; p < PlayerCount(game); ++p) {
    event.push_back(game.points[p]);
    event.push_back(game.point_changes[p]);
    game.points[p] = Saturate(int64_t{game.points[p]} + game.point_changes[p]);
    game.point_changes[p] = 0;
  }
}

int32_t AdvanceToNextHand(qnMahjongGame& game) {
  const int n = PlayerCount(game);
  // Two players stop at zero points, four play on until someone is below zero.
  const int32_t lowest_allowed = n == 2 ? 1 : 0;
  for (int p = 0; p < n; ++p) {
    if (game.points[p] < lowest_allowed) return kStateGameOver;
  }
  if (!game.dealer_passes) {
    game.repeat_count = Saturate(int64_t{game.repeat_count} + 1);
    return kMahjongCommandShuffle;
  }
  // Draws keep counting repeats even when the deal passes.
  game.repeat_count = game.win_happened ? 0 : Saturate(int64_t{game.repeat_count} + 1);
  game.hand_in_round = NonNegativeModulo(int64_t{game.hand_in_round} + 1, n);
  game.dealer = NonNegativeModulo(int64_t{game.dealer} + 1, n);
  if (game.dealer == game.first_dealer) {
    game.round_wind = Saturate(int64_t{game.round_wind} + 1);
    if (game.round_wind >= game.round_limit) {
      if (n != 2) return kStateGameOver;
      game.round_wind = 0;
    }
  }
  return kMahjongCommandShuffle;
}

}  // namespace qn
