/*
 * Works out what one player may do and writes it as a list of option words into that player's
 * record, replacing the list before it. On a discard the hand is searched for claims and then the
 * win is judged; on the own turn quads, ready discards and the self-drawn win are tried in that
 * order. An option word packs a kind with two indices, hand positions or a meld index, so it holds
 * only while hand and melds keep their order. What-if hands are tried on a local WinContext,
 * leaving the record alone.
 */
#include "mahjong/mahjong_options.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_waits.h"

namespace qn {

namespace {

// A tile's face with its red mark: claims that differ only by which copy
// they use are one option, but a red five is a choice of its own.
uint32_t Face(uint32_t tile) { return (tile & kTileRedFive) | static_cast<uint32_t>(TileKind(tile)); }

void Publish(qnMahjongPlayer& player, std::vector<uint32_t> options, uint32_t kinds) {
  player.options = std::move(options);
  // The list is moved in first and the copy then taken from the player, because the moved
  // parameter no longer holds it.
  player.unfiltered_options = player.options;
  player.option_kinds = kinds;
}

void AddOnce(std::vector<uint32_t>& options, std::vector<uint64_t>& faces, uint64_t face, uint32_t option) {
  if (std::find(faces.begin(), faces.end(), face) != faces.end()) return;
  faces.push_back(face);
  options.push_back(option);
}

// A concealed quad is absent from the mask, so a player who laid one still counts as closed and
// may declare ready.
bool HasOpenMeld(const qnMahjongPlayer& p) {
  for (int m = 0; m < std::clamp(p.meld_count, 0, kMaxMelds); ++m) {
    if (p.melds[m].kind & (kOptionClaimTriplet | kOptionClaimQuad | kOptionClaimRun | kOptionAddedQuad)) return true;
  }
  return false;
}

// More than three quads laid by more than one player end claims.
bool FourQuadsBySeveral(const qnMahjongGame& game) {
  return game.quad_count > 3 && std::popcount(static_cast<uint32_t>(game.quad_player_mask)) > 1;
}

void AddClaims(const qnMahjongGame& game, const qnMahjongPlayer& p, int relation, uint32_t tile,
               std::vector<uint32_t>& options) {
  const int count = std::clamp(p.hand_count, 0, kMaxHandTiles);
  const int kind = TileKind(tile);
  std::vector<uint64_t> faces;
  // Runs only from the player on the left, and never of honours.
  if (relation == 1 && !IsHonourKind(kind)) {
    const int number = KindNumber(kind);
    for (int i = 0; i < count; ++i) {
      for (int j = i + 1; j < count; ++j) {
        const int a = TileKind(p.hand[i]), b = TileKind(p.hand[j]);
        if (KindSuit(a) != KindSuit(kind) || KindSuit(b) != KindSuit(kind)) continue;
        // Sorting lets the discard fill any place in the run: with a discard numbered 5, held 4
        // and 6 or held 6 and 7 both pass, held 4 and 7 do not.
        int n[3] = {KindNumber(a), KindNumber(b), number};
        std::sort(n, n + 3);
        if (n[1] != n[0] + 1 || n[2] != n[1] + 1 || a == b || a == kind || b == kind) continue;
        AddOnce(options, faces, uint64_t{Face(p.hand[i])} << 32 | Face(p.hand[j]), MakeOption(kOptionClaimRun, i, j));
      }
    }
  }
  faces.clear();
  int held = 0, first = -1;
  for (int i = 0; i < count; ++i) {
    if (TileKind(p.hand[i]) != kind) continue;
    ++held;
    if (first < 0) first = i;
    for (int j = i + 1; j < count; ++j) {
      if (TileKind(p.hand[j]) != kind) continue;
      // Two plain fives at 3 and 4 and a red one at 5 give two options, (3,4) and (3,5), while
      // (4,5) repeats the faces of (3,5).
      AddOnce(options, faces, uint64_t{Face(p.hand[i])} << 32 | Face(p.hand[j]), MakeOption(kOptionClaimTriplet, i, j));
    }
  }
  // Only the first position is stored; DecodeOptionWord counts on from it, so equal tiles have to
  // lie side by side in the hand.
  if (held >= 3) options.push_back(MakeOption(kOptionClaimQuad, first, 0));
  (void)game;
}

// The waits of a ready hand with the four tiles of a kind laid as a quad.
std::vector<int> WaitsWithQuad(qnMahjongGame& game, int player, int kind) {
  WinContext c = MakeWinContext(game, player);
  c.hand.of_kind[kind] = 0;
  if (c.meld_count >= kMaxMelds) return {};
  qnMahjongMeld& quad = c.melds[c.meld_count++];
  quad = {};
  for (int t = 0; t < 4; ++t) quad.tiles[t] = static_cast<uint32_t>(kind << 4 | t);
  quad.count = 4;
  quad.kind = kOptionConcealedQuad;
  return WaitingKinds(c);
}

// The last hand tile is taken to be the one just drawn; without it the counts are the hand that
// the ready player was waiting with.
std::vector<int> WaitsWithoutLastTile(qnMahjongGame& game, int player) {
  const qnMahjongPlayer& p = game.players[player];
  WinContext c = MakeWinContext(game, player);
  if (p.hand_count > 0) --c.hand.of_kind[TileKind(p.hand[std::clamp(p.hand_count, 1, kMaxHandTiles) - 1])];
  return WaitingKinds(c);
}

}  // namespace

void ComputeDiscardOptions(qnMahjongGame& game, int player, int discarder, uint32_t tile, bool claims_allowed) {
  if (!IsPlayer(game, player)) return;
  qnMahjongPlayer& p = game.players[player];
  std::vector<uint32_t> options;
  uint32_t kinds = 0;
  const int n = PlayerCount(game);
  // Counted in turn order from the discarder: player 0 after discarder 3 of four is -3 modulo 4,
  // which is 1, the seat that may claim runs.
  const int relation = NonNegativeModulo(static_cast<int64_t>(player) - discarder, n);
  // A barred player and the discarder still reach Publish, with an empty list, so options from an
  // earlier tile do not linger.
  if (player != discarder && !p.calls_barred) {
    if (claims_allowed && !p.ready && !FourQuadsBySeveral(game)) AddClaims(game, p, relation, tile, options);
    if (!p.discard_win_refused) {
      switch (CheckDiscardWin(game, player, tile)) {
        case DiscardWin::kAllowed: options.push_back(kOptionWinOnDiscard); break;
        case DiscardWin::kWaitDiscarded: options.push_back(kOptionRefusedWaitDiscarded); break;
        case DiscardWin::kRunEndDiscarded:
          options.push_back(kOptionRefusedRunEndDiscarded);
          kinds |= kOptionRefusedWaitDiscarded;  // both refusals show as one kind
          break;
        case DiscardWin::kNone: break;
      }
    }
  }
  // The run-end refusal adds no kind here, as the switch has already set the other refusal's bit
  // for it.
  for (uint32_t option : options) kinds |= OptionKind(option) == kOptionRefusedRunEndDiscarded ? 0 : OptionKind(option);
  Publish(p, std::move(options), kinds);
}

void ComputeOwnTurnOptions(qnMahjongGame& game, int player) {
  if (!IsPlayer(game, player)) return;
  qnMahjongPlayer& p = game.players[player];
  const int count = std::clamp(p.hand_count, 0, kMaxHandTiles);
  std::vector<uint32_t> options;
  if (game.tiles_left > 0 && !p.no_quad_this_turn) {
    std::vector<int> waits_before;
    if (p.ready) waits_before = WaitsWithoutLastTile(game, player);
    for (int i = 0; i < count; ++i) {
      const int kind = TileKind(p.hand[i]);
      bool first_of_kind = true;
      for (int j = 0; j < i; ++j) first_of_kind = first_of_kind && TileKind(p.hand[j]) != kind;
      if (!first_of_kind) continue;
      int held = 0, last = i;
      for (int j = i; j < count; ++j) {
        if (TileKind(p.hand[j]) == kind) {
          ++held;
          // The fourth tile may lie apart at the end: with copies at 2, 3, 4 and 13 the option
          // holds 2 and 13.
          last = j;
        }
      }
      if (held != 4) continue;
      // A ready player may lay the quad only if it leaves the waits exactly as they were.
      if (p.ready && WaitsWithQuad(game, player, kind) != waits_before) continue;
      options.push_back(MakeOption(kOptionConcealedQuad, i, last));
    }
    for (int i = 0; i < count; ++i) {
      for (int m = 0; m < std::clamp(p.meld_count, 0, kMaxMelds); ++m) {
        const qnMahjongMeld& meld = p.melds[m];
        if (OptionKind(meld.kind) == kOptionClaimTriplet && meld.count > 0 &&
            TileKind(meld.tiles[0]) == TileKind(p.hand[i])) {
          options.push_back(MakeOption(kOptionAddedQuad, i, m));
        }
      }
    }
  }
  if (!p.ready && !HasOpenMeld(p) && game.points[player] >= kReadyDeposit && game.tiles_left >= PlayerCount(game) &&
      !p.ready_barred) {
    for (int i = 0; i < count; ++i) {
      // Each position is tried by itself, so two copies of one useful tile give two ready options.
      if (!WaitsAfterDiscard(game, player, i).empty()) options.push_back(MakeOption(kOptionReady, i, 0));
    }
  }
  WinResult result;
  WinContext context = MakeWinContext(game, player);
  context.self_drawn = true;
  if (EvaluateWin(context, result) > 0) options.push_back(kOptionSelfDrawnWin);
  uint32_t kinds = 0;
  for (uint32_t option : options) kinds |= OptionKind(option);
  Publish(p, std::move(options), kinds);
}

}  // namespace qn
