// A whole seeded four-player mahjong game driven by polls, as a script
// drives it (shuffle, dice and every seat's discard by the computer
// player's choice), against evaluating alone, as wins, the hands that game
// put on the table: each hand after a draw, and each other hand with each
// discard; in the same run. Items are polls and hands.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "mahjong/mahjong_entry.h"
#include "mahjong/mahjong_entry_codes.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_states.h"
#include "mahjong/mahjong_win_evaluation.h"

namespace {

constexpr uint32_t kSeed = 11;
constexpr int kMaxPolls = 200000;

void StartGame(qnMahjongGame& game) {
  game.random.Seed(kSeed);
  std::vector<int32_t> setup = {0, 4, 1, 2, 2, 0};
  std::vector<int32_t> start = setup;
  qn::MahjongCommand(game, qn::kMahjongCommandSetup, setup);
  qn::MahjongCommand(game, qn::kMahjongCommandStart, start);
}

// Plays the game to its end; calls `seen` after every poll. The polls made.
template <typename Seen>
int PlayGame(qnMahjongGame& game, Seen seen) {
  StartGame(game);
  std::vector<int32_t> event, values;
  int hands = 0;
  for (int poll = 1; poll <= kMaxPolls; ++poll) {
    qn::MahjongQuery(game, qn::kMahjongQueryStep, event);
    if (event.empty()) return poll;
    seen(event);
    switch (event[0]) {
      case qn::kMahjongCommandShuffle:
        values.clear();
        qn::MahjongCommand(game, qn::kMahjongCommandShuffle, values);
        ++hands;
        break;
      case qn::kMahjongCommandDice:
        values = {1 + hands % 6, 1 + (hands * 5 + 2) % 6};
        qn::MahjongCommand(game, qn::kMahjongCommandDice, values);
        break;
      case qn::kStateAwaitDiscard:
        values = {game.current_player};
        qn::MahjongQuery(game, qn::kMahjongQueryComputerDiscard, values);
        qn::MahjongCommand(game, qn::kMahjongCommandDiscard, values);
        break;
      case qn::kStateGameOver: return poll;
      default: break;
    }
  }
  return kMaxPolls;
}

// The hands of the game: each drawing player's 14 tiles, and each other
// player's 13 with the discard added.
std::vector<qn::WinContext> HandsOfTheGame() {
  std::vector<qn::WinContext> hands;
  static qnMahjongGame game;
  game = qnMahjongGame();
  PlayGame(game, [&](const std::vector<int32_t>& event) {
    if (event[0] == qn::kStateAfterDraw) {
      hands.push_back(qn::MakeWinContext(game, game.current_player));
    } else if (event[0] == qn::kStateDiscard && event.size() >= 2) {
      const int kind = qn::TileKind(static_cast<uint32_t>(event[1]));
      for (int player = 0; player < 4; ++player) {
        if (player == game.current_player) continue;
        qn::WinContext context = qn::MakeWinContext(game, player);
        ++context.hand.of_kind[kind];
        context.winning_kind = kind;
        hands.push_back(context);
      }
    }
  });
  return hands;
}

void BM_MahjongGameByPolls(benchmark::State& state) {
  static qnMahjongGame game;
  int64_t polls = 0;
  for (auto _ : state) {
    game = qnMahjongGame();
    polls += PlayGame(game, [](const std::vector<int32_t>&) {});
    benchmark::DoNotOptimize(game.points[0]);
  }
  state.SetItemsProcessed(polls);
  state.counters["polls_per_game"] = static_cast<double>(polls) / static_cast<double>(state.iterations());
}

void BM_EvaluatingTheGamesHandsAlone(benchmark::State& state) {
  const std::vector<qn::WinContext> hands = HandsOfTheGame();
  for (auto _ : state) {
    int64_t points = 0;
    for (const qn::WinContext& context : hands) {
      qn::WinResult result;
      points += qn::EvaluateWin(context, result);
    }
    benchmark::DoNotOptimize(points);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(hands.size()));
  state.counters["hands_per_game"] = static_cast<double>(hands.size());
}

BENCHMARK(BM_MahjongGameByPolls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluatingTheGamesHandsAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
