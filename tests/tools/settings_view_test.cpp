// The settings sheet with each of its pages, and the three information
// dialogs, drawn by the ImGui view without a desktop window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
#include "tests/support/config_env.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tools/info_dialogs.h"
#include "tools/settings_sheet_dialog.h"

namespace {

using K = pf::DialogInput::Kind;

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

pf::INT_PTR QuietProc(pf::HWND, pf::UINT, pf::WPARAM, pf::LPARAM) { return 0; }

class SettingsView : public ::testing::Test {
 protected:
  void SetUp() override {
    qvrtest::StubXdgEnvironment(env_, dir_.path());
    CreateSystemConfig(qvrtest::ConfigEnvironmentIn(dir_, dir_.path()));
    ASSERT_NE(g_settings, nullptr);
  }
  void TearDown() override { pf::SetDialogAnswerer(nullptr); }
  qvrtest::TempDir dir_;
  qvrtest::ScopedEnv env_;
};

class SettingsViewOfType : public SettingsView, public ::testing::WithParamInterface<int> {};

TEST_P(SettingsViewOfType, EveryPageOfTheSheetIsDrawn) {
  g_settings->config_b_mode = 1;
  g_settings->config_type = GetParam();
  qn::CopySettingsForDialogs(nullptr);
  std::vector<int32_t> drawn;
  pf::SetDialogAnswerer([&](pf::HWND sheet, int32_t) {
    const pf::HWND tabs = static_cast<pf::HWND>(pf::SendMessage(sheet, pf::PSM_GETTABCONTROL, 0, 0));
    const int count = static_cast<int>(pf::SendMessage(tabs, pf::TCM_GETITEMCOUNT, 0, 0));
    EXPECT_GE(count, 2);
    for (int i = 0; i < count; ++i) {
      EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kSelect, pf::kPropertySheetTabId, {}, i}));
      const pf::HWND page = static_cast<pf::HWND>(pf::SendMessage(sheet, pf::PSM_GETCURRENTPAGEHWND, 0, 0));
      pf::DialogSnapshot snapshot;
      ASSERT_TRUE(pf::SnapshotDialog(sheet, snapshot));
      pf::OffscreenDialogView view(snapshot.width, snapshot.height);
      ASSERT_TRUE(view.Draw(sheet));
      const int dark = DarkPixels(view, pf::RECT{0, 0, snapshot.width, snapshot.height});
      EXPECT_GT(dark, 200) << i;
      EXPECT_LT(dark, snapshot.width * snapshot.height / 2) << i;
      drawn.push_back(pf::DialogTemplateId(page));
    }
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kEscape, 0, {}, 0}));
  });
  qn::RunSettingsSheet(nullptr, 0);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), 1053);
  const std::vector<int32_t> expected = GetParam() == 1
                                            ? std::vector<int32_t>{1053, 1047, 1048, 1062, 1049, 1050, 1051, 1052}
                                            : std::vector<int32_t>{1053, 1054, 1063, 1055, 1056, 1057, 1058};
  EXPECT_EQ(drawn, expected);
}

INSTANTIATE_TEST_SUITE_P(SimpleAndDetailed, SettingsViewOfType, ::testing::Values(0, 1));

TEST_F(SettingsView, TheInformationDialogsAreDrawn) {
  for (int32_t id : {kDialogVersion, kDialogScreenMode, kDialogSystemInfo}) {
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

}  // namespace
