#include "core/util_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util_shell.h"
#include "platform/os/text_codec.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/message_box.h"
#include "platform/ui/save_file_dialog.h"
#include "platform/ui/window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_windows.h"

namespace {

TEST(UtilWindowTest, CentresOnTheScreenAndOverAnotherWindow) {
  pf::FakeWindowServer server;
  server.SetScreen(1024, 768, 32);
  pf::RECT rect{0, 0, 641, 480};  // client size
  ASSERT_EQ(qn::CenterWindowRectOnScreen(&rect, pf::WS_CAPTION, static_cast<uint32_t>(-1), 1), 1);
  EXPECT_EQ(rect.left, (1024 - 641) / 2);
  EXPECT_EQ(rect.right - rect.left, 641);
  EXPECT_EQ(rect.top, (768 - 480) / 2 - pf::kMenuBarHeight) << "the menu strip grows the window upwards";
  EXPECT_EQ(rect.bottom, (768 - 480) / 2 + 480);

  const pf::HWND reference =
      qvrtest::MakeTestWindow("UtilWindowTest", qvrtest::PlainWindowProc, pf::RECT{100, 100, 500, 400});
  const pf::HWND window = qvrtest::MakeTestWindow("UtilWindowTest", qvrtest::PlainWindowProc, pf::RECT{0, 0, 100, 50});
  ASSERT_EQ(qn::CenterWindowOver(reference, window), 1);
  pf::RECT r;
  ASSERT_TRUE(pf::GetWindowRect(window, r));
  EXPECT_EQ(r.left, 250);
  EXPECT_EQ(r.top, 225);
  EXPECT_EQ(r.right - r.left, 100) << "size kept";
  EXPECT_EQ(qn::CenterWindowOver(reference, 0xDEAD), 0);

  pf::RECT client{10, 20, 30, 40};
  ASSERT_EQ(qn::ClientRectToScreen(&client, reference), 1);
  pf::POINT origin{0, 0};
  pf::ClientToScreen(reference, origin);
  EXPECT_EQ(client.left, origin.x + 10);
  EXPECT_EQ(client.bottom, origin.y + 40);
  EXPECT_EQ(qn::ClientRectToScreen(&client, 0xDEAD), 0);

  EXPECT_EQ(qn::ForceForegroundWindow(window), 1);
  EXPECT_EQ(pf::GetForegroundWindow(), window);
  EXPECT_EQ(qn::ForceForegroundWindow(0xDEAD), 0);
  pf::DestroyWindow(window);
  pf::DestroyWindow(reference);
}

TEST(UtilWindowTest, ShellExecuteErrorBox) {
  std::vector<pf::MessageBoxRequest> boxes;
  pf::SetMessageBoxAnswerer([&](const pf::MessageBoxRequest& r) {
    boxes.push_back(r);
    return pf::IDOK;
  });
  EXPECT_EQ(qn::ShowShellExecuteError(0, 2), pf::IDOK);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption_utf8, "エラー");
  EXPECT_EQ(boxes[0].text_utf8, pf::SjisToUtf8Lossy(qn::GetShellExecuteErrorText(2)));
  EXPECT_EQ(qn::ShowShellExecuteError(0, 12345), 0);
  EXPECT_EQ(boxes.size(), 1u) << "codes without a text show nothing";
  pf::SetMessageBoxAnswerer(nullptr);
}

// The engine's save-file dialog: the kinds of its filter, its title, the
// 260-byte path in and out (a name without extension gets the default one),
// and a cancel that leaves the buffer as it was.
TEST(UtilWindowTest, ChooseSaveFileNameFillsThePathBuffer) {
  using namespace std::string_literals;
  qvrtest::TempDir dir;
  std::vector<std::string> kinds;
  std::string caption;
  pf::DialogInput::Kind answer = pf::DialogInput::Kind::kEnter;
  pf::SetDialogAnswerer([&](pf::HWND dialog, int32_t id) {
    EXPECT_EQ(id, pf::kSaveFileDialog);
    caption = pf::SjisToUtf8Lossy(pf::GetWindowText(dialog));
    kinds.clear();
    const pf::LRESULT count = pf::SendDlgItemMessage(dialog, pf::kSaveFileKindList, pf::CB_GETCOUNT, 0, 0);
    for (pf::LRESULT i = 0; i < count; ++i) {
      char text[64] = {};
      pf::SendDlgItemMessage(dialog, pf::kSaveFileKindList, pf::CB_GETLBTEXT, static_cast<pf::WPARAM>(i),
                             reinterpret_cast<pf::LPARAM>(text));
      kinds.push_back(pf::SjisToUtf8Lossy(text));
    }
    pf::ApplyDialogInput(dialog, pf::DialogInput{answer, 0, {}, 0});
  });
  const std::string filter = pf::Utf8ToSjisLossy("テキストファイル(*.txt)") + "\0*.txt\0"s +
                             pf::Utf8ToSjisLossy("全てのファイル(*.*)") + "\0*.*\0\0"s;
  const std::string title = pf::Utf8ToSjisLossy("環境情報の保存先");
  char path[260] = {};
  const std::string start = dir.Join("info");
  ASSERT_LT(start.size(), sizeof(path));
  start.copy(path, start.size());
  EXPECT_EQ(qn::ChooseSaveFileName(0, filter.c_str(), title.c_str(), "txt", path), 1);
  EXPECT_EQ(std::string(path), dir.Join("info.txt"));
  EXPECT_EQ(kinds, (std::vector<std::string>{"テキストファイル(*.txt)", "全てのファイル(*.*)"}));
  EXPECT_EQ(caption, "環境情報の保存先");

  answer = pf::DialogInput::Kind::kEscape;
  EXPECT_EQ(qn::ChooseSaveFileName(0, filter.c_str(), title.c_str(), "txt", path), 0);
  EXPECT_EQ(std::string(path), dir.Join("info.txt"));
  pf::SetDialogAnswerer(nullptr);
}

}  // namespace
