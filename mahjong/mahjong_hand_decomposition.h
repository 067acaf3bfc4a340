// The standard form of a winning hand: four sets and a pair. A hand's tiles
// are split suit by suit, greedily, in one fixed way per suit (three
// consecutive triplets stay triplets), with every possible pair tried in the
// suit that must hold it; the melds are added as sets.
#pragma once

#include <cstdint>

#include "mahjong/mahjong_game.h"

namespace qn {

// Set words: flags in the high bits, the lowest tile's kind below.
constexpr uint32_t kSetConcealedTriplet = 0x10000000;
constexpr uint32_t kSetConcealedRun = 0x20000000;
// Melds and claimed triplets use the option kinds (kOptionClaimTriplet ...).
constexpr uint32_t kSetKindMask = 0xffff0000;
constexpr uint32_t kPairTested = 0x10000000;

constexpr int SetKind(uint32_t set) { return static_cast<int>(set & 0x3f); }
bool IsRunSet(uint32_t set);
bool IsQuadSet(uint32_t set);
// Open triplets and quads: claimed, or a concealed triplet won on a discard.
bool IsOpenSet(uint32_t set);

struct Decomposition {
  int pair_kind;
  uint32_t sets[4];
  bool from_meld[4];
};

constexpr int kMaxDecompositions = 12;

struct DecompositionList {
  Decomposition items[kMaxDecompositions];
  int count = 0;
};

// Tile counts of the concealed hand by kind.
struct KindCounts {
  uint8_t of_kind[kKindCodeCount] = {};
};

// Splits the concealed tiles (counts) and the melds into every standard
// form; a triplet of `winning_kind` held exactly three times among three
// consecutive triplets counts as claimed on a win on a discard. Answers
// whether any form was found.
bool DecomposeStandard(const KindCounts& hand, const qnMahjongMeld* melds, int meld_count, int winning_kind,
                       bool discard_win, DecompositionList& out);

}  // namespace qn
