// The one record a mahjong game lives in: tiles, walls, draw order, players,
// round and turn state, and the tables of the deal arrangements. Scripts
// reach it only through the command and query entries; everything else in
// mahjong/ works on it directly.
#pragma once

#include <cstdint>
#include <vector>

#include "mahjong/mahjong_entry_codes.h"
#include "mahjong/mahjong_random.h"
#include "mahjong/mahjong_tiles.h"

namespace qn {

constexpr int kMaxPlayers = 4;
constexpr int kWallSides = 4;
constexpr int kWallSideTiles = 34;  // 17 stacks of two
constexpr int kMaxHandTiles = 16;
constexpr int kMaxMelds = 5;
constexpr int kMaxDiscards = 32;
constexpr int kDrawOrderEntries = 68;
constexpr int kFirstDeadWallEntry = 61;    // entries 61-67 are the dead wall's seven stacks
constexpr int kLiveWallDrawIndexes = 122;  // draw indexes 0-121
constexpr int kMaxDoraIndicators = 5;
constexpr int kAbilityCount = 8;
constexpr int32_t kReadyDeposit = 1000;

// The fifteen setup values, in the order command 10001 fills them.
enum SetupSlot : int {
  kSetupPlayerCount = 0,
  kSetupRoundLimit = 1,
  kSetupFirstDealer = 2,
  kSetupRedFives = 3,  // three values, suits 0-2
  kSetupUnused = 6,
  kSetupCharacterTypes = 7,   // four values, players 0-3
  kSetupStartingPoints = 11,  // four values, players 0-3
  kSetupValueCount = 15,
};

}  // namespace qn

struct qnMahjongMeld {
  uint32_t tiles[4];
  int32_t count;
  uint32_t kind;  // option kind of the meld, plus the claimed tile's slot in the low 16 bits
};

struct qnMahjongWallSide {
  uint32_t tiles[qn::kWallSideTiles];
  int32_t count;
};

struct qnMahjongDiscards {
  uint32_t tiles[qn::kMaxDiscards];
  int32_t count;
};

struct qnMahjongAbility {
  uint8_t armed;
  uint8_t used;
  uint8_t to_announce;
};

struct qnMahjongPlayer {
  uint32_t hand[qn::kMaxHandTiles];
  uint32_t last_drawn;
  int32_t hand_count;
  qnMahjongMeld melds[qn::kMaxMelds];
  int32_t meld_count;

  // Hand and melds as they were before a computer player tried a call.
  uint32_t saved_hand[qn::kMaxHandTiles];
  uint32_t saved_last_drawn;
  int32_t saved_hand_count;
  qnMahjongMeld saved_melds[qn::kMaxMelds];
  int32_t saved_meld_count;

  std::vector<uint32_t> options;
  std::vector<uint32_t> unfiltered_options;  // command 10008 filters options and restores them from here
  uint32_t option_kinds;
  int32_t ready_discard_index;  // the computer player's choice of discard for a ready declaration
  int32_t discards_made;

  uint8_t ready;
  uint8_t first_turn_ready;
  uint8_t self_drawn;
  uint8_t no_quad_this_turn;
  uint8_t one_shot;
  uint8_t could_win_on_discard;
  uint8_t discard_win_refused;
  uint8_t first_draw_win;
  uint8_t first_turn_win;
  uint8_t replacement_draw;
  uint8_t quad_robbed;
  uint8_t ready_barred;
  uint8_t calls_barred;

  qnMahjongAbility abilities[qn::kAbilityCount];
  int32_t bonus_han;
};

// Candidate draw indexes of one kind for the deal arrangements. A count of 0
// or below makes the kind unavailable; a negated count is restored later.
struct qnMahjongKindCandidates {
  int32_t draw_indexes[4];
  int32_t count;
};

struct qnMahjongGame {
  qnMahjongGame();

  int32_t tiles[qn::kTileCount];  // tile identities 0-135
  qnMahjongWallSide walls[qn::kWallSides];
  qnMahjongDiscards discards[qn::kMaxPlayers];
  qnMahjongPlayer players[qn::kMaxPlayers];
  // Stack positions (side × 34 + index of the stack's first tile; its second
  // tile lies one below) in drawing order.
  int32_t draw_order[qn::kDrawOrderEntries];
  int32_t points[qn::kMaxPlayers];
  int32_t point_changes[qn::kMaxPlayers];
  int32_t draw_ready_mask;
  int32_t draw_ready_count;

