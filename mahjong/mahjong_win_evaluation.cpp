/*
 * Turns a 14-tile hand into a list of scoring items and a point value. MakeWinContext gathers the
 * player's state, and EvaluateWin asks DecomposeStandard for the ways to split the hand, then
 * scores each way with each place the winning tile may fill. A scoring function collects items in
 * a WinResult, FinishItems then adds dora or strips the list to limit items, and SettlePoints
 * turns the list into points. That order matters, since dora depend on what was found before. The
 * best-paying reading is kept, and the irregular hands are tried only when no reading pays.
 */
#include "mahjong/mahjong_win_evaluation.h"

#include <algorithm>

namespace qn {

namespace {

// Base of one limit multiple: times 4 it pays 32000, times 6 for the dealer 48000.
constexpr int kLimitBase = 8000;
// Indexed by limit level 1 to 4; level 5 is paid from kLimitBase instead.
constexpr int kLevelBases[5] = {0, 2000, 3000, 4000, 6000};

// Rounds up to full hundreds: 7680 becomes 7700, while 7700 stays.
int32_t Ceil100(int64_t value) { return static_cast<int32_t>((value + 99) / 100 * 100); }

// Writes straight into the item array of a WinResult it doesn't own. Constructing one empties that
// list, and additions beyond kMaxItems are dropped.
class ItemList {
 public:
  explicit ItemList(WinResult& result) : result_(result) { result_.item_count = 0; }
  void Add(int item, int han) {
    if (result_.item_count < kMaxItems) result_.items[result_.item_count++] = MakeItem(item, han);
  }
  bool Has(int item) const {
    for (int i = 0; i < result_.item_count; ++i) {
      if (ItemNumber(result_.items[i]) == item) return true;
    }
    return false;
  }
  bool HasLimit() const {
    for (int i = 0; i < result_.item_count; ++i) {
      if (ItemNumber(result_.items[i]) >= kFirstLimitItem) return true;
    }
    return false;
  }
  int Count() const { return result_.item_count; }

