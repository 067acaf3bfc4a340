// A hand's start in the mahjong game: the shuffle laid out as the walls, and
// the same with the dice and one arranged deal, against the standard
// library's shuffle of 136 words with its own MT19937 in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>

#include "mahjong/mahjong_arrangements.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_shuffle.h"

namespace {

void BM_MahjongShuffleWalls(benchmark::State& state) {
  qnMahjongGame game;
  game.random.Seed(4357);
  for (auto _ : state) {
    qn::ShuffleWalls(game);
    benchmark::DoNotOptimize(game.walls);
  }
  state.SetItemsProcessed(state.iterations() * qn::kTileCount);
}

void BM_MahjongShuffleDiceAndArrangement(benchmark::State& state) {
  qnMahjongGame game;
  game.random.Seed(4357);
  const int type = static_cast<int>(state.range(0));
  for (auto _ : state) {
    qn::ShuffleWalls(game);
    qn::FillDrawOrder(game, 3, 4);
    qn::ArrangeDeal(game, type, 1, 5);
    benchmark::DoNotOptimize(game.walls);
  }
  state.SetItemsProcessed(state.iterations() * qn::kTileCount);
}

void BM_StdShuffle136Words(benchmark::State& state) {
  std::mt19937 random(4357);
  uint32_t words[qn::kTileCount];
  std::iota(std::begin(words), std::end(words), 0u);
  for (auto _ : state) {
    std::shuffle(std::begin(words), std::end(words), random);
    benchmark::DoNotOptimize(words);
  }
  state.SetItemsProcessed(state.iterations() * qn::kTileCount);
}

BENCHMARK(BM_MahjongShuffleWalls);
BENCHMARK(BM_MahjongShuffleDiceAndArrangement)->Arg(4)->Arg(7);
BENCHMARK(BM_StdShuffle136Words);

}  // namespace

BENCHMARK_MAIN();
