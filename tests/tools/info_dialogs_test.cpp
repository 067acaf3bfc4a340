// The version, system-information and screen-mode dialogs on the fake
// window server, answered in place of a player.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/boot_checks.h"
#include "core/private_messages.h"
#include "core/system_config.h"
#include "platform/os/text_codec.h"
#include "platform/ui/dialog.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message.h"
#include "tests/support/config_env.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tools/info_dialogs.h"

namespace {

using K = pf::DialogInput::Kind;

class InfoDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    qvrtest::StubXdgEnvironment(env_, dir_.path());
    CreateSystemConfig(qvrtest::ConfigEnvironmentIn(dir_, dir_.path()));
    ASSERT_NE(g_settings, nullptr);
    std::strcpy(g_settings->app_title, "Demo");
    g_settings->version_major = 1;
    g_settings->version_minor = 2;
    std::strcpy(g_settings->web_url, "https://example.invalid/");
    server_.SetScreen(1920, 1080, 32);
  }
  void TearDown() override { pf::SetDialogAnswerer(nullptr); }

  qvrtest::TempDir dir_;
  qvrtest::ScopedEnv env_;
  pf::FakeWindowServer server_;
};

TEST_F(InfoDialogs, ScreenModeTakesThePlayersChoiceAndAWindowHeadless) {
  for (int32_t choice : {kScreenModeFullScreen, kScreenModeWindow}) {
    pf::SetDialogAnswerer([choice](pf::HWND dialog, int32_t id) {
      EXPECT_EQ(id, kDialogScreenMode);
      EXPECT_TRUE(pf::ApplyDialogInput(dialog, pf::DialogInput{K::kClick, choice, {}, 0}));
    });
    EXPECT_EQ(qn::ShowScreenModeDialog(false), choice);
  }
  // Nobody is asked in a headless run: no dialog opens.
  bool asked = false;
  pf::SetDialogAnswerer([&](pf::HWND, int32_t) { asked = true; });
  testing::internal::CaptureStderr();
  EXPECT_EQ(qn::ShowScreenModeDialog(true), kScreenModeWindow);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("-> 1043"), std::string::npos);
  EXPECT_FALSE(asked);
}

TEST_F(InfoDialogs, VersionDialogShowsTheGameAndItsAddress) {
  std::string title, address;
  pf::SetDialogAnswerer([&](pf::HWND dialog, int32_t id) {
    EXPECT_EQ(id, kDialogVersion);
    title = pf::GetDlgItemText(dialog, 1001);
    address = pf::GetDlgItemText(dialog, 1005);
    EXPECT_TRUE(pf::ApplyDialogInput(dialog, pf::DialogInput{K::kClick, pf::IDOK, {}, 0}));
  });
  qn::ShowVersionDialog(nullptr, 0);
  EXPECT_EQ(title, "Demo   Ver 1.2");
  EXPECT_EQ(address, "https://example.invalid/");
}

TEST_F(InfoDialogs, SystemInformationListsFourteenRows) {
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

}  // namespace
