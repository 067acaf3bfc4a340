// Image-list natives: the messages and blocks they send, with pictures and
// encoded picture files named by the script's handle-table ids (never a
// script word taken as an address), the alpha clamp, the canvas that comes
// back as a held image id, and the animation file path.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/util_rect.h"
#include "graphics/image_handle.h"
#include "script/natives_resource_path.h"

#include "core/handle_table.h"
#include "core/shared_buffer.h"
#include "task/image_list_messages.h"
#include "task/task_numbers.h"
#include "tests/support/scene_task_fakes.h"

namespace {

using qvrtest::SceneTaskTree;

// Base fixture: a host script task and an image-list task stand in one fake tree, and each test
// calls natives by number on the host and inspects the message that reaches the list. The file
// holder is registered in the global handle table, so scripts can name it only by file_id.
class ImageListNatives : public ::testing::Test {
 protected:
  ImageListNatives() {
    host = tree.NewHost();
    list = tree.Create(0, kTaskTypeImageList, "image list");
    // These are message types, a separate numbering from the natives: native 263 below sends a
    // visibility message, while message 263 carries a transform block. Each rule states how many
    // bytes stand behind p2, which the tests then read from p2_bytes.
    for (qvrtest::TestMessage type : {242, 244})
      tree.Rule(kTaskTypeImageList, type, {.p2_bytes = sizeof(qnImageListLayerBlock)});
    for (qvrtest::TestMessage type : {263, 264})
      tree.Rule(kTaskTypeImageList, type, {.p2_bytes = sizeof(qnImageListTransformBlock)});
    tree.Rule(kTaskTypeImageList, kImageListMsgLayerClip, {.p2_bytes = sizeof(qnRect)});
    tree.Rule(kTaskTypeImageList, kImageListMsgLoadAnm, {.p2_text = true});
    holder = qnSharedBufferRef::New();
    file_id = qn::HandleTable::Global().Add(qn::HandleType::kFileHolder, holder);
  }
  // The id goes before the object, so the global table, which outlives this fixture, never names a
  // deleted holder.
  ~ImageListNatives() override {
    qn::HandleTable::Global().Remove(file_id, qn::HandleType::kFileHolder);
    qnSharedBufferRef::Delete(holder);
  }
  // The size check is an EXPECT because gtest's ASSERT macros need a function returning void. On a
  // mismatch the test fails and the copy is skipped, so nothing is read past the captured bytes.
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
    // Word order is list, layer, file id, x, y, alpha, spare, visible. Negative coordinates travel
    // as unsigned words and must come back signed, -12 here.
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
  // The last case tells the two readings apart: -1 is 0xFFFFFFFF, which an unsigned clamp turns
  // into 255, whereas a signed clamp to 0..255 would give 0.
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 0}, {255, 255}, {256, 255}, {300, 255}, {uint32_t(-1), 255}};
  for (auto [given, sent] : cases) {
    const auto m = tree.CallOne(host, 622, {uint32_t(list), 0, file_id, 0, 0, given, 0, 1});
    EXPECT_EQ(Block(m).alpha, sent) << given;
  }
}

TEST_F(ImageListNatives, WordsThatNameNoFileHolderGiveNoFrames) {
  qnSharedBufferRef other;
  // Both ids point at the same live object, so a null result can only come from the kind check or
  // the retired id, not from a dead object.
  const uint32_t image_id = qn::HandleTable::Global().Add(qn::HandleType::kImage, &other);
  const uint32_t stale = qn::HandleTable::Global().Add(qn::HandleType::kFileHolder, &other);
  qn::HandleTable::Global().Remove(stale, qn::HandleType::kFileHolder);
  // 0, a handle of another kind, a retired handle, and a word that would be
  // a plausible script address.
  for (uint32_t word : {0u, image_id, stale, 0x1000u}) {
    // The message is still sent when the word names no holder; only its frames pointer is null.
    const auto m = tree.CallOne(host, 623, {uint32_t(list), 1, word, 0, 0, 255, 0, 1});
    EXPECT_EQ(Block(m).frames, nullptr) << word;
  }
  // The object is a local, so its id has to leave the global table before the test returns.
  qn::HandleTable::Global().Remove(image_id, qn::HandleType::kImage);
}

