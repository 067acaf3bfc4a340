/*
 * Finds the waits of a 13-tile hand by adding candidate kinds to it and testing whether the result
 * splits into sets and a pair, with separate tests for pairs and orphans. WaitingKinds does this
 * work on a WinContext alone. The player-level checks build that context from the game, adjust its
 * counts to 13 or 14 tiles and pass it on, so the game's own hand stays unchanged.
 */
#include "mahjong/mahjong_waits.h"

#include <algorithm>

#include "mahjong/mahjong_game.h"

namespace qn {

namespace {

// Counts three tiles for each meld, quads included, so a hand with one quad and ten concealed
// tiles still totals 13.
int TileTotal(const WinContext& c) {
  int tiles = c.meld_count * 3;
  for (int kind = 0; kind < kKindCodeCount; ++kind) tiles += c.hand.of_kind[kind];
  return tiles;
}

// Counts the real meld tiles, so a quad contributes four here, unlike in TileTotal.
int HeldWithMelds(const WinContext& c, int kind) {
  int held = c.hand.of_kind[kind];
  for (int m = 0; m < c.meld_count; ++m) {
    for (int t = 0; t < std::clamp(c.melds[m].count, 0, 4); ++t) held += TileKind(c.melds[m].tiles[t]) == kind;
  }
  return held;
}

bool HasStandardForm(const WinContext& c, int added_kind) {
  KindCounts counts = c.hand;
  ++counts.of_kind[added_kind];
  DecompositionList readings;
  return DecomposeStandard(counts, c.melds, c.meld_count, added_kind, false, readings);
}

// Seven-pairs and thirteen-orphans waits of a hand without melds.
void AddIrregularWaits(const WinContext& c, std::vector<int>& waits) {
  int pairs = 0, singles = 0, single_kind = -1, other = 0;
  for (int kind = 0; kind < kKindCodeCount; ++kind) {
    const int n = c.hand.of_kind[kind];
    if (n == 2) {
      ++pairs;
    } else if (n == 1) {
      ++singles;
      single_kind = kind;
    } else if (n != 0) {
      ++other;  // four equal tiles are not two pairs
    }
  }
  if (pairs == 6 && singles == 1 && other == 0) waits.push_back(single_kind);
  bool orphans_only = true;
  int distinct = 0, doubled = 0, lacking = -1;
  for (int kind = 0; kind < kKindCodeCount; ++kind) {
    if (c.hand.of_kind[kind] && !IsTerminalKind(kind) && !IsHonourKind(kind)) orphans_only = false;
  }
  for (int kind : kOrphanKinds) {
    const int n = c.hand.of_kind[kind];
    distinct += n >= 1;
    doubled += n == 2;
    if (n == 0) lacking = kind;
    if (n > 2) orphans_only = false;
  }
  if (!orphans_only) return;
  if (distinct == 13) waits.insert(waits.end(), std::begin(kOrphanKinds), std::end(kOrphanKinds));
  // Twelve kinds with one doubled leave exactly one orphan kind absent, so lacking is unambiguous.
  if (distinct == 12 && doubled == 1) waits.push_back(lacking);
}

}  // namespace

std::vector<int> WaitingKinds(const WinContext& c) {
  std::vector<int> waits;
  if (TileTotal(c) != 13) return waits;
  int remainder[4] = {};
  for (int kind = 0; kind < kKindCodeCount; ++kind) remainder[KindSuit(kind)] += c.hand.of_kind[kind];
  for (int& r : remainder) r %= 3;
  // The quick test only spares the search for sets and a pair; hands of
  // pairs and of orphans are looked at whatever their suit remainders.
  const int quick = (remainder[0] != 0) - (remainder[1] == 0) - (remainder[2] == 0) - (remainder[3] == 0);
  // Negative exactly when at most two suits have a nonzero remainder. A complete hand has
  // remainder 2 in the pair's suit and 0 elsewhere, so taking one tile away disturbs two suits at
  // most: remainders 2,2,0,0 give 1-0-1-1 = -1 and are searched, 1,1,1,0 give 0 and are not.
  if (quick < 0) {
    for (int suit = 0; suit < 4; ++suit) {
      // A tile added here would leave remainder 1, which neither sets nor sets with a pair can
      // have.
      if (remainder[suit] == 0) continue;
      const int numbers = suit == kHonourSuit ? 7 : 9;  // honours have seven kinds
      for (int n = 0; n < numbers; ++n) {
        const int kind = MakeKind(suit, n);
        if (HeldWithMelds(c, kind) < 4 && HasStandardForm(c, kind)) waits.push_back(kind);
      }
    }
  }
  if (c.meld_count == 0) AddIrregularWaits(c, waits);
  std::sort(waits.begin(), waits.end());
  // A kind can be found both as a standard wait and as a seven-pairs wait; unique drops only
  // adjacent equals, hence the sort first.
  waits.erase(std::unique(waits.begin(), waits.end()), waits.end());
  waits.erase(std::remove_if(waits.begin(), waits.end(), [&](int kind) { return HeldWithMelds(c, kind) >= 4; }),
              waits.end());
  return waits;
}

bool IsReadyHand(qnMahjongGame& game, int player) {
  const WinContext c = MakeWinContext(game, player);
  const int tiles = TileTotal(c);
  if (tiles == 14) {
    WinResult result;
    // MakeWinContext takes the last hand tile as the winning one, so the order of the hand matters
    // here.
    return EvaluateWin(c, result) > 0;
  }
  return !WaitingKinds(c).empty();
}

std::vector<int> WaitsAfterDiscard(qnMahjongGame& game, int player, int hand_index) {
  const qnMahjongPlayer& p = game.players[player];
  const int count = std::clamp(p.hand_count, 0, kMaxHandTiles);
  WinContext c = MakeWinContext(game, player);
  if (hand_index < 0 || hand_index >= count || TileTotal(c) != 14) return {};
  // Only the count changes; the context's winning kind and red fives go stale, but WaitingKinds
  // doesn't read them.
  --c.hand.of_kind[TileKind(p.hand[hand_index])];
  return WaitingKinds(c);
}

DiscardWin CheckDiscardWin(qnMahjongGame& game, int player, uint32_t tile, WinResult* result_out) {
  WinContext c = MakeWinContext(game, player);
  // Must come before the tile is added, because WaitingKinds answers nothing for 14 tiles.
  const std::vector<int> waits = WaitingKinds(c);
  const int kind = TileKind(tile);
  ++c.hand.of_kind[kind];
  c.winning_kind = kind;
  c.red_fives += (tile & kTileRedFive) != 0;
  c.self_drawn = false;
  WinResult result;
  if (EvaluateWin(c, result) <= 0) return DiscardWin::kNone;
  // Filled even when the win is refused below, but left untouched for kNone.
  if (result_out) *result_out = result;
  const qnMahjongDiscards& own = game.discards[player];
  auto discarded = [&](int wanted) {
    for (int i = 0; i < std::clamp(own.count, 0, kMaxDiscards); ++i) {
      if (TileKind(own.tiles[i]) == wanted) return true;
    }
    return false;
  };
  // One discarded wait refuses the win on every wait: waiting on 3 and 6 with a 6 among the own
  // discards, a 3 is refused too.
  for (int wait : waits) {
    if (discarded(wait)) return DiscardWin::kWaitDiscarded;
  }
  if (result.standard_form && !IsHonourKind(kind)) {
    const int number = KindNumber(kind);
    for (const uint32_t set : result.sets) {
      if (!IsRunSet(set) || KindSuit(SetKind(set)) != KindSuit(kind)) continue;
      const int start = KindNumber(SetKind(set));
      if (start == number && number <= 5 && discarded(kind + 3)) return DiscardWin::kRunEndDiscarded;
      if (start + 2 == number && start >= 1 && discarded(SetKind(set) - 1)) return DiscardWin::kRunEndDiscarded;
    }
  }
  return DiscardWin::kAllowed;
}

}  // namespace qn
