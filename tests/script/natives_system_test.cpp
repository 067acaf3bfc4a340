// Native 9 between a real script task and a main window on the test's thread:
// which quit request reaches the window, and that the script goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/private_messages.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "tests/support/script_task_fixture.h"
#include "tests/support/ui_windows.h"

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
  pf::UINT posted;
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

}  // namespace
