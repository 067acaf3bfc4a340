/*
 * Moves tiles between wall, hands, discards and melds, and logs these moves in the event as three
 * words: tile, origin, destination. Functions work on the shared game record: they first check
 * players, counts and indexes, then copy a tile's face, log the move, and only then re-sort the
 * hand, because hand indexes are valid only until that sort. Wall and discard tiles are flagged in
 * place, so positions stay stable. A discard or an added fourth tile ends by recomputing the
 * options of the seated players, so flags describing the offer must be set before that.
 */
#include "mahjong/mahjong_table_moves.h"

#include <algorithm>

#include "mahjong/mahjong_abilities.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_options.h"

namespace qn {

namespace {

int32_t TripleWord(uint32_t word) { return static_cast<int32_t>(word); }

// Wraps any position into the wall, then splits it into a side and an index along that side.
uint32_t WallLocation(int position) {
  const int p = NonNegativeModulo(position, kTileCount);
  return MakeLocation(TileArea::kWall, p / kWallSideTiles, p % kWallSideTiles);
}
uint32_t HandLocation(int player, int index) { return MakeLocation(TileArea::kHand, player, index); }
uint32_t DiscardLocation(int player, int index) { return MakeLocation(TileArea::kDiscards, player, index); }
// Meld number and slot share one index: meld 2, slot 3 gives 2 * 16 + 3 = 35. Slots run from 0 to
// 3, so two melds never overlap.
uint32_t MeldLocation(int player, int meld, int slot) {
  return MakeLocation(TileArea::kMeld, player, meld * 16 + slot);
}

void AddTriple(MahjongEvent& event, uint32_t tile, uint32_t from, uint32_t to) {
  event.push_back(TripleWord(tile));
  event.push_back(TripleWord(from));
  event.push_back(TripleWord(to));
}

// The clamp lets callers use the result directly as a loop bound or array index, even if the
// stored count is out of range.
int HandCount(const qnMahjongPlayer& p) { return std::clamp(p.hand_count, 0, kMaxHandTiles); }

// Takes the wall tile at a draw index into the hand; false when the hand is full.
bool TakeWallTile(qnMahjongGame& game, int player, int draw_index, MahjongEvent& event) {
  qnMahjongPlayer& p = game.players[player];
  const int slot = HandCount(p);
  if (slot >= kMaxHandTiles) return false;
  const int position = DrawIndexPosition(game, draw_index);
  uint32_t& wall_tile = WallTileAt(game, position);
  const uint32_t tile = TileFace(wall_tile);
  // The face was copied first, so the hand's copy carries no flag, while the wall keeps the tile
  // marked and Drawable skips it from now on.
  wall_tile |= kTileTaken;
  p.hand[slot] = tile;
  p.hand_count = slot + 1;
  p.last_drawn = tile;
  game.last_wall_side = NonNegativeModulo(position, kTileCount) / kWallSideTiles;
  game.last_wall_index = NonNegativeModulo(position, kTileCount) % kWallSideTiles;
  AddTriple(event, tile, WallLocation(position), HandLocation(player, slot));
  return true;
}

// An indicator still lies in the wall after it is turned over, so both flags have to rule a tile
// out.
bool Drawable(qnMahjongGame& game, int draw_index) {
  return !(TileAtDrawIndex(game, draw_index) & (kTileTaken | kTileTurnedOver));
}

// Marks hand tiles taken and closes the gaps.
void TakeFromHand(qnMahjongPlayer& p, const int* indexes, int count) {
  // Every index is marked before the sort, since sorting in between would shift the remaining
  // ones.
  for (int i = 0; i < count; ++i) p.hand[indexes[i]] |= kTileTaken;
  SortHand(p);
}

// Hand indexes that exist and differ from each other.
bool DistinctHandIndexes(const qnMahjongPlayer& p, const int* indexes, int count) {
  for (int i = 0; i < count; ++i) {
    if (indexes[i] < 0 || indexes[i] >= HandCount(p)) return false;
    for (int j = 0; j < i; ++j) {
      if (indexes[i] == indexes[j]) return false;
    }
  }
  return true;
}

}  // namespace

// Walks the shared live index forward, wrapping at the end of the wall, until a drawable tile
// turns up. The index moves on before the test, so skipped tiles are not probed by the next draw.
// False means that a full round found nothing or that the hand is full.
bool DrawLiveTile(qnMahjongGame& game, int player, MahjongEvent& event) {
  if (!IsPlayer(game, player)) return false;
  for (int probe = 0; probe < kTileCount; ++probe) {
    const int k = NonNegativeModulo(game.live_draw_index, kTileCount);
    game.live_draw_index = NonNegativeModulo(int64_t{k} + 1, kTileCount);
    if (Drawable(game, k)) return TakeWallTile(game, player, k, event);
  }
  return false;
}

// Searches like DrawLiveTile but from the caller's index, and leaves live_draw_index alone. A
// later live draw passes over the tile through its taken mark.
bool DrawTileFrom(qnMahjongGame& game, int player, int draw_index, MahjongEvent& event) {
  if (!IsPlayer(game, player)) return false;
  for (int probe = 0; probe < kTileCount; ++probe) {
    const int k = NonNegativeModulo(int64_t{draw_index} + probe, kTileCount);
    if (Drawable(game, k)) return TakeWallTile(game, player, k, event);
  }
  return false;
}

void DrawReplacementTile(qnMahjongGame& game, int player, MahjongEvent& event) {
  if (!IsPlayer(game, player)) return;
  // At most four quads are laid before a hand ends, so the replacement
  // tiles never reach the indicators; the index is still kept in range.
  const int replacement = std::clamp(game.dead_draw_index, 0, 3);
  game.dead_draw_index = replacement + 1;
  TakeWallTile(game, player, ReplacementDrawIndex(replacement), event);
}

// The number of indicators already shown is also the index of the next one. The tile stays where
// it is, so the event names the same wall place as origin and destination.
bool TurnOverIndicator(qnMahjongGame& game, MahjongEvent& event) {
  if (game.dora_indicators < 0 || game.dora_indicators >= kMaxDoraIndicators) return false;
  const int position = DrawIndexPosition(game, IndicatorDrawIndex(game.dora_indicators, false));
  uint32_t& tile = WallTileAt(game, position);
  tile |= kTileTurnedOver;
  AddTriple(event, TileFace(tile), WallLocation(position), WallLocation(position));
  ++game.dora_indicators;
  return true;
}

// A tile of -1 stands for no offer. The flags are cleared for every player record, seated or not.
void EndAddedTileOffer(qnMahjongGame& game) {
  game.added_quad_tile = -1;
  game.quad_robbing = 0;
  for (qnMahjongPlayer& p : game.players) p.quad_robbed = 0;
}

// Returns the offered tile in every case, but shrinks the quad back to a triplet only if the
// recorded player and meld still hold that tile as the added fourth.
uint32_t TakeRobbedTile(qnMahjongGame& game) {
  const uint32_t tile = static_cast<uint32_t>(game.added_quad_tile);
  if (!IsPlayer(game, game.added_quad_player)) return tile;
  qnMahjongPlayer& owner = game.players[game.added_quad_player];
  const int m = game.added_quad_meld;
  if (m < 0 || m >= std::clamp(owner.meld_count, 0, kMaxMelds)) return tile;
  qnMahjongMeld& meld = owner.melds[m];
  if (OptionKind(meld.kind) != kOptionAddedQuad || meld.count != 4 || TileFace(meld.tiles[3]) != TileFace(tile)) {
    return tile;
  }
  meld.tiles[3] = 0;
  meld.count = 3;
  // The low 16 bits hold the slot of the claimed tile, set by BuildClaimedMeld, so the restored
  // triplet still shows which tile was claimed.
  meld.kind = kOptionClaimTriplet | (meld.kind & 0xffffu);
  return tile;
}

void DiscardChosenTile(qnMahjongGame& game, MahjongEvent& event) {
  const int discarder = game.current_player;
  if (!IsPlayer(game, discarder)) return;
  qnMahjongPlayer& p = game.players[discarder];
  const int count = HandCount(p);
  if (count == 0) return;
  int index = game.chosen_discard;
  // A missing or out-of-range choice falls back to the last tile: with 14 tiles, -1 becomes index
  // 13.
  if (index < 0 || index >= count) index = count - 1;
  const uint32_t tile = TileFace(p.hand[index]);
  for (qnMahjongPlayer& other : game.players) {
    other.first_draw_win = 0;
    other.replacement_draw = 0;
  }
  p.first_turn_win = 0;
  p.one_shot = 0;
  // The count before the discard is announced as the new tile's place and kept in
  // last_discard_index; the clamp holds it inside the array when the pile is full.
  const int discard_index = std::clamp(game.discards[discarder].count, 0, kMaxDiscards - 1);
  AddTriple(event, tile, HandLocation(discarder, index), DiscardLocation(discarder, discard_index));
  TakeFromHand(p, &index, 1);
  AddDiscard(game, discarder, tile | kTileTurnedOver);
  game.last_discarder = discarder;
  game.last_discard_index = discard_index;
  game.last_discard_kind = TileKind(tile);
  // Must come before the options are computed, so that no earlier added-tile offer is still
  // standing.
  EndAddedTileOffer(game);
  for (int q = 0; q < PlayerCount(game); ++q) {
    qnMahjongPlayer& other = game.players[q];
    other.self_drawn = 0;
    ComputeDiscardOptions(game, q, discarder, tile, game.tiles_left > 0);
    if (std::any_of(other.options.begin(), other.options.end(),
                    [](uint32_t option) { return OptionKind(option) == kOptionWinOnDiscard; })) {
      // Only ever set here, so it outlasts this discard even when the win is not taken.
      other.could_win_on_discard = 1;
    }
  }
}

// Every check comes before the first change, so false leaves the game and the event untouched.
bool BuildClaimedMeld(qnMahjongGame& game, int claimer, uint32_t option, int discarder, int discard_index,
                      MahjongEvent& event) {
  if (!IsPlayer(game, claimer) || !IsPlayer(game, discarder) || claimer == discarder) return false;
  qnMahjongDiscards& discards = game.discards[discarder];
  if (discard_index < 0 || discard_index >= std::clamp(discards.count, 0, kMaxDiscards)) return false;
  if (discards.tiles[discard_index] & kTileClaimed) return false;
  qnMahjongPlayer& p = game.players[claimer];
  if (p.meld_count < 0 || p.meld_count >= kMaxMelds) return false;
  const uint32_t kind = OptionKind(option);
  const bool quad = kind == kOptionClaimQuad;
  const int c = OptionIndexC(option);
  // A quad takes three neighbouring hand tiles, so c = 4 means 4, 5 and 6. Other claims use c and
  // the option's second index; the third entry is then ignored because from_hand is 2.
  int hand_indexes[3] = {c, quad ? c + 1 : OptionIndexD(option), c + 2};
  const int from_hand = quad ? 3 : 2;
  if (!DistinctHandIndexes(p, hand_indexes, from_hand)) return false;

  const int n = PlayerCount(game);
  // The claimed tile's slot shows whom it came from. With four players, claimer 2 taking from 1
  // has distance 1 and slot 0; taking from 0 gives slot 1, and from 3 gives slot 2. In a quad,
  // slot 2 becomes 3, the far end. The distance is never 0, as claimer and discarder differ, so
  // the slot cannot go negative.
  int slot = NonNegativeModulo(int64_t{n} + claimer - discarder, n);
  if (n == 4) slot -= 1;
  if (quad) slot += slot / 2;
  const uint32_t claimed = TileFace(discards.tiles[discard_index]);
  if (quad && p.abilities[kAbilityQuadIndicator].armed) TurnUpQuadIndicator(game, claimer, TileKind(claimed));

  const int meld_number = p.meld_count;
  qnMahjongMeld& meld = p.melds[meld_number];
  meld = {};
  int next_hand = 0;
  for (int s = 0; s < from_hand + 1; ++s) {
    if (s == slot) {
      meld.tiles[s] = claimed;
      AddTriple(event, claimed, DiscardLocation(discarder, discard_index), MeldLocation(claimer, meld_number, s));
    } else {
      const int index = hand_indexes[next_hand++];
      meld.tiles[s] = TileFace(p.hand[index]);
      AddTriple(event, meld.tiles[s], HandLocation(claimer, index), MeldLocation(claimer, meld_number, s));
    }
  }
  meld.count = from_hand + 1;
  meld.kind = kind + static_cast<uint32_t>(slot);
  p.meld_count = meld_number + 1;
  // The tile stays in the list, keeping later discard indexes valid; the flag stops a second
  // claim.
  discards.tiles[discard_index] |= kTileClaimed;
  TakeFromHand(p, hand_indexes, from_hand);
  // A claim ends these chances for everyone, except that the claimer's own one_shot is left as it
  // was.
  for (int q = 0; q < kMaxPlayers; ++q) {
    qnMahjongPlayer& other = game.players[q];
    other.first_draw_win = 0;
    other.first_turn_win = 0;
    if (q != claimer) other.one_shot = 0;
  }
  p.no_quad_this_turn = 1;
  return true;
}

bool LayConcealedQuad(qnMahjongGame& game, int player, uint32_t option, MahjongEvent& event) {
  if (!IsPlayer(game, player)) return false;
  qnMahjongPlayer& p = game.players[player];
  if (p.meld_count < 0 || p.meld_count >= kMaxMelds) return false;
  const int c = OptionIndexC(option);
  // The fourth tile has its own index and may lie apart from the other three: c = 3 with a second
  // index of 9 gives 3, 4, 5 and 9. Only the indexes are checked here; that the faces match rests
  // on the option.
  int indexes[4] = {c, c + 1, c + 2, OptionIndexD(option)};
  if (!DistinctHandIndexes(p, indexes, 4)) return false;
  if (p.abilities[kAbilityQuadIndicator].armed) TurnUpQuadIndicator(game, player, TileKind(p.hand[c]));
  const int meld_number = p.meld_count;
  qnMahjongMeld& meld = p.melds[meld_number];
  meld = {};
  for (int s = 0; s < 4; ++s) {
    meld.tiles[s] = TileFace(p.hand[indexes[s]]);
    AddTriple(event, meld.tiles[s], HandLocation(player, indexes[s]), MeldLocation(player, meld_number, s));
  }
  meld.count = 4;
  meld.kind = kOptionConcealedQuad;
  p.meld_count = meld_number + 1;
  TakeFromHand(p, indexes, 4);
  return true;
}

// Upgrades the triplet in place, so the meld keeps its number, then offers the added tile to the
// other players. The offer stands until EndAddedTileOffer clears it.
bool AddToClaimedTriplet(qnMahjongGame& game, int player, uint32_t option, MahjongEvent& event) {
  if (!IsPlayer(game, player)) return false;
  qnMahjongPlayer& p = game.players[player];
  int c = OptionIndexC(option);
  const int m = OptionIndexD(option);
  if (!DistinctHandIndexes(p, &c, 1) || m >= std::clamp(p.meld_count, 0, kMaxMelds)) return false;
  qnMahjongMeld& meld = p.melds[m];
  if (OptionKind(meld.kind) != kOptionClaimTriplet || meld.count != 3) return false;
  const uint32_t tile = TileFace(p.hand[c]);
  if (p.abilities[kAbilityQuadIndicator].armed) TurnUpQuadIndicator(game, player, TileKind(tile));
  meld.tiles[3] = tile;
  meld.count = 4;
  meld.kind = kOptionAddedQuad | (meld.kind & 0xffffu);
  AddTriple(event, tile, HandLocation(player, c), MeldLocation(player, m, 3));
  TakeFromHand(p, &c, 1);
  game.added_quad_tile = static_cast<int32_t>(tile);
  game.added_quad_meld = m;
  game.added_quad_player = player;
  game.quad_robbing = 1;
  for (int q = 0; q < PlayerCount(game); ++q) {
    qnMahjongPlayer& other = game.players[q];
    // Set before this player's options are computed; the quad's owner gets 0.
    other.quad_robbed = q != player;
    ComputeDiscardOptions(game, q, player, tile, false);
    if (std::any_of(other.options.begin(), other.options.end(),
                    [](uint32_t word) { return OptionKind(word) == kOptionWinOnDiscard; })) {
      other.could_win_on_discard = 1;
    }
  }
  return true;
}

// Keeps the tally of quads and returns true from the fifth on. The mask has one bit per player, so
// quads by players 0 and 2 give 1 + 4 = 5. The functions above that lay quads do not call this
// themselves.
bool CountQuad(qnMahjongGame& game, int player) {
  ++game.pending_reveals;
  ++game.quad_count;
  game.reveal_pending = 1;
  if (player >= 0 && player < kMaxPlayers) game.quad_player_mask |= 1 << player;
  return game.quad_count >= 5;
}

// Tries the player's triplet, quad and run claims on the unclaimed discards of the others. A
// negative position searches them all; otherwise only that one place is tried.
std::vector<uint32_t> ClaimsOnAnyDiscard(qnMahjongGame& game, int player, uint32_t kind_mask, int position) {
  std::vector<uint32_t> claims;
  if (!IsPlayer(game, player)) return claims;
  qnMahjongPlayer& p = game.players[player];
  // The option lists are borrowed for the search and given back after it.
  std::vector<uint32_t> options = p.options, unfiltered = p.unfiltered_options;
  const uint32_t kinds = p.option_kinds;
  // Wins are never returned, whatever the caller's mask contains.
  const uint32_t claim_kinds = (kOptionClaimTriplet | kOptionClaimQuad | kOptionClaimRun) & kind_mask;
  for (int discarder = 0; discarder < PlayerCount(game); ++discarder) {
    if (discarder == player) continue;
    const qnMahjongDiscards& list = game.discards[discarder];
    for (int i = 0; i < std::clamp(list.count, 0, kMaxDiscards); ++i) {
      // Packs discarder and index into one number: discarder 2, index 5 gives 133. It is merged
      // into the option word below, so a pile index must stay under 64.
      const int place = discarder * 64 + i;
      if ((list.tiles[i] & kTileClaimed) || (position >= 0 && place != position)) continue;
      ComputeDiscardOptions(game, player, discarder, TileFace(list.tiles[i]), true);
      for (uint32_t option : p.options) {
        if (OptionKind(option) & claim_kinds) claims.push_back(option | static_cast<uint32_t>(place));
      }
    }
  }
  p.options = std::move(options);
  p.unfiltered_options = std::move(unfiltered);
  p.option_kinds = kinds;
  return claims;
}

}  // namespace qn
