// The shuffle that starts every hand: the 136 tiles in a random order, laid
// out as the four wall sides.
#pragma once

#include <cstdint>

struct qnMahjongGame;

namespace qn {

// The tile word of tile identity 0-135 with the game's red-five counts.
uint32_t TileWordOfIdentity(const qnMahjongGame& game, int identity);

// Shuffles the tiles, fills the walls, resets the hand and waits for the
// dice. The random calls are exactly 136, so a seed replays the same walls.
void ShuffleWalls(qnMahjongGame& game);

// What every hand starts from: empty state stack, player records and
// discards reset, the turn counters cleared, the live wall full.
void ResetForNewHand(qnMahjongGame& game);

}  // namespace qn
