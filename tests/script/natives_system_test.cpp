// The system natives between real script tasks, a main window on the test's
// thread and the task tree: which request reaches the window (and that the
// script goes on), the clocks, the program's version, task indexes, the kept
// text and the root's clock hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "core/private_messages.h"
#include "platform/os/clock.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "script/script_native_table.h"
#include "tests/support/scene_task_fakes.h"
#include "tests/support/script_task_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_windows.h"
#include "tests/support/working_folder.h"

namespace {

using qvrtest::ScriptTaskTree;

// Calls native 9 with `flag`, then marks G4 to show the script went on.
std::string QuitScript(int32_t flag) {
  return "push " + std::to_string(flag) + "\nnative 9 4\npush 1\npopto G4\nend\n";
}

// Takes every message waiting on this thread, without running them.
std::vector<pf::MSG> TakePosted() {
  std::vector<pf::MSG> out;
  pf::MSG msg;
  while (pf::PeekMessage(msg, pf::PM_REMOVE)) out.push_back(msg);
  return out;
}

struct QuitCase {
  int32_t flag;
  pf::WindowMessage posted;
};

class QuitNative : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitNative, PostsTheQuitRequestToTheMainWindow) {
  const pf::HWND window = qvrtest::MakeTestWindow("QuitNativeClass", qvrtest::PlainWindowProc, pf::RECT{0, 0, 64, 48});
  ASSERT_NE(window, 0u);
  TakePosted();
  {
    ScriptTaskTree tree(reinterpret_cast<qnWindowHandle>(static_cast<uintptr_t>(window)));
    tree.AddScript("quit", QuitScript(GetParam().flag));
    const int32_t id = tree.NewScriptTask();
    tree.Start(id, "quit");
    tree.Frame();
    EXPECT_EQ(tree.Word(id, 4), 1u);
    const std::vector<pf::MSG> posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].hwnd, window);
    EXPECT_EQ(posted[0].message, GetParam().posted);
  }
  pf::DestroyWindow(window);
  TakePosted();
}

INSTANTIATE_TEST_SUITE_P(Flags, QuitNative,
                         ::testing::Values(QuitCase{0, kMsgQuitFromScript}, QuitCase{1, pf::WM_CLOSE},
                                           QuitCase{-1, pf::WM_CLOSE}));

TEST(QuitNativeWithoutWindow, PostsNothingAndTheScriptGoesOn) {
  TakePosted();
  ScriptTaskTree tree;
  tree.AddScript("quit", QuitScript(0));
  const int32_t id = tree.NewScriptTask();
  tree.Start(id, "quit");
  tree.Frame();
  EXPECT_EQ(tree.Word(id, 4), 1u);
  EXPECT_TRUE(TakePosted().empty());
}

// The other natives that post to the main window, each with its message
// and lParam (393's value, 628's menu rebuild, 457's settings sheet).
struct PostCase {
  const char* script;
  pf::WindowMessage posted;
  pf::LPARAM lParam;
};

class WindowPostNative : public ::testing::TestWithParam<PostCase> {};

TEST_P(WindowPostNative, PostsToTheMainWindowAndTheScriptGoesOn) {
  const pf::HWND window = qvrtest::MakeTestWindow("PostNativeClass", qvrtest::PlainWindowProc, pf::RECT{0, 0, 64, 48});
  ASSERT_NE(window, 0u);
  TakePosted();
  {
    ScriptTaskTree tree(reinterpret_cast<qnWindowHandle>(static_cast<uintptr_t>(window)));
    tree.AddScript("post", std::string(GetParam().script) + "push 1\npopto G4\nend\n");
    const int32_t id = tree.NewScriptTask();
    tree.Start(id, "post");
    tree.Frame();
    EXPECT_EQ(tree.Word(id, 4), 1u);
    const std::vector<pf::MSG> posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].hwnd, window);
    EXPECT_EQ(posted[0].message, GetParam().posted);
    EXPECT_EQ(posted[0].lParam, GetParam().lParam);
  }
  pf::DestroyWindow(window);
  TakePosted();
}

