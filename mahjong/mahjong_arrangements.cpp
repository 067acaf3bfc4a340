/*
 * Stacks the wall so that one seat is dealt a chosen kind of hand. ApplyArrangement builds the
 * candidate table, the collector for the type takes draw indexes out of it into the wanted list,
 * and PlaceWanted exchanges those tiles into the seat's deal. ArrangeDeal checks a request before
 * applying it, and ArrangeComputerPlayers serves players whose bit in arranged_seat_mask is still
 * clear. Dealer, wall and draw order must be settled first, because seats and draw indexes are
 * worked out from them.
 */
#include "mahjong/mahjong_arrangements.h"

#include <algorithm>
#include <vector>

#include "mahjong/mahjong_arrange_table.h"
#include "mahjong/mahjong_game.h"

namespace qn {

namespace {

constexpr int kMaxDoraGroup = 4;

bool IsMiddleSimple(int kind) {  // numbers 3-7
  return !IsHonourKind(kind) && KindNumber(kind) >= 2 && KindNumber(kind) <= 6;
}

// Collects groups of the given size among the kinds the test keeps.
void CollectGroupsOf(qnMahjongGame& game, bool (*keep)(int), int size, int kinds, std::vector<int>& wanted) {
  // The filter acts on the game's shared table, so it has to be lifted before returning; otherwise
  // later collections of the same arrangement would find only these kinds.
  KeepOnlyKinds(game, keep);
  CollectGroups(game, size, kinds, wanted);
  RestoreKinds(game);
}

void CollectSinglesOf(qnMahjongGame& game, bool (*keep)(int), int count, int kinds_per_group,
                      std::vector<int>& wanted) {
  KeepOnlyKinds(game, keep);
  CollectSingles(game, count, kinds_per_group, wanted);
  RestoreKinds(game);
}

// Puts one tile of the kind, if it still has a candidate, at the draw index.
bool ExchangeKindInto(qnMahjongGame& game, int kind, int draw_index) {
  // TakeCandidateAt needs a candidate, and place 0 exists as soon as the count is positive. Unlike
  // the wanted tiles, this one moves at once; being out of the table, it cannot also be collected.
  if (game.kind_candidates[kind].count <= 0) return false;
  ExchangeDrawIndexes(game, TakeCandidateAt(game, kind, 0), draw_index);
  return true;
}

// Groups of dora tiles, each with an indicator of its kind turned up.
void CollectDora(qnMahjongGame& game, int value, std::vector<int>& wanted) {
  // Level 1 wants two dora tiles and level 5 wants six, which split into a group of four and a
  // group of two, each with its own indicator.
  int left = value + 1;
  for (int group = 0; left > 0 && group < kMaxDoraIndicators; ++group) {
    const int size = std::min(left, kMaxDoraGroup);
    // The scan starts at a random face and goes once round all faces. It takes the first kind that
    // can supply the indicator itself and whose next kind still has enough candidates for the
    // group.
    const int start = static_cast<int>(game.random.NextBelow16(kFaceCount));
    int indicator = -1;
    for (int step = 0; step < kFaceCount && indicator < 0; ++step) {
      const int kind = FaceKind((start + step) % kFaceCount);
      if (game.kind_candidates[kind].count > 0 && game.kind_candidates[NextKind(kind)].count >= size) indicator = kind;
    }
    // With no fitting kind left, the groups collected so far stand and the rest is given up.
    if (indicator < 0) return;
    for (int i = 0; i < size; ++i) wanted.push_back(TakeRandomCandidate(game, NextKind(indicator)));
    ExchangeKindInto(game, indicator, IndicatorDrawIndex(group, false));
    left -= size;
  }
}

void CollectPairs(qnMahjongGame& game, int value, std::vector<int>& wanted) {
  switch (value) {
    case 1:
    // Level 1 gives three pairs and level 2 gives four.
    case 2: CollectGroups(game, 2, value + 2, wanted); break;
    case 3:
      CollectGroups(game, 2, 4, wanted);
      CollectGroupsOf(game, IsTerminalOrHonourKind, 2, 1, wanted);
      break;
    case 4: CollectGroupsOf(game, IsSimpleKind, 2, 5, wanted); break;
    default: {
      std::vector<int> pair_kinds;
      CollectGroups(game, 2, 5, wanted, &pair_kinds);
      // Only the first indicator place is filled, so the loop stops at the first pair whose
      // preceding kind still has a candidate; that pair becomes dora.
      for (int kind : pair_kinds) {
        if (ExchangeKindInto(game, PreviousKind(kind), IndicatorDrawIndex(0, false))) break;
      }
      break;
    }
  }
}

void CollectHonours(qnMahjongGame& game, int value, std::vector<int>& wanted) {
  // Indexed by level - 1, so the level must be 1 to 5. The tiles fixed grow with it: 3, 4, 5, 6
  // and 8, the last from two triplets and a pair.
  static constexpr int kTriplets[5] = {1, 0, 1, 2, 2};
  static constexpr int kPairs[5] = {0, 2, 1, 0, 1};
  CollectGroupsOf(game, IsHonourKind, 3, kTriplets[value - 1], wanted);
  CollectGroupsOf(game, IsHonourKind, 2, kPairs[value - 1], wanted);
}

// The suit with the most candidates; ties go to the lower suit.
int RichestSuit(const qnMahjongGame& game) {
  const int32_t* counts = game.suit_candidates;
  if (counts[2] > counts[0] && counts[2] > counts[1]) return 2;
  return counts[1] > counts[0] ? 1 : 0;
}

void CollectSuitSingles(qnMahjongGame& game, int suit, int count, int kinds_per_group, std::vector<int>& wanted) {
  // The test has to know the suit, which the plain function pointer of CollectSinglesOf cannot
  // carry, so the filter is set and lifted here directly.
  KeepOnlyKinds(game, [suit](int kind) { return KindSuit(kind) == suit; });
  CollectSingles(game, count, kinds_per_group, wanted);
  RestoreKinds(game);
}

void CollectFlushWithHonours(qnMahjongGame& game, int value, std::vector<int>& wanted) {
  // Suit singles, honour triplets and honour pairs add up to 9, 10, 10, 11 and 12 tiles for levels
  // 1 to 5. Level 3, for example, is 5 + 3 + 2.
  static constexpr int kSingles[5] = {5, 6, 5, 6, 6};
  static constexpr int kTriplets[5] = {0, 0, 1, 1, 2};
  static constexpr int kPairs[5] = {2, 2, 1, 1, 0};
  CollectSuitSingles(game, RichestSuit(game), kSingles[value - 1], 2, wanted);
  const int triplets = kTriplets[value - 1];
  if (triplets >= 1) CollectGroupsOf(game, IsHonourKind, 3, 1, wanted);
  // The second triplet comes from the winds alone, so a hand gets at most one dragon triplet here.
  if (triplets >= 2) CollectGroupsOf(game, IsWindKind, 3, 1, wanted);
  CollectGroupsOf(game, IsHonourKind, 2, kPairs[value - 1], wanted);
}

// Four wind triplets and a wind tile, with winds put where the quads'
// replacement tiles will be drawn.
void CollectFourWinds(qnMahjongGame& game, std::vector<int>& wanted) {
  CollectGroupsOf(game, IsWindKind, 3, 4, wanted);
  CollectGroupsOf(game, IsWindKind, 1, 1, wanted);
  int replacement = 0;
  // Thirteen of the sixteen winds are wanted by now, which leaves up to three. A wind with no
  // candidate left is passed over without using up a replacement place, so the places fill from 0
  // without gaps.
  for (int number = 0; number < 4 && replacement < 3; ++number) {
    if (ExchangeKindInto(game, MakeKind(kHonourSuit, number), ReplacementDrawIndex(replacement))) ++replacement;
  }
}

enum class Shape {
  kTenOrphans,
  kThreeTripletsAndPair,
  kTerminals,
  kHonours,
  kGreen,
  kWinds,
  kFourWinds,
  kFourWindsAndDragonPair
};

// The tile count matters only to the terminal, honour, green and wind shapes. The others have
// fixed sizes: 10 orphans, 9 + 2 = 11, 12 + 1 = 13 and 12 + 2 = 14.
void CollectShape(qnMahjongGame& game, Shape shape, int tiles, std::vector<int>& wanted) {
  switch (shape) {
    case Shape::kTenOrphans: CollectSinglesOf(game, IsTerminalOrHonourKind, 10, 10, wanted); break;
    case Shape::kThreeTripletsAndPair:
      CollectGroups(game, 3, 3, wanted);
      CollectGroups(game, 2, 1, wanted);
      break;
    case Shape::kTerminals: CollectSinglesOf(game, IsTerminalKind, tiles, 3, wanted); break;
    case Shape::kHonours: CollectSinglesOf(game, IsHonourKind, tiles, 3, wanted); break;
    case Shape::kGreen: CollectSinglesOf(game, IsGreenKind, tiles, 3, wanted); break;
    case Shape::kWinds: CollectSinglesOf(game, IsWindKind, tiles, 3, wanted); break;
    case Shape::kFourWinds: CollectFourWinds(game, wanted); break;
    case Shape::kFourWindsAndDragonPair:
      CollectGroupsOf(game, IsWindKind, 3, 4, wanted);
      CollectGroupsOf(game, IsDragonKind, 2, 1, wanted);
      break;
  }
}

void CollectLimitHandShape(qnMahjongGame& game, int value, std::vector<int>& wanted) {
  struct Choice {
    Shape shape;
    int tiles;
  };
  // A draw of 0-99 is cut into four columns of 25, so 60 falls in column 2.
  const int column = static_cast<int>(game.random.NextBelow16(100)) / 25;
  constexpr Choice kOrphans = {Shape::kTenOrphans, 10};
  constexpr Choice kTriplets = {Shape::kThreeTripletsAndPair, 11};
  static constexpr Choice kTable[5][4] = {
      {kOrphans, kOrphans, kOrphans, kOrphans},                                          // value 1
      {kTriplets, kTriplets, kTriplets, kOrphans},                                       // value 2
      {{Shape::kTerminals, 11}, {Shape::kTerminals, 11}, kTriplets, kOrphans},           // value 3
      {{Shape::kGreen, 11}, {Shape::kHonours, 12}, {Shape::kTerminals, 11}, kTriplets},  // value 4
      {{Shape::kHonours, 13}, {Shape::kGreen, 12}, {Shape::kTerminals, 12}, kOrphans},   // value 5, last column below
  };
  Choice choice = kTable[value - 1][column];
  // The table entry for this case is always replaced: a second draw of 0-19 gives the four winds,
  // 20-39 the four winds with a dragon pair, and 40-99 thirteen wind singles.
  if (value == 5 && column == 3) {
    const int pick = static_cast<int>(game.random.NextBelow16(100));
    if (pick >= 40) {
      choice = {Shape::kWinds, 13};
    } else if (pick < 20) {
      choice = {Shape::kFourWinds, 13};
    } else {
      choice = {Shape::kFourWindsAndDragonPair, 14};
    }
  }
  CollectShape(game, choice.shape, choice.tiles, wanted);
}

}  // namespace

void ApplyArrangement(qnMahjongGame& game, ArrangementType type, int seat, int value, bool for_player0) {
  // The collectors index their tables with level - 1, so the clamp keeps them in bounds. A value
  // of 0, which ArrangeDeal lets through, counts as 1.
  const int level = std::clamp(value, 1, 5);
  BuildCandidateTable(game, seat, for_player0);
  std::vector<int> wanted;
  switch (type) {
    case ArrangementType::kDora: CollectDora(game, level, wanted); break;
    case ArrangementType::kPairs: CollectPairs(game, level, wanted); break;
    case ArrangementType::kSimples:
      // The two calls ask for 13 tiles together at every level: 9 middle tiles and 4 of any kind
      // at level 1, 13 and none at level 5.
      CollectSinglesOf(game, IsMiddleSimple, level + 8, 3, wanted);
      CollectSingles(game, 5 - level, 3, wanted);
      break;
    case ArrangementType::kHonours: CollectHonours(game, level, wanted); break;
    case ArrangementType::kTriplets:
      // Odd levels give 1, 2 or 3 triplets; levels 2 and 4 give 1 or 2 triplets and add a pair.
      CollectGroups(game, 3, (level + 1) / 2, wanted);
      if (level % 2 == 0) CollectGroups(game, 2, 1, wanted);
      break;
    case ArrangementType::kFlushWithHonours: CollectFlushWithHonours(game, level, wanted); break;
    case ArrangementType::kPureFlush: CollectSuitSingles(game, RichestSuit(game), level + 7, 3, wanted); break;
    case ArrangementType::kLimitHandShape: CollectLimitHandShape(game, level, wanted); break;
  }
  // The list holds draw indexes, not tiles, so nothing may move the wanted tiles between their
  // collection and this exchange.
  PlaceWanted(game, seat, wanted);
}

bool ArrangeDeal(qnMahjongGame& game, int32_t type, int32_t player, int32_t value) {
  if (!IsPlayer(game, player) || value < 0 || type < 0 || type >= kArrangementTypeCount) return false;
  game.arranged_for_player0 = player == 0;
  // The bit is the player's number, not the seat. It keeps ArrangeComputerPlayers from arranging
  // this player again.
  game.arranged_seat_mask |= 1 << player;
  ApplyArrangement(game, static_cast<ArrangementType>(type), SeatOf(game, player), value, player == 0);
  return true;
}

void ArrangeComputerPlayers(qnMahjongGame& game) {
  struct Automatic {
    int character_type;
    ArrangementType type;
    int value;
  };
  static constexpr Automatic kByCharacter[] = {
      {0, ArrangementType::kFlushWithHonours, 1}, {1, ArrangementType::kTriplets, 1}, {2, ArrangementType::kSimples, 2},
      {4, ArrangementType::kHonours, 1},          {5, ArrangementType::kPairs, 1},    {7, ArrangementType::kPairs, 1},
      {12, ArrangementType::kPairs, 1},           {13, ArrangementType::kPairs, 1},   {8, ArrangementType::kSimples, 1},
      {10, ArrangementType::kPureFlush, 1},       {11, ArrangementType::kDora, 1},
  };
  const int n = PlayerCount(game);
  // Player 0 is left out and gets a rigged deal only through ArrangeDeal.
  for (int player = 1; player < n; ++player) {
    if (game.arranged_seat_mask & (1 << player)) continue;
    // The bit is set even when the character has no entry below, as with 3, 6 or 9; that player
    // keeps the deal as it lies, and a second call passes over it.
    game.arranged_seat_mask |= 1 << player;
    game.arranged_for_player0 = 0;
    int character = game.live_setup[kSetupCharacterTypes + player];
    if (character < 0 || character > 19) character = 0;  // unknown characters play as the first
    for (const Automatic& entry : kByCharacter) {
      if (entry.character_type == character) {
        ApplyArrangement(game, entry.type, SeatOf(game, player), entry.value, false);
        break;
      }
    }
  }
}

}  // namespace qn
