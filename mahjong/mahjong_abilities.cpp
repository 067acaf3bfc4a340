/*
 * Decides when a computer player's ability fires in a two-player game and carries out its effect
 * on points, flags or the wall. The Check functions test the moment and arm the ability through
 * ArmAbility; ApplyAnnouncedAbilities later lets the three flag-changing abilities act, while
 * player 0's act as soon as they are armed. The two wall functions work separately at a draw or a
 * quad and only exchange tiles between draw indexes, so the set of tiles stays the same. An
 * ability that has acted is disarmed and marked used.
 */
#include "mahjong/mahjong_abilities.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "mahjong/mahjong_arrange_table.h"
#include "mahjong/mahjong_computer_player.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_waits.h"

namespace qn {

namespace {

// The character type that owns each ability.
constexpr int kAbilityCharacter[kAbilityCount] = {0, 1, 2, 3, 4, 5, 8, 9};

// A meld whose kind has none of these bits leaves the hand concealed. The clamp keeps a bad
// meld_count from indexing past the melds.
bool IsOpen(const qnMahjongPlayer& p) {
  for (int m = 0; m < std::clamp(p.meld_count, 0, kMaxMelds); ++m) {
    if (p.melds[m].kind & (kOptionClaimTriplet | kOptionClaimQuad | kOptionClaimRun | kOptionAddedQuad)) return true;
  }
  return false;
}

// Clearing armed keeps ApplyAnnouncedAbilities from applying the same arming twice; used stays set
// for the checks that allow an ability only once.
void MarkUsed(qnMahjongAbility& ability) {
  ability.armed = 0;
  ability.used = 1;
}

// Whether a computer player of a two-player game owns the ability.
bool HasAbility(const qnMahjongGame& game, int player, int ability) {
  return PlayerCount(game) == 2 && player >= 1 && IsPlayer(game, player) &&
         CharacterType(game, player) == kAbilityCharacter[ability];
}

// Whether the player could declare ready now, holding 14 tiles.
bool CanDeclareReady(qnMahjongGame& game, int player) {
  const qnMahjongPlayer& p = game.players[player];
  // At least one tile per player must remain, so two players need tiles_left of 2 or more.
  if (p.ready || IsOpen(p) || game.points[player] < kReadyDeposit || game.tiles_left < PlayerCount(game) ||
      p.ready_barred) {
    return false;
  }
  // One discard that leaves a wait is enough, so the search ends at the first.
  for (int i = 0; i < std::clamp(p.hand_count, 0, kMaxHandTiles); ++i) {
    if (!WaitsAfterDiscard(game, player, i).empty()) return true;
  }
  return false;
}

// Callers have passed HasAbility, so the player is never 0 here: firing arms the ability without
// applying it.
bool Fire(qnMahjongGame& game, int player, int ability) { return ArmAbility(game, player, ability); }

// Abilities outside the three cases return before MarkUsed and therefore stay armed.
void ApplyAbility(qnMahjongGame& game, int player, int ability) {
  qnMahjongPlayer& p = game.players[player];
  switch (ability) {
    case kAbilityBonusHan: ++p.bonus_han; break;
    case kAbilityBarReady:
      for (int other = 0; other < PlayerCount(game); ++other) {
        if (other == player) continue;
        qnMahjongPlayer& q = game.players[other];
        // Only a player who had declared gets the deposit back, and it comes out of the table's
        // deposits, which stop at 0. The bar below applies whether or not that player was ready.
        if (q.ready) {
          // Points come from the script's setup: the refund must not wrap.
          game.points[other] =
              static_cast<int32_t>(std::min<int64_t>(int64_t{game.points[other]} + kReadyDeposit, INT32_MAX));
          game.deposits = std::max(game.deposits - 1, 0);
        }
        q.ready_barred = 1;
        q.ready = 0;
        q.one_shot = 0;
      }
      break;
    case kAbilityBarCalls:
      for (int other = 0; other < PlayerCount(game); ++other) {
        if (other != player) game.players[other].calls_barred = 1;
      }
      break;
    default: return;
  }
  MarkUsed(p.abilities[ability]);
}

}  // namespace

// For player 0 the three immediate abilities are already disarmed and used on return, while
// to_announce stays set.
bool ArmAbility(qnMahjongGame& game, int player, int ability) {
  if (!IsPlayer(game, player) || ability < 0 || ability >= kAbilityCount) return false;
  qnMahjongAbility& slot = game.players[player].abilities[ability];
  slot.armed = 1;
  slot.to_announce = 1;
  if (player == 0 && (ability == kAbilityBonusHan || ability == kAbilityBarReady || ability == kAbilityBarCalls)) {
    ApplyAbility(game, player, ability);
  }
  return true;
}

// Leaves used and to_announce alone, so a spent ability remains spent.
bool DisarmAbilities(qnMahjongGame& game, int player) {
  if (!IsPlayer(game, player)) return false;
  for (qnMahjongAbility& ability : game.players[player].abilities) ability.armed = 0;
  return true;
}

void ApplyAnnouncedAbilities(qnMahjongGame& game, int player) {
  if (!IsPlayer(game, player)) return;
  for (int ability : {kAbilityBonusHan, kAbilityBarReady, kAbilityBarCalls}) {
    if (game.players[player].abilities[ability].armed) ApplyAbility(game, player, ability);
  }
}

// The owners in kAbilityCharacter all differ, so at most one of the four ability branches can
// match a player.
bool CheckTurnStartAbilities(qnMahjongGame& game, int player) {
  if (!IsPlayer(game, player) || PlayerCount(game) != 2 || player == 0) return false;
  const qnMahjongPlayer& p = game.players[player];
  const int per_player = game.tiles_left / PlayerCount(game);
  // The division rounds down: 6 tiles left give 3 per player and pass, 5 give 2 and do not.
  if (HasAbility(game, player, kAbilityBonusHan) && per_player > 2 && !p.ready && CanDeclareReady(game, player)) {
    return Fire(game, player, kAbilityBonusHan);
  }
  const qnMahjongAbility& extra = p.abilities[kAbilityExtraDraw];
  // For two players this is 2 to 11 tiles left. The armed flag is tested as well as used because
  // this ability is not applied by ApplyAbility and can remain armed over several turns.
  if (HasAbility(game, player, kAbilityExtraDraw) && !extra.armed && !extra.used && per_player >= 1 &&
      per_player <= 5 && (p.ready || CanDeclareReady(game, player))) {
    return Fire(game, player, kAbilityExtraDraw);
  }
  if (HasAbility(game, player, kAbilityBarReady) && !p.abilities[kAbilityBarReady].used && !p.ready) {
    for (int other = 0; other < PlayerCount(game); ++other) {
      if (other != player && game.players[other].ready) return Fire(game, player, kAbilityBarReady);
    }
  }
  // Player 0's declaration is reason enough; otherwise at least 12 tiles must be left and the
  // player must be able to declare.
  if (HasAbility(game, player, kAbilityBarCalls) && !p.abilities[kAbilityBarCalls].used &&
      (game.players[0].ready || (game.tiles_left >= 6 * PlayerCount(game) && CanDeclareReady(game, player)))) {
    return Fire(game, player, kAbilityBarCalls);
  }
  return false;
}

bool CheckBeforeDrawAbility(qnMahjongGame& game, int player) {
  if (!HasAbility(game, player, kAbilityClaimAnyDiscard)) return false;
  const qnMahjongPlayer& p = game.players[player];
  if (p.calls_barred || p.ready || CanDeclareReady(game, player)) return false;
  // A concealed hand waits until 9 or fewer tiles are left (9 / 2 = 4); an open one may fire
  // earlier.
  if (!IsOpen(p) && game.tiles_left / PlayerCount(game) > 4) return false;
  return Fire(game, player, kAbilityClaimAnyDiscard);
}

bool CheckAfterWinAbility(qnMahjongGame& game, int player, int winner, int32_t gain) {
  if (player == winner || !HasAbility(game, player, kAbilityAfterWin)) return false;
  // Stays quiet when the win is small and the player keeps more than 8000 after subtracting it.
  // With 20000 points a gain of 3900 leaves 16100 and does not fire; with 11000 it leaves 7100 and
  // does. A gain of 8000 or more fires at any score. The 64-bit subtraction cannot overflow.
  if (static_cast<int64_t>(game.points[player]) - gain > 8000 && gain < 8000) return false;
  return Fire(game, player, kAbilityAfterWin);
}

bool CheckReadyAbility(qnMahjongGame& game, int player) {
  if (!HasAbility(game, player, kAbilityDrawWait)) return false;
  const qnMahjongPlayer& p = game.players[player];
  if (p.abilities[kAbilityDrawWait].used || p.ready_barred) return false;
  return Fire(game, player, kAbilityDrawWait);
}

bool CheckQuadAbility(qnMahjongGame& game, int player) {
  // The bar on calls blocks this ability for the player's own quads too.
  if (!HasAbility(game, player, kAbilityQuadIndicator) || game.players[player].calls_barred) return false;
  return Fire(game, player, kAbilityQuadIndicator);
}

// Takes the first free tile of a waiting kind at or after the live draw index and exchanges it
// with the tile there. If the live tile already fits, the exchange changes nothing. A barred
// player, an empty wait list or no matching tile leaves the wall as it is, yet the ability still
// counts as used.
void FixDrawOnAWait(qnMahjongGame& game, int player, int ability) {
  if (!IsPlayer(game, player) || ability < 0 || ability >= kAbilityCount) return;
  qnMahjongPlayer& p = game.players[player];
  if (!p.ready_barred) {
    const std::vector<int> waits = WaitingKinds(MakeWinContext(game, player));
    const int live = NonNegativeModulo(game.live_draw_index, kTileCount);
    for (int k = live; k < kTileCount && !waits.empty(); ++k) {
      const uint32_t tile = TileAtDrawIndex(game, k);
      if (tile & (kTileTaken | kTileTurnedOver)) continue;
      if (std::find(waits.begin(), waits.end(), TileKind(tile)) == waits.end()) continue;
      ExchangeDrawIndexes(game, k, live);
      break;
    }
  }
  MarkUsed(p.abilities[ability]);
}

// The target comes from the current indicator count, so this must run before the quad's own
// indicator is counted.
void TurnUpQuadIndicator(qnMahjongGame& game, int player, int quad_kind) {
  if (!IsPlayer(game, player)) return;
  // With every indicator turned over the next position would lie in the
  // live wall: there is none left to rig.
  if (game.dora_indicators < kMaxDoraIndicators) {
    const int target = IndicatorDrawIndex(std::max(game.dora_indicators, 0), false);
    // An indicator makes the kind after it the dora, so a quad of fives needs a four here.
    const int wanted = PreviousKind(quad_kind);
    for (int k = NonNegativeModulo(game.live_draw_index, kTileCount); k < kTileCount; ++k) {
      const uint32_t tile = TileAtDrawIndex(game, k);
      // Taken tiles and indicators already showing must not move; if no free tile of the kind
      // remains, the wall stays unchanged.
      if ((tile & (kTileTaken | kTileTurnedOver)) || TileKind(tile) != wanted) continue;
      ExchangeDrawIndexes(game, k, target);
      break;
    }
  }
  MarkUsed(game.players[player].abilities[kAbilityQuadIndicator]);
}

}  // namespace qn
