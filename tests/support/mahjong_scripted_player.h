// Plays whole mahjong games the way a game's script does, through the two
// entry points only: it polls, answers the shuffle and the dice, takes
// every win offered to player 0, declares ready when it can, discards for
// every seat what the computer player's choice (query 26) suggests, and
// records each event. With the game's generator seeded the same, the same
// game and the same log come out.
//
//   qnMahjongGame game;
//   game.random.Seed(7);
//   qvrtest::MahjongScriptedPlayer player(game);
//   player.Start(4, 2);
//   ASSERT_TRUE(player.PlayToEnd(200000));
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct qnMahjongGame;

namespace qvrtest {

class MahjongScriptedPlayer {
 public:
  explicit MahjongScriptedPlayer(qnMahjongGame& game) : game_(game) {}

  // Setup (10001) and start (10002): players, round limit, first dealer,
  // computer character types and starting points.
  bool Start(int players, int round_limit, int first_dealer = 0, int character_type = 0,
             int32_t starting_points = 25000);

  // Player 0 declares ready when offered (default yes).
  void DeclareReady(bool declare) { declare_ready_ = declare; }

  // One poll and the answer to its event; the event's code.
  int32_t Step();
  // Steps until the game is over (20060); false when `max_polls` ran out first.
  bool PlayToEnd(int max_polls);

  const std::vector<std::vector<int32_t>>& log() const { return log_; }
  // The log, one event a line: the code, then the values.
  std::string LogText() const;
  int hands() const { return hands_; }

 private:
  void Answer(const std::vector<int32_t>& event);
  void TakeOptionOfKind(uint32_t kind_mask);

  qnMahjongGame& game_;
  bool declare_ready_ = true;
  int hands_ = 0;
  std::vector<std::vector<int32_t>> log_;
};

}  // namespace qvrtest
