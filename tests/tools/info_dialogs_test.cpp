// The version, system-information and screen-mode dialogs on the fake
// window server, answered in place of a player.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/boot_checks.h"
#include "core/private_messages.h"
#include "core/system_config.h"
#include "platform/os/text_codec.h"
#include "platform/ui/dialog.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/window.h"
#include "tests/support/bmp_psd_writer.h"
#include "tests/support/config_env.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_windows.h"
#include "tools/info_dialogs.h"

namespace {

using K = pf::DialogInput::Kind;

// Each test gets its own scratch folder, settings and fake 1920 by 1080 screen. The dialogs are
// answered from inside: a test installs an answerer, calls the function that shows the dialog, and
// the answerer reads the controls and puts in the input that ends it.
class InfoDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environment is redirected before the configuration is created, so that creation already
    // runs against the scratch folder.
    qvrtest::StubXdgEnvironment(env_, dir_.path());
    CreateSystemConfig(qvrtest::ConfigEnvironmentIn(dir_, dir_.path()));
    // The lines below write through this pointer, so a failed creation has to stop the setup here.
    ASSERT_NE(g_settings, nullptr);
    std::strcpy(g_settings->app_title, "Demo");
    g_settings->version_major = 1;
    g_settings->version_minor = 2;
    std::strcpy(g_settings->web_url, "https://example.invalid/");
    server_.SetScreen(1920, 1080, 32);
  }
  // The answerers capture locals of their test by reference, so none may stay installed once the
  // test has returned.
  void TearDown() override { pf::SetDialogAnswerer(nullptr); }

  qvrtest::TempDir dir_;
  qvrtest::ScopedEnv env_;
  pf::FakeWindowServer server_;
};

TEST_F(InfoDialogs, ScreenModeTakesThePlayersChoiceAndAWindowHeadless) {
  struct Case {
    pf::DialogInput input;
    int32_t result;
  };
  // Closing the question, by its close box or by Escape, is the window.
  const Case cases[] = {{{K::kClick, kScreenModeFullScreen, {}, 0}, kScreenModeFullScreen},
                        {{K::kClick, kScreenModeWindow, {}, 0}, kScreenModeWindow},
                        {{K::kClose, 0, {}, 0}, kScreenModeWindow},
                        {{K::kEscape, 0, {}, 0}, kScreenModeWindow}};
  for (const Case& c : cases) {
    // Replaced on each pass, because the lambda refers to that pass's case.
    pf::SetDialogAnswerer([&c](pf::HWND dialog, int32_t id) {
      EXPECT_EQ(id, kDialogScreenMode);
      EXPECT_TRUE(pf::ApplyDialogInput(dialog, c.input));
    });
    EXPECT_EQ(qn::ShowScreenModeDialog(false), c.result) << static_cast<int>(c.input.kind);
  }
  // Nobody is asked in a headless run: no dialog opens.
  bool asked = false;
  // This answerer gives no input; it only records that a dialog opened, which the headless call
  // must avoid.
  pf::SetDialogAnswerer([&](pf::HWND, int32_t) { asked = true; });
  testing::internal::CaptureStderr();
  EXPECT_EQ(qn::ShowScreenModeDialog(true), kScreenModeWindow);
  // The result is still reported on stderr although no dialog was shown.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("-> 1043"), std::string::npos);
  EXPECT_FALSE(asked);
}

// The title joins the settings made in SetUp: name "Demo", major 1 and minor 2 give "Demo   Ver
// 1.2", with three spaces after the name.
TEST_F(InfoDialogs, VersionDialogShowsTheGameAndItsAddress) {
  std::string title, address;
  pf::SetDialogAnswerer([&](pf::HWND dialog, int32_t id) {
    EXPECT_EQ(id, kDialogVersion);
    // The texts are copied out while the dialog is open, since the click on OK below ends it.
    title = pf::GetDlgItemText(dialog, 1001);
    address = pf::GetDlgItemText(dialog, 1005);
    EXPECT_TRUE(pf::ApplyDialogInput(dialog, pf::DialogInput{K::kClick, pf::IDOK, {}, 0}));
  });
  qn::ShowVersionDialog(nullptr, 0);
  EXPECT_EQ(title, "Demo   Ver 1.2");
  EXPECT_EQ(address, "https://example.invalid/");
}

