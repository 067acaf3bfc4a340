// The HG-2/HG-3 row kernels: every level merges bit planes and undoes the
// zigzag as the scalar rule does, and whole pictures with long runs, rows
// that share a group of four bytes and several stripes decode exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "authoring/hg_picture_writer.h"
#include "graphics/image_hg2.h"
#include "graphics/image_hg2_planes.h"
#include "graphics/image_hg3.h"
#include "tests/graphics/codec_test_util.h"

namespace {

using qn::SimdLevel;

TEST(HgPlanes, OneGroupMergesAsTheFormatSays) {
  // Plane 0 holds the top bit pair of the four bytes, plane 3 the bottom one.
  const uint8_t p0[] = {0b11100100}, zero[] = {0}, p3[] = {0b00011011};
  const uint8_t* planes[4] = {p0, zero, zero, p3};
  // Coded bytes 3, 66, 129 and 192, zigzag undone: 254, 33, 191, 96.
  const uint8_t want[4] = {254, 33, 191, 96};
  for (SimdLevel level : {SimdLevel::kScalar, SimdLevel::kSse2, SimdLevel::kAvx2}) {
    qn::hg::MergeGroupsFn merge = qn::hg::MergeGroupsKernel(level);
    if (!merge) continue;
    uint8_t out[4] = {};
    merge(planes, 1, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(want, want + 4)) << int(level);
  }
}

TEST(HgPlanes, EveryLevelMatchesTheScalarRule) {
  std::mt19937 random(7);
  const qn::hg::MergeGroupsFn scalar = qn::hg::MergeGroupsKernel(SimdLevel::kScalar);
  ASSERT_NE(scalar, nullptr);
  for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2}) {
    qn::hg::MergeGroupsFn merge = qn::hg::MergeGroupsKernel(level);
    if (!merge) continue;
    // Counts around the 16- and 32-group steps, planes at odd addresses.
    for (uint64_t count : {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100}) {
      std::vector<uint8_t> bytes(4 * (count + 8));
      for (uint8_t& b : bytes) b = uint8_t(random());
      for (size_t i = 0; i < bytes.size(); i += 11) bytes[i] = i % 2 ? 0xFF : 0;
      const uint8_t* planes[4];
      for (int p = 0; p < 4; ++p) planes[p] = bytes.data() + 1 + p * (count + 5);
      std::vector<uint8_t> want(4 * count + 5, 0xEE), got(4 * count + 5, 0xEE);
      scalar(planes, count, want.data() + 1);
      merge(planes, count, got.data() + 1);
      EXPECT_EQ(got, want) << "level " << int(level) << " count " << count;
    }
  }
}

TEST(HgPlanes, MergeWithTheRowBelowEqualsMergeThenAdd) {
  std::mt19937 random(11);
  const qn::hg::MergeGroupsFn merge = qn::hg::MergeGroupsKernel(SimdLevel::kScalar);
  ASSERT_NE(merge, nullptr);
  for (SimdLevel level : {SimdLevel::kScalar, SimdLevel::kSse2, SimdLevel::kAvx2}) {
    qn::hg::MergeAddGroupsFn merge_add = qn::hg::MergeAddGroupsKernel(level);
    if (!merge_add) continue;
    // Counts around the 16- and 32-group steps; nothing past 4 * count is written.
    for (uint64_t count : {0, 1, 15, 16, 17, 31, 32, 33, 64, 97}) {
      std::vector<uint8_t> bytes(4 * (count + 8)), below(4 * count + 1);
      for (uint8_t& b : bytes) b = uint8_t(random());
      for (uint8_t& b : below) b = uint8_t(random());
      const uint8_t* planes[4];
      for (int p = 0; p < 4; ++p) planes[p] = bytes.data() + 1 + p * (count + 5);
      std::vector<uint8_t> diffs(4 * count + 1), want(4 * count + 1, 0xEE), got(4 * count + 1, 0xEE);
      merge(planes, count, diffs.data());
      qn::hg::AddRowBelow(want.data(), diffs.data(), below.data() + 1, 4 * count);
      merge_add(planes, count, below.data() + 1, got.data());
      EXPECT_EQ(got, want) << "level " << int(level) << " count " << count;
    }
  }
}

TEST(HgPlanes, RowBelowIsAddedByteByByte) {
  for (uint64_t n : {0, 1, 15, 16, 17, 40}) {
    std::vector<uint8_t> diff(n), below(n), row(n + 1, 0xEE);
    for (uint64_t j = 0; j < n; ++j) {
      diff[j] = uint8_t(j * 37 + 200);
      below[j] = uint8_t(j * 91 + 100);
    }
    qn::hg::AddRowBelow(row.data(), diff.data(), below.data(), n);
    for (uint64_t j = 0; j < n; ++j) EXPECT_EQ(row[j], uint8_t(diff[j] + below[j])) << n << " " << j;
    EXPECT_EQ(row[n], 0xEE);
  }
}

// Flat areas (runs far longer than 255 bytes), a gradient, noise and a row
// pattern: plane starts fall inside runs of both kinds.
std::vector<uint8_t> MixedPixels(uint32_t w, uint32_t h, uint32_t bpp) {
  std::vector<uint8_t> p(size_t(w) * h * bpp);
  uint32_t s = 5;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      for (uint32_t c = 0; c < bpp; ++c) {
        uint8_t v;
        if (y < h / 3) {
          v = uint8_t(c * 40);
        } else if (y < 2 * h / 3) {
          v = uint8_t(x + y * c);
        } else {
          s = s * 1103515245u + 12345u;
          v = x < w / 2 ? uint8_t(s >> 16) : uint8_t((y & 8) ? 255 : 0);
        }
        p[(size_t(y) * w + x) * bpp + c] = v;
      }
    }
  }
  return p;
}

TEST(HgPlanes, LargePicturesWithLongRunsDecodeExactly) {
  struct Case {
    uint32_t w, h, bpp;
  } cases[] = {{640, 120, 4}, {333, 97, 3}, {1, 3000, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.bpp);
    const std::vector<uint8_t> pixels = MixedPixels(c.w, c.h, c.bpp);
    qvrauthor::Hg2FrameLayout f;
    f.w = c.w;
    f.h = c.h;
    f.bits = int16_t(c.bpp * 8);
    f.pixels = pixels;
    std::vector<uint8_t> hg2 = qvrauthor::WriteHg2(0x25, {f});
    qnImageHg2 image;
    ASSERT_EQ(image.Decode(codec_test::Source(hg2), 0), 1);
    EXPECT_EQ(codec_test::Rows(image), pixels);

    // The same rows as three stripes of an HG-3 frame, decoded by one decoder.
    const uint32_t a = c.h / 3, b = c.h / 2;
    qvrauthor::Hg3Frame frame{0, {qvrauthor::Hg3StdInfo(c.w, c.h, int16_t(c.bpp * 8))}};
    frame.chunks.push_back(qvrauthor::Hg3Stripe(0, 0, a, pixels, c.w, c.h, c.bpp));
    frame.chunks.push_back(qvrauthor::Hg3Stripe(1, a, b - a, pixels, c.w, c.h, c.bpp));
    frame.chunks.push_back(qvrauthor::Hg3Stripe(2, b, c.h - b, pixels, c.w, c.h, c.bpp));
    std::vector<uint8_t> hg3 = qvrauthor::WriteHg3({frame});
    qnImageHg3 striped;
    ASSERT_EQ(striped.Decode(codec_test::Source(hg3), 0), 1);
    EXPECT_EQ(codec_test::Rows(striped), pixels);
  }
}

}  // namespace
