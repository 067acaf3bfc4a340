/*
 * Keeps the table state that the rest of the game works on and the arithmetic for finding tiles in
 * it. A draw index counts tiles in the order they leave the wall; the draw order turns it into a
 * stack, and DrawIndexPosition and WallTileAt turn that into a place on one of four sides.
 * FillDrawOrder sets this order from the dealer and the dice, so the dealer must be known before
 * it runs. The constructor leaves a complete but idle table that can be looked up before any hand
 * starts.
 */
#include "mahjong/mahjong_game.h"

#include <algorithm>
#include <cstring>

namespace qn {

namespace {

// The order of the values has to match the kSetup indexes, since readers pick entries by them,
// such as kSetupCharacterTypes + player.
constexpr int32_t kSetupDefaults[kSetupValueCount] = {
    4,     2,     0,             // players, round limit, first dealer
    1,     2,     1,             // red fives of suits 0-2
    0,                           // unused
    0,     0,     0,     0,      // character types
    25000, 25000, 25000, 25000,  // starting points
};

constexpr int kStackTopIndex = 33;  // index of the first tile of a side's last stack

// Walks the draw order from its first stack: two lower each entry, and after
// a side's bottom stack (index 1) on to the top of the side before it.
void WalkDrawOrder(int32_t* order, int side, int index) {
  // The start index must be odd, because a stack is named by its upper tile and the lower one is
  // found at index - 1. After side 0 the mask leads on to side 3.
  for (int entry = 0; entry < kDrawOrderEntries; ++entry) {
    order[entry] = side * kWallSideTiles + index;
    if (index < 2) {
      side = (side - 1) & 3;
      index = kStackTopIndex;
    } else {
      index -= 2;
    }
  }
}

}  // namespace

// Any setting other than 2 plays as a four-player game.
int PlayerCount(const qnMahjongGame& game) { return game.live_setup[kSetupPlayerCount] == 2 ? 2 : 4; }

bool IsPlayer(const qnMahjongGame& game, int player) { return player >= 0 && player < PlayerCount(game); }

int SeatOf(const qnMahjongGame& game, int player) {
  const int n = PlayerCount(game);
  // Seats count from the dealer: with four players and dealer 3, player 1 has seat 2. Adding in 64
  // bits keeps odd stored values from overflowing.
  return NonNegativeModulo(static_cast<int64_t>(n) + player - game.dealer, n);
}

// Abilities and bonus_han outlast a hand and are left alone here, so the constructor has to set
// them itself.
void ResetPlayerForHand(qnMahjongPlayer& player) {
  std::fill(std::begin(player.hand), std::end(player.hand), 0u);
  player.last_drawn = 0;
  player.hand_count = 0;
  std::memset(player.melds, 0, sizeof player.melds);
  player.meld_count = 0;
  std::fill(std::begin(player.saved_hand), std::end(player.saved_hand), 0u);
  player.saved_last_drawn = 0;
  player.saved_hand_count = 0;
  std::memset(player.saved_melds, 0, sizeof player.saved_melds);
  player.saved_meld_count = 0;
  player.options.clear();
  player.unfiltered_options.clear();
  player.option_kinds = 0;
  // No discard is chosen; 0 would be a valid hand index.
  player.ready_discard_index = -1;
  player.discards_made = 0;
  player.ready = 0;
  player.first_turn_ready = 1;
  player.self_drawn = 0;
  player.no_quad_this_turn = 0;
  player.one_shot = 0;
  player.could_win_on_discard = 0;
  player.discard_win_refused = 0;
  player.first_draw_win = 1;
  player.first_turn_win = 1;
  player.replacement_draw = 0;
  player.quad_robbed = 0;
  player.ready_barred = 0;
  player.calls_barred = 0;
}

uint32_t& WallTileAt(qnMahjongGame& game, int position) {
  // Positions wrap round the whole wall, so -1 means the last tile of side 3.
  const int p = NonNegativeModulo(position, kTileCount);
  return game.walls[p / kWallSideTiles].tiles[p % kWallSideTiles];
}

int DrawIndexPosition(const qnMahjongGame& game, int draw_index) {
  const int k = NonNegativeModulo(draw_index, kTileCount);
  const int stack = game.draw_order[k / 2];
  // Even draw indexes take the upper tile of a stack and odd ones the tile beneath: index 5 is the
  // lower tile of entry 2.
  return (k & 1) ? stack - 1 : stack;
}

uint32_t& TileAtDrawIndex(qnMahjongGame& game, int draw_index) {
  return WallTileAt(game, DrawIndexPosition(game, draw_index));
}

// Replacements come from the end of the draw order, stack by stack, upper tile first: 0 to 3 give
// draw indexes 134, 135, 132 and 133.
int ReplacementDrawIndex(int replacement) { return (kDrawOrderEntries - 1 - replacement / 2) * 2 + (replacement & 1); }

int IndicatorDrawIndex(int indicator, bool beneath) {
  // Each further indicator lies one entry nearer the live wall; the hidden one is the lower tile
  // of the same stack.
  return (kFirstDeadWallEntry + kMaxDoraIndicators - 1 - indicator) * 2 + (beneath ? 1 : 0);
}

bool FillDrawOrder(qnMahjongGame& game, int die1, int die2) {
  // Bad dice are refused before anything changes, so the previous order stays usable.
  if (die1 < 1 || die1 > 6 || die2 < 1 || die2 > 6) return false;
  const int sum = die1 + die2;
  // Dealer 0 with 3 and 4 starts on side (0 + 7 - 1) & 3 = 2 at index 33 - 14 = 19, past seven
  // stacks. The highest sum, 12, still gives index 9, so the start never leaves the side.
  WalkDrawOrder(game.draw_order, (game.dealer + sum - 1) & 3, kStackTopIndex - 2 * sum);
  game.live_draw_index = 0;
  game.dead_draw_index = 0;
  game.dead_wall_available = 0;
  game.dora_indicators = 0;
  game.quad_count = 0;
  game.quad_player_mask = 0;
  return true;
}

void SortHand(qnMahjongPlayer& player) {
  const int count = std::clamp(player.hand_count, 0, kMaxHandTiles);
  // Only the tile number and the taken flag count; the flag outweighs the number, so taken tiles
  // sort behind all others.
  auto order_key = [](uint32_t word) { return word & (kTileTaken | 0x3ffu); };
  for (int i = 0; i < count; ++i) {
    int least = i;
    for (int j = i + 1; j < count; ++j) {
      if (order_key(player.hand[j]) < order_key(player.hand[least])) least = j;
    }
    std::swap(player.hand[i], player.hand[least]);
    // The first taken tile in sorted order means that only taken ones follow, so the hand ends
    // here: 14 tiles with one taken become 13.
    if (player.hand[i] & kTileTaken) {
      player.hand_count = i;
      return;
    }
  }
  player.hand_count = count;
}

void AdvanceCurrentPlayer(qnMahjongGame& game) {
  game.current_player = NonNegativeModulo(static_cast<int64_t>(game.current_player) + 1, PlayerCount(game));
}

void AddDiscard(qnMahjongGame& game, int player, uint32_t tile) {
  if (player < 0 || player >= kMaxPlayers) return;
  qnMahjongDiscards& list = game.discards[player];
  // A full list drops the tile, and discards_made then stays as it was.
  if (list.count >= kMaxDiscards) return;
  list.tiles[list.count++] = tile;
  game.players[player].discards_made = list.count;
}

std::vector<int> DoraKinds(qnMahjongGame& game, bool with_hidden) {
  std::vector<int> kinds;
  const int turned = std::clamp(game.dora_indicators, 0, kMaxDoraIndicators);
  for (int i = 0; i < turned; ++i) {
    // The dora is the kind after the indicator's. Two equal indicators enter the same kind twice,
    // so the list may hold duplicates.
    kinds.push_back(NextKind(TileKind(TileAtDrawIndex(game, IndicatorDrawIndex(i, false)))));
    if (with_hidden) kinds.push_back(NextKind(TileKind(TileAtDrawIndex(game, IndicatorDrawIndex(i, true)))));
  }
  return kinds;
}

}  // namespace qn

