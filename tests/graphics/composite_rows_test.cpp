// The row kernels of 32-bit alpha over 32 and over 4444 bits: every level
// this processor runs gives the scalar rule's bytes, over the cases each
// kernel sorts its groups by (all clear, all opaque, replacing, over an
// opaque destination, general), mixed within a group, at every width around
// the group size, from unaligned starts, and for every alpha pair.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/composite_rows.h"

namespace {

using qn::SimdLevel;
using qn::blit::AlphaRowFn;

struct RowKernel {
  const char* name;
  AlphaRowFn (*at)(SimdLevel);
  uint32_t dest_bpp;
};
constexpr RowKernel kRowKernels[] = {{"32 over 32", qn::blit::Alpha32Over32RowKernel, 4},
                                     {"32 over 4444", qn::blit::Alpha32Over4444RowKernel, 2}};

// Sets a destination pixel's alpha: byte 3, or the top nibble of a 4444 pixel
// (a value v stands for the nibble v >> 4).
void SetDestAlpha(uint8_t* p, uint32_t bpp, uint8_t alpha) {
  if (bpp == 4) {
    p[3] = alpha;
  } else {
    p[1] = uint8_t((p[1] & 0x0F) | (alpha & 0xF0));
  }
}

// Alpha pairs (source, destination) that pick each of the rules' cases.
struct RowAlphaPair {
  uint8_t source, dest;
};
constexpr RowAlphaPair kRowAlphaCases[] = {
    {0, 0},   {0, 255},   {0, 77},                          // clear source
    {255, 0}, {255, 255}, {255, 130},                       // opaque source
    {1, 0},   {200, 0},                                     // onto a clear destination
    {1, 255}, {128, 255}, {254, 255},                       // over an opaque destination
    {1, 1},   {128, 128}, {254, 1},   {1, 254}, {77, 200},  // general
    {2, 1},   {1, 2},     {3, 1},     {16, 17},             // weights summing to 1
};

struct KernelRows {
  std::vector<uint8_t> source, dest;
};

// Pattern 0: one case per group of eight pixels; 1: every pixel its own
// case; 2: random alphas. The rows start one byte into their vectors.
KernelRows MakeKernelRows(std::mt19937& random, int32_t width, uint32_t dest_bpp, int pattern) {
  KernelRows r{std::vector<uint8_t>(size_t(width) * 4 + 8), std::vector<uint8_t>(size_t(width) * dest_bpp + 8)};
  for (uint8_t& b : r.source) b = uint8_t(random());
  for (uint8_t& b : r.dest) b = uint8_t(random());
  const int n = int(std::size(kRowAlphaCases));
  for (int32_t x = 0; x < width && pattern < 2; ++x) {
    const int k = pattern == 0 ? (x / 8) % n : int(random() % uint32_t(n));
    r.source[1 + size_t(x) * 4 + 3] = kRowAlphaCases[k].source;
    SetDestAlpha(&r.dest[1 + size_t(x) * dest_bpp], dest_bpp, kRowAlphaCases[k].dest);
  }
  return r;
}

TEST(CompositeRows, EveryLevelMatchesTheScalarRule) {
  std::mt19937 random(11);
  for (const RowKernel& k : kRowKernels) {
    const AlphaRowFn scalar = k.at(SimdLevel::kScalar);
    ASSERT_NE(scalar, nullptr) << k.name;
    for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2}) {
      const AlphaRowFn row = k.at(level);
      if (!row) continue;
      for (uint32_t opacity : {255u, 254u, 128u, 1u, 0u}) {
        for (int pattern = 0; pattern < 3; ++pattern) {
          for (int32_t width : {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 129}) {
            const KernelRows rows = MakeKernelRows(random, width, k.dest_bpp, pattern);
            std::vector<uint8_t> want = rows.dest, got = rows.dest;
            scalar(want.data() + 1, rows.source.data() + 1, width, opacity);
            row(got.data() + 1, rows.source.data() + 1, width, opacity);
            ASSERT_EQ(got, want) << k.name << " level " << int(level) << " opacity " << opacity << " pattern "
                                 << pattern << " width " << width;
          }
        }
      }
    }
  }
}

TEST(CompositeRows, EveryLevelMatchesTheScalarRuleForEveryAlphaPair) {
  std::mt19937 random(12);
  // Pixel i: source alpha i % 256, destination alpha i / 256, random colours.
  const int32_t width = 65536;
  for (const RowKernel& k : kRowKernels) {
    const AlphaRowFn scalar = k.at(SimdLevel::kScalar);
    std::vector<uint8_t> source(size_t(width) * 4), dest(size_t(width) * k.dest_bpp);
    for (uint8_t& b : source) b = uint8_t(random());
    for (uint8_t& b : dest) b = uint8_t(random());
    for (int32_t i = 0; i < width; ++i) {
      source[size_t(i) * 4 + 3] = uint8_t(i);
      SetDestAlpha(&dest[size_t(i) * k.dest_bpp], k.dest_bpp, uint8_t(i >> 8));
    }
    for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2}) {
      const AlphaRowFn row = k.at(level);
      if (!row) continue;
      for (uint32_t opacity : {255u, 128u, 1u}) {
        std::vector<uint8_t> want = dest, got = dest;
        scalar(want.data(), source.data(), width, opacity);
        row(got.data(), source.data(), width, opacity);
        for (int32_t i = 0; i < width; ++i) {
          const size_t at = size_t(i) * k.dest_bpp;
          ASSERT_EQ(0, std::memcmp(&got[at], &want[at], k.dest_bpp))
              << k.name << " level " << int(level) << " opacity " << opacity << " source alpha " << (i & 255)
              << " destination alpha " << (i >> 8);
        }
      }
    }
  }
}

}  // namespace
