// The building blocks of rigged deals: where each seat's starting tiles lie
// in the draw order, the table of wall tiles that may be exchanged into
// them, and the random choice of groups of tiles from that table.
#pragma once

#include <functional>
#include <vector>

struct qnMahjongGame;

namespace qn {

constexpr int kDealtTiles = 13;

// The draw index of tile k (0-12) dealt to seat s (0 = dealer) of n players,
// and of the seat's first draw after the deal (the dealer's 14th tile).
int DealDrawIndex(int players, int seat, int k);
int FirstDrawIndex(int players, int seat);

// Enters every live-wall draw index after the deal under the kind of its
// tile; for an arrangement of player 0 also the other seats' deal positions.
void BuildCandidateTable(qnMahjongGame& game, int seat, bool for_player0);

// Makes every kind the test refuses unavailable until RestoreKinds.
void KeepOnlyKinds(qnMahjongGame& game, const std::function<bool(int kind)>& keep);
void RestoreKinds(qnMahjongGame& game);

// Takes one candidate of the kind at random (or the one at a given place of
// its list) out of the table and answers its draw index; the kind must have
// a candidate.
int TakeRandomCandidate(qnMahjongGame& game, int kind);
int TakeCandidateAt(qnMahjongGame& game, int kind, int place);

// Wants `kinds` groups of `size` equal tiles of distinct random kinds; groups
// that cannot be filled at that size are filled with smaller ones. Appends
// draw indexes to `wanted` and, when asked, each group's kind to `group_kinds`.
void CollectGroups(qnMahjongGame& game, int size, int kinds, std::vector<int>& wanted,
                   std::vector<int>* group_kinds = nullptr);
// Wants `count` single tiles, collected `kinds_per_group` distinct kinds at a time.
void CollectSingles(qnMahjongGame& game, int count, int kinds_per_group, std::vector<int>& wanted);

// Exchanges the wanted tiles into the seat's deal positions in random order
// (a 14th into its first draw).
void PlaceWanted(qnMahjongGame& game, int seat, const std::vector<int>& wanted);

// Exchanges the tiles at two draw indexes.
void ExchangeDrawIndexes(qnMahjongGame& game, int a, int b);

}  // namespace qn
