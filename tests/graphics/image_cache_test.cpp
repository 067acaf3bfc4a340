// The picture cache: keys without regard to case, eviction by the byte
// budget, private copies, and the handle makers that decode from memory.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/shared_buffer.h"
#include "graphics/image_cache.h"
#include "graphics/image_handle.h"
#include "tests/graphics/image_cache_fixture.h"

namespace {

using cache_test::GameFolderTest;
using cache_test::Hg3Picture;
using cache_test::PixelAt;

constexpr uint64_t kMegabyte = 1048576;

class ImageCacheTest : public GameFolderTest {};

// A 32-bit picture of w x h whose first byte is `mark` (blank otherwise).
qnImageHandle* Picture(uint32_t w, uint32_t h, uint8_t mark) {
  qnImageHandle* handle = CreateBlankImageHandle(w, h);
  if (handle) handle->image->pixels[0] = mark;
  return handle;
}

TEST(ImageCacheKeys, LowerCasedWithTheFrameSuffixAndDoubleByteCharactersKept) {
  EXPECT_EQ(qnImageCache::MakeKey("BG01.HG3"), "bg01.hg3:0");
  EXPECT_EQ(qnImageCache::MakeKey("image.int/Face_A.hg3"), "image.int/face_a.hg3:0");
  // 0x83 0x41 is a double-byte character whose trail byte is an upper-case 'A'.
  EXPECT_EQ(qnImageCache::MakeKey("\x83\x41"
                                  "B.hg3"),
            "\x83\x41"
            "b.hg3:0");
}

TEST(ImageCacheKeys, LimitFromTheSettingInMegabytes) {
  EXPECT_EQ(qnImageCache::LimitFromMegabytes(32), 32 * kMegabyte);
  EXPECT_EQ(qnImageCache::LimitFromMegabytes(0), 0u);
  EXPECT_EQ(qnImageCache::LimitFromMegabytes(-4), 0u);
  EXPECT_EQ(qnImageCache::LimitFromMegabytes(8192), 8192 * kMegabyte) << "no 32-bit wrap";
}

TEST_F(ImageCacheTest, NamesDifferingInCaseShareOneEntry) {
  dir_.WriteFile("bg01.hg3", Hg3Picture(3, 2, 0xFF102030));
  qnImageCache cache(kMegabyte);
  qnImageHandle* first = cache.LoadImageCached("BG01.hg3");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_EQ(cache.BytesInUse(), 3u * 2 * 4);
  // The file is gone: only the cache can answer now.
  std::filesystem::remove(dir_.Join("bg01.hg3"));
  qnImageHandle* second = cache.LoadImageCached("bg01.HG3");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_EQ(PixelAt(*second->image, 2, 1), 0xFF102030u);
  EXPECT_EQ(second->use_count, 1);
  qnImageHandle::Release(first);
  qnImageHandle::Release(second);
}

TEST_F(ImageCacheTest, EveryLoadIsAPrivateCopy) {
  dir_.WriteFile("pic.hg3", Hg3Picture(4, 4, 0xFF0000FF, {1, 2, 10, 11, 3, 4}));
  qnImageCache cache(kMegabyte);
  qnImageHandle* a = cache.LoadImageCached("pic.hg3");
  ASSERT_NE(a, nullptr);
  qnImageHandle* own = nullptr;
  ASSERT_EQ(cache.PeekCachedImage(&own, "PIC.hg3"), 1);
  EXPECT_NE(a->image, own->image);
  // The picture is held once: the loader's picture and the cache's share
  // one block until it changes.
  EXPECT_EQ(a->GetPixels(), own->GetPixels());
  std::memset(a->GetPixels(), 0, a->image->byte_size);
  a->image->base_x = 99;

  qnImageHandle* b = cache.LoadImageCached("pic.hg3");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(PixelAt(*b->image, 3, 3), 0xFF0000FFu);
  // The copy keeps where the picture lies on its canvas.
  EXPECT_EQ(b->image->offset_x, 1u);
  EXPECT_EQ(b->image->offset_y, 2u);
  EXPECT_EQ(b->image->canvas_width, 10);
  EXPECT_EQ(b->image->base_x, 3);
  EXPECT_EQ(b->image->base_y, 4);
  qnImageHandle::Release(a);
  qnImageHandle::Release(b);
}

// The cache shares its block with one holder at a time; every other load is
// a copy, and a change made through the sharing holder drops the entry, so
// the next load decodes the file again.
TEST_F(ImageCacheTest, APictureInUseIsHeldOnceAndItsChangesReachNoOtherLoad) {
  dir_.WriteFile("pic.hg3", Hg3Picture(4, 4, 0xFF0000FF));
  qnImageCache cache(kMegabyte);
  qnImageHandle* own = nullptr;
  qnImageHandle* first = cache.LoadImageCached("pic.hg3");
  ASSERT_NE(first, nullptr);
  qnImageHandle* second = cache.LoadImageCached("pic.hg3");
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(cache.PeekCachedImage(&own, "pic.hg3"), 1);
  EXPECT_EQ(first->GetPixels(), own->GetPixels());
  EXPECT_NE(second->GetPixels(), own->GetPixels()) << "the first holder still shares the block";
  // A copy's change stays its own.
  std::memset(second->GetPixels(), 0, second->image->byte_size);
  ASSERT_EQ(cache.PeekCachedImage(&own, "pic.hg3"), 1);
  EXPECT_EQ(PixelAt(*own->image, 3, 3), 0xFF0000FFu);

  // With the first holder gone, the next load shares the block again.
  qnImageHandle::Release(first);
  qnImageHandle* third = cache.LoadImageCached("PIC.hg3");
  ASSERT_NE(third, nullptr);
  ASSERT_EQ(cache.PeekCachedImage(&own, "pic.hg3"), 1);
  EXPECT_EQ(third->GetPixels(), own->GetPixels());

  // Its change drops the entry: neither a peek nor a find answers with the
  // changed picture, and the next load is decoded from the file.
  third->image->pixels[5] ^= 0x40;
  EXPECT_EQ(cache.PeekCachedImage(&own, "pic.hg3"), 0);
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(cache.BytesInUse(), 0u);
  qnImageHandle* fourth = cache.LoadImageCached("pic.hg3");
  ASSERT_NE(fourth, nullptr);
  EXPECT_EQ(PixelAt(*fourth->image, 1, 0), 0xFF0000FFu);
  fourth->image->pixels[0] ^= 1;
  qnImageHandle found;
  EXPECT_EQ(cache.FindCachedImage("pic.hg3", &found), 0);
  EXPECT_EQ(cache.Count(), 0u);
  // The holder keeps its changed picture.
  EXPECT_EQ(PixelAt(*third->image, 1, 0), 0xFF0040FFu);
  qnImageHandle::Release(second);
  qnImageHandle::Release(third);
  qnImageHandle::Release(fourth);
}

TEST_F(ImageCacheTest, FilesThatCannotBeLoadedGiveNullAndAreNotCached) {
  dir_.WriteFile("junk.hg3", "not a picture at all");
  qnImageCache cache(kMegabyte);
  EXPECT_EQ(cache.LoadImageCached("missing.hg3"), nullptr);
  EXPECT_EQ(cache.LoadImageCached("junk.hg3"), nullptr);
  EXPECT_EQ(cache.LoadImageCached(nullptr), nullptr);
  EXPECT_EQ(cache.Count(), 0u);
  // Nor is a handle without a picture: a later load would be a hit with nothing.
  qnImageHandle empty;
  EXPECT_EQ(cache.AddImageToCache(&empty, "empty.hg3"), 0);
  EXPECT_EQ(cache.AddImageToCache(nullptr, "none.hg3"), 0);
  EXPECT_EQ(cache.Count(), 0u);
}

TEST_F(ImageCacheTest, WithoutABudgetLoadsStillWorkAndNothingIsKept) {
  dir_.WriteFile("pic.hg3", Hg3Picture(2, 2, 0xFF00FF00));
  qnImageCache cache(0);
  qnImageHandle* a = cache.LoadImageCached("pic.hg3");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(PixelAt(*a->image, 1, 1), 0xFF00FF00u);
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(cache.AddImageToCache(a, "pic.hg3"), 0);
  qnImageHandle* peeked = nullptr;
  EXPECT_EQ(cache.PeekCachedImage(&peeked, "pic.hg3"), 0);
  qnImageHandle::Release(a);
}

TEST(ImageCacheBudget, TheLeastRecentGoesWhenTheNextWouldNotStayBelowTheLimit) {
  qnImageCache cache(kMegabyte);
  // 500 x 200 x 4 = 400,000 bytes each.
  qnImageHandle* pics[3] = {Picture(500, 200, 1), Picture(500, 200, 2), Picture(500, 200, 3)};
  ASSERT_EQ(cache.AddImageToCache(pics[0], "a.hg3"), 1);
  ASSERT_EQ(cache.AddImageToCache(pics[1], "b.hg3"), 1);
  EXPECT_EQ(cache.Count(), 2u) << "800,000 bytes stay below the limit";
  ASSERT_EQ(cache.AddImageToCache(pics[2], "c.hg3"), 1);
  qnImageHandle* peeked = nullptr;
  EXPECT_EQ(cache.PeekCachedImage(&peeked, "a.hg3"), 0) << "800,000 + 400,000 is not below 1,048,576";
  EXPECT_EQ(cache.PeekCachedImage(&peeked, "b.hg3"), 1);
  EXPECT_EQ(cache.PeekCachedImage(&peeked, "c.hg3"), 1);
  EXPECT_EQ(cache.BytesInUse(), 800000u);

  // Reuse makes b the most recent, so the next add evicts c; peeking does not count as a use.
  qnImageHandle copy;
  ASSERT_EQ(cache.FindCachedImage("B.HG3", &copy), 1);
  EXPECT_EQ(copy.GetPixels()[0], 2);
  EXPECT_EQ(cache.AddImageToCache(pics[1], "b.hg3"), 1) << "present: only its recency changes";
  ASSERT_EQ(cache.PeekCachedImage(&peeked, "c.hg3"), 1);
  ASSERT_EQ(cache.AddImageToCache(pics[0], "a.hg3"), 1);
  EXPECT_EQ(cache.PeekCachedImage(&peeked, "c.hg3"), 0);
  EXPECT_EQ(cache.PeekCachedImage(&peeked, "b.hg3"), 1);
  EXPECT_EQ(cache.TouchCachedImage("c.hg3:0"), 0);
  EXPECT_EQ(cache.TouchCachedImage("a.hg3:0"), 1);
  for (qnImageHandle* p : pics) qnImageHandle::Release(p);
}

TEST(ImageCacheBudget, APictureLargerThanTheLimitEmptiesTheCacheAndIsStillStored) {
  qnImageCache cache(kMegabyte);
  qnImageHandle* small = Picture(10, 10, 1);
  qnImageHandle* huge = Picture(1200, 300, 9);  // 1,440,000 bytes
  ASSERT_EQ(cache.AddImageToCache(small, "s1"), 1);
  ASSERT_EQ(cache.AddImageToCache(small, "s2"), 1);
  ASSERT_EQ(cache.AddImageToCache(huge, "huge"), 1);
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_EQ(cache.BytesInUse(), 1440000u);
  // The next picture, however small, pushes it out again.
  ASSERT_EQ(cache.AddImageToCache(small, "s3"), 1);
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_EQ(cache.BytesInUse(), 400u);
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(cache.BytesInUse(), 0u);
  qnImageHandle::Release(small);
  qnImageHandle::Release(huge);
}

TEST_F(ImageCacheTest, HandleMakersDecodeFromMemoryOrGiveNull) {
  std::string file = Hg3Picture(3, 3, 0xFF445566);
  qnSharedBufferRef bytes;
  bytes.Borrow(reinterpret_cast<uint8_t*>(file.data()), uint32_t(file.size()));
  qnImageHandle* a = CreateImageHandleFromMemory(bytes, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->use_count, 1);
  EXPECT_EQ(PixelAt(*a->image, 2, 2), 0xFF445566u);
  EXPECT_EQ(CreateImageHandleFromMemory(bytes, 5), nullptr) << "no frame with that id";
  uint32_t id = 77;
  qnImageHandle* b = CreateImageHandleFromMemoryByIndex(bytes, 0, &id);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(CreateImageHandleFromMemoryByIndex(bytes, 1, &id), nullptr);
  std::string junk = "junk";
  qnSharedBufferRef none;
  none.Borrow(reinterpret_cast<uint8_t*>(junk.data()), uint32_t(junk.size()));
  EXPECT_EQ(CreateImageHandleFromMemory(none, 0), nullptr);

  qnImageHandle* blank = CreateBlankImageHandle(5, 4);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->image->bpp, 4u);
  EXPECT_EQ(blank->image->byte_size, 80u);
  EXPECT_EQ(CreateBlankImageHandle(kImageMaxSide + 1, 1), nullptr);
  for (qnImageHandle* h : {a, b, blank}) qnImageHandle::ReleaseIfSet(h);
}

}  // namespace
