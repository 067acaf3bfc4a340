/*
 * Checks where a message box gets its answer: an answer word matched to the buttons, options read
 * from named variables, an installed answerer, or a window server's handler. The first tests feed
 * tables of input straight to the parsing functions. The later ones call MessageBox and look at
 * the request the callback was given or the value that came back. An answerer captures locals of
 * its test by reference, so a test that installs one removes it again before those locals go away.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/os/sync.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/headless_options.h"
#include "platform/ui/message.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "tests/support/wire_window_message.h"

namespace {

using namespace pf;

TEST(UiMessageBox, AnswerWordsPickTheBoxesButtons) {
  struct Case {
    const char* answer;
    UINT type;
    int expected;
  };
  // An empty word takes the box's default button, so MB_DEFBUTTON2 turns Yes/No into IDNO. A word
  // for a button the box lacks still gives one it has: "cancel" becomes IDNO and "ok" becomes
  // IDYES on Yes/No, while "yes" and "no" both become IDOK when OK is the sole button.
  const Case cases[] = {
      {"", MB_OK, IDOK},
      {"", MB_YESNO, IDYES},
      {"", MB_YESNO | MB_DEFBUTTON2, IDNO},
      {"", MB_OKCANCEL, IDOK},
      {"yes", MB_YESNO, IDYES},
      {"no", MB_YESNO, IDNO},
      {"yes", MB_OK, IDOK},
      {"cancel", MB_OKCANCEL, IDCANCEL},
      {"cancel", MB_YESNO, IDNO},
      {"no", MB_OK, IDOK},
      {"ok", MB_YESNO, IDYES},
  };
  for (const Case& c : cases) EXPECT_EQ(AnswerForBox(c.answer, c.type), c.expected) << c.answer << " " << c.type;
}

TEST(UiMessageBox, HeadlessVariablesAreReadAsNamed) {
  // Static storage lets the lambda below read the map without a capture, so it still converts to a
  // plain function pointer.
  static std::map<std::string, std::string> env;
  env = {{"QVR_HEADLESS", "1"},     {"QVR_QUIT_AFTER_FRAMES", "600"}, {"QVR_MSGBOX_ANSWER", "no"},
         {"QVR_CLICK_EVERY", "30"}, {"QVR_FRAME_DIR", "/tmp/f"},      {"QVR_FRAME_EVERY", "x"}};
  auto get = [](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  HeadlessOptions o = ParseHeadlessOptions(get);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.quit_after_frames, 600u);
  EXPECT_EQ(o.msgbox_answer, "no");
  EXPECT_EQ(o.click_every, 30u);
  EXPECT_EQ(o.frame_dir, "/tmp/f");
  EXPECT_EQ(o.frame_every, 1u);  // malformed: the default
  // The whole map is replaced, so variables left out now read as null. An unknown answer word
  // gives the empty answer, and a number too large to hold gives 0 instead of a wrapped value.
  env = {{"QVR_HEADLESS", "0"}, {"QVR_MSGBOX_ANSWER", "maybe"}, {"QVR_QUIT_AFTER_FRAMES", "99999999999999999999999"}};
  o = ParseHeadlessOptions(get);
  EXPECT_FALSE(o.headless);
  EXPECT_TRUE(o.placed_clicks.empty());
  EXPECT_EQ(o.msgbox_answer, "");
  EXPECT_EQ(o.quit_after_frames, 0u);
}

// Clicks at places: "frame:x,y" entries; a malformed entry is skipped and
// the others stand, a place may be 0 but a frame may not.
TEST(UiMessageBox, PlacedClicksAreReadInTheirOrder) {
  static std::string value;
  auto get = [](const char* name) -> const char* {
    return std::string_view(name) == "QVR_CLICK_AT" ? value.c_str() : nullptr;
  };
  struct Case {
    std::string text;
    std::vector<std::tuple<uint64_t, int, int>> clicks;
  };
  // In the second row the entries fail in turn for frame 0, a frame that is no number, a missing
  // y, a negative x, a third coordinate and an x out of range; 9:3,4 alone is left.
  const Case cases[] = {
      {"30:100,200;45:0,479", {{30, 100, 200}, {45, 0, 479}}},
      {"0:1,1;x:1,1;5:1;6:-1,2;7:1,2,3;8:70000,1;9:3,4", {{9, 3, 4}}},
      {";;12:5,6;", {{12, 5, 6}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    value = c.text;
    std::vector<std::tuple<uint64_t, int, int>> read;
    for (const HeadlessOptions::PlacedClick& click : ParseHeadlessOptions(get).placed_clicks)
      read.emplace_back(click.frame, click.x, click.y);
    EXPECT_EQ(read, c.clicks) << c.text;
  }
}

TEST(UiMessageBox, AnAnswererSeesTheTextInUtf8) {
  MessageBoxRequest seen;
  SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
    seen = r;
    return IDNO;
  });
  // "終了" in CP932.
  EXPECT_EQ(MessageBox(0, "quit?", "\x8f\x49\x97\xb9", MB_YESNO), IDNO);
  SetMessageBoxAnswerer(nullptr);
  EXPECT_EQ(seen.caption_utf8, "終了");
  EXPECT_EQ(seen.text_utf8, "quit?");
  EXPECT_EQ(seen.type, MB_YESNO);
}

// The engine's own notices reach the box as they were written, whatever
// their letters: a Shift-JIS round trip would turn these into '?'.
TEST(UiMessageBox, Utf8TextReachesTheBoxUnchanged) {
  MessageBoxRequest seen;
  SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
    seen = r;
    return IDOK;
  });
  const std::string text = "/home/josé/김민준/Maker\\Game😀/a∕b ¥ ~";
  // Utf8Text marks a string as UTF-8 already; a plain string is converted from CP932, as in the
  // test above.
  EXPECT_EQ(MessageBox(0, Utf8Text(text), Utf8Text("注意"), MB_OK), IDOK);
  SetMessageBoxAnswerer(nullptr);
  EXPECT_EQ(seen.text_utf8, text);
  EXPECT_EQ(seen.caption_utf8, "注意");
}

LRESULT SendTargetProc(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  if (message == qvrtest::UserMessage(1)) return 77;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST(UiMessageBox, ABoxKeepsItsThreadServingSendsWhileAnotherThreadWaits) {
  FakeWindowServer server;
  Event box_up(true), release(true);
  server.SetMessageBoxHandler([&](const MessageBoxRequest&) {
    box_up.Set();
    // The time limit lets the box end, and the join below return, even if release is never set.
    WaitForOne(release, 10000);
    return IDOK;
  });
  WindowClass cls;
  cls.name = "BoxOwnerClass";
  cls.procedure = SendTargetProc;
  ASSERT_NE(RegisterClass(cls), 0);
  std::atomic<HWND> owner{0};
  std::atomic<int> answer{-1};
  Event ready(true);
  std::thread box_thread([&] {
    CreateWindowParams p;
    p.class_name = "BoxOwnerClass";
    owner = CreateWindow(p);
    ready.Set();
    answer = MessageBox(owner, "text", "caption", MB_OK);
    DestroyWindow(owner);
  });
  // The box's thread stores owner before it calls MessageBox, so once box_up is set the send below
  // reads a real handle.
  ASSERT_EQ(WaitForOne(box_up, 5000), kWaitObject0);
  // The box's thread is in its modal loop: a send to its window is answered.
  EXPECT_EQ(SendMessage(owner, qvrtest::UserMessage(1), 0, 0), 77);
  release.Set();
  // Joining first makes answer final and the window destroyed before the class is unregistered.
  box_thread.join();
  EXPECT_EQ(answer.load(), IDOK);
  UnregisterClass("BoxOwnerClass");
}

}  // namespace
