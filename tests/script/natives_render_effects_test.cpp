// Render-effect natives 520-532: the messages they send to the render tasks
// and the exact blocks those carry, the wipe without a rule picture that sends
// nothing, and a blur matrix that must lie wholly in script memory.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "task/render_messages.h"
#include "task/task_numbers.h"
#include "tests/support/scene_task_fakes.h"

namespace render_effect_natives_test {

using qvrtest::SceneTaskTree;

// Calls natives by number on a script host and checks what reaches a task in the same tree. The
// fixture makes one task of the wipe type and sends it blur, mosaic, shade and draw messages too,
// so the natives are seen to address a task by its number. Calls pass floats as raw bits, recorded
// messages wait in tree.seen, and block payloads are copied out into their structs before the
// fields are compared.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

class RenderEffectNatives : public ::testing::Test {
 protected:
  // The task must exist before a native can be given its number. Each rule tells the tree how many
  // bytes behind p2 belong to that message, which is the size BlockOf later insists on.
  RenderEffectNatives() {
    host = tree.NewHost(4096);
    task = tree.Create(0, kTaskTypeRenderWipe, "wipe");
    tree.Rule(kTaskTypeRenderWipe, kRenderMsgBlurBlock, {.p2_bytes = sizeof(qnBlurBlock)});
    tree.Rule(kTaskTypeRenderWipe, kRenderMsgMosaicBlock, {.p2_bytes = sizeof(qnMosaicBlock)});
    tree.Rule(kTaskTypeRenderWipe, kRenderMsgShadeBlock, {.p2_bytes = sizeof(qnShadeBlock)});
    tree.Rule(kTaskTypeRenderWipe, kRenderMsgDrawBlock, {.p2_bytes = sizeof(qnRenderDrawBlock)});
    tree.Rule(kTaskTypeRenderWipe, kRenderMsgWipeBlock, {.p2_bytes = sizeof(qnRenderWipeBlock)});
  }
  // Copies the recorded bytes into a real Block. When the size differs the test fails, but the
  // block stays zeroed and nothing is read past the recorded bytes.
  template <typename Block>
  Block BlockOf(const qvrtest::SceneMessage& m) {
    Block b{};
    EXPECT_EQ(m.p2_bytes.size(), sizeof b);
    if (m.p2_bytes.size() == sizeof b) std::memcpy(&b, m.p2_bytes.data(), sizeof b);
    return b;
  }

