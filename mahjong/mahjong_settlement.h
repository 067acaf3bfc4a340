// What a hand's end pays: the win of T points by discard or self-draw, the
// repeat payments, the deposits on the table and the payments of an
// exhaustive draw; then who deals next and whether the game is over.
#pragma once

#include <cstdint>
#include <vector>

struct qnMahjongGame;

namespace qn {

constexpr int32_t kRepeatPayment = 300;
constexpr int32_t kDrawPaymentTwoPlayers = 1500;
constexpr int32_t kDrawPaymentFourPlayers = 3000;

// x rounded up to a multiple of 100 (x not negative).
constexpr int32_t Ceil100(int32_t x) { return (x + 99) / 100 * 100; }

// Point changes of a win of `total` points; `discarder` is -1 for a
// self-drawn win. The changes are cleared first.
void SetWinPointChanges(qnMahjongGame& game, int winner, int discarder, int32_t total);
// Repeat payments of the repeat counter for the same win.
void SetRepeatPointChanges(qnMahjongGame& game, int winner, int discarder);
// The deposits on the table go to the winner.
void SetDepositPointChanges(qnMahjongGame& game, int winner);
// Payments of an exhaustive draw between the players of the ready mask and
// the others.
void SetExhaustiveDrawPointChanges(qnMahjongGame& game, int ready_mask);

// Adds each player's change to the points (kept within 32 bits) and clears
// it; appends each player's points before and change to the event.
void ApplyPointChanges(qnMahjongGame& game, std::vector<int32_t>& event);

// The next hand: the dealer keeps or passes, the repeat counter and the
// round move on. The state that follows: the shuffle, or the game's end.
int32_t AdvanceToNextHand(qnMahjongGame& game);

}  // namespace qn
