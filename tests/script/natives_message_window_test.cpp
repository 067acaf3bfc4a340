// Message-window and wallpaper natives: the message each one sends, the
// 188-byte style record passed as a checked copy (and the default style
// written back), the file holder handed over by handle, and a script that
// waits for the wallpaper worker.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/handle_table.h"
#include "core/shared_buffer.h"
#include "script/script_native.h"
#include "task/task_numbers.h"
#include "tests/support/scene_task_fakes.h"

namespace {

using qvrtest::SceneTaskTree;

class MessageWindowNatives : public ::testing::Test {
 protected:
  MessageWindowNatives() {
    host = tree.NewHost();
    window = tree.Create(0, kTaskTypeStringPlane2, "message window");
    for (qvrtest::TestMessage type : {350, 351, 352}) tree.Rule(kTaskTypeStringPlane2, type, {.p2_bytes = 188});
    tree.Rule(kTaskTypeStringPlane2, 353, {.p2_text = true});
    tree.Rule(kTaskTypeChangeWP, 348, {.p2_text = true});
  }
  qnScriptVm& vm() { return tree.Vm(host); }

  SceneTaskTree tree;
  int32_t host = -1;
  int32_t window = -1;
};

TEST_F(MessageWindowNatives, EachNativeSendsItsMessage) {
  tree.ExpectMessages(host, window,
                      {
                          {615, {}, 354},
                          {617, {}, 356},
                          {618, {}, 357},
                          {619, {25}, 358, 0, 25},
                          {621, {0x8140, 3}, 360, 0x8140, 3},
                      });
}

TEST_F(MessageWindowNatives, StyleRecordIsACheckedCopyAndTheDefaultComesBack) {
  std::vector<uint8_t> style(188);
  for (size_t i = 0; i < style.size(); ++i) style[i] = uint8_t(i * 7);
  const uint32_t size_word = 188;
  std::memcpy(style.data(), &size_word, 4);
  vm().WriteRange(512, style.data(), style.size());
  // The window writes its default style into a record of the right size.
  tree.answers[350] = [](intptr_t, intptr_t p2, intptr_t*) {
    uint8_t* block = TaskParamPtr<uint8_t>(p2);
    std::memset(block + 4, 0x5A, 184);
  };

  tree.Call(host, 612, {uint32_t(window), 512});
  tree.Call(host, 613, {uint32_t(window), 512});
  tree.Call(host, 611, {uint32_t(window), 512});
  ASSERT_EQ(tree.seen.size(), 3u);
  EXPECT_EQ(tree.seen[0].type, 351);
  EXPECT_EQ(tree.seen[0].p2_bytes, style);
  EXPECT_EQ(tree.seen[1].type, 352);
  EXPECT_EQ(tree.seen[1].p2_bytes, style);
  EXPECT_EQ(tree.seen[2].type, 350);
  std::vector<uint8_t> back(188);
  ASSERT_TRUE(vm().ReadRange(512, back.data(), back.size()));
  std::vector<uint8_t> expected(188, 0x5A);
  std::memcpy(expected.data(), &size_word, 4);
  EXPECT_EQ(back, expected);

  // A record that does not lie wholly in script memory sends nothing.
  tree.seen.clear();
  for (uint32_t native : {611u, 612u, 613u}) tree.Call(host, native, {uint32_t(window), vm().data_size() - 187});
  EXPECT_TRUE(tree.seen.empty());
}

TEST_F(MessageWindowNatives, TextIsExpandedAndShownStateIsAnswered) {
  vm().WriteText(100, "%d[G96] \x82\xA0");
  const uint32_t value = 7;
  vm().WriteRange(96, &value, 4);
  tree.Call(host, 614, {uint32_t(window), 100});
  ASSERT_EQ(tree.Of(353).size(), 1u);
  EXPECT_EQ(tree.Of(353)[0].text, "7 \x82\xA0");

  tree.answers[355] = [](intptr_t, intptr_t, intptr_t* out) { *out = 0; };
  auto r = tree.Call(host, 616, {uint32_t(window)});
  EXPECT_EQ(r.run_code, qn::kScriptPushContinue);
  EXPECT_EQ(r.result, 0u);
  // No window: nothing is left to show.
  EXPECT_EQ(tree.Call(host, 616, {999}).result, 1u);
}

TEST_F(MessageWindowNatives, FileHolderMovesToTheWindowAndItsHandleIsRetired) {
  qn::HandleTable& handles = qn::HandleTable::Global();
  qnSharedBufferRef* holder = qnSharedBufferRef::New();
  ASSERT_NE(holder, nullptr);
  const uint32_t id = handles.Add(qn::HandleType::kFileHolder, holder);
  ASSERT_NE(id, 0u);

  // Handle 0, a window that does not exist, and an id of another type send
  // nothing and leave the script's handle alone.
  tree.Call(host, 620, {uint32_t(window), 0});
  tree.Call(host, 620, {999, id});
  qnSharedBufferRef other;
  const uint32_t image_id = handles.Add(qn::HandleType::kImage, &other);
  tree.Call(host, 620, {uint32_t(window), image_id});
  handles.Remove(image_id, qn::HandleType::kImage);
  EXPECT_TRUE(tree.seen.empty());
  EXPECT_EQ(handles.Find(id, qn::HandleType::kFileHolder), holder);

  tree.Call(host, 620, {uint32_t(window), id});
  ASSERT_EQ(tree.Of(359).size(), 1u);
  EXPECT_EQ(tree.Of(359)[0].p2, TaskParam(holder));
  // The script's later release of the handle finds nothing to free: the
  // window holds the only reference now.
  EXPECT_EQ(handles.Remove(id, qn::HandleType::kFileHolder), nullptr);
  tree.Call(host, 620, {uint32_t(window), id});
  EXPECT_EQ(tree.Of(359).size(), 1u);
  qnSharedBufferRef::Delete(holder);
}

TEST_F(MessageWindowNatives, WallpaperCopyStartsWithTheExpandedName) {
  const int32_t wallpaper = tree.Create(0, kTaskTypeChangeWP, "wallpaper");
  vm().WriteText(100, "cg%02d[G96]");
  const uint32_t n = 3;
  vm().WriteRange(96, &n, 4);
  tree.Call(host, 600, {uint32_t(wallpaper), 100});
  ASSERT_EQ(tree.Of(348).size(), 1u);
  EXPECT_EQ(tree.Of(348)[0].p1, 2);  // copy, then offer it as the wallpaper
  EXPECT_EQ(tree.Of(348)[0].text, "cg03");
  // No wallpaper task: no worker runs.
  EXPECT_EQ(tree.Call(host, 601, {999}).result, 1u);
}

// A wallpaper task whose worker runs until the player closes the dialog.
TEST_F(MessageWindowNatives, ScriptPollsTheWallpaperWorkerUntilItEnds) {
  std::atomic<bool> dialog_closed{false};
  std::atomic<bool> worker_running{false};
  std::thread worker;
  tree.answers[348] = [&](intptr_t, intptr_t, intptr_t*) {
    worker_running = true;
    worker = std::thread([&] {
      while (!dialog_closed) std::this_thread::yield();
      worker_running = false;
    });
  };
  tree.answers[349] = [&](intptr_t, intptr_t, intptr_t* out) { *out = worker_running ? 0 : 1; };

  const int32_t wallpaper = tree.Create(0, kTaskTypeChangeWP, "wallpaper");
  tree.AddScript("save_picture", R"(
    .globals 64
    .string 32 "cg01"
    push G0
    push 32
    native 600 8
    wait:
      addset G8 1
      push G0
      native 601 4
      popto G4
      native 65 0
      push G4
      jz @wait
    set G12 1
    eos
    end
  )");
  const int32_t id = tree.NewScriptTask();
  tree.Start(id, "save_picture");
  tree.Vm(id).WriteRange(0, &wallpaper, 4);
  for (int i = 0; i < 3; ++i) tree.Frame();
  EXPECT_EQ(tree.Word(id, 4), 0u);  // the worker still works
  EXPECT_EQ(tree.Word(id, 8), 3u);  // one poll per frame
  EXPECT_EQ(tree.Word(id, 12), 0u);

  dialog_closed = true;
  worker.join();
  tree.Frame();
  tree.Frame();
  EXPECT_EQ(tree.Word(id, 4), 1u);
  EXPECT_EQ(tree.Word(id, 12), 1u);
  EXPECT_EQ(tree.Of(348).size(), 1u);
  EXPECT_EQ(tree.Of(348)[0].text, "cg01");
}

}  // namespace
