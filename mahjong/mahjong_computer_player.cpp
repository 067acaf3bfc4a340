/*
 * Decides for the computer players by valuing hands and picking among the options already listed
 * for the player. WaitValue is the common measure: it multiplies the points of each possible win
 * by the copies of the wait still unseen, and discards, ready declarations and ability claims are
 * compared by it. Claims on a discard follow the character's mask of triplet classes first and the
 * hope of a ready hand second. When no discard leaves waits of any value, ChooseDiscard falls back
 * on a score of groups and neighbours.
 */
#include "mahjong/mahjong_computer_player.h"

#include <algorithm>
#include <vector>

#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_waits.h"
#include "mahjong/mahjong_win_evaluation.h"

namespace qn {

namespace {

// Indexed by character type; the bits are the classes TripletClass answers. Each nonzero mask
// contains bit 1, the class of value honours already discarded once, and only type 14 (39 = 32 + 4
// + 2 + 1) has a bit for suited triplets.
constexpr uint32_t kClaimMasks[20] = {0, 3, 1, 3, 1, 1, 7, 0, 1, 3, 0, 1, 3, 3, 39, 3, 3, 3, 7, 3};
// Both weight tables are indexed by the three-bit pattern NeighbourBonus builds, and each is the
// other read backwards.
constexpr int kLowerWeights[8] = {100, 95, 80, 100, 90, 20, 10, 100};
constexpr int kUpperWeights[8] = {100, 10, 20, 90, 100, 80, 95, 100};
constexpr int kNumberBonus[9] = {0, 1, 2, 3, 3, 3, 2, 1, 0};

// A concealed quad is not in the mask, so a hand with only such melds still counts as closed.
bool HandIsOpen(const qnMahjongPlayer& p) {
  for (int m = 0; m < std::clamp(p.meld_count, 0, kMaxMelds); ++m) {
    if (p.melds[m].kind & (kOptionClaimTriplet | kOptionClaimQuad | kOptionClaimRun | kOptionAddedQuad)) return true;
  }
  return false;
}

int HeldInHand(const qnMahjongPlayer& p, int kind) {
  int held = 0;
  for (int i = 0; i < std::clamp(p.hand_count, 0, kMaxHandTiles); ++i) held += TileKind(p.hand[i]) == kind;
  return held;
}

// A suited kind with neither neighbouring kind in the hand (a 1 has no lower
// and a 9 no upper neighbour); honours always stand alone.
bool StandsAlone(const qnMahjongPlayer& p, int kind) {
  if (IsHonourKind(kind)) return true;
  const int number = KindNumber(kind);
  // The number tests keep the lookup inside the suit. A gap of two does not count as a neighbour:
  // a 5 held with only a 3 still stands alone.
  return !(number > 0 && HeldInHand(p, kind - 1) > 0) && !(number < 8 && HeldInHand(p, kind + 1) > 0);
}

// Copies of a kind in any discard list, the offered tile itself left out.
bool KindDiscardedBefore(const qnMahjongGame& game, int kind, uint32_t offered) {
  for (const qnMahjongDiscards& list : game.discards) {
    for (int i = 0; i < std::clamp(list.count, 0, kMaxDiscards); ++i) {
      const uint32_t tile = list.tiles[i];
      // Only the low ten bits are compared, so flags set on the listed word do not make the
      // offered tile look like another copy.
      if (TileKind(tile) == kind && (tile & 0x3ffu) != (offered & 0x3ffu)) return true;
    }
  }
  return false;
}

// The class of a triplet claim: which characters want it.
uint32_t TripletClass(const qnMahjongGame& game, int player, uint32_t tile, bool* value_honour) {
  // Suited tiles answer 0x30 when standing alone and 0x20 otherwise. Dragons and a wind that is
  // either seat or round wind answer 4, a wind that is both answers 2, and other winds answer 0,
  // which no mask matches.
  const qnMahjongPlayer& p = game.players[player];
  const int kind = TileKind(tile);
  *value_honour = false;
  if (!IsHonourKind(kind)) return StandsAlone(p, kind) ? 0x30 : 0x20;
  uint32_t m = 0;
  if (IsDragonKind(kind)) {
    m = 4;
  } else {
    // Winds are numbered like seats, so the dealer's wind is 0 and seat 2 has wind 2.
    const bool seat = KindNumber(kind) == SeatOf(game, player), round = KindNumber(kind) == (game.round_wind & 3);
    m = seat && round ? 2 : (seat || round ? 4 : 0);
  }
  if (m != 0) {
    *value_honour = true;
    // An earlier discard of the kind leaves fewer copies to wait for, and class 1 is wanted by
    // each character whose mask is not 0.
    if (KindDiscardedBefore(game, kind, tile)) m = 1;
  }
  return m;
}

// Whether making the claim and then some discard leaves a ready hand.
bool ClaimLeadsToReady(qnMahjongGame& game, int player, uint32_t option, uint32_t tile) {
  const qnMahjongPlayer& p = game.players[player];
  const int count = std::clamp(p.hand_count, 0, kMaxHandTiles);
  const int c = OptionIndexC(option);
  // A quad is tried as a triplet made of the hand tiles at c and c + 1 and the offered tile, which
  // relies on equal tiles lying side by side.
  const int d = OptionKind(option) == kOptionClaimQuad ? c + 1 : OptionIndexD(option);
  if (c >= count || d >= count || c == d) return false;
  WinContext context = MakeWinContext(game, player);
  // A full meld list has no room for the trial meld written below.
  if (context.meld_count >= kMaxMelds) return false;
  --context.hand.of_kind[TileKind(p.hand[c])];
  --context.hand.of_kind[TileKind(p.hand[d])];
  qnMahjongMeld& meld = context.melds[context.meld_count++];
  meld = {};
  meld.tiles[0] = p.hand[c];
  meld.tiles[1] = p.hand[d];
  meld.tiles[2] = tile;
  meld.count = 3;
  meld.kind = OptionKind(option);
  // Trying each kind once is enough, since equal tiles leave the same hand. The count is put back
  // before the answer is looked at, so the next trial starts from the full hand.
  for (int kind = 0; kind < kKindCodeCount; ++kind) {
    if (context.hand.of_kind[kind] == 0) continue;
    --context.hand.of_kind[kind];
    const bool ready = !WaitingKinds(context).empty();
    ++context.hand.of_kind[kind];
    if (ready) return true;
  }
  return false;
}

// The base score of a group of equal tiles, before its neighbours.
int GroupBase(int kind, int count) {
  // A pair is worth a tenth of a triplet: two dragons give 1200, three middle tiles 10000, two
  // winds 1100. Four of a kind score the same as three.
  if (count < 2) return 0;
  int full = 10000;
  if (IsWindKind(kind) || IsTerminalKind(kind)) full = 11000;
  if (IsDragonKind(kind)) full = 12000;
  return count == 2 ? full / 10 : full;
}

int NeighbourBonus(const KindCounts& hand, int kind) {
  const int suit = KindSuit(kind), n = KindNumber(kind);
  // Numbers outside 0-8 count as absent, which keeps lookups near a 1 or 9 from reaching codes
  // outside the suit.
  auto present = [&](int number) { return number >= 0 && number < 9 && hand.of_kind[suit * 16 + number] > 0; };
  // The bits stand for the numbers three, four and five above the tile; with none of them present
  // both weights are 100.
  const int pattern = (present(n + 3) ? 1 : 0) | (present(n + 4) ? 2 : 0) | (present(n + 5) ? 4 : 0);
  int bonus = kNumberBonus[n];
  const bool up1 = present(n + 1), up2 = present(n + 2), down1 = present(n - 1), down2 = present(n - 2);
  // In a lone 4-5-6 each tile gets 1003: the 4 has two tiles above it (100 * 10), the 5 has one on
  // each side (500 + 500), the 6 has two below, and each adds a number bonus of 3.
  if (up1 && up2) {
    bonus += kUpperWeights[pattern] * 10;
  } else if (up1) {
    bonus += kUpperWeights[pattern] * 5;
  } else if (up2) {
    bonus += kUpperWeights[pattern];
  }
  if (down1 && down2) {
    bonus += kLowerWeights[pattern] * 10;
  } else if (down1) {
    bonus += kLowerWeights[pattern] * 5;
  } else if (down2) {
    bonus += kLowerWeights[pattern];
  }
  return bonus;
}

// The value of a 13-tile hand's waits: the points of each win times the
// copies of its wait not yet seen.
int64_t WaitValue(const WinContext& thirteen, const int* unseen) {
  int64_t value = 0;
  for (int wait : WaitingKinds(thirteen)) {
    // A wait whose copies are all in sight adds nothing, so the evaluation is skipped.
    if (unseen[wait] <= 0) continue;
    // A fresh copy for each wait keeps the winning tile of one trial out of the next. A wait worth
    // 2000 with three copies unseen and one worth 8000 with a single copy add up to 14000.
    WinContext context = thirteen;
    ++context.hand.of_kind[wait];
    context.winning_kind = wait;
    WinResult result;
    value += static_cast<int64_t>(EvaluateWin(context, result)) * unseen[wait];
  }
  return value;
}

}  // namespace

int CharacterType(const qnMahjongGame& game, int player) {
  if (player < 0 || player >= kMaxPlayers) return 0;
  const int type = game.live_setup[kSetupCharacterTypes + player];
  return type >= 0 && type < 20 ? type : 0;
}

uint32_t CharacterClaimMask(int character_type) {
  return character_type >= 0 && character_type < 20 ? kClaimMasks[character_type] : 0;
}

void UnseenCounts(const qnMahjongGame& game, int player, int unseen[kKindCodeCount]) {
  std::fill(unseen, unseen + kKindCodeCount, 4);
  for (const qnMahjongDiscards& list : game.discards) {
    for (int i = 0; i < std::clamp(list.count, 0, kMaxDiscards); ++i) {
      // A claimed discard also lies in somebody's meld and is counted there, so counting it here
      // as well would take it off twice.
      if (!(list.tiles[i] & kTileClaimed)) --unseen[TileKind(list.tiles[i])];
    }
  }
  for (const qnMahjongPlayer& p : game.players) {
    for (int m = 0; m < std::clamp(p.meld_count, 0, kMaxMelds); ++m) {
      for (int t = 0; t < std::clamp(p.melds[m].count, 0, 4); ++t) --unseen[TileKind(p.melds[m].tiles[t])];
    }
  }
  if (player >= 0 && player < kMaxPlayers) {
    const qnMahjongPlayer& own = game.players[player];
    for (int i = 0; i < std::clamp(own.hand_count, 0, kMaxHandTiles); ++i) --unseen[TileKind(own.hand[i])];
  }
  // Counts are held at 0 or more. Codes that no tile has also start from 4, so callers should look
  // up only real kinds.
  for (int kind = 0; kind < kKindCodeCount; ++kind) unseen[kind] = std::max(unseen[kind], 0);
}

int64_t DiscardExpectedValue(qnMahjongGame& game, int player, int hand_index) {
  if (!IsPlayer(game, player)) return 0;
  const qnMahjongPlayer& p = game.players[player];
  if (hand_index < 0 || hand_index >= std::clamp(p.hand_count, 0, kMaxHandTiles)) return 0;
  WinContext context = MakeWinContext(game, player);
  --context.hand.of_kind[TileKind(p.hand[hand_index])];
  // Points can depend on red fives, so throwing a red five may be valued differently from throwing
  // a plain one of the same kind. This is why discards are valued by hand index and not by kind.
  if (p.hand[hand_index] & kTileRedFive) --context.red_fives;
  int unseen[kKindCodeCount];
  UnseenCounts(game, player, unseen);
  return WaitValue(context, unseen);
}

uint32_t ChooseClaim(qnMahjongGame& game, int player, uint32_t tile) {
  if (!IsPlayer(game, player)) return 0;
  const qnMahjongPlayer& p = game.players[player];
  // A win is looked for in the whole list first, so it is taken wherever it stands among the
  // options.
  for (uint32_t option : p.options) {
    if (OptionKind(option) == kOptionWinOnDiscard) return option;
  }
  const uint32_t mask = CharacterClaimMask(CharacterType(game, player));
  const bool open = HandIsOpen(p);
  const int kind = TileKind(tile);
  // The first acceptable option in list order is taken. A closed hand makes calls outside the
  // character's classes only when fewer than six tiles per player are left, that is below 24 with
  // four players and 12 with two.
  for (uint32_t option : p.options) {
    const uint32_t option_kind = OptionKind(option);
    if (option_kind != kOptionClaimTriplet && option_kind != kOptionClaimQuad && option_kind != kOptionClaimRun)
      continue;
    if (option_kind == kOptionClaimQuad && open && StandsAlone(p, kind)) return option;
    if (option_kind == kOptionClaimTriplet) {
      // With three copies in hand the triplet is already complete, so calling would only open the
      // hand.
      if (HeldInHand(p, kind) >= 3) continue;
      bool value_honour = false;
      const uint32_t triplet_class = TripletClass(game, player, tile, &value_honour);
      // An open hand takes a value honour whatever the character, even one whose mask is 0.
      if ((value_honour && open) || (triplet_class & mask)) return option;
    }
    // Other calls only late in the hand or once it is open, and only
    // towards a ready hand.
    if (!open && game.tiles_left >= 6 * PlayerCount(game)) continue;
    // A hand that is already ready is not broken up for a call.
    if (IsReadyHand(game, player)) continue;
    if (ClaimLeadsToReady(game, player, option, tile)) return option;
  }
  return 0;
}

uint32_t ChooseReadyDeclaration(qnMahjongGame& game, int player) {
  if (!IsPlayer(game, player)) return 0;
  // Character 4 declares only in a narrow stretch of the wall: the division is whole, so with four
  // players it means 20 to 23 tiles left.
  if (CharacterType(game, player) == 4 && game.tiles_left / PlayerCount(game) != 5) return 0;
  qnMahjongPlayer& p = game.players[player];
  uint32_t best = 0;
  int64_t best_value = 0;
  for (uint32_t option : p.options) {
    if (OptionKind(option) != kOptionReady) continue;
    const int64_t value = DiscardExpectedValue(game, player, OptionIndexC(option));
    // Starting from 0 with a strict comparison refuses declarations whose waits are worth nothing,
    // and gives ties to the earlier option.
    if (value > best_value) {
      best_value = value;
      best = option;
    }
  }
  if (best) p.ready_discard_index = OptionIndexC(best);
  return best;
}

uint32_t ChooseOwnTurnAction(qnMahjongGame& game, int player) {
  if (!IsPlayer(game, player)) return 0;
  const qnMahjongPlayer& p = game.players[player];
  for (uint32_t option : p.options) {
    if (OptionKind(option) == kOptionSelfDrawnWin) return option;
  }
  for (uint32_t option : p.options) {
    // ChooseReadyDeclaration compares all ready options by itself, so the first one found is
    // enough to ask it once. If it declines, the quads below are still considered.
    if (OptionKind(option) != kOptionReady) continue;
    const uint32_t ready = ChooseReadyDeclaration(game, player);
    if (ready) return ready;
    break;
  }
  const int count = std::clamp(p.hand_count, 0, kMaxHandTiles);
  for (uint32_t option : p.options) {
    const uint32_t kind = OptionKind(option);
    if (kind != kOptionConcealedQuad && kind != kOptionAddedQuad && kind != kOptionClaimQuad) continue;
    const int c = OptionIndexC(option);
    // A quad is made only when no neighbouring kind is held: four 5s next to a 6 stay in the hand,
    // while honours pass.
    if (c < count && StandsAlone(p, TileKind(p.hand[c]))) return option;
  }
  return 0;
}

int ChooseDiscard(qnMahjongGame& game, int player) {
  if (!IsPlayer(game, player)) return -1;
  const qnMahjongPlayer& p = game.players[player];
  const int count = std::clamp(p.hand_count, 0, kMaxHandTiles);
  int best_index = -1;
  int64_t best_value = 0;
  // A discard gets a value above 0 only when it leaves waits with unseen copies. Equal values go
  // to the lower hand index.
  for (int i = 0; i < count; ++i) {
    const int64_t value = DiscardExpectedValue(game, player, i);
    if (value > best_value) {
      best_value = value;
      best_index = i;
    }
  }
  if (best_index >= 0) return best_index;

  KindCounts hand;
  for (int i = 0; i < count; ++i) ++hand.of_kind[TileKind(p.hand[i])];
  int lowest_kind = -1;
  int64_t lowest_score = 0;
  for (int kind = 0; kind < kKindCodeCount; ++kind) {
    if (hand.of_kind[kind] == 0) continue;
    int64_t score = GroupBase(kind, hand.of_kind[kind]);
    if (IsHonourKind(kind)) {
      // A single dragon scores 5, a single wind 0 and an isolated middle number 3, so among lone
      // tiles winds, 1s and 9s go first.
      score += IsDragonKind(kind) ? 5 : 0;
    } else {
      score += NeighbourBonus(hand, kind);
    }
    if (lowest_kind < 0 || score <= lowest_score) {  // the later kind wins ties
      lowest_kind = kind;
      lowest_score = score;
    }
  }
  for (int i = 0; i < count; ++i) {
    if (TileKind(p.hand[i]) == lowest_kind) return i;
  }
  // Reached only with an empty hand, where it answers -1; otherwise the lowest kind came from the
  // hand and was found above.
  return count - 1;
}

}  // namespace qn