 private:
  WinResult& result_;
};

// Facts of the whole hand (concealed tiles and melds together).
struct HandFacts {
  // Tiles per kind code, with all four tiles of a quad counted.
  int all[kKindCodeCount] = {};
  int suit_tiles[4] = {};
  bool closed = true;
  bool terminal_present = false;
  bool honour_present = false;
  bool middle_present = false;  // numbers 2-8
  int numbered_suits = 0;
};

HandFacts FactsOf(const WinContext& context) {
  HandFacts facts;
  for (int kind = 0; kind < kKindCodeCount; ++kind) facts.all[kind] = context.hand.of_kind[kind];
  for (int m = 0; m < context.meld_count; ++m) {
    const qnMahjongMeld& meld = context.melds[m];
    for (int t = 0; t < std::clamp(meld.count, 0, 4); ++t) ++facts.all[TileKind(meld.tiles[t])];
    // A concealed quad isn't in this mask, so a hand with one still counts as closed.
    if (meld.kind & (kOptionClaimTriplet | kOptionClaimQuad | kOptionClaimRun | kOptionAddedQuad)) facts.closed = false;
  }
  for (int kind = 0; kind < kKindCodeCount; ++kind) {
    if (!facts.all[kind]) continue;
    facts.suit_tiles[KindSuit(kind)] += facts.all[kind];
    if (IsHonourKind(kind)) {
      facts.honour_present = true;
    } else if (IsTerminalKind(kind)) {
      facts.terminal_present = true;
    } else {
      facts.middle_present = true;
    }
  }
  for (int suit = 0; suit < 3; ++suit) facts.numbered_suits += facts.suit_tiles[suit] > 0;
  return facts;
}

// Items every form shares: the ready declaration, self-draw, last tile,
// replacement tile, robbed quad and the first-turn limit hands.
void AddSituationItems(const WinContext& c, const HandFacts& facts, ItemList& items) {
  if (c.ready) {
    // The two forms of the ready declaration exclude each other, and the one-shot item counts only
    // beside one of them.
    items.Add(c.first_turn_ready ? 1 : 0, c.first_turn_ready ? 2 : 1);
    if (c.one_shot) items.Add(2, 1);
  }
  if (facts.closed && c.self_drawn) items.Add(3, 1);
  // A replacement tile is not the wall's last tile.
  if (c.self_drawn && c.tiles_left == 0 && !c.replacement_draw) items.Add(24, 1);
  if (!c.self_drawn && c.tiles_left == 0) items.Add(25, 1);
}

// Kept apart from AddSituationItems because thirteen orphans take these items only. For the limit
// items 270 to 272 the second argument isn't han but a number of limit multiples, which
// SettlePoints adds up.
void AddEveryFormItems(const WinContext& c, ItemList& items) {
  if (c.replacement_draw && c.self_drawn) items.Add(26, 1);
  if (c.quad_robbed && !(c.replacement_draw && c.self_drawn)) items.Add(27, 1);
  const bool dealer = c.seat_wind == 0;
  const bool dealer_first_draw = dealer && c.first_draw && c.self_drawn;
  if (dealer_first_draw) items.Add(270, 1);
  // The dealer's first-draw win has already taken item 270, so it doesn't earn 271 as well.
  if (c.first_turn && c.self_drawn && !dealer_first_draw) items.Add(271, 1);
  if (c.first_turn && !c.self_drawn) items.Add(272, 1);
}

// Dora and bonus han count only beside another item; a limit hand keeps
// only the limit items.
void FinishItems(const WinContext& c, const HandFacts& facts, WinResult& result) {
  bool limit = false;
  for (int i = 0; i < result.item_count; ++i) limit = limit || ItemNumber(result.items[i]) >= kFirstLimitItem;
  if (limit) {
    // Compacts the list in place; kept never runs ahead of i, so no item is overwritten before it
    // is read.
    int kept = 0;
    for (int i = 0; i < result.item_count; ++i) {
      if (ItemNumber(result.items[i]) >= kFirstLimitItem) result.items[kept++] = result.items[i];
    }
    result.item_count = kept;
  } else if (result.item_count > 0) {
    int dora = c.red_fives;
    // A kind named by two indicators appears twice in dora_kinds and counts twice: a triplet of it
    // gives 6.
    for (int i = 0; i < c.dora_count; ++i) dora += facts.all[c.dora_kinds[i]];
    if (dora > 0 && result.item_count < kMaxItems) result.items[result.item_count++] = MakeItem(28, dora);
    if (c.bonus_han > 0 && result.item_count < kMaxItems) result.items[result.item_count++] = MakeItem(29, c.bonus_han);
  }
  // Sorting comes last so that the dora items take their place in number order too.
  std::sort(result.items, result.items + result.item_count,
            [](uint32_t a, uint32_t b) { return ItemNumber(a) < ItemNumber(b); });
}

int32_t SettlePoints(const WinContext& c, WinResult& result) {
  const bool dealer = c.seat_wind == 0;
  const int m = dealer ? 6 : 4;
  result.han = 0;
  result.limit_level = 0;
  result.multiple = 0;
  // Zero points tell EvaluateWin that this reading doesn't win.
  if (result.item_count == 0) return result.points = 0;
  int multiples = 0;
  bool limit = false;
  for (int i = 0; i < result.item_count; ++i) {
    if (ItemNumber(result.items[i]) >= kFirstLimitItem) {
      limit = true;
      // The han field of a limit item holds its multiples: four concealed triplets (257) with
      // three dragon triplets (260) give 1 + 1 = 2, so a non-dealer gets 2 * 4 * 8000 = 64000.
      multiples += ItemHan(result.items[i]);
    } else {
      result.han += ItemHan(result.items[i]);
    }
  }
  if (limit) {
    result.han = 0;
    result.minipoints = 0;
    result.rounded_minipoints = 0;
    result.multiple = multiples;
    return result.points = multiples * m * kLimitBase;
  }
  return result.points =
             PointsForHan(result.han, result.rounded_minipoints, dealer, &result.limit_level, &result.multiple);
}

bool SetHasTerminalOrHonour(uint32_t set) {
  const int kind = SetKind(set);
  // Numbers count from 0, so only the runs 0-1-2 and 6-7-8 reach an end of the suit.
  if (IsRunSet(set)) return KindNumber(kind) == 0 || KindNumber(kind) == 6;
  return IsTerminalOrHonourKind(kind);
}

bool SetHasTerminal(uint32_t set) {
  const int kind = SetKind(set);
  if (IsHonourKind(kind)) return false;
  if (IsRunSet(set)) return KindNumber(kind) == 0 || KindNumber(kind) == 6;
  return IsTerminalKind(kind);
}

// A triplet completed by a discard doesn't count: EvaluateWin has replaced its word with a claimed
// triplet before scoring.
bool IsConcealedTripletOrQuad(uint32_t set) { return (set & (kSetConcealedTriplet | kOptionConcealedQuad)) != 0; }

// The items and minipoints of one reading: four sets, the pair and the set
// the winning tile completed.
void ScoreStandardReading(const WinContext& c, const HandFacts& facts, const uint32_t* sets, int pair_kind,
                          int winning_part, WinResult& result) {
  ItemList items(result);
  const int wk = c.winning_kind;
  const int seat_wind_kind = MakeKind(kHonourSuit, c.seat_wind & 3);
  const int round_wind_kind = MakeKind(kHonourSuit, c.round_wind & 3);

  // Minipoints of the winning set.
  int fu = 0;
  bool two_sided = false;
  // Parts 0 to 3 name the set that the winning tile completed; 4 means the pair.
  if (winning_part == 4) {
    if (c.hand.of_kind[wk] == 2) fu += 2;
  } else if (IsRunSet(sets[winning_part])) {
    const int low = KindNumber(SetKind(sets[winning_part])), won = KindNumber(wk);
    // Middle waits and the two edge waits (0-1 waiting on 2, 7-8 waiting on 6) earn 2. In other
    // cases the two held tiles were open at both ends: 3-4 won with 2 could also have taken 5.
    if (won == low + 1 || (low == 0 && won == 2) || (low == 6 && won == 6)) {
      fu += 2;
    } else {
      two_sided = true;
    }
  }
  if (IsDragonKind(pair_kind)) fu += 2;
  if (pair_kind == seat_wind_kind) fu += 2;
  // A pair of the wind that is both seat and round gets both additions, 4 in all.
  if (pair_kind == round_wind_kind) fu += 2;
  int runs = 0, quads = 0, concealed_triplets = 0, dragon_triplets = 0, wind_triplets = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t set = sets[i];
    const int kind = SetKind(set);
    if (IsRunSet(set)) {
      ++runs;
      continue;
    }
    const bool quad = IsQuadSet(set);
    // Starts from the concealed value, doubles it for terminals and honours, then halves it for
    // open sets: an open simple triplet gives 4 / 2 = 2, a concealed honour quad 16 * 2 = 32.
    int set_fu = quad ? 16 : 4;
    if (IsTerminalOrHonourKind(kind)) set_fu *= 2;
    if (IsOpenSet(set)) set_fu /= 2;
    fu += set_fu;
    quads += quad;
    concealed_triplets += IsConcealedTripletOrQuad(set);
    dragon_triplets += IsDragonKind(kind);
    wind_triplets += IsWindKind(kind);
  }
  const bool all_concealed_runs = std::all_of(sets, sets + 4, [](uint32_t s) { return (s & kSetConcealedRun) != 0; });
  const bool value_pair = IsDragonKind(pair_kind) || pair_kind == seat_wind_kind || pair_kind == round_wind_kind;
  // two_sided is set only when the winning tile completed a run, so a win on the pair can't
  // qualify.
  const bool pinfu = facts.closed && two_sided && all_concealed_runs && !value_pair;

