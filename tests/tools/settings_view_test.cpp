// The settings sheet with each of its pages, and the three information
// dialogs, drawn by the ImGui view without a desktop window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/dialog_services.h"
#include "core/system_config.h"
#include "platform/ui/dialog.h"
#include "platform/ui/imgui_view.h"
#include "platform/ui/message.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/window.h"
#include "tests/support/bmp_psd_writer.h"
#include "tests/support/config_env.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tools/info_dialogs.h"
#include "tools/settings_sheet_dialog.h"

namespace {

using K = pf::DialogInput::Kind;

// Counts the pixels in r whose three colour bytes are all below 128. The rectangle is clipped to
// the view first, so one that hangs over an edge never indexes outside the buffer, and an empty
// one gives 0. Rows are packed at width * 4 bytes, and right and bottom are exclusive.
int DarkPixels(const pf::OffscreenDialogView& view, const pf::RECT& r) {
  int dark = 0;
  for (int y = std::max(0, r.top); y < std::min(view.height(), r.bottom); ++y) {
    for (int x = std::max(0, r.left); x < std::min(view.width(), r.right); ++x) {
      const uint8_t* p =
          &view.pixels()[(static_cast<size_t>(y) * static_cast<size_t>(view.width()) + static_cast<size_t>(x)) * 4];
      if (p[0] < 128 && p[1] < 128 && p[2] < 128) ++dark;
    }
  }
  return dark;
}

// Answers 0 to each message, so a dialog made with it gets no contents from a procedure of its
// own.
pf::INT_PTR QuietProc(pf::HWND, pf::WindowMessage, pf::WPARAM, pf::LPARAM) { return 0; }

// The dialog's loop gives the paints (and so the owner-drawn previews).
void PumpViewMessages() {
  // PeekMessage returns at once when the queue is empty. The bound of 200 ends the loop even if
  // handling one message keeps posting another.
  pf::MSG msg;
  for (int i = 0; i < 200 && pf::PeekMessage(msg, pf::PM_REMOVE); ++i) pf::DispatchMessage(msg);
}

// An id that is not in the snapshot gives an empty rectangle. DarkPixels counts 0 in it, so a lost
// control fails the ink thresholds below.
pf::RECT ViewRectOf(const pf::DialogSnapshot& snapshot, int32_t id) {
  for (const pf::ControlSnapshot& c : snapshot.controls)
    if (c.id == id) return c.rect;
  return pf::RECT{};
}

// Does no clipping, unlike DarkPixels: x and y must lie inside the view. The bytes at the result
// run blue, green, red.
const uint8_t* ViewPixelAt(const pf::OffscreenDialogView& view, int x, int y) {
  return &view.pixels()[(static_cast<size_t>(y) * static_cast<size_t>(view.width()) + static_cast<size_t>(x)) * 4];
}

class SettingsView : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environment points into the temporary folder before the configuration is created, and
    // the configuration is given the same folder. The tests write through g_settings, hence the
    // assertion on it.
    qvrtest::StubXdgEnvironment(env_, dir_.path());
    CreateSystemConfig(qvrtest::ConfigEnvironmentIn(dir_, dir_.path()));
    ASSERT_NE(g_settings, nullptr);
  }
  // The answerers are lambdas that hold references to a test's local variables, so none may stay
  // registered once the test body has returned.
  void TearDown() override { pf::SetDialogAnswerer(nullptr); }
  // Members are destroyed in reverse order, so env_ goes before the folder its variables point
  // into.
  qvrtest::TempDir dir_;
  qvrtest::ScopedEnv env_;
};

// The parameter is the value put in config_type, which decides the set of pages the sheet holds.
class SettingsViewOfType : public SettingsView, public ::testing::WithParamInterface<int> {};