  SceneTaskTree tree;
  int32_t host = -1;
  int32_t task = -1;
};

// A row is the native, its arguments after the task, then the expected message with p1 and p2. The
// 526 row passes 0xFFFFFFFF and expects -1, so the word must arrive as a signed number.
TEST_F(RenderEffectNatives, EnableMessagesCarryTheValue) {
  tree.ExpectMessages(host, task,
                      {{522, {7}, kRenderMsgBlurEnable, 0, 7},
                       {524, {1}, kRenderMsgMosaicEnable, 0, 1},
                       {526, {uint32_t(-1)}, kRenderMsgShadeEnable, 0, -1},
                       {528, {2}, kRenderMsgDrawEnable, 0, 2},
                       {529, {}, kRenderMsgDrawAccept},
                       {531, {3}, kRenderMsgWipeEnable, 0, 3},
                       {532, {}, kTaskMsgUnclaimedRender}});
}

TEST_F(RenderEffectNatives, EnabledQueryAnswersTheTaskAndZeroWithoutOne) {
  // The answer stays registered for both calls, so the 0 for task number 0 comes from there being
  // no task to ask.
  tree.answers[kTaskMsgRenderEnabled] = [](intptr_t, intptr_t, intptr_t* out) { *out = 5; };
  EXPECT_EQ(tree.Call(host, 520, {uint32_t(task)}).result, 5u);
  tree.seen.clear();
  EXPECT_EQ(tree.Call(host, 520, {0}).result, 0u);
}

TEST_F(RenderEffectNatives, BlurBlockIsTheMatrixFromScriptMemoryAndSixWords) {
  float matrix[16];
  // Sixteen different values, 0 to 7.5, make a shifted or transposed copy show; halves are exact
  // in a float.
  for (int i = 0; i < 16; ++i) matrix[i] = float(i) * 0.5f;
  std::memcpy(tree.Vm(host).ResolveRange(256, sizeof matrix), matrix, sizeof matrix);
  const auto m = tree.CallOne(
      host, 521, {uint32_t(task), 256, Bits(1.5f), Bits(-2.0f), Bits(3.0f), 0x80FF0000u, Bits(0.25f), Bits(0.75f)});
  EXPECT_EQ(m.type, kRenderMsgBlurBlock);
  const auto b = BlockOf<qnBlurBlock>(m);
  EXPECT_EQ(std::memcmp(b.matrix, matrix, sizeof matrix), 0);
  EXPECT_EQ(b.translate_x, 1.5f);
  EXPECT_EQ(b.translate_y, -2.0f);
  EXPECT_EQ(b.translate_z, 3.0f);
  EXPECT_EQ(b.color, 0x80FF0000u);
  EXPECT_EQ(b.depth_from, 0.25f);
  EXPECT_EQ(b.depth_to, 0.75f);
}

TEST_F(RenderEffectNatives, BlurMatrixOutsideScriptMemorySendsNothing) {
  // The last 63 bytes of the data area, and an address past everything.
  const uint32_t end = tree.Vm(host).data_size();
  // Shows that the last 64 bytes are still a valid matrix, so moving the address one byte on is
  // what makes the call fail.
  ASSERT_NE(tree.Vm(host).ResolveRange(end - 64, 64), nullptr);
  for (uint32_t address : {end - 63u, 0x7FFFFFF0u}) {
    tree.seen.clear();
    tree.Call(host, 521, {uint32_t(task), address, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(tree.seen.empty()) << address;
  }
}

TEST_F(RenderEffectNatives, MosaicShadeDrawAndWipeBlocksInTheirOrder) {
  // The six leading values differ from each other, so two swapped fields would be noticed.
  const auto mosaic = BlockOf<qnMosaicBlock>(tree.CallOne(
      host, 523,
      {uint32_t(task), Bits(1), Bits(2), Bits(3), Bits(4), Bits(5), Bits(6), Bits(0.1f), Bits(0.9f), 0xFF00FF00u}));
  EXPECT_EQ(mosaic.x, 1);
  EXPECT_EQ(mosaic.height, 4);
  EXPECT_EQ(mosaic.cell_height, 6);
  EXPECT_EQ(mosaic.depth_from, 0.1f);
  EXPECT_EQ(mosaic.depth_to, 0.9f);
  EXPECT_EQ(mosaic.color, 0xFF00FF00u);

  const auto shade = BlockOf<qnShadeBlock>(tree.CallOne(host, 525, {uint32_t(task), 9, Bits(0.2f), Bits(0.4f)}));
  EXPECT_EQ(shade.radius, 9);  // the task, not the native, uses at most 4
  EXPECT_EQ(shade.depth_from, 0.2f);
  EXPECT_EQ(shade.depth_to, 0.4f);

  // (duration, spare, split) goes as {spare, split, duration}.
  const auto draw = BlockOf<qnRenderDrawBlock>(tree.CallOne(host, 527, {uint32_t(task), 30, 11, Bits(0.5f)}));
  EXPECT_EQ(draw.unused, 11u);
  EXPECT_EQ(draw.depth_split, 0.5f);
  EXPECT_EQ(draw.duration, 30);

  // Duration comes first among the arguments after the task, and the rule picture's number last.
  const auto wipe = BlockOf<qnRenderWipeBlock>(tree.CallOne(host, 530, {uint32_t(task), 45, 12, Bits(0.6f), 77}));
  EXPECT_EQ(wipe.unused, 12u);
  EXPECT_EQ(wipe.depth_split, 0.6f);
  EXPECT_EQ(wipe.duration, 45);
  EXPECT_EQ(wipe.rule_image, 77u);
}

TEST_F(RenderEffectNatives, WipeWithoutRulePictureSendsNothing) {
  // The task is a live one and the last argument, the rule picture, is 0, so the silence is not
  // due to a missing receiver.
  tree.Call(host, 530, {uint32_t(task), 45, 0, Bits(0.6f), 0});
  EXPECT_TRUE(tree.seen.empty());
}

}  // namespace render_effect_natives_test
