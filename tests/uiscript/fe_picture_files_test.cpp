// The picture files of a UI script: bytes kept by PRELOAD, frame
// descriptions read without decoding, and object pictures decoded from one
// file or composed from layered parts.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/shared_buffer.h"
#include "graphics/image_cache.h"
#include "tests/uiscript/fe_realiser_fixture.h"
#include "uiscript/fe_picture_files.h"

namespace {

using qvrtest::FeRealiserTest;

class FePictureFiles : public FeRealiserTest {
 protected:
  void SetUp() override {
    FeRealiserTest::SetUp();
    dir_.WriteFile("game/pic.hg3", qvrtest::FePicture(8, 6, 0xff0000ffu, 3, 4, 2, 1));
  }
};

TEST_F(FePictureFiles, PreloadKeepsTheBytesOfItsEntries) {
  Load({"#PRELOAD", "pic.hg3", "missing.hg3", "pic.hg3"});
  pictures_.Preload(context_);
  EXPECT_EQ(pictures_.cached(), 1u);
  // The kept bytes serve after the file is gone.
  std::filesystem::remove(dir_.Join("game/pic.hg3"));
  qnSharedBufferRef* file = pictures_.GetPictureFile("pic.hg3");
  ASSERT_NE(file, nullptr);
  EXPECT_GT(file->size, 0u);
  EXPECT_EQ(file->holder_count, 2u);
  qn::fe::ReleaseFileHolder(file);
  qnImageHandle holder;
  ASSERT_EQ(pictures_.LoadObjectPicture("pic.hg3", &holder, 0), 1);
  EXPECT_EQ(holder.GetBytesPerPixel(), 4u);
}

TEST_F(FePictureFiles, FrameDescriptionsComeWithoutDecoding) {
  int32_t x = -1, y = -1, width = -1, height = -1;
  EXPECT_EQ(pictures_.GetPictureOffset("pic.hg3", 0, &x, &y), 1);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  EXPECT_EQ(pictures_.GetPictureSize("pic.hg3", 0, &width, &height), 1);
  EXPECT_EQ(width, 8);
  EXPECT_EQ(height, 6);
  qnImageFrameInfo info;
  EXPECT_EQ(pictures_.GetPictureUnionInfo("pic.hg3", &info), 1);
  EXPECT_EQ(info.width, 8);
  // Missing files and frames give zeros.
  EXPECT_EQ(pictures_.GetPictureOffset("pic.hg3", 5, &x, &y), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(pictures_.GetPictureSize("none.hg3", 0, &width, &height), 0);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(pictures_.GetPictureUnionInfo("none.hg3", &info), 0);
  EXPECT_EQ(pictures_.GetPictureFile(""), nullptr);
}

TEST_F(FePictureFiles, AScopeReadsEachFileOnceAndLetsGoAtItsEnd) {
  {
    const qnFEPictureFiles::ScopedReads reads(&pictures_);
    qnSharedBufferRef* first = pictures_.GetPictureFile("pic.hg3");
    ASSERT_NE(first, nullptr);
    // Later look-ups in the scope use the bytes read, not the folder.
    std::filesystem::remove(dir_.Join("game/pic.hg3"));
    {
      // An inner scope ending lets go of nothing.
      const qnFEPictureFiles::ScopedReads inner(&pictures_);
    }
    int32_t x = -1, y = -1;
    EXPECT_EQ(pictures_.GetPictureOffset("pic.hg3", 0, &x, &y), 1);
    EXPECT_EQ(x, 3);
    qnImageHandle holder;
    EXPECT_EQ(pictures_.LoadObjectPicture("pic.hg3", &holder, 0), 1);
    qnSharedBufferRef* again = pictures_.GetPictureFile("pic.hg3");
    EXPECT_EQ(again, first);
    qn::fe::ReleaseFileHolder(again);
    qn::fe::ReleaseFileHolder(first);
    // What a scope reads is not kept as PRELOAD keeps it.
    EXPECT_EQ(pictures_.cached(), 0u);
  }
  EXPECT_EQ(pictures_.GetPictureFile("pic.hg3"), nullptr);
}

TEST_F(FePictureFiles, LayeredEntriesAreComposedFromTheirParts) {
  dir_.WriteFile("game/face_1.hg3", qvrtest::FePicture(4, 4, 0xff00ff00u));
  qnImageCache cache(0);
  qnFEPictureFiles layered(&cache);
  qnImageHandle holder;
  ASSERT_EQ(layered.LoadObjectPicture("face,1.hg3", &holder, 0), 1);
  uint32_t width = 0;
  uint32_t height = 0;
  holder.GetSize(&width, &height);
  EXPECT_EQ(width, 4u);
  // Without a cache to compose with, a layered entry finds nothing.
  EXPECT_EQ(pictures_.LoadObjectPicture("face,1.hg3", &holder, 0), 0);
  EXPECT_EQ(holder.GetPixels(), nullptr);
}

}  // namespace