TEST_P(SettingsViewOfType, EveryPageOfTheSheetIsDrawn) {
  g_settings->config_b_mode = 1;
  g_settings->config_type = GetParam();
  g_settings->game.wndcolor = 0xFF2060A0;  // opaque: red 0x20, green 0x60, blue 0xA0
  g_settings->message.speed = 0;           // the sample shown whole
  // Comes after the assignments above, so that the copy already holds them.
  qn::CopySettingsForDialogs(nullptr);
  std::vector<int32_t> drawn;
  // Registered before RunSettingsSheet because the pages are walked from inside this callback,
  // while the sheet is open. A failed ASSERT here leaves only the lambda, not the test body.
  pf::SetDialogAnswerer([&](pf::HWND sheet, int32_t) {
    const pf::HWND tabs = static_cast<pf::HWND>(pf::SendMessage(sheet, pf::PSM_GETTABCONTROL, 0, 0));
    const int count = static_cast<int>(pf::SendMessage(tabs, pf::TCM_GETITEMCOUNT, 0, 0));
    EXPECT_GE(count, 2);
    for (int i = 0; i < count; ++i) {
      EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kSelect, pf::kPropertySheetTabId, {}, i}));
      // Asked for again after each selection, since the current page changes with the tab.
      const pf::HWND page = static_cast<pf::HWND>(pf::SendMessage(sheet, pf::PSM_GETCURRENTPAGEHWND, 0, 0));
      PumpViewMessages();
      pf::DialogSnapshot snapshot;
      ASSERT_TRUE(pf::SnapshotDialog(sheet, snapshot));
      pf::OffscreenDialogView view(snapshot.width, snapshot.height);
      ASSERT_TRUE(view.Draw(sheet));
      const int dark = DarkPixels(view, pf::RECT{0, 0, snapshot.width, snapshot.height});
      // The lower bound shows that text and frames reached the view; the upper one, half the area,
      // catches a view left mostly black. At 400 x 300 the count would have to stay below 60000.
      EXPECT_GT(dark, 200) << i;
      EXPECT_LT(dark, snapshot.width * snapshot.height / 2) << i;
      const int32_t id = pf::DialogTemplateId(page);
      drawn.push_back(id);
      // The owner-drawn previews: the window colour, the faces in ink.
      if (id == 1052) {
        const pf::RECT preview = ViewRectOf(snapshot, 1128);
        ASSERT_FALSE(preview.empty());
        // The middle of the preview is sampled, well away from its border. The lowest byte of
        // 0xFF2060A0 is blue, so 0xA0 is expected first.
        const uint8_t* p = ViewPixelAt(view, (preview.left + preview.right) / 2, (preview.top + preview.bottom) / 2);
        EXPECT_EQ(p[0], 0xA0);
        EXPECT_EQ(p[1], 0x60);
        EXPECT_EQ(p[2], 0x20);
      }
      if (id == 1051 || id == 1057) {
        EXPECT_GT(DarkPixels(view, ViewRectOf(snapshot, 1112)), 300) << id;
      }
      if (id == 1049 || id == 1055) {
        EXPECT_GT(DarkPixels(view, ViewRectOf(snapshot, 1128)), 100) << id;
      }
    }
    // Sent once the last page is drawn, to close the sheet so that RunSettingsSheet can return.
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kEscape, 0, {}, 0}));
  });
  qn::RunSettingsSheet(nullptr, 0);
  // Guards the call to front(), which is undefined on an empty vector.
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), 1053);
  // Order counts as well as content. Type 1 has eight pages and type 0 seven, and both open on
  // 1053. The window colour check therefore runs only for type 1, whose list holds 1052.
  const std::vector<int32_t> expected = GetParam() == 1
                                            ? std::vector<int32_t>{1053, 1047, 1048, 1062, 1049, 1050, 1051, 1052}
                                            : std::vector<int32_t>{1053, 1054, 1063, 1055, 1056, 1057, 1058};
  EXPECT_EQ(drawn, expected);
}

INSTANTIATE_TEST_SUITE_P(SimpleAndDetailed, SettingsViewOfType, ::testing::Values(0, 1));

