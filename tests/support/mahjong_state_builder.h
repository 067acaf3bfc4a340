// Sets up a mahjong game record directly, without shuffles or deals, for
// tests that need one exact table: players, dealer, winds, hands and melds
// in tile notation, discards, flags, indicators and counters.
//
//   qnMahjongGame game;
//   qvrtest::MahjongStateBuilder(4).Dealer(1).Hand(0, "123m 456p 789s 11z [555p<] +3m")
//       .Flag(0, &qnMahjongPlayer::ready).Indicators("4m").Build(game);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mahjong/mahjong_game.h"
#include "tests/support/mahjong_notation.h"

namespace qvrtest {

class MahjongStateBuilder {
 public:
  explicit MahjongStateBuilder(int players = 4) : players_(players) {}

  MahjongStateBuilder& Dealer(int player);
  MahjongStateBuilder& RoundWind(int wind);
  MahjongStateBuilder& CurrentPlayer(int player);
  // Concealed tiles and melds; a winning tile becomes the hand's last tile
  // and its last drawn tile.
  MahjongStateBuilder& Hand(int player, const std::string& notation);
  MahjongStateBuilder& Discards(int player, const std::string& notation);
  MahjongStateBuilder& Flag(int player, uint8_t qnMahjongPlayer::*flag, uint8_t value = 1);
  MahjongStateBuilder& Points(int player, int32_t points);
  MahjongStateBuilder& BonusHan(int player, int32_t han);
  MahjongStateBuilder& RedFives(int suit0, int suit1, int suit2);
  MahjongStateBuilder& TilesLeft(int32_t tiles);
  MahjongStateBuilder& LastDiscardKind(int32_t kind);
  // Dora indicators turned over, and the tiles beneath them.
  MahjongStateBuilder& Indicators(const std::string& notation, const std::string& beneath = "");

  // Writes the state into the game: walls in tile order, a draw order from
  // the dice 3 and 4, the dead wall available, then everything set above.
  void Build(qnMahjongGame& game) const;

 private:
  struct PlayerFlag {
    int player;
    uint8_t qnMahjongPlayer::*flag;
    uint8_t value;
  };
  int players_;
  int dealer_ = 0;
  int round_wind_ = 0;
  int current_player_ = 0;
  std::vector<std::pair<int, MahjongHandSpec>> hands_;
  std::vector<std::pair<int, std::vector<uint32_t>>> discards_;
  std::vector<PlayerFlag> flags_;
  std::vector<std::pair<int, int32_t>> points_;
  std::vector<std::pair<int, int32_t>> bonus_han_;
  int red_fives_[3] = {1, 2, 1};
  int32_t tiles_left_ = 60;
  int32_t last_discard_kind_ = -1;
  std::vector<uint32_t> indicators_;
  std::vector<uint32_t> beneath_;
};

}  // namespace qvrtest