namespace qn {

int ChooseAbilityClaim(qnMahjongGame& game, int player, const std::vector<uint32_t>& candidates) {
  if (PlayerCount(game) != 2 || !IsPlayer(game, player)) return -1;
  const qnMahjongPlayer& p = game.players[player];
  const int count = std::clamp(p.hand_count, 0, kMaxHandTiles);
  int unseen[kKindCodeCount];
  // One set of counts serves all candidates, because a claim only moves tiles the player already
  // sees.
  UnseenCounts(game, player, unseen);
  const WinContext now = MakeWinContext(game, player);
  const int64_t base = WaitValue(now, unseen);
  int best = -1;
  // Starting from the value of the present waits means a claim must beat leaving the hand as it
  // is.
  int64_t best_sum = base;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const uint32_t option = candidates[i];
    // A low byte of 70 means discarder 1 and discard index 6.
    const int discarder = static_cast<int>((option & 0xff) / 64), index = static_cast<int>(option & 63);
    if (!IsPlayer(game, discarder) || index >= std::clamp(game.discards[discarder].count, 0, kMaxDiscards)) continue;
    const int c = OptionIndexC(option);
    const int d = OptionKind(option) == kOptionClaimQuad ? c + 1 : OptionIndexD(option);
    if (c >= count || d >= count || c == d || now.meld_count >= kMaxMelds) continue;
    WinContext claimed = now;
    --claimed.hand.of_kind[TileKind(p.hand[c])];
    --claimed.hand.of_kind[TileKind(p.hand[d])];
    qnMahjongMeld& meld = claimed.melds[claimed.meld_count++];
    meld = {};
    meld.tiles[0] = p.hand[c];
    meld.tiles[1] = p.hand[d];
    meld.tiles[2] = game.discards[discarder].tiles[index];
    meld.count = 3;
    meld.kind = OptionKind(option);
    // Every tile of the hand is a possible discard; equal tiles are equal choices.
    int64_t sum = 0;
    for (int kind = 0; kind < kKindCodeCount; ++kind) {
      const int held = claimed.hand.of_kind[kind];
      if (held == 0) continue;
      --claimed.hand.of_kind[kind];
      // The values of all discards are added up, not just the best one. The held count was read
      // before the tile was taken out, so a pair whose discard is worth 3000 adds 6000.
      sum += WaitValue(claimed, unseen) * held;
      ++claimed.hand.of_kind[kind];
    }
    if (sum > best_sum) {
      best_sum = sum;
      best = static_cast<int>(i);
    }
  }
  return best;
}

}  // namespace qn