INSTANTIATE_TEST_SUITE_P(Natives, WindowPostNative,
                         ::testing::Values(PostCase{"push 0\nnative 393 4\n", kMsgEnableReturnToTitle, 0},
                                           PostCase{"push -5\nnative 393 4\n", kMsgEnableReturnToTitle, -5},
                                           PostCase{"push 1\nnative 628 4\n", kMsgRebuildMenu, 0},
                                           PostCase{"native 457 0\n", kMsgOpenSettingsSheet, 0}));

// The tick counter adds the frame argument of every update in which the
// script runs; 442 starts it again and 443 reads t + t / 4. The script reads
// it once per frame into G4.
TEST(TickCounterNatives, CountFrameArgumentsFromTheReset) {
  ScriptTaskTree tree;
  tree.manager->set_frame_argument(4);
  tree.AddScript("ticks", "native 442 0\ntop:\nnative 443 0\npopto G4\nnative 65 0\njmp @top\n");
  const int32_t id = tree.NewScriptTask();
  tree.Start(id, "ticks");
  tree.Frame();
  EXPECT_EQ(tree.Word(id, 4), 0u) << "reset after the first update's 4";
  for (int i = 0; i < 25; ++i) tree.Frame();
  EXPECT_EQ(tree.Word(id, 4), 125u) << "t = 100";
  tree.manager->set_frame_argument(2);
  tree.Frame();
  EXPECT_EQ(tree.Word(id, 4), 127u) << "t = 102";
}

class SystemNatives : public ::testing::Test {
 protected:
  SystemNatives() : host(tree.NewHost()) {}
  uint32_t WordAt(uint32_t address) {
    uint32_t w = 0;
    std::memcpy(&w, tree.Vm(host).data() + address, 4);
    return w;
  }
  qvrtest::SceneTaskTree tree;
  int32_t host;
};

TEST_F(SystemNatives, IdentityPushesItsArgument) {
  for (const uint32_t v : {0u, 7u, 0xFFFFFFFFu, 0x80000000u}) {
    const auto r = tree.Call(host, 6, {v});
    EXPECT_EQ(r.run_code, qn::kScriptPushContinue);
    EXPECT_EQ(r.result, v);
  }
}

// Seven int32 at seven addresses; an address outside the script's memory
// is left out and the others are still written.
TEST_F(SystemNatives, LocalTimeFillsSevenWords) {
  const pf::LocalTime before = pf::GetLocalTime();
  const auto r = tree.Call(host, 11, {0, 4, 8, 12, 0x7FFFFFF0u, 20, 24});
  EXPECT_EQ(r.run_code, qn::kScriptContinue);
  const pf::LocalTime after = pf::GetLocalTime();
  const auto year = static_cast<int>(WordAt(0));
  EXPECT_TRUE(year == before.year || year == after.year);
  EXPECT_GE(WordAt(4), 1u);
  EXPECT_LE(WordAt(4), 12u);
  EXPECT_LE(WordAt(8), 6u);
  EXPECT_GE(WordAt(12), 1u);
  EXPECT_LE(WordAt(12), 31u);
  EXPECT_EQ(WordAt(16), 0u) << "the hour went to no address";
  EXPECT_LE(WordAt(20), 59u);
  EXPECT_LE(WordAt(24), 60u);
  const uint32_t minute = WordAt(20);
  EXPECT_TRUE(minute == static_cast<uint32_t>(before.minute) || minute == static_cast<uint32_t>(after.minute));
}

// The program's version "0, 1, 0, 0" arrives as 0, 1, 0, 0: the first
// address takes the first number.
TEST_F(SystemNatives, FileVersionInTheOrderOfItsText) {
  std::memset(tree.Vm(host).data(), 0xAA, 16);
  tree.Call(host, 444, {0, 4, 8, 12});
  EXPECT_EQ(WordAt(0), 0u);
  EXPECT_EQ(WordAt(4), 1u);
  EXPECT_EQ(WordAt(8), 0u);
  EXPECT_EQ(WordAt(12), 0u);
}

