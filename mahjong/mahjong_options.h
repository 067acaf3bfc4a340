// What a player may do: the claims and wins on another player's discard,
// and the quads, ready declarations and self-drawn win of the own turn.
// Both fill the player's option list, its unfiltered copy and its kinds.
#pragma once

#include <cstdint>

struct qnMahjongGame;

namespace qn {

// Options of `player` on the tile `discarder` just discarded; claims only
// when `claims_allowed` (tiles left, and not a tile added to a quad).
void ComputeDiscardOptions(qnMahjongGame& game, int player, int discarder, uint32_t tile, bool claims_allowed);

// Options of `player` holding 14 tiles on the own turn.
void ComputeOwnTurnOptions(qnMahjongGame& game, int player);

}  // namespace qn