  AddSituationItems(c, facts, items);
  if (pinfu) items.Add(4, 1);
  const bool simples_only = !facts.terminal_present && !facts.honour_present;
  if (simples_only) items.Add(5, 1);
  if (runs == 0) items.Add(6, 2);
  if (facts.closed) {
    // Each run joins at most one pair, which the used marks ensure: three equal runs make one
    // pair, four make two.
    int identical_pairs = 0;
    bool used[4] = {};
    for (int i = 0; i < 4; ++i) {
      if (used[i] || !(sets[i] & kSetConcealedRun)) continue;
      for (int j = i + 1; j < 4; ++j) {
        if (!used[j] && sets[j] == sets[i]) {
          used[i] = used[j] = true;
          ++identical_pairs;
          break;
        }
      }
    }
    if (identical_pairs == 1) items.Add(7, 1);
    if (identical_pairs == 2) items.Add(8, 3);
  }
  const bool all_outside = std::all_of(sets, sets + 4, SetHasTerminalOrHonour) && IsTerminalOrHonourKind(pair_kind);
  const bool all_terminal_sets = std::all_of(sets, sets + 4, SetHasTerminal) && IsTerminalKind(pair_kind);
  const bool only_terminals_and_honours = !facts.middle_present;
  // The order of this chain matters, as only the first match is added. A hand of terminals and
  // honours alone also passes all_outside, so item 20 has to be tested before item 10.
  if (!facts.terminal_present && !facts.middle_present) {
    items.Add(265, 1);
  } else if (!facts.honour_present && !facts.middle_present) {
    items.Add(266, 1);
  } else if (all_terminal_sets) {
    items.Add(11, facts.closed ? 3 : 2);
  } else if (only_terminals_and_honours && facts.terminal_present && facts.honour_present) {
    items.Add(20, 2);
  } else if (all_outside && facts.honour_present) {
    items.Add(10, facts.closed ? 2 : 1);
  }
  // Straights and the three-suit runs and triplets.
  for (int suit = 0; suit < 3; ++suit) {
    // Runs starting at 0, 3 and 6 together cover all nine numbers of the suit.
    bool low = false, middle = false, high = false;
    for (int i = 0; i < 4; ++i) {
      if (!IsRunSet(sets[i]) || KindSuit(SetKind(sets[i])) != suit) continue;
      const int n = KindNumber(SetKind(sets[i]));
      low = low || n == 0;
      middle = middle || n == 3;
      high = high || n == 6;
    }
    if (low && middle && high) items.Add(12, facts.closed ? 2 : 1);
  }
  for (int n = 0; n < 9; ++n) {
    bool run_in[3] = {}, triplet_in[3] = {};
    for (int i = 0; i < 4; ++i) {
      const int kind = SetKind(sets[i]);
      // An honour's suit is 3, which would index past the three entries of run_in and triplet_in.
      if (IsHonourKind(kind)) continue;
      if (IsRunSet(sets[i]) && KindNumber(kind) == n) run_in[KindSuit(kind)] = true;
      if (!IsRunSet(sets[i]) && KindNumber(kind) == n) triplet_in[KindSuit(kind)] = true;
    }
    if (run_in[0] && run_in[1] && run_in[2]) items.Add(13, facts.closed ? 2 : 1);
    if (triplet_in[0] && triplet_in[1] && triplet_in[2]) items.Add(14, 2);
  }
  if (concealed_triplets >= 4) {
    // Completing the pair is worth two multiples instead of one, but not when the dealer wins by
    // self-draw on the first draw. When a discard completes a triplet instead, that triplet is
    // open, so only three are left for item 15.
    const bool on_pair = winning_part == 4 && !(c.first_draw && c.seat_wind == 0 && c.self_drawn);
    items.Add(on_pair ? 258 : 257, on_pair ? 2 : 1);
  } else if (concealed_triplets == 3) {
    items.Add(15, 2);
  }
  if (quads == 4) items.Add(259, 1);
  if (quads == 3) items.Add(16, 2);
  // A hand of honours alone has no numbered suit and gets neither item.
  if (facts.numbered_suits == 1) {
    if (facts.honour_present) {
      items.Add(17, facts.closed ? 3 : 2);
    } else {
      items.Add(18, facts.closed ? 6 : 5);
    }
  }
  if (dragon_triplets == 3) {
    items.Add(260, 1);
  } else if (dragon_triplets == 2 && IsDragonKind(pair_kind)) {
    items.Add(19, 4);
  } else if (dragon_triplets > 0) {
    // One han for each dragon triplet, held in a single item.
    items.Add(21, dragon_triplets);
  }
  // Winds: a triplet of the seat and round wind at once is the double wind
  // of two han, not two han more on top of its two matches.
  int wind_matches = 0;
  for (int i = 0; i < 4; ++i) {
    const int kind = SetKind(sets[i]);
    if (IsRunSet(sets[i]) || !IsWindKind(kind)) continue;
    const bool seat = kind == seat_wind_kind, round = kind == round_wind_kind;
    if (seat && round) {
      items.Add(23, 2);
    } else {
      wind_matches += seat + round;
    }
  }
  // Holds both matches in one item: a seat wind triplet and a separate round wind triplet give 2
  // han.
  if (wind_matches > 0) items.Add(22, wind_matches);
  if (wind_triplets == 4) {
    items.Add(264, 2);
  } else if (wind_triplets == 3 && IsWindKind(pair_kind)) {
    items.Add(263, 1);
  }
  bool all_green = true;
  for (int kind = 0; kind < kKindCodeCount; ++kind) all_green = all_green && (!facts.all[kind] || IsGreenKind(kind));
  if (all_green) items.Add(267, 1);
  if (c.meld_count == 0 && facts.numbered_suits == 1 && !facts.honour_present) {
    // The search needs no bound because numbered_suits == 1 guarantees that one of suits 0 to 2
    // has tiles.
    int suit = 0;
    while (facts.suit_tiles[suit] == 0) ++suit;
    const int* n = facts.all + suit * 16;
    // Three of each end and one of each middle number use 13 tiles; the fourteenth may be any
    // number of the suit.
    bool gates = n[0] >= 3 && n[8] >= 3;
    for (int i = 1; i < 8; ++i) gates = gates && n[i] >= 1;
    if (gates) {
      const int held = n[KindNumber(wk)];
      // The count already includes the winning tile. Two of a middle number or four of an end mean
      // that the hand was exactly 3-1-1-1-1-1-1-1-3 before it, and so waited on all nine numbers.
      const bool nine_sided = (held == 2 && KindNumber(wk) >= 1 && KindNumber(wk) <= 7) || held == 4;
      const bool pure = nine_sided && !(c.first_draw && c.seat_wind == 0 && c.self_drawn);
      items.Add(pure ? 269 : 268, pure ? 2 : 1);
    }
  }
  AddEveryFormItems(c, items);