TEST_F(SystemNatives, TaskIndexesAreSetAndAsked) {
  const int32_t other = tree.NewHost();
  tree.Call(other, 453, {7});
  EXPECT_EQ(tree.Call(host, 452, {static_cast<uint32_t>(other)}).result, 7u);
  EXPECT_EQ(tree.Call(host, 452, {static_cast<uint32_t>(host)}).result, 0xFFFFFFFFu) << "never set: -1";
  EXPECT_EQ(tree.Call(host, 452, {9999}).result, 0xFFFFFFFFu) << "no such task: the reply's start";
}

// The kept text with its NUL, and no byte after it.
TEST_F(SystemNatives, KeptTextIsCopiedWithItsEnd) {
  tree.Script(host)->SetKeptText("scene 12");
  std::memset(tree.Vm(host).data() + 100, 'x', 16);
  tree.Call(host, 454, {100});
  EXPECT_STREQ(reinterpret_cast<const char*>(tree.Vm(host).data() + 100), "scene 12");
  EXPECT_EQ(tree.Vm(host).data()[109], 'x');
}

TEST_F(SystemNatives, ClockHoldReachesTheRoot) {
  tree.Call(host, 577, {3});
  EXPECT_EQ(tree.root()->clock_hold(), 3);
}

// Preloading is off in this engine: the list natives go on at once and the
// question whether everything is loaded is answered yes, with or without a
// file manager.
TEST_F(SystemNatives, PreloadWithPreloadingOff) {
  for (const bool with_manager : {false, true}) {
    SCOPED_TRACE(with_manager);
    std::unique_ptr<qnFileManager> files = with_manager ? std::make_unique<qnFileManager>() : nullptr;
    std::strcpy(reinterpret_cast<char*>(tree.Vm(host).data() + 100), "bg01");
    std::strcpy(reinterpret_cast<char*>(tree.Vm(host).data() + 200), "image");
    for (const uint32_t native : {434u, 436u, 438u})
      EXPECT_EQ(tree.Call(host, native, {}).run_code, qn::kScriptContinue);
    EXPECT_EQ(tree.Call(host, 435, {100, 200, 3}).run_code, qn::kScriptContinue);
    const auto r = tree.Call(host, 437, {5});
    EXPECT_EQ(r.run_code, qn::kScriptPushContinue);
    EXPECT_EQ(r.result, 1u);
  }
}

// Nothing is read ahead: a file that the list names and the game opens
// afterwards is read from the disk as it stands then, not from a copy taken
// while the list was worked.
TEST_F(SystemNatives, PreloadingOffReadsNothingAhead) {
  qvrtest::TempDir dir;
  dir.WriteFile("pre/bg01.hg", "as listed");
  qvrtest::WorkingFolder folder;
  folder.Enter(dir.path());
  {
    qnFileManager files;
    std::strcpy(reinterpret_cast<char*>(tree.Vm(host).data() + 100), "pre/bg01.hg");
    std::strcpy(reinterpret_cast<char*>(tree.Vm(host).data() + 200), "image");
    tree.Call(host, 434, {});
    tree.Call(host, 435, {100, 200, 3});
    tree.Call(host, 436, {});
    EXPECT_EQ(tree.Call(host, 437, {3}).result, 1u);
    dir.WriteFile("pre/bg01.hg", "as it stands now");
    std::unique_ptr<qnFileBase> file(files.OpenFile(kOpenModeDiskOnly, "pre/bg01.hg"));
    ASSERT_NE(file, nullptr);
    std::string read(64, '\0');
    read.resize(static_cast<size_t>(std::max(file->Read(read.data(), static_cast<uint32_t>(read.size())), 0)));
    EXPECT_EQ(read, "as it stands now");
    tree.Call(host, 438, {});
  }
  folder.Leave();
}

// Every system, settings and registry native is built: none is left to its
// stub.
TEST(SystemNativeFamilies, NoNumberIsLeftToItsStub) {
  for (uint32_t n = 0; n < qn::kScriptNativeCount; ++n) {
    const qn::ScriptNativeFamily family = qn::GetScriptNativeRow(n).family;
    const bool registry = n >= 192 && n <= 195;
    if (family == qn::ScriptNativeFamily::kSystem || family == qn::ScriptNativeFamily::kSettingsVoice || registry) {
      EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
    }
  }
}

}  // namespace
