// Whether 14 tiles win and what they are worth: the winning-hand items, the
// minipoints, the han and limit levels, and the points the winner receives.
#pragma once

#include <cstdint>

#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_hand_decomposition.h"

namespace qn {

// Winning-hand items: han (or a limit hand's multiple) in the high 16 bits,
// the item number in the low 16. Limit hands are numbered from 257.
constexpr int kFirstLimitItem = 257;
constexpr uint32_t MakeItem(int item, int han) {
  return static_cast<uint32_t>(han) << 16 | static_cast<uint32_t>(item);
}
constexpr int ItemNumber(uint32_t item) { return static_cast<int>(item & 0xffff); }
constexpr int ItemHan(uint32_t item) { return static_cast<int>(item >> 16); }

// Everything an evaluation reads about the player and the table.
struct WinContext {
  KindCounts hand;  // the concealed tiles, the winning tile among them
  qnMahjongMeld melds[kMaxMelds];
  int meld_count = 0;
  int winning_kind = -1;
  int red_fives = 0;  // in hand and melds
  int round_wind = 0;
  int seat_wind = 0;  // 0 for the dealer
  bool self_drawn = false;
  bool ready = false;
  bool first_turn_ready = false;
  bool one_shot = false;
  bool replacement_draw = false;
  bool quad_robbed = false;
  bool first_draw = false;
  bool first_turn = false;
  int tiles_left = 0;
  int bonus_han = 0;
  int dora_kinds[2 * kMaxDoraIndicators] = {};
  int dora_count = 0;
};

constexpr int kMaxItems = 40;

struct WinResult {
  uint32_t items[kMaxItems];
  int item_count = 0;
  int minipoints = 0;  // before rounding
  int rounded_minipoints = 0;
  int han = 0;
  int limit_level = 0;
  int multiple = 0;
  int32_t points = 0;
  bool standard_form = false;
  uint32_t pair_word = 0;
  uint32_t sets[4] = {};
  int winning_part = -1;  // 0-3 a set, 4 the pair
};

// The player's hand as held, its last tile the winning tile, with the
// player's flags and the table's state.
WinContext MakeWinContext(qnMahjongGame& game, int player);

// The points T of the best reading of the hand, 0 when it does not win or
// has no item; fills the result with that reading's items and values.
int32_t EvaluateWin(const WinContext& context, WinResult& result);

// The points of han h at minipoints f (0 counts as 25) for the dealer or
// another player, with the limit level and multiple reached.
int32_t PointsForHan(int han, int rounded_minipoints, bool dealer, int* limit_level, int* multiple);

}  // namespace qn
