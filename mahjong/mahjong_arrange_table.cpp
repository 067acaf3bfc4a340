/*
 * Picks tiles for an arranged starting hand and swaps them into a seat's deal. BuildCandidateTable
 * lists draw indexes by tile kind, KeepOnlyKinds can hide kinds for a while, and the Collect
 * functions remove chosen indexes from the table into a wanted list. PlaceWanted then exchanges
 * those positions with the seat's own. The table holds positions, not tiles, so collecting has to
 * finish before tiles are exchanged.
 */
#include "mahjong/mahjong_arrange_table.h"

#include <algorithm>
#include <utility>

#include "mahjong/mahjong_game.h"

namespace qn {

namespace {

void EnterCandidate(qnMahjongGame& game, int draw_index) {
  const int kind = TileKind(TileAtDrawIndex(game, draw_index));
  qnMahjongKindCandidates& entry = game.kind_candidates[kind];
  // A kind has room for four indexes; a further one is dropped and not counted in its suit either.
  if (entry.count >= 4) return;
  entry.draw_indexes[entry.count++] = draw_index;
  ++game.suit_candidates[KindSuit(kind)];
}

}  // namespace

// Tiles are dealt in blocks of four per seat, then one each. With two players, seat 1 finds k = 5
// at 8 + 4 + 1 = 13 and its last tile at 24 + 1 = 25.
int DealDrawIndex(int players, int seat, int k) {
  if (k == kDealtTiles - 1) return 12 * players + seat;
  return (k / 4) * 4 * players + 4 * seat + k % 4;
}

int FirstDrawIndex(int players, int seat) { return 13 * players + seat; }

void BuildCandidateTable(qnMahjongGame& game, int seat, bool for_player0) {
  for (qnMahjongKindCandidates& entry : game.kind_candidates) entry.count = 0;
  std::fill(std::begin(game.suit_candidates), std::end(game.suit_candidates), 0);
  const int n = PlayerCount(game);
  for (int k = 13 * n; k < kLiveWallDrawIndexes; ++k) EnterCandidate(game, k);
  if (!for_player0) return;
  for (int other = 0; other < n; ++other) {
    // The seat's own positions stay out: PlaceWanted writes to them, so an earlier exchange could
    // move a tile still to be placed.
    if (other == seat) continue;
    for (int k = 0; k < kDealtTiles; ++k) EnterCandidate(game, DealDrawIndex(n, other, k));
  }
}

// Negating the count hides a kind from CollectGroups but keeps its entries for RestoreKinds.
void KeepOnlyKinds(qnMahjongGame& game, const std::function<bool(int kind)>& keep) {
  for (int kind = 0; kind < kKindCodeCount; ++kind) {
    int32_t& count = game.kind_candidates[kind].count;
    if (count > 0 && !keep(kind)) count = -count;
  }
}

void RestoreKinds(qnMahjongGame& game) {
  for (qnMahjongKindCandidates& entry : game.kind_candidates) {
    if (entry.count < 0) entry.count = -entry.count;
  }
}

// Needs a positive count and a place below it. The last entry fills the gap; suit_candidates is
// not reduced.
int TakeCandidateAt(qnMahjongGame& game, int kind, int place) {
  qnMahjongKindCandidates& entry = game.kind_candidates[kind];
  const int draw_index = entry.draw_indexes[place];
  entry.draw_indexes[place] = entry.draw_indexes[entry.count - 1];
  --entry.count;
  return draw_index;
}

int TakeRandomCandidate(qnMahjongGame& game, int kind) {
  const int count = game.kind_candidates[kind].count;
  return TakeCandidateAt(game, kind, static_cast<int>(game.random.NextBelow16(static_cast<uint32_t>(count))));
}

// When too few kinds have size tiles, the remaining groups are tried one tile smaller. Four
// triplets with only two kinds available become two triplets and then up to two pairs, so fewer
// tiles than asked may result.
void CollectGroups(qnMahjongGame& game, int size, int kinds, std::vector<int>& wanted, std::vector<int>* group_kinds) {
  std::vector<int> available;
  while (kinds > 0 && size > 0) {
    available.clear();
    for (int kind = 0; kind < kKindCodeCount; ++kind) {
      if (game.kind_candidates[kind].count >= size) available.push_back(kind);
    }
    // Only as many kinds as there are get shuffled and taken: an empty or
    // short list must not be indexed past its end or taken modulo 0. The
    // random calls are the same as ever whenever the list is long enough.
    const int taken = std::min<int>(kinds, static_cast<int>(available.size()));
    for (int i = 0; i < taken; ++i) {
      std::swap(available[i], available[game.random.NextBelow16(static_cast<uint32_t>(available.size()))]);
    }
    for (int i = 0; i < taken; ++i) {
      for (int j = 0; j < size; ++j) wanted.push_back(TakeRandomCandidate(game, available[i]));
      if (group_kinds) group_kinds->push_back(available[i]);
    }
    kinds -= taken;
    --size;
  }
}

// Kinds differ within one group but may repeat between groups: 13 singles by 5 are collected as 5,
// 5 and 3. kinds_per_group must be at least 1 for the loop to end.
void CollectSingles(qnMahjongGame& game, int count, int kinds_per_group, std::vector<int>& wanted) {
  for (int left = count; left > 0; left -= kinds_per_group) {
    CollectGroups(game, 1, std::min(left, kinds_per_group), wanted);
  }
}

// The flags stored in the tile value move with it.
void ExchangeDrawIndexes(qnMahjongGame& game, int a, int b) {
  std::swap(TileAtDrawIndex(game, a), TileAtDrawIndex(game, b));
}

void PlaceWanted(qnMahjongGame& game, int seat, const std::vector<int>& wanted) {
  const int n = PlayerCount(game);
  int deal[kDealtTiles];
  for (int k = 0; k < kDealtTiles; ++k) deal[k] = DealDrawIndex(n, seat, k);
  // Shuffling the targets spreads a collected group over the dealt hand.
  for (int i = 0; i < kDealtTiles; ++i) std::swap(deal[i], deal[game.random.NextBelow16(kDealtTiles)]);
  const int placed = std::min<int>(kDealtTiles, static_cast<int>(wanted.size()));
  for (int i = 0; i < placed; ++i) ExchangeDrawIndexes(game, wanted[i], deal[i]);
  // The first wanted tile beyond the deal becomes the seat's first draw; later ones are ignored.
  if (wanted.size() > kDealtTiles) ExchangeDrawIndexes(game, wanted[kDealtTiles], FirstDrawIndex(n, seat));
}

}  // namespace qn