// Adds a 4 x 4 picture with its own image id. The derived destructor runs first, and it too
// retires the id before giving up the picture's use.
class ImageListPictures : public ImageListNatives {
 protected:
  ImageListPictures() {
    picture = CreateBlankImageHandle(4, 4);
    picture_id = qn::HandleTable::Global().Add(qn::HandleType::kImage, picture);
  }
  ~ImageListPictures() override {
    qn::HandleTable::Global().Remove(picture_id, qn::HandleType::kImage);
    qnImageHandle::Release(picture);
  }
  qnImageHandle* picture = nullptr;
  uint32_t picture_id = 0;
};

TEST_F(ImageListPictures, LayerBlocksCarryThePictureOfTheImageId) {
  // A second id for the same picture, retired at once. The picture stays alive under picture_id,
  // so this case tests the id alone.
  const uint32_t stale = qn::HandleTable::Global().Add(qn::HandleType::kImage, picture);
  qn::HandleTable::Global().Remove(stale, qn::HandleType::kImage);
  const std::pair<uint32_t, qnImage*> cases[] = {
      {picture_id, picture->image}, {0, nullptr}, {stale, nullptr}, {file_id, nullptr}, {0x1000, nullptr}};
  for (auto [word, sent] : cases) {
    for (uint32_t native : {257u, 259u}) {
      // The block carries the image inside the handle, not the handle itself as the capture native
      // does. Alpha 300 also arrives as 255, so these natives clamp like 622 does.
      const auto m = tree.CallOne(host, native, {uint32_t(list), 3, word, 5, uint32_t(-6), 300, 8, 1});
      EXPECT_EQ(m.type, native == 257 ? 242 : 244);
      EXPECT_EQ(m.p1, 3);
      const auto b = Block(m);
      EXPECT_EQ(b.image, sent) << word;
      EXPECT_EQ(b.frames, nullptr);
      EXPECT_EQ(b.x, 5);
      EXPECT_EQ(b.y, -6);
      EXPECT_EQ(b.alpha, 255u);
      EXPECT_EQ(b.spare, 8);
      EXPECT_EQ(b.visible, 1);
    }
  }
}

TEST_F(ImageListPictures, TransformedLayerBlockHoldsTheFloatsInOrder) {
  for (uint32_t native : {626u, 627u}) {
    std::vector<uint32_t> args = {uint32_t(list), 4, picture_id};
    // Floats cross as raw bit patterns, since a numeric conversion would turn 1.5 into 1. The
    // seven values run 1.5, 3, 4.5, 6, 7.5, 9, 10.5, so the first, fourth and seventh fields
    // checked below pin the order. All are exact in binary, which allows plain equality.
    for (int i = 1; i <= 7; ++i) args.push_back(std::bit_cast<uint32_t>(float(i) * 1.5f));
    args.push_back(uint32_t(-1));  // alpha
    args.push_back(1);
    const auto m = tree.CallOne(host, native, args);
    EXPECT_EQ(m.type, native == 626 ? 263 : 264);
    EXPECT_EQ(m.p1, 4);
    qnImageListTransformBlock b;
    ASSERT_EQ(m.p2_bytes.size(), sizeof b);
    std::memcpy(&b, m.p2_bytes.data(), sizeof b);
    EXPECT_EQ(b.image, picture->image);
    EXPECT_EQ(b.pivot_x, 1.5f);
    EXPECT_EQ(b.origin_y, 6.0f);
    EXPECT_EQ(b.scale_y, 10.5f);
    EXPECT_EQ(b.alpha, 255u);
    EXPECT_EQ(b.visible, 1);
  }
  // Image id 0 and seven zero floats still produce a full block, and an alpha within range passes
  // unchanged.
  const auto zero = tree.CallOne(host, 626, {uint32_t(list), 4, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0});
  ASSERT_EQ(zero.p2_bytes.size(), sizeof(qnImageListTransformBlock));
  qnImageListTransformBlock b;
  std::memcpy(&b, zero.p2_bytes.data(), sizeof b);
  EXPECT_EQ(b.image, nullptr);
  EXPECT_EQ(b.alpha, 10u);
}