  // Minipoints of the whole reading.
  if (facts.closed && !c.self_drawn) fu += 10;
  if (c.self_drawn && !pinfu) fu += 2;
  const bool nothing_added = fu == 0;
  fu += 20;
  if (items.Has(5) && nothing_added) fu = 30;
  result.minipoints = fu;
  // Rounds up to tens, so 34 becomes 40.
  result.rounded_minipoints = (fu + 9) / 10 * 10;
  // Has to follow the last Add, since dora count only if the list isn't empty and the limit filter
  // must see every item.
  FinishItems(c, facts, result);
}

// Seven pairs and thirteen orphans, tried when no standard reading wins
// and the hand has no meld.
bool ScoreIrregular(const WinContext& c, const HandFacts& facts, WinResult& result) {
  int orphan_kinds = 0, doubled = -1;
  bool orphans_only = true;
  for (int kind = 0; kind < kKindCodeCount; ++kind) {
    if (facts.all[kind] && !IsTerminalOrHonourKind(kind)) orphans_only = false;
  }
  for (int kind : kOrphanKinds) {
    orphan_kinds += facts.all[kind] >= 1;
    if (facts.all[kind] == 2) doubled = kind;
  }
  ItemList items(result);
  if (orphans_only && orphan_kinds == 13 && doubled >= 0) {
    // When the winning tile made the pair, the 13 tiles before it were all different and waited on
    // every orphan kind.
    const bool on_pair = doubled == c.winning_kind && !c.first_draw;
    items.Add(on_pair ? 262 : 261, on_pair ? 2 : 1);
    AddEveryFormItems(c, items);
  } else {
    int pairs = 0;
    for (int kind = 0; kind < kKindCodeCount; ++kind) {
      if (facts.all[kind] == 0) continue;
      // Three or four of a kind end the test here; four equal tiles aren't taken as two pairs.
      if (facts.all[kind] != 2) return false;
      ++pairs;
    }
    if (pairs != 7) return false;
    // Seven pairs score the situation items any closed hand scores.
    AddSituationItems(c, facts, items);
    // There are exactly seven honour kinds, so this is one pair of each.
    if (!facts.terminal_present && !facts.middle_present) {
      items.Add(265, 1);
    } else {
      items.Add(9, 2);
      // Six terminal kinds can't fill seven pairs, so without middle numbers the hand must hold
      // both terminals and honours here.
      if (!facts.middle_present) items.Add(20, 2);
      if (!facts.terminal_present && !facts.honour_present) items.Add(5, 1);
      if (facts.numbered_suits == 1) items.Add(facts.honour_present ? 17 : 18, facts.honour_present ? 3 : 6);
    }
    AddEveryFormItems(c, items);
  }
  // Zero isn't a real value but a mark that PointsForHan reads as 25.
  result.minipoints = 0;
  result.rounded_minipoints = 0;
  result.standard_form = false;
  FinishItems(c, facts, result);
  return true;
}

// Breaks ties between readings of equal points. Limit hands all answer 0, so among those the first
// one found stays.
int HanSum(const WinResult& result) {
  int sum = 0;
  for (int i = 0; i < result.item_count; ++i) {
    if (ItemNumber(result.items[i]) >= kFirstLimitItem) return 0;
    sum += ItemHan(result.items[i]);
  }
  return sum;
}

bool CanHoldWinningTile(uint32_t set, int winning_kind) {
  const int kind = SetKind(set);
  if (IsRunSet(set))
    return KindSuit(kind) == KindSuit(winning_kind) && winning_kind >= kind && winning_kind <= kind + 2;
  return kind == winning_kind;
}

}  // namespace