TEST_F(InfoDialogs, SystemInformationListsFourteenRows) {
  // Starts at -1 so that an answerer that never ran cannot be mistaken for an empty list.
  int rows = -1;
  std::string first_label;
  pf::SetDialogAnswerer([&](pf::HWND dialog, int32_t id) {
    EXPECT_EQ(id, kDialogSystemInfo);
    rows = static_cast<int>(pf::SendDlgItemMessage(dialog, 1133, pf::LVM_GETITEMCOUNT, 0, 0));
    pf::DialogSnapshot snapshot;
    ASSERT_TRUE(pf::SnapshotDialog(dialog, snapshot));
    for (const auto& c : snapshot.controls)
      if (c.id == 1133 && !c.rows.empty() && !c.rows[0].cells_utf8.empty()) first_label = c.rows[0].cells_utf8[0];
    EXPECT_TRUE(pf::ApplyDialogInput(dialog, pf::DialogInput{K::kClick, pf::IDOK, {}, 0}));
  });
  qn::ShowSystemInfoDialog(nullptr, 0);
  EXPECT_EQ(rows, 14);
  EXPECT_EQ(first_label, "ゲームタイトル");
}

// Half of the space left over goes before the dialog, rounded down by integer division: one 301
// wide on a 1920 screen would have its left edge at 1619 / 2 = 809. Two screen sizes are tried so
// that a fixed position cannot pass.
TEST_F(InfoDialogs, TheScreenModeQuestionStandsInTheMiddleOfTheDesktop) {
  for (auto [w, h] : {std::pair{1920, 1080}, std::pair{800, 600}}) {
    server_.SetScreen(w, h, 32);
    pf::RECT placed;
    pf::SetDialogAnswerer([&](pf::HWND dialog, int32_t) {
      ASSERT_TRUE(pf::GetWindowRect(dialog, placed));
      EXPECT_TRUE(pf::ApplyDialogInput(dialog, pf::DialogInput{K::kClick, kScreenModeWindow, {}, 0}));
    });
    EXPECT_EQ(qn::ShowScreenModeDialog(false), kScreenModeWindow);
    // Rules out an unfilled or tiny rectangle, which could otherwise satisfy the centring sums.
    EXPECT_GT(placed.width(), 100);
    EXPECT_EQ(placed.left, (w - placed.width()) / 2) << w;
    EXPECT_EQ(placed.top, (h - placed.height()) / 2) << w;
  }
}

// A global because the window procedure is a plain function and cannot capture a test's locals.
// Each banner case sets it back to 0.
int g_web_page_requests = 0;

pf::LRESULT VersionOwnerProc(pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam) {
  if (message == kMsgOpenWebPage) ++g_web_page_requests;
  return pf::DefWindowProc(hwnd, message, wParam, lParam);
}

// Dispatches what is already queued and returns at once when nothing is left. The limit of 100
// keeps a window that goes on posting messages from hanging the test.
void PumpVersionDialogMessages() {
  pf::MSG msg;
  for (int i = 0; i < 100 && pf::PeekMessage(msg, pf::PM_REMOVE); ++i) pf::DispatchMessage(msg);
}

