/*
 * Turns tile counts and melds into a list of possible hand forms. DecomposeStandard finds the suit
 * that must hold the pair, splits the other suits once each, then splits the pair's suit again for
 * every pair it can spare. The splitter uses up the counts it is given, so each call works on a
 * fresh copy.
 */
#include "mahjong/mahjong_hand_decomposition.h"

#include <algorithm>

namespace qn {

namespace {

struct SuitSets {
  uint32_t sets[4];
  int count = 0;
  bool Add(uint32_t set) {
    if (count >= 4) return false;
    sets[count++] = set;
    return true;
  }
};

// One fixed, greedy split of a suit's counts (9 numbers) into sets.
bool SplitSuitGreedily(uint8_t* c, int suit, int winning_kind, bool discard_win, SuitSets& out) {
  const uint32_t base = static_cast<uint32_t>(suit * 16);
  auto triplet = [&](int n) {
    // With a fourth copy in hand the winning tile can belong to a run instead, so only an exact
    // three is marked as claimed.
    const bool claimed = discard_win && static_cast<int>(base) + n == winning_kind && c[n] == 3;
    c[n] = static_cast<uint8_t>(c[n] - 3);
    return out.Add((claimed ? kOptionClaimTriplet : kSetConcealedTriplet) | (base + static_cast<uint32_t>(n)));
  };
  if (suit == kHonourSuit) {
    for (int n = 0; n < 7; ++n) {
      if (c[n] == 0) continue;
      // Honours form no runs, so a count other than 0 or 3 cannot be used up.
      if (c[n] != 3) return false;
      c[n] = 0;
      if (!out.Add(kSetConcealedTriplet | (base + static_cast<uint32_t>(n)))) return false;
    }
    return true;
  }
  for (int n = 0; n < 7; ++n) {
    // Counts of 4, 4, 4 give three triplets here, and the loop below makes a run of the tiles left
    // over.
    if (c[n] >= 3 && c[n + 1] >= 3 && c[n + 2] >= 3) {
      if (!triplet(n) || !triplet(n + 1) || !triplet(n + 2)) return false;
    } else if (c[n] >= 3) {
      c[n] = static_cast<uint8_t>(c[n] - 3);
      if (!out.Add(kSetConcealedTriplet | (base + static_cast<uint32_t>(n)))) return false;
    }
    // Lower numbers are already used up, so a tile left at n can only start a run. Counts of 4, 1,
    // 1 give a triplet and then one run.
    while (c[n] > 0) {
      if (c[n + 1] == 0 || c[n + 2] == 0) return false;
      --c[n];
      --c[n + 1];
      --c[n + 2];
      if (!out.Add(kSetConcealedRun | (base + static_cast<uint32_t>(n)))) return false;
    }
  }
  // No run can start at the last two numbers, so what remains there must be a triplet.
  for (int n = 7; n < 9; ++n) {
    if (c[n] == 0) continue;
    if (c[n] != 3) return false;
    c[n] = 0;
    if (!out.Add(kSetConcealedTriplet | (base + static_cast<uint32_t>(n)))) return false;
  }
  return true;
}

}  // namespace

bool IsRunSet(uint32_t set) { return (set & (kSetConcealedRun | kOptionClaimRun)) != 0; }

bool IsQuadSet(uint32_t set) { return (set & (kOptionClaimQuad | kOptionAddedQuad | kOptionConcealedQuad)) != 0; }

// A claimed run and an added quad count as open too; a concealed quad does not.
bool IsOpenSet(uint32_t set) {
  return (set & (kOptionClaimTriplet | kOptionClaimQuad | kOptionClaimRun | kOptionAddedQuad)) != 0;
}

bool DecomposeStandard(const KindCounts& hand, const qnMahjongMeld* melds, int meld_count, int winning_kind,
                       bool discard_win, DecompositionList& out) {
  out.count = 0;
  int pair_suit = -1;
  for (int suit = 0; suit < 4; ++suit) {
    int sum = 0;
    for (int n = 0; n < 16; ++n) sum += hand.of_kind[suit * 16 + n];
    // Complete sets add multiples of 3 and the pair adds 2, so exactly one suit may leave
    // remainder 2. Sums of 6, 5, 3, 0 put the pair in suit 1.
    if (sum % 3 == 1) return false;
    if (sum % 3 == 2) {
      if (pair_suit >= 0) return false;
      pair_suit = suit;
    }
  }
  if (pair_suit < 0) return false;

  // The suits without the pair have one split each.
  SuitSets fixed;
  for (int suit = 0; suit < 4; ++suit) {
    if (suit == pair_suit) continue;
    uint8_t c[16];
    std::copy(hand.of_kind + suit * 16, hand.of_kind + suit * 16 + 16, c);
    SuitSets sets;
    if (!SplitSuitGreedily(c, suit, winning_kind, discard_win, sets)) return false;
    for (int i = 0; i < sets.count; ++i) {
      if (!fixed.Add(sets.sets[i])) return false;
    }
  }
  const int numbers = pair_suit == kHonourSuit ? 7 : 9;
  for (int pair = 0; pair < numbers; ++pair) {
    if (hand.of_kind[pair_suit * 16 + pair] < 2) continue;
    uint8_t c[16];
    std::copy(hand.of_kind + pair_suit * 16, hand.of_kind + pair_suit * 16 + 16, c);
    c[pair] = static_cast<uint8_t>(c[pair] - 2);
    SuitSets sets;
    if (!SplitSuitGreedily(c, pair_suit, winning_kind, discard_win, sets)) continue;
    // With two melds and one fixed set, the pair's suit must give exactly one set. This also keeps
    // the writes below within the four slots.
    if (sets.count + fixed.count + meld_count != 4 || out.count >= kMaxDecompositions) continue;
    Decomposition& d = out.items[out.count++];
    d.pair_kind = pair_suit * 16 + pair;
    int at = 0;
    for (int i = 0; i < fixed.count; ++i, ++at) {
      d.sets[at] = fixed.sets[i];
      d.from_meld[at] = false;
    }
    for (int i = 0; i < sets.count; ++i, ++at) {
      d.sets[at] = sets.sets[i];
      d.from_meld[at] = false;
    }
    // The hand's sets in suit order, as the suits are combined.
    std::stable_sort(d.sets, d.sets + at,
                     [](uint32_t a, uint32_t b) { return KindSuit(SetKind(a)) < KindSuit(SetKind(b)); });
    // Added after the sort, so melds stay last and in their own order.
    for (int m = 0; m < meld_count; ++m, ++at) {
      // A meld's tiles need not be in order: kinds 5, 3, 4 give 3.
      int lowest = TileKind(melds[m].tiles[0]);
      for (int t = 1; t < std::clamp(melds[m].count, 1, 4); ++t) lowest = std::min(lowest, TileKind(melds[m].tiles[t]));
      // The mask drops the claimed tile's slot from the low bits, where the kind goes.
      d.sets[at] = (melds[m].kind & kSetKindMask) | static_cast<uint32_t>(lowest);
      d.from_meld[at] = true;
    }
  }
  return out.count > 0;
}

}  // namespace qn