int32_t PointsForHan(int han, int rounded_minipoints, bool dealer, int* limit_level, int* multiple) {
  const int m = dealer ? 6 : 4;
  *limit_level = 0;
  *multiple = 0;
  // Each full 13 han count as one multiple: 13 to 25 han give 1, 26 give 2.
  if (han >= 13) {
    *limit_level = 5;
    *multiple = han / 13;
    return *multiple * m * kLimitBase;
  }
  if (han >= 5) {
    *limit_level = han == 5 ? 1 : (han <= 7 ? 2 : (han <= 10 ? 3 : 4));
    // Minipoints no longer matter from five han on: 8 han is level 3, so a dealer gets 4000 * 6 =
    // 24000.
    return kLevelBases[*limit_level] * m;
  }
  const int f = rounded_minipoints == 0 ? 25 : rounded_minipoints;
  // Each han doubles the value: 3 han with 30 minipoints for a non-dealer give 30 * 32 * 4 = 3840,
  // rounded to 3900.
  const int32_t points = Ceil100(static_cast<int64_t>(f) * (int64_t{1} << (han + 2)) * m);
  const int32_t cap = kLevelBases[1] * m;
  // Hands below five han can reach the first limit too: 4 han with 40 minipoints give 40 * 64 * 4
  // = 10240, which is cut to 8000.
  if (points >= cap) {
    *limit_level = 1;
    return cap;
  }
  return points;
}