// The banner is the game folder's bitmap at its own size, opaque, with the
// hand over it; a click goes to the dialog, which has its owner open the web
// page and ends. A banner that cannot be read leaves the place empty and the
// click still works.
TEST_F(InfoDialogs, TheBannerIsShownAndItsClickHasTheOwnerOpenTheWebPage) {
  // Red, with the fourth byte 0 as bitmaps usually have it.
  std::vector<uint8_t> red;
  // One pixel per pass, in the order blue, green, red, fourth byte.
  for (int i = 0; i < 6 * 3; ++i) red.insert(red.end(), {0, 0, 255, 0});
  const std::vector<uint8_t> bmp = qvrtest::WriteBmp(red, 6, 3, 32);
  dir_.WriteFile("game/banner.bmp", std::string(bmp.begin(), bmp.end()));
  // The same valid picture one level above the game folder, so only its place can be the reason it
  // is not shown.
  dir_.WriteFile("outside.bmp", std::string(bmp.begin(), bmp.end()));
  dir_.WriteFile("game/text.bmp", "not a picture");
  // The current folder belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_.Join("game"));
  const pf::HWND owner = qvrtest::MakeTestWindow("version dialog owner", VersionOwnerProc);
  ASSERT_NE(owner, 0u);
  struct Case {
    const char* banner;
    bool shown;
  };
  // The upper-case name must find the lower-case file. The cases not shown cover an empty name, a
  // path out of the folder, a file that is no bitmap and a file that does not exist.
  const Case cases[] = {{"banner.bmp", true},      {"BANNER.BMP", true}, {"", false},
                        {"../outside.bmp", false}, {"text.bmp", false},  {"missing.bmp", false}};
  for (const Case& c : cases) {
    std::strcpy(g_settings->app_banner, c.banner);
    g_web_page_requests = 0;
    std::vector<pf::OwnerDrawCommand> drawing;
    pf::PointerShape pointer = pf::PointerShape::kArrow;
    pf::SetDialogAnswerer([&](pf::HWND dialog, int32_t) {
      PumpVersionDialogMessages();  // the dialog appears and is painted
      // Drawing and pointer are taken before the click, because the click ends the dialog and its
      // controls with it.
      drawing = pf::ControlDrawing(pf::GetDlgItem(dialog, 1004));
      pf::DialogSnapshot snapshot;
      ASSERT_TRUE(pf::SnapshotDialog(dialog, snapshot));
      for (const auto& control : snapshot.controls)
        if (control.id == 1004) pointer = control.pointer;
      EXPECT_TRUE(pf::ApplyDialogInput(dialog, pf::DialogInput{K::kClick, 1004, {}, 0}));
    });
    testing::internal::CaptureStderr();
    qn::ShowVersionDialog(nullptr, owner);
    const std::string said = testing::internal::GetCapturedStderr();
    // Ended by the click (OK), not by the Escape a headless answer ends with.
    EXPECT_NE(said.find("dialog 9 \"バージョン情報\" -> 1\n"), std::string::npos) << c.banner << said;
    EXPECT_EQ(g_web_page_requests, 0);  // posted: the owner hears it in its turn
    // The dialog has returned by now; this pump delivers the posted request to the owner, raising
    // the count from 0 to 1.
    PumpVersionDialogMessages();
    EXPECT_EQ(g_web_page_requests, 1) << c.banner;
    EXPECT_EQ(pointer, pf::PointerShape::kHand);
    if (!c.shown) {
      // Without a readable banner nothing is drawn, so the picture checks are skipped; the click
      // and pointer checks above have already run for this case too.
      EXPECT_TRUE(drawing.empty()) << c.banner;
      continue;
    }
    ASSERT_EQ(drawing.size(), 1u) << c.banner;
    ASSERT_EQ(drawing[0].kind, pf::OwnerDrawCommand::Kind::kPicture);
    EXPECT_EQ(drawing[0].rect.right, 6);
    EXPECT_EQ(drawing[0].rect.bottom, 3);
    ASSERT_NE(drawing[0].picture, nullptr);
    EXPECT_EQ(drawing[0].picture->width, 6);
    // The file's pixels are 0, 0, 255, 0; the picture drawn must have the fourth byte raised to
    // 255, or the banner would be fully transparent.
    std::vector<uint8_t> opaque_red;
    for (int i = 0; i < 6 * 3; ++i) opaque_red.insert(opaque_red.end(), {0, 0, 255, 255});
    EXPECT_EQ(drawing[0].picture->bgra, opaque_red);
  }
  pf::DestroyWindow(owner);
  std::filesystem::current_path(previous);
}

}  // namespace
