// Image-list natives 622 and 623: the set-layer block they send, with the
// encoded picture named by the script's file-holder handle (never a script
// word taken as an address), and the alpha clamp.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/handle_table.h"
#include "core/shared_buffer.h"
#include "task/image_list_messages.h"
#include "task/task_numbers.h"
#include "tests/support/scene_task_fakes.h"

namespace {

using qvrtest::SceneTaskTree;

class ImageListNatives : public ::testing::Test {
 protected:
  ImageListNatives() {
    host = tree.NewHost();
    list = tree.Create(0, kTaskTypeImageList, "image list");
    for (int32_t type : {242, 244}) tree.Rule(kTaskTypeImageList, type, {.p2_bytes = sizeof(qnImageListLayerBlock)});
    holder = qnSharedBufferRef::New();
    file_id = qn::HandleTable::Global().Add(qn::HandleType::kFileHolder, holder);
  }
  ~ImageListNatives() override {
    qn::HandleTable::Global().Remove(file_id, qn::HandleType::kFileHolder);
    qnSharedBufferRef::Delete(holder);
  }
  qnImageListLayerBlock Block(const qvrtest::SceneMessage& m) {
    qnImageListLayerBlock b;
    EXPECT_EQ(m.p2_bytes.size(), sizeof b);
    if (m.p2_bytes.size() == sizeof b) std::memcpy(&b, m.p2_bytes.data(), sizeof b);
    return b;
  }

  SceneTaskTree tree;
  int32_t host = -1;
  int32_t list = -1;
  qnSharedBufferRef* holder = nullptr;
  uint32_t file_id = 0;
};

TEST_F(ImageListNatives, LayerFramesComeFromTheFileHolderHandle) {
  for (uint32_t native : {622u, 623u}) {
    const auto m = tree.CallOne(host, native, {uint32_t(list), 7, file_id, uint32_t(-12), 34, 128, 5, 1});
    EXPECT_EQ(m.task, list);
    EXPECT_EQ(m.type, native == 622 ? 242 : 244);
    EXPECT_EQ(m.p1, 7);
    const auto b = Block(m);
    EXPECT_EQ(b.image, nullptr);
    EXPECT_EQ(b.frames, holder);
    EXPECT_EQ(b.x, -12);
    EXPECT_EQ(b.y, 34);
    EXPECT_EQ(b.alpha, 128u);
    EXPECT_EQ(b.spare, 5);
    EXPECT_EQ(b.visible, 1);
  }
  // The script keeps its reference: the handle still names the holder.
  EXPECT_EQ(qn::HandleTable::Global().Find(file_id, qn::HandleType::kFileHolder), holder);
}

TEST_F(ImageListNatives, AlphaIsClampedAsAnUnsignedNumber) {
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 0}, {255, 255}, {256, 255}, {300, 255}, {uint32_t(-1), 255}};
  for (auto [given, sent] : cases) {
    const auto m = tree.CallOne(host, 622, {uint32_t(list), 0, file_id, 0, 0, given, 0, 1});
    EXPECT_EQ(Block(m).alpha, sent) << given;
  }
}

TEST_F(ImageListNatives, WordsThatNameNoFileHolderGiveNoFrames) {
  qnSharedBufferRef other;
  const uint32_t image_id = qn::HandleTable::Global().Add(qn::HandleType::kImage, &other);
  const uint32_t stale = qn::HandleTable::Global().Add(qn::HandleType::kFileHolder, &other);
  qn::HandleTable::Global().Remove(stale, qn::HandleType::kFileHolder);
  // 0, a handle of another kind, a retired handle, and a word that would be
  // a plausible script address.
  for (uint32_t word : {0u, image_id, stale, 0x1000u}) {
    const auto m = tree.CallOne(host, 623, {uint32_t(list), 1, word, 0, 0, 255, 0, 1});
    EXPECT_EQ(Block(m).frames, nullptr) << word;
  }
  qn::HandleTable::Global().Remove(image_id, qn::HandleType::kImage);
}

}  // namespace