TEST_F(ImageListNatives, PlainMessagesPassTheirWords) {
  // Each row gives the native, its words after the list id, then the expected message type, p1 and
  // p2. Native 262 puts its flag in p2 and leaves p1 at 0. Words are sign-extended, so -3 stays -3
  // in the wider parameter.
  tree.ExpectMessages(host, list,
                      {{256, {640, 480}, kImageListMsgCreate, 640, 480},
                       {258, {7}, kImageListMsgRemoveLayer, 7},
                       {260, {uint32_t(-3), 9}, kImageListMsgOffset, -3, 9},
                       {262, {1}, kImageListMsgShow, 0, 1},
                       {263, {2, 0}, kImageListMsgLayerVisible, 2, 0},
                       {340, {}, kImageListMsgCompose},
                       {341, {}, kImageListMsgClear},
                       {342, {}, kImageListMsgRedrawAll},
                       {463, {5, 12}, kImageListMsgSetDepth, 5, 12},
                       {534, {0}, kImageListMsgEnabled, 0, 0},
                       {625, {5, 1}, kImageListMsgPlay, 5, 1}});
}

TEST_F(ImageListNatives, ClipRectangleEndsSaturate) {
  // The words are layer, left, top, width and height, and the ends are sums: 10 + 30 = 40 and 20 +
  // 40 = 60. INT32_MAX - 5 + 100 stops at INT32_MAX instead of wrapping. The width is signed, so
  // INT32_MIN + -1 stops at INT32_MIN.
  const std::pair<std::vector<uint32_t>, qnRect> cases[] = {
      {{2, 10, 20, 30, 40}, {10, 20, 40, 60}},
      {{2, uint32_t(INT32_MAX - 5), uint32_t(-5), 100, 100}, {INT32_MAX - 5, -5, INT32_MAX, 95}},
      {{2, uint32_t(INT32_MIN), 0, uint32_t(-1), 1}, {INT32_MIN, 0, INT32_MIN, 1}}};
  for (const auto& [words, want] : cases) {
    std::vector<uint32_t> args = {uint32_t(list)};
    args.insert(args.end(), words.begin(), words.end());
    const auto m = tree.CallOne(host, 339, args);
    EXPECT_EQ(m.type, kImageListMsgLayerClip);
    EXPECT_EQ(m.p1, 2);
    qnRect r;
    ASSERT_EQ(m.p2_bytes.size(), sizeof r);
    std::memcpy(&r, m.p2_bytes.data(), sizeof r);
    EXPECT_EQ(r.left, want.left);
    EXPECT_EQ(r.top, want.top);
    EXPECT_EQ(r.right, want.right);
    EXPECT_EQ(r.bottom, want.bottom);
  }
}

TEST_F(ImageListNatives, AnswersAndResultWords) {
  tree.answers[kImageListMsgLayerCount] = [](intptr_t, intptr_t, intptr_t* out) { *out = 6; };
  EXPECT_EQ(tree.Call(host, 264, {uint32_t(list)}).result, 6u);
  // The depth word starts at -1: a list that writes nothing leaves it.
  EXPECT_EQ(tree.Call(host, 462, {uint32_t(list), 3}).result, uint32_t(-1));
  tree.answers[kImageListMsgGetDepth] = [](intptr_t p1, intptr_t p2, intptr_t* out) {
    *reinterpret_cast<int32_t*>(p2) = int32_t(p1) * 10;
    *out = 1;
  };
  // The result is the depth written through p2, 3 * 10 = 30, and not the 1 placed in out.
  EXPECT_EQ(tree.Call(host, 462, {uint32_t(list), 3}).result, 30u);
  EXPECT_EQ(tree.Of(kImageListMsgGetDepth).back().p1, 3);
}

