// The bilinear sampler takes eight samples at once where the processor has
// AVX2 and one at a time elsewhere: both must give every sample the same
// bits, whether a group of eight lies inside the texture, touches its edge,
// or holds a coordinate that is huge or not a number.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "platform/gfx/raster.h"
#include "platform/gfx/raster_span.h"
#include "tests/platform/gfx/device_fixture.h"

namespace {

constexpr int kWidth = 37, kHeight = 23, kPitch = 40;

struct Span {
  std::vector<float> s, t;
};

// Rows as a stretched or shrunk picture samples them: evenly spaced along
// s, one t a row, mostly inside the texture.
Span StretchedRows(std::mt19937& random) {
  std::uniform_real_distribution<float> start(-1.5f, 4.0f), step(0.05f, 1.4f), row(-1.0f, kHeight + 1.0f);
  Span span;
  for (int r = 0; r < 24; ++r) {
    const float s0 = start(random), ds = step(random), t = row(random);
    for (int i = 0; i < 41; ++i) {
      span.s.push_back(s0 + ds * static_cast<float>(i));
      span.t.push_back(t);
    }
  }
  return span;
}

// Samples anywhere around the texture, on and off its edges.
Span Scattered(std::mt19937& random) {
  std::uniform_real_distribution<float> s(-2.0f, kWidth + 2.0f), t(-2.0f, kHeight + 2.0f);
  Span span;
  for (int i = 0; i < 1003; ++i) {
    span.s.push_back(s(random));
    span.t.push_back(t(random));
  }
  return span;
}

// Texel centres (weights nought) and offsets whose 256ths end in exactly a
// half (the weight rounds up), inside the texture.
Span CentresAndHalfSteps(std::mt19937& random) {
  std::uniform_int_distribution<int> x(0, kWidth - 2), y(0, kHeight - 2), step(0, 255);
  Span span;
  for (int i = 0; i < 512; ++i) {
    const bool centre = i % 3 == 0;
    const float fx = centre ? 0.0f : (static_cast<float>(step(random)) + 0.5f) / 256.0f;
    const float fy = centre ? 0.0f : (static_cast<float>(step(random)) + 0.5f) / 256.0f;
    span.s.push_back(static_cast<float>(x(random)) + 0.5f + fx);
    span.t.push_back(static_cast<float>(y(random)) + 0.5f + fy);
  }
  return span;
}

// Stretched rows with a coordinate the sampler pins (huge, infinite, not a
// number) now and then among ordinary ones.
Span WithPinnedCoordinates(std::mt19937& random) {
  const float pinned[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          1e9f,
                          -1e9f,
                          16777216.0f,
                          -16777216.0f,
                          16777215.5f};
  Span span = StretchedRows(random);
  std::uniform_int_distribution<size_t> at(0, span.s.size() - 1);
  for (size_t k = 0; k < 40; ++k) (k % 2 ? span.s : span.t)[at(random)] = pinned[k % std::size(pinned)];
  return span;
}

std::vector<uint32_t> Sample(const pf::RasterState& state, const Span& span, size_t from, bool eight_at_once) {
  pf::UseAvx2Kernels(eight_at_once);
  const size_t n = span.s.size() - from;
  std::vector<uint32_t> out(n);
  pf::raster::SampleSpan(state, true, span.s.data() + from, span.t.data() + from, out.data(), static_cast<int>(n));
  return out;
}

TEST(RasterSample, EightBilinearSamplesAtOnceAreTheSamplesOneAtATime) {
  if (!pf::UseAvx2Kernels(true)) GTEST_SKIP() << "this processor has no AVX2";
  const std::vector<uint32_t> texels = qvrtest::RandomPixels(kPitch * kHeight, 5, false);
  struct Case {
    const char* name;
    Span (*span)(std::mt19937&);
  };
  const Case spans[] = {{"stretched rows", StretchedRows},
                        {"scattered", Scattered},
                        {"texel centres and half steps", CentresAndHalfSteps},
                        {"pinned coordinates", WithPinnedCoordinates}};
  const uint32_t modes[] = {pf::Address::Wrap, pf::Address::Mirror, pf::Address::Clamp, pf::Address::Border,
                            pf::Address::MirrorOnce};
  std::mt19937 random(11);
  for (const Case& c : spans) {
    const Span span = c.span(random);
    for (const uint32_t mode : modes) {
      for (const uint32_t alpha_or : {0u, 0xFF000000u}) {
        pf::RasterState state;
        state.texture = pf::TexelSource{texels.data(), kPitch, kWidth, kHeight, alpha_or};
        state.address_u = mode;
        state.address_v = mode == pf::Address::Border ? pf::Address::Clamp : mode;
        state.border_color = 0x80402010u;
        // Every start within a group of eight: loads at every alignment.
        for (size_t from = 0; from < 8; ++from) {
          SCOPED_TRACE(testing::Message() << c.name << ", address mode " << mode << ", alpha or " << std::hex
                                          << alpha_or << std::dec << ", from " << from);
          const std::vector<uint32_t> one = Sample(state, span, from, false);
          const std::vector<uint32_t> eight = Sample(state, span, from, true);
          int differ = 0;
          for (size_t i = 0; i < one.size(); ++i) {
            if (one[i] == eight[i]) continue;
            if (++differ <= 3)
              ADD_FAILURE() << "sample " << from + i << " at (" << span.s[from + i] << ", " << span.t[from + i]
                            << "): " << std::hex << eight[i] << " eight at once, " << one[i] << " one at a time";
          }
          EXPECT_EQ(differ, 0);
        }
      }
    }
  }
  pf::UseAvx2Kernels(true);
}

}  // namespace
