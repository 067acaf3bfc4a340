/*
 * Steps a tile kind to its neighbour inside its own closed cycle (a numbered suit, the winds or
 * the dragons) and splits packed location words into area, owner and index.
 */
#include "mahjong/mahjong_tiles.h"

namespace qn {

int NextKind(int kind) {
  const int suit = KindSuit(kind), number = KindNumber(kind);
  if (suit != kHonourSuit) return MakeKind(suit, (number + 1) % 9);
  if (number <= 3) return MakeKind(suit, (number + 1) & 3);
  return MakeKind(suit, number >= 6 ? 4 : number + 1);
}

int PreviousKind(int kind) {
  const int suit = KindSuit(kind), number = KindNumber(kind);
  if (suit != kHonourSuit) return MakeKind(suit, (number + 8) % 9);
  // Masking -1 with 3 gives 3, so wind 0 steps back to wind 3.
  if (number <= 3) return MakeKind(suit, (number - 1) & 3);
  return MakeKind(suit, number == 4 ? 6 : number - 1);
}

TileLocation UnpackLocation(uint32_t location) {
  return {location & 0xff0000u, static_cast<int>((location >> 8) & 0xff), static_cast<int>(location & 0xff)};
}

}  // namespace qn
