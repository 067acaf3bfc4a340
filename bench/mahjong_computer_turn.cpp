// One computer turn of the mahjong game: three computer players decide on
// a discard (their options and claim choice) and one of them chooses its
// own discard from 14 tiles; against evaluating the same hands alone as
// wins, in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "mahjong/mahjong_arrange_table.h"
#include "mahjong/mahjong_computer_player.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_options.h"
#include "mahjong/mahjong_shuffle.h"
#include "mahjong/mahjong_win_evaluation.h"

namespace {

constexpr int kTables = 64;

struct Table {
  qnMahjongGame game;
  uint32_t discard = 0;
};

// Dealt hands from a seeded shuffle: 13 tiles each, 14 for player 1, and a
// tile of the wall as player 0's discard.
std::vector<Table> MakeTables() {
  std::vector<Table> tables(kTables);
  for (int t = 0; t < kTables; ++t) {
    qnMahjongGame& game = tables[static_cast<size_t>(t)].game;
    game.random.Seed(static_cast<uint32_t>(1000 + t));
    qn::ShuffleWalls(game);
    qn::FillDrawOrder(game, 3, 4);
    for (int player = 0; player < 4; ++player) {
      qnMahjongPlayer& p = game.players[player];
      for (int k = 0; k < qn::kDealtTiles; ++k)
        p.hand[p.hand_count++] = qn::TileAtDrawIndex(game, qn::DealDrawIndex(4, player, k));
      if (player == 1) p.hand[p.hand_count++] = qn::TileAtDrawIndex(game, qn::FirstDrawIndex(4, 1));
      qn::SortHand(p);
      p.first_draw_win = p.first_turn_win = 0;
    }
    game.tiles_left = 40;
    tables[static_cast<size_t>(t)].discard = qn::TileAtDrawIndex(game, 80);
  }
  return tables;
}

void BM_MahjongComputerTurn(benchmark::State& state) {
  std::vector<Table> tables = MakeTables();
  for (auto _ : state) {
    int64_t decisions = 0;
    for (Table& table : tables) {
      for (int player = 1; player < 4; ++player) {
        qnMahjongPlayer& p = table.game.players[player];
        const int held = p.hand_count;
        if (player == 1) p.hand_count = 13;  // claims are made on 13 tiles
        qn::ComputeDiscardOptions(table.game, player, 0, table.discard, true);
        decisions += qn::ChooseClaim(table.game, player, table.discard);
        p.hand_count = held;
      }
      decisions += qn::ChooseDiscard(table.game, 1);
    }
    benchmark::DoNotOptimize(decisions);
  }
  state.SetItemsProcessed(state.iterations() * kTables);
}

void BM_EvaluatingTheSameHandsAlone(benchmark::State& state) {
  std::vector<Table> tables = MakeTables();
  for (auto _ : state) {
    int64_t points = 0;
    for (Table& table : tables) {
      for (int player = 1; player < 4; ++player) {
        qn::WinContext context = qn::MakeWinContext(table.game, player);
        if (player == 1) --context.hand.of_kind[qn::TileKind(table.game.players[1].hand[13])];
        ++context.hand.of_kind[qn::TileKind(table.discard)];
        context.winning_kind = qn::TileKind(table.discard);
        qn::WinResult result;
        points += qn::EvaluateWin(context, result);
      }
      qn::WinResult result;
      points += qn::EvaluateWin(qn::MakeWinContext(table.game, 1), result);
    }
    benchmark::DoNotOptimize(points);
  }
  state.SetItemsProcessed(state.iterations() * kTables);
}

BENCHMARK(BM_MahjongComputerTurn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluatingTheSameHandsAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