WinContext MakeWinContext(qnMahjongGame& game, int player) {
  WinContext c;
  const qnMahjongPlayer& p = game.players[player];
  const int count = std::clamp(p.hand_count, 0, kMaxHandTiles);
  for (int i = 0; i < count; ++i) {
    const uint32_t tile = p.hand[i];
    ++c.hand.of_kind[TileKind(tile)];
    c.red_fives += (tile & kTileRedFive) != 0;
  }
  // The last tile in hand is taken as the winning one; CheckDiscardWin replaces it with the
  // discard. An empty hand gives -1, which EvaluateWin rejects.
  c.winning_kind = count > 0 ? TileKind(p.hand[count - 1]) : -1;
  c.meld_count = std::clamp(p.meld_count, 0, kMaxMelds);
  for (int m = 0; m < c.meld_count; ++m) {
    c.melds[m] = p.melds[m];
    for (int t = 0; t < std::clamp(p.melds[m].count, 0, 4); ++t)
      c.red_fives += (p.melds[m].tiles[t] & kTileRedFive) != 0;
  }
  c.round_wind = game.round_wind & 3;
  c.seat_wind = SeatOf(game, player);
  c.self_drawn = p.self_drawn;
  c.ready = p.ready;
  c.first_turn_ready = p.first_turn_ready;
  c.one_shot = p.one_shot;
  c.replacement_draw = p.replacement_draw;
  c.quad_robbed = p.quad_robbed;
  c.first_draw = p.first_draw_win;
  c.first_turn = p.first_turn_win;
  c.tiles_left = game.tiles_left;
  c.bonus_han = p.bonus_han;
  const std::vector<int> dora = DoraKinds(game, p.ready);
  // Caps the list at the room in dora_kinds, two entries for each possible indicator.
  c.dora_count = std::min<int>(static_cast<int>(dora.size()), 2 * kMaxDoraIndicators);
  for (int i = 0; i < c.dora_count; ++i) c.dora_kinds[i] = dora[static_cast<size_t>(i)];
  return c;
}