qnMahjongGame::qnMahjongGame() {
  for (int i = 0; i < qn::kTileCount; ++i) tiles[i] = i;
  std::memset(walls, 0, sizeof walls);
  std::memset(discards, 0, sizeof discards);
  for (qnMahjongPlayer& player : players) {
    qn::ResetPlayerForHand(player);
    std::memset(player.abilities, 0, sizeof player.abilities);
    player.bonus_han = 0;
  }
  // A draw order that names every stack once even before the first dice,
  // so that no lookup can leave the walls.
  qn::WalkDrawOrder(draw_order, 1, qn::kStackTopIndex - 4);
  std::fill(std::begin(points), std::end(points), 0);
  std::fill(std::begin(point_changes), std::end(point_changes), 0);
  draw_ready_mask = 0;
  draw_ready_count = 0;
  std::copy(std::begin(qn::kSetupDefaults), std::end(qn::kSetupDefaults), setup);
  std::copy(std::begin(qn::kSetupDefaults), std::end(qn::kSetupDefaults), live_setup);
  first_dealer = 0;
  dealer = 0;
  round_wind = 0;
  hand_in_round = 0;
  repeat_count = 0;
  deposits = 0;
  abortive_draw_kind = 0;
  current_player = 0;
  ability_player = 0;
  // Read from live_setup, so it has to come after the defaults are copied.
  round_limit = live_setup[qn::kSetupRoundLimit];
  dealer_passes = 1;
  win_happened = 0;
  arranged_seat_mask = 0;
  // Here and in the other fields set to -1, 0 would already name a real player, tile or place.
  ready_player_this_turn = -1;
  live_draw_index = 0;
  dead_draw_index = 0;
  tiles_left = 0;
  dead_wall_available = -1;
  dora_indicators = 0;
  pending_reveals = 0;
  reveal_pending = 0;
  quad_count = 0;
  quad_player_mask = 0;
  added_quad_tile = -1;
  added_quad_meld = 0;
  added_quad_player = 0;
  quad_robbing = 0;
  last_wall_side = 0;
  last_wall_index = 0;
  last_discarder = -1;
  last_discard_index = -1;
  last_discard_kind = -1;
  chosen_discard = 0;
  next_state = 0;  // nothing runs before the game is started
  running_state = 0;
  std::fill(std::begin(last_win_decomposition), std::end(last_win_decomposition), 0u);
  std::memset(kind_candidates, 0, sizeof kind_candidates);
  std::fill(std::begin(suit_candidates), std::end(suit_candidates), 0);
  arranged_for_player0 = 0;
}