  int32_t live_setup[qn::kSetupValueCount];
  int32_t setup[qn::kSetupValueCount];

  // Round state.
  int32_t first_dealer;
  int32_t dealer;
  int32_t round_wind;
  int32_t hand_in_round;
  int32_t repeat_count;
  int32_t deposits;
  int32_t abortive_draw_kind;
  int32_t current_player;
  int32_t ability_player;
  int32_t round_limit;

  // Turn state.
  uint8_t dealer_passes;
  uint8_t win_happened;
  int32_t arranged_seat_mask;
  int32_t ready_player_this_turn;  // -1 for none
  int32_t live_draw_index;
  int32_t dead_draw_index;
  int32_t tiles_left;
  int32_t dead_wall_available;  // -1 until the dice are rolled
  int32_t dora_indicators;
  int32_t pending_reveals;
  uint8_t reveal_pending;
  int32_t quad_count;
  int32_t quad_player_mask;
  int32_t added_quad_tile;  // -1 for none
  int32_t added_quad_meld;
  int32_t added_quad_player;
  uint8_t quad_robbing;
  int32_t last_wall_side;
  int32_t last_wall_index;
  int32_t last_discarder;
  int32_t last_discard_index;
  int32_t last_discard_kind;
  int32_t chosen_discard;

  std::vector<int32_t> state_stack;
  int32_t next_state;
  int32_t running_state;
  std::vector<uint32_t> pending_actions;

  // The pair word and four set words of the last hand evaluated as a win.
  uint32_t last_win_decomposition[5];

  qnMahjongKindCandidates kind_candidates[qn::kKindCodeCount];
  int32_t suit_candidates[4];
  uint8_t arranged_for_player0;

  qn::MahjongRandom random;
};

namespace qn {

// Player count of the game in play: 2 or 4.
int PlayerCount(const qnMahjongGame& game);
bool IsPlayer(const qnMahjongGame& game, int player);
// The player's seat counted from the dealer (0 = dealer).
int SeatOf(const qnMahjongGame& game, int player);
// x modulo m, never negative; m above 0.
constexpr int NonNegativeModulo(int64_t x, int m) {
  const int64_t r = x % m;
  return static_cast<int>(r < 0 ? r + m : r);
}

// A player record as every hand starts it.
void ResetPlayerForHand(qnMahjongPlayer& player);

// The tile word at a stack position (side × 34 + index) of the walls.
uint32_t& WallTileAt(qnMahjongGame& game, int position);
// The wall position of a draw index (0-135): entry index / 2, its first tile
// when even, the second tile when odd.
int DrawIndexPosition(const qnMahjongGame& game, int draw_index);
uint32_t& TileAtDrawIndex(qnMahjongGame& game, int draw_index);
// The draw index of a dead-wall replacement tile (0, 1, 2 ... from entry 67
// backwards), and of the tile beneath dora indicator i (0-4) or the
// indicator itself.
int ReplacementDrawIndex(int replacement);
int IndicatorDrawIndex(int indicator, bool beneath);

// Fills the draw order from two dice (each 1-6) and resets the wall
// counters of the hand; false and nothing changed for a die outside 1-6.
bool FillDrawOrder(qnMahjongGame& game, int die1, int die2);

// Sorts a hand by suit, number and copy, taken tiles last, and cuts the
// count at the first taken tile.
void SortHand(qnMahjongPlayer& player);

void AdvanceCurrentPlayer(qnMahjongGame& game);

// Appends a discard; the list and the player's discard counter stop together
// at 32, so discard locations always name a stored tile.
void AddDiscard(qnMahjongGame& game, int player, uint32_t tile);

// The dora kinds of the indicators turned over, from entry 65 downwards,
// with the kinds beneath them for a winner who declared ready.
std::vector<int> DoraKinds(qnMahjongGame& game, bool with_hidden);

}  // namespace qn