int32_t EvaluateWin(const WinContext& context, WinResult& result) {
  result = WinResult();
  int tiles = context.meld_count * 3;
  for (int kind = 0; kind < kKindCodeCount; ++kind) tiles += context.hand.of_kind[kind];
  // The winning tile must already be counted in the hand, also for a win on a discard. Melds count
  // as three tiles, so quads don't upset the total of 14.
  if (tiles != 14 || !IsFaceKind(context.winning_kind) || context.hand.of_kind[context.winning_kind] == 0) return 0;
  const HandFacts facts = FactsOf(context);
  DecompositionList readings;
  const bool discard_win = !context.self_drawn;
  if (DecomposeStandard(context.hand, context.melds, context.meld_count, context.winning_kind, discard_win, readings)) {
    WinResult best, trial;
    bool found = false;
    for (int r = 0; r < readings.count; ++r) {
      const Decomposition& d = readings.items[r];
      for (int part = 0; part < 5; ++part) {
        uint32_t sets[4];
        // A fresh copy for each part, so that the triplet opened below doesn't carry over to the
        // next placement.
        std::copy(d.sets, d.sets + 4, sets);
        if (part < 4) {
          // The winning tile can't have completed a set that was already laid as a meld.
          if (d.from_meld[part] || !CanHoldWinningTile(sets[part], context.winning_kind)) continue;
          // A concealed triplet completed by another player's discard is open.
          if (discard_win && (sets[part] & kSetConcealedTriplet)) {
            sets[part] = kOptionClaimTriplet | static_cast<uint32_t>(SetKind(sets[part]));
          }
        } else if (d.pair_kind != context.winning_kind) {
          continue;
        }
        trial = WinResult();
        ScoreStandardReading(context, facts, sets, d.pair_kind, part, trial);
        if (SettlePoints(context, trial) <= 0) continue;
        // Equal points are settled by han: for a non-dealer, 4 han cut to the first limit and 5
        // han both pay 8000, and the 5-han reading is kept. On a full tie the earlier reading
        // stays.
        if (!found || trial.points > best.points || (trial.points == best.points && HanSum(trial) > HanSum(best))) {
          trial.standard_form = true;
          trial.winning_part = part;
          trial.pair_word = static_cast<uint32_t>(d.pair_kind) | (part == 4 ? kPairTested : 0);
          std::copy(sets, sets + 4, trial.sets);
          best = trial;
          found = true;
        }
      }
    }
    if (found) {
      result = best;
      return result.points;
    }
  }
  // Seven pairs that also form runs, such as 112233 445566 77, are scored as sets above and don't
  // get here once such a reading pays.
  if (context.meld_count == 0 && ScoreIrregular(context, facts, result)) return SettlePoints(context, result);
  // ScoreIrregular may have written to the result before giving up, so it is cleared again.
  result = WinResult();
  return 0;
}

}  // namespace qn