TEST_F(SettingsView, TheInformationDialogsAreDrawn) {
  for (int32_t id : {kDialogVersion, kDialogScreenMode, kDialogSystemInfo}) {
    // Created directly, not through a Show function, so no dialog loop runs and no answerer is
    // needed. The test destroys the dialog itself.
    const pf::HWND dialog = pf::CreateDialogParam(id, 0, QuietProc, 0);
    ASSERT_NE(dialog, 0u) << id;
    pf::DialogSnapshot snapshot;
    ASSERT_TRUE(pf::SnapshotDialog(dialog, snapshot));
    pf::OffscreenDialogView view(snapshot.width, snapshot.height);
    ASSERT_TRUE(view.Draw(dialog)) << id;
    const int dark = DarkPixels(view, pf::RECT{0, 0, snapshot.width, snapshot.height});
    EXPECT_GT(dark, 20) << id;
    EXPECT_LT(dark, snapshot.width * snapshot.height / 2) << id;
    pf::DestroyWindow(dialog);
  }
}

// The version dialog's banner, read from the game folder, drawn as a
// picture with the hand over it; a click there ends the dialog.
TEST_F(SettingsView, TheVersionDialogShowsItsBannerWithTheHand) {
  std::vector<uint8_t> blue;
  // Each pixel is three bytes in the order blue, green, red, so 255, 0, 0 is pure blue and the
  // image takes 2400 bytes.
  for (int i = 0; i < 40 * 20; ++i) blue.insert(blue.end(), {255, 0, 0});
  const std::vector<uint8_t> bmp = qvrtest::WriteBmp(blue, 40, 20, 24);
  dir_.WriteFile("banner.bmp", std::string(bmp.begin(), bmp.end()));
  // The working folder belongs to the whole process. It is put back right after the dialog returns
  // and before the checks, so that later tests do not start in this one's folder.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  std::strcpy(g_settings->app_banner, "banner.bmp");
  bool hand = false, arrow_elsewhere = false;
  // Stays at -1 if the callback stops before the count, which tells that case from a banner drawn
  // without blue.
  int blue_pixels = -1;
  pf::SetDialogAnswerer([&](pf::HWND dialog, int32_t) {
    PumpViewMessages();
    pf::DialogSnapshot snapshot;
    ASSERT_TRUE(pf::SnapshotDialog(dialog, snapshot));
    const pf::RECT banner = ViewRectOf(snapshot, 1004);
    pf::OffscreenDialogView view(snapshot.width, snapshot.height);
    view.SetPointer(banner.left + 5, banner.top + 5);
    // ImGui works out what lies under the pointer from the windows of the frame before, so the
    // first draw lays the dialog out and the second gives the right pointer shape.
    ASSERT_TRUE(view.Draw(dialog));
    ASSERT_TRUE(view.Draw(dialog));
    hand = view.hand_pointer();
    blue_pixels = 0;
    for (int y = banner.top; y < banner.top + 20; ++y)
      for (int x = banner.left; x < banner.left + 40; ++x) {
        const uint8_t* p = ViewPixelAt(view, x, y);
        // An exact match: a scaled or blended banner would fall short of the 800 pixels expected.
        if (p[0] == 255 && p[1] == 0 && p[2] == 0) ++blue_pixels;
      }
    view.SetPointer(2, 2);
    ASSERT_TRUE(view.Draw(dialog));
    ASSERT_TRUE(view.Draw(dialog));
    arrow_elsewhere = !view.hand_pointer();
    EXPECT_TRUE(pf::ApplyDialogInput(dialog, pf::DialogInput{K::kClick, 1004, {}, 0}));
  });
  testing::internal::CaptureStderr();
  qn::ShowVersionDialog(nullptr, 0);
  const std::string said = testing::internal::GetCapturedStderr();
  std::filesystem::current_path(previous);
  EXPECT_TRUE(hand);
  EXPECT_TRUE(arrow_elsewhere);
  EXPECT_EQ(blue_pixels, 40 * 20);
  // The result 1 in the log line shows that the click on control 1004 ended the dialog.
  EXPECT_NE(said.find("dialog 9 \"バージョン情報\" -> 1\n"), std::string::npos) << said;
}

}  // namespace
