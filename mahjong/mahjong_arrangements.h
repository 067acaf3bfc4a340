// Rigged deals for story scenes: an arrangement gives one seat a chosen kind
// of starting hand by exchanging wall tiles into the positions it will be
// dealt, before the deal.
#pragma once

#include <cstdint>

struct qnMahjongGame;

namespace qn {

enum class ArrangementType : int32_t {
  kDora = 0,
  kPairs = 1,
  kSimples = 2,
  kHonours = 3,
  kTriplets = 4,
  kFlushWithHonours = 5,
  kPureFlush = 6,
  kLimitHandShape = 7,
};
constexpr int32_t kArrangementTypeCount = 8;

// Command 10005: arranges the deal of a player; false (nothing changed) for
// a player outside the game, a negative value or an unknown type.
bool ArrangeDeal(qnMahjongGame& game, int32_t type, int32_t player, int32_t value);

// Applies one arrangement type to a seat (0 = dealer) without the checks.
void ApplyArrangement(qnMahjongGame& game, ArrangementType type, int seat, int value, bool for_player0);

// The computer players' own arrangements by character type, for each
// computer player not arranged yet.
void ArrangeComputerPlayers(qnMahjongGame& game);

}  // namespace qn
