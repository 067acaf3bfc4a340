// Evaluating 14-tile hands, winning and not, as a win: the engine's reading
// with its items and points, against a plain backtracking search for four
// sets and a pair written here, over the same hands in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "mahjong/mahjong_win_evaluation.h"

namespace {

constexpr int kHands = 100000;

// Half of the hands are built from four random sets and a pair, the other
// half are 14 random tiles; none holds a kind more than four times.
std::vector<qn::WinContext> MakeHands() {
  std::mt19937 random(4357);
  std::vector<qn::WinContext> hands;
  hands.reserve(kHands);
  while (static_cast<int>(hands.size()) < kHands) {
    qn::WinContext c;
    c.seat_wind = 1;
    int tiles = 0;
    auto add = [&](int kind, int count) {
      if (!qn::IsFaceKind(kind) || c.hand.of_kind[kind] + count > 4) return false;
      c.hand.of_kind[kind] = static_cast<uint8_t>(c.hand.of_kind[kind] + count);
      tiles += count;
      c.winning_kind = kind;
      return true;
    };
    if (hands.size() % 2 == 0) {
      int guard = 0;
      while (tiles < 12 && ++guard < 100) {
        const int kind = qn::FaceKind(static_cast<int>(random() % qn::kFaceCount));
        if (random() % 2 && !qn::IsHonourKind(kind) && qn::KindNumber(kind) <= 6) {
          if (c.hand.of_kind[kind] < 4 && c.hand.of_kind[kind + 1] < 4 && c.hand.of_kind[kind + 2] < 4) {
            add(kind, 1);
            add(kind + 1, 1);
            add(kind + 2, 1);
          }
        } else {
          add(kind, 3);
        }
      }
      while (tiles == 12 && !add(qn::FaceKind(static_cast<int>(random() % qn::kFaceCount)), 2)) {}
    } else {
      while (tiles < 14) add(qn::FaceKind(static_cast<int>(random() % qn::kFaceCount)), 1);
    }
    if (tiles == 14) hands.push_back(c);
  }
  return hands;
}

const std::vector<qn::WinContext>& Hands() {
  static const std::vector<qn::WinContext> hands = MakeHands();
  return hands;
}

// The reference: takes the lowest kind left as a triplet or the start of a
// run, backtracking over both, with one pair anywhere.
bool FormsSets(int* counts, bool pair_left) {
  int kind = 0;
  while (kind < qn::kKindCodeCount && counts[kind] == 0) ++kind;
  if (kind == qn::kKindCodeCount) return !pair_left;
  bool found = false;
  if (pair_left && counts[kind] >= 2) {
    counts[kind] -= 2;
    found = FormsSets(counts, false);
    counts[kind] += 2;
  }
  if (!found && counts[kind] >= 3) {
    counts[kind] -= 3;
    found = FormsSets(counts, pair_left);
    counts[kind] += 3;
  }
  if (!found && !qn::IsHonourKind(kind) && qn::KindNumber(kind) <= 6 && counts[kind + 1] && counts[kind + 2]) {
    --counts[kind];
    --counts[kind + 1];
    --counts[kind + 2];
    found = FormsSets(counts, pair_left);
    ++counts[kind];
    ++counts[kind + 1];
    ++counts[kind + 2];
  }
  return found;
}

void BM_MahjongEvaluateWin(benchmark::State& state) {
  const std::vector<qn::WinContext>& hands = Hands();
  qn::WinResult result;
  for (auto _ : state) {
    int64_t total = 0;
    for (const qn::WinContext& hand : hands) total += qn::EvaluateWin(hand, result);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kHands);
}

void BM_BacktrackingDecomposition(benchmark::State& state) {
  const std::vector<qn::WinContext>& hands = Hands();
  for (auto _ : state) {
    int wins = 0;
    for (const qn::WinContext& hand : hands) {
      int counts[qn::kKindCodeCount];
      for (int kind = 0; kind < qn::kKindCodeCount; ++kind) counts[kind] = hand.hand.of_kind[kind];
      wins += FormsSets(counts, true);
    }
    benchmark::DoNotOptimize(wins);
  }
  state.SetItemsProcessed(state.iterations() * kHands);
}

BENCHMARK(BM_MahjongEvaluateWin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BacktrackingDecomposition)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