TEST_F(ImageListPictures, CaptureSendsTheHandleOfTheImageId) {
  // Capture passes the handle itself in p2. Words that name no image still send the message, with
  // p2 at 0.
  const auto m = tree.CallOne(host, 455, {uint32_t(list), picture_id});
  EXPECT_EQ(m.type, kImageListMsgCapture);
  EXPECT_EQ(m.p1, 0);
  EXPECT_EQ(m.p2, reinterpret_cast<intptr_t>(picture));
  for (uint32_t word : {0u, file_id, 0x1000u}) EXPECT_EQ(tree.CallOne(host, 455, {uint32_t(list), word}).p2, 0) << word;
}

TEST_F(ImageListNatives, CanvasComesBackAsAHeldImageIdThatReleasesItsUse) {
  qnImageHandle* canvas = CreateBlankImageHandle(8, 8);
  tree.answers[kImageListMsgGetCanvas] = [canvas](intptr_t, intptr_t p2, intptr_t*) {
    canvas->AddRef();  // the receiver's use, as the list gives it
    *reinterpret_cast<qnImageHandle**>(p2) = canvas;
  };
  const uint32_t id = tree.Call(host, 261, {uint32_t(list)}).result;
  ASSERT_NE(id, 0u);
  EXPECT_EQ(qn::HandleTable::Global().Get<qnImageHandle>(id, qn::HandleType::kImage), canvas);
  // One use belongs to this test and one was added by the answer for the receiver. The native
  // keeps the latter without adding another, and releasing the id through native 114 gives it
  // back.
  EXPECT_EQ(canvas->use_count, 2);
  EXPECT_EQ(tree.Script(host)->held_image_count(), 1u);
  tree.Call(host, 114, {id});
  EXPECT_EQ(qn::HandleTable::Global().Get<qnImageHandle>(id, qn::HandleType::kImage), nullptr);
  EXPECT_EQ(canvas->use_count, 1);
  EXPECT_EQ(tree.Script(host)->held_image_count(), 0u);
  // This drops the test's own use. The answer still captures the pointer, so it must be erased
  // before native 261 is called again.
  qnImageHandle::Release(canvas);
  // Without a list nothing comes back.
  tree.answers.erase(kImageListMsgGetCanvas);
  EXPECT_EQ(tree.Call(host, 261, {uint32_t(list)}).result, 0u);
}

int32_t ResolveAnimationPictureName(const char* name, const char* category, char* destination, size_t capacity) {
  const std::string path = std::string(category) + "/" + name + ".hg3";
  if (!*name || path.size() + 1 > capacity) return 0;
  std::memcpy(destination, path.c_str(), path.size() + 1);
  return 1;
}

TEST_F(ImageListNatives, AnimationFileIsThePictureNameWithItsOwnExtension) {
  qn::SetScriptResourceResolver(ResolveAnimationPictureName);
  tree.Vm(host).WriteText(512, "face01");
  // The resolver yields "image/face01.hg3", and the native swaps the extension for .anm before
  // sending, so animations are found beside their pictures.
  const auto m = tree.CallOne(host, 624, {uint32_t(list), 2, 512});
  EXPECT_EQ(m.type, kImageListMsgLoadAnm);
  EXPECT_EQ(m.p1, 2);
  EXPECT_EQ(m.text, "image/face01.anm");
  // A name that does not resolve sends nothing.
  tree.seen.clear();
  tree.Vm(host).WriteText(512, "");
  tree.Call(host, 624, {uint32_t(list), 2, 512});
  EXPECT_TRUE(tree.seen.empty());
  // The resolver is shared by the whole process, so it is cleared to keep later tests from using
  // this one.
  qn::SetScriptResourceResolver(nullptr);
}

}  // namespace
