// The settings sheet through the real core: the menu opens it, the player
// changes the music volume on the sound page and presses OK; the sheet's
// apply takes effect at once and setup.xml is written after it closes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/application.h"
#include "core/dialog_services.h"
#include "core/display_mode.h"
#include "core/hook_registry.h"
#include "core/main_menu.h"
#include "core/main_window_handler.h"
#include "core/menu_commands.h"
#include "core/private_messages.h"
#include "core/sys_info.h"
#include "core/system_config.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/message.h"
#include "platform/ui/message_box.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/window.h"
#include "tests/support/config_env.h"
#include "tests/support/game_task_manager_fake.h"
#include "tests/support/looping_thread.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sys_info_fakes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_folder.h"
#include "tools/settings_sheet_dialog.h"
#include "tools/settings_tooltips.h"

namespace {

using K = pf::DialogInput::Kind;

// Builds a small running application by hand: menu, main window, message hook, display mode and a
// game loop with an idle task manager. Commands then take the same path to the settings sheet as
// in the game, while windows and dialogs are handled by the fake server and the answerers.
class SettingsSheetEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    qvrtest::StubXdgEnvironment(env_, dir_.path());
    CreateSystemConfig(qvrtest::ConfigEnvironmentIn(dir_, dir_.path()));
    ASSERT_NE(g_settings, nullptr);
    // Type 0 selects the simple page set, where the sound page is tab 1. Tests that need the
    // detailed set change the type before opening the sheet.
    g_settings->config_b_mode = 1;
    g_settings->config_type = 0;
    g_settings->config_b_key = g_settings->config_b_snd = g_settings->svoice_page = 1;
    // The volume during a voice lies below the music volume. Lowering the music to 40 therefore
    // has to pull it down from 70.
    g_settings->sound.vol_master = 50;
    g_settings->sound.vol_bgm = 80;
    g_settings->sound.vol_play = 70;
    // The application object is shared by all tests in the process, so whatever an earlier one
    // left in it is cleared first.
    TheApplication() = qnApplication{};
    server_.SetScreen(1920, 1080, 32);
    // The window class must be registered before the main window is created from it.
    ASSERT_NE(window_class_.Register(0), 0);
    qnHookRegistry::CreateInstance();
    qnApplication& app = TheApplication();
    // The menu is made first because the window is created with it.
    app.menu = new MainWndMenu(&app);
    app.main_window = new qnAppWindow;
    hwnd_ = app.main_window->Create(pf::RECT{0, 0, 640, 480}, &window_class_, app.menu);
    app.input_devices = app.main_window->CreateInputDevices();
    // The window holds a pointer to the application's own member, not a copy, so the member must
    // stay in place while the window lives.
    app.main_window->input_devices_copy = &app.input_devices;
    // The hook needs both the registry instance and the window handle, so it comes after the two.
    // It is what brings messages sent to the window to MainWindowHandler.
    qnHookRegistry::AddHook(hwnd_, &app, MainWindowHandler);
    app.display_mode =
        qnOwnedObject(new qnDisplayMode(640, 480, -1), [](void* p) { delete static_cast<qnDisplayMode*>(p); });
    // The factory is set before the loop is built and started, so that the loop gets the idle task
    // manager.
    qnSetTaskManagerFactory(&qvrtest::IdleGameTaskManager::Make);
    app.game_loop = new qnGameLoop(hwnd_, 60);
    app.game_loop->Start();
    app.task_manager = app.game_loop->task_manager();
    qn::RegisterSettingsDialogs();
    // With the file gone, a test that finds it later knows the sheet wrote it.
    std::filesystem::remove(g_system_config->SetupFilePath());
  }
  void TearDown() override {
    // The answerer refers to locals of the test body, which has already returned by now.
    pf::SetDialogAnswerer(nullptr);
    qn::SetDialogServices(nullptr);
    qnApplication& app = TheApplication();
    // The application's objects are released while the window and menu still exist. Those two are
    // then deleted by hand and their pointers cleared, because the application object outlives the
    // test.
    ReleaseApplicationObjects();
    delete app.main_window;
    app.main_window = nullptr;
    delete app.menu;
    app.menu = nullptr;
    pf::MSG msg;
    // Dispatches what the closing windows left in the queue, so it does not reach the next test.
    // The bound keeps this from looping for ever.
    for (int i = 0; i < 50 && pf::PeekMessage(msg, pf::PM_REMOVE); ++i) pf::DispatchMessage(msg);
    qnSetTaskManagerFactory(nullptr);
    qnHookRegistry::DestroyInstance();
    // Comes after the window is deleted, since a class cannot be unregistered while a window of it
    // exists.
    window_class_.Unregister();
  }
  // Calls the menu's handler directly, so it returns only once the sheet has been answered and
  // closed. Results can be checked straight after it.
  pf::LRESULT Command(uint16_t command) { return TheApplication().menu->OnMessage(hwnd_, pf::WM_COMMAND, command, 0); }
  // A missing file gives an empty string, so a search in the result fails instead of throwing.
  std::string SetupXml() {
    std::ifstream in(g_system_config->SetupFilePath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The folder is declared first and so destroyed last, after the environment and the windows that
  // may depend on it.
  qvrtest::TempDir dir_;
  qvrtest::ScopedEnv env_;
  pf::FakeWindowServer server_;
  qnWindowClassRecord window_class_;
  pf::HWND hwnd_ = 0;
};

TEST_F(SettingsSheetEngine, MusicVolumeSetOnTheSoundPageIsAppliedAndSaved) {
  std::vector<std::string> seen;
  pf::SetDialogAnswerer([&](pf::HWND sheet, int32_t id) {
    seen.push_back("sheet " + std::to_string(id));
    // The simple set: the mode page, then the sound page.
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kSelect, pf::kPropertySheetTabId, {}, 1}));
    const pf::HWND page = static_cast<pf::HWND>(pf::SendMessage(sheet, pf::PSM_GETCURRENTPAGEHWND, 0, 0));
    EXPECT_EQ(pf::DialogTemplateId(page), 1054);
    EXPECT_EQ(pf::GetDlgItemText(page, 1078), "80");
    // The master volume's edit, arrows and slider explain the master
    // volume, though the message page gives their ids to other controls.
    pf::DialogSnapshot snapshot;
    ASSERT_TRUE(pf::SnapshotDialog(page, snapshot));
    int master_tips = 0;
    for (const auto& c : snapshot.controls)
      if (c.id == 1086 || c.id == 1088 || c.id == 1090) master_tips += c.tip_utf8 == "マスター音量を変更できます。";
    // One match for each of the three controls, 1086, 1088 and 1090. A lower count means that at
    // least one of them shows another page's text.
    EXPECT_EQ(master_tips, 3);
    // The music goes down under the music during a voice, which follows it.
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kType, 1078, "40", 0}));
    EXPECT_EQ(pf::GetDlgItemText(page, 1095), "40");
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kClick, pf::IDOK, {}, 0}));
  });
  // Both marks are cleared first, so finding them set afterwards shows that the sheet's apply set
  // them.
  g_settings->window_setmode = 0;
  g_system_config->ClearSettingsChanged();
  EXPECT_EQ(Command(kCmdSettingsSheet), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"sheet 1053"}));
  EXPECT_EQ(g_settings->sound.vol_bgm, 40);
  EXPECT_EQ(g_settings->sound.vol_play, 40);
  // The effective volume is the master's percentage of the channel: 50 * 40 / 100 = 20.
  EXPECT_EQ(g_settings->sound.vol_eff_bgm, 50 * 40 / 100);
  EXPECT_EQ(g_settings->sound.vol_eff_play, 50 * 40 / 100);
  EXPECT_EQ(g_settings->window_setmode, 1);
  EXPECT_TRUE(g_system_config->IsSettingsChanged());
  const std::string xml = SetupXml();
  EXPECT_NE(xml.find("40"), std::string::npos);
  EXPECT_NE(xml.find("vol_bgm"), std::string::npos);
}

// A script sets volumes on the game thread, under the engine lock, while the
// player opens the sheet, changes the music and presses OK: the sheet's copy
// of the settings and the setup.xml it writes are read under the lock too
// (the thread sanitizer build sees a race otherwise).
TEST_F(SettingsSheetEngine, VolumesAScriptSetsMeanwhileAreReadUnderTheEngineLock) {
  qnGameLoop* loop = TheApplication().game_loop;
  int written = 0;
  // Each pass changes both volumes within one hold of the lock. The remainder by 101 keeps each
  // between 0 and 100, and their sum is always 100.
  qvrtest::LoopingThread script([&] {
    loop->Lock();
    g_settings->sound.vol_se = written % 101;
    g_settings->sound.vol_voice = 100 - written % 101;
    ++written;
    loop->Unlock();
    // Yielding outside the lock gives the thread that opens the sheet a chance to take it.
    std::this_thread::yield();
  });
  pf::SetDialogAnswerer([&](pf::HWND sheet, int32_t) {
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kSelect, pf::kPropertySheetTabId, {}, 1}));
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kType, 1078, "30", 0}));
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kClick, pf::IDOK, {}, 0}));
  });
  // The sheet opens again and again until the script has set the volumes
  // many times meanwhile.
  qvrtest::RaceGoal goal;
  // The race needs at least three openings of the sheet and fifty script writes. Trouble on the
  // script's thread is passed on, so that the wait need not go on for writes that will not come.
  goal.own_steps = 3;
  goal.shares = {script.Share("script writes", 50)};
  goal.other_side_trouble = [&] { return script.trouble(); };
  int round = 0;
  const qvrtest::RaceResult race = qvrtest::RaceUntil(goal, [&] {
    // Removing the file each round proves that this round wrote it. From the second round on, 30
    // is typed over 30, and a file is still expected.
    std::filesystem::remove(g_system_config->SetupFilePath());
    EXPECT_EQ(Command(kCmdSettingsSheet), 0) << round;
    EXPECT_NE(SetupXml().find("vol_bgm"), std::string::npos) << round;
    ++round;
  });
  // The script is stopped before the settings are read below, because that read takes no lock.
  script.Stop();
  EXPECT_TRUE(race.reached) << race;
  EXPECT_EQ(g_settings->sound.vol_bgm, 30);
}

TEST_F(SettingsSheetEngine, OkWithoutAChangeWritesNothingAndMessage1125OpensTheSheet) {
  int opened = 0;
  pf::SetDialogAnswerer([&](pf::HWND sheet, int32_t) {
    ++opened;
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kSelect, pf::kPropertySheetTabId, {}, 1}));
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kClick, pf::IDOK, {}, 0}));
  });
  g_system_config->ClearSettingsChanged();
  // Goes through the window's message handler and not the menu. SendMessage returns after the
  // sheet has closed, so the count is already final.
  pf::SendMessage(hwnd_, kMsgOpenSettingsSheet, 0, 0);
  EXPECT_EQ(opened, 1);
  // The file was removed in SetUp, so its absence shows that OK saved nothing, although the sound
  // page had been visited.
  EXPECT_FALSE(std::filesystem::exists(g_system_config->SetupFilePath()));
  EXPECT_FALSE(g_system_config->IsSettingsChanged());
  EXPECT_EQ(g_settings->sound.vol_bgm, 80);
}

TEST_F(SettingsSheetEngine, TheFirstPageSavesTheSystemInformationWhereThePlayerSays) {
  const std::string report = dir_.path() + "/report.txt";
  qnDXCaps device{std::unique_ptr<qnDeviceProbe>(qvrtest::FakeDeviceProbe::Typical())};
  std::vector<int32_t> dialogs;
  // One answerer serves both dialogs: the click on 1137 brings up the save prompt, which calls it
  // again with id 30002. The id decides which steps to run.
  pf::SetDialogAnswerer([&](pf::HWND dialog, int32_t id) {
    dialogs.push_back(id);
    if (id == 30002) {  // the save-file prompt
      EXPECT_TRUE(pf::ApplyDialogInput(dialog, pf::DialogInput{K::kType, 102, report, 0}));
      EXPECT_TRUE(pf::ApplyDialogInput(dialog, pf::DialogInput{K::kClick, pf::IDOK, {}, 0}));
      return;
    }
    EXPECT_TRUE(pf::ApplyDialogInput(dialog, pf::DialogInput{K::kClick, 1137, {}, 0}));
    EXPECT_TRUE(pf::ApplyDialogInput(dialog, pf::DialogInput{K::kClick, pf::IDCANCEL, {}, 0}));
  });
  EXPECT_EQ(Command(kCmdSettingsSheet), 0);
  EXPECT_EQ(dialogs, (std::vector<int32_t>{1053, 30002}));
  ASSERT_TRUE(std::filesystem::exists(report));
  EXPECT_GT(std::filesystem::file_size(report), 100u);
  // The report is written on request, apart from the settings, so cancelling the sheet leaves
  // setup.xml unwritten.
  EXPECT_FALSE(std::filesystem::exists(g_system_config->SetupFilePath()));
}

TEST_F(SettingsSheetEngine, VoiceGroupsOfOneNameAreOneLineOfTheMultipleSelectionList) {
  std::strcpy(g_settings->sound.voices[0].voice, "Aoi");
  std::strcpy(g_settings->sound.voices[1].voice, "Ren");
  std::strcpy(g_settings->sound.voices[4].voice, "Aoi");
  // "Aoi" is used by groups 0 and 4 with another name between them, so the merging must go by name
  // and not by neighbouring position.
  for (int i : {0, 1, 4}) g_settings->sound.voices[i].play = 1;
  pf::SetDialogAnswerer([&](pf::HWND sheet, int32_t) {
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kSelect, pf::kPropertySheetTabId, {}, 1}));
    const pf::HWND page = static_cast<pf::HWND>(pf::SendMessage(sheet, pf::PSM_GETCURRENTPAGEHWND, 0, 0));
    // Three playing groups make two lines, "Aoi" at row 0 and "Ren" at row 1, and both start
    // selected.
    EXPECT_EQ(pf::SendDlgItemMessage(page, 1101, pf::LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(pf::SendDlgItemMessage(page, 1101, pf::LB_GETSELCOUNT, 0, 0), 2);
    // A click turns "Aoi" off and leaves "Ren" selected.
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kSelect, 1101, {}, 0}));
    EXPECT_EQ(pf::SendDlgItemMessage(page, 1101, pf::LB_GETSEL, 0, 0), 0);
    EXPECT_EQ(pf::SendDlgItemMessage(page, 1101, pf::LB_GETSEL, 1, 0), 1);
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kClick, pf::IDOK, {}, 0}));
  });
  EXPECT_EQ(Command(kCmdSettingsSheet), 0);
  // Switching off the one "Aoi" line must reach both of its groups, while "Ren" keeps playing.
  EXPECT_EQ(g_settings->sound.voices[0].play, 0);
  EXPECT_EQ(g_settings->sound.voices[4].play, 0);
  EXPECT_EQ(g_settings->sound.voices[1].play, 1);
}

TEST_F(SettingsSheetEngine, TheSampleIsWholeAtSpeedZeroAndTypedOutOtherwise) {
  for (int speed : {0, 2}) {
    g_settings->message.speed = speed;
    // A value that is not empty, so the speed 2 round cannot pass if the page was never read.
    std::string sample = "unset";
    pf::SetDialogAnswerer([&](pf::HWND sheet, int32_t) {
      // The simple set: mode, sound, system voice, message.
      EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kSelect, pf::kPropertySheetTabId, {}, 3}));
      const pf::HWND page = static_cast<pf::HWND>(pf::SendMessage(sheet, pf::PSM_GETCURRENTPAGEHWND, 0, 0));
      EXPECT_EQ(pf::DialogTemplateId(page), 1055);
      // Read at once, without dispatching queued messages first: at speed 2 no character has been
      // typed out yet, while at speed 0 the full text is there.
      sample = pf::GetDlgItemText(page, 1128);
      EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kClick, pf::IDCANCEL, {}, 0}));
    });
    EXPECT_EQ(Command(kCmdSettingsSheet), 0);
    EXPECT_EQ(sample.empty(), speed != 0) << speed;
  }
}

// The sheet's help opens the game's manual as the menu does: a document of
// the game folder; one outside it is refused in a box over the sheet.
TEST_F(SettingsSheetEngine, HelpOpensTheManual) {
  g_settings->manual_found = 1;
  dir_.WriteFile("game/manual.html", "<p>the manual</p>");
  qvrtest::WorkingFolder game;
  // The manual's path is relative, so the game folder has to be the working folder.
  game.Enter(dir_.Join("game"));
  std::vector<std::string> opened, boxes;
  pf::SetShellOpenerForTesting([&](const std::string& path) {
    opened.push_back(path);
    return pf::kShellOpened;
  });
  pf::SetMessageBoxAnswerer([&](const pf::MessageBoxRequest& r) {
    boxes.push_back(r.text_utf8);
    return pf::IDOK;
  });
  pf::SetDialogAnswerer([&](pf::HWND sheet, int32_t) {
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kClick, pf::IDHELP, {}, 0}));
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kClick, pf::IDCANCEL, {}, 0}));
  });
  std::strcpy(g_settings->manual_path, "manual.html");
  EXPECT_EQ(Command(kCmdSettingsSheet), 0);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "./manual.html");
  EXPECT_TRUE(boxes.empty());

  opened.clear();
  // Names the same file by its full path. The test expects a refusal here too: the box appears and
  // the opener is not called.
  std::strcpy(g_settings->manual_path, dir_.Join("game/manual.html").c_str());
  EXPECT_EQ(Command(kCmdSettingsSheet), 0);
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "マニュアルを開きませんでした。\nゲームのフォルダの中にありません。");
  // Both functions refer to locals of this test, and TearDown clears only the dialog answerer.
  pf::SetShellOpenerForTesting(nullptr);
  pf::SetMessageBoxAnswerer(nullptr);
  // The working folder is left before the temporary folder around it is removed.
  game.Leave();
}

TEST_F(SettingsSheetEngine, TheInputPageKeepsACodeItsDropDownCannotShow) {
  g_settings->config_type = 1;
  // With all names blanked, only keys 0 and 2 are listed. Row 1 of the list is therefore key 2,
  // not key 1.
  std::memset(g_settings->key_names, 0, sizeof(g_settings->key_names));
  std::strcpy(g_settings->key_names[0], "OK");
  std::strcpy(g_settings->key_names[2], "Skip");
  g_settings->keys[0].keyboard1 = 13;
  g_settings->keys[2].keyboard1 = 108;  // a hand-edited setup.xml
  pf::SetDialogAnswerer([&](pf::HWND sheet, int32_t) {
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kSelect, pf::kPropertySheetTabId, {}, 1}));
    const pf::HWND page = static_cast<pf::HWND>(pf::SendMessage(sheet, pf::PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_EQ(pf::DialogTemplateId(page), 1047);
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kSelect, 1063, {}, 1}));  // "Skip"
    // No row of the drop-down stands for code 108, so nothing is selected. Leaving this key must
    // not store that -1 over the code.
    EXPECT_EQ(pf::SendDlgItemMessage(page, 1064, pf::CB_GETCURSEL, 0, 0), -1);
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kSelect, 1063, {}, 0}));  // back to "OK"
    // Gives OK a real change to save, so the whole input page is stored and 108 is put to the
    // test.
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kClick, 1065, {}, 0}));   // its repeat
    EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kClick, pf::IDOK, {}, 0}));
  });
  EXPECT_EQ(Command(kCmdSettingsSheet), 0);
  EXPECT_EQ(g_settings->keys[0].rep_keyboard1, 1);
  EXPECT_EQ(g_settings->keys[2].keyboard1, 108);
  EXPECT_TRUE(std::filesystem::exists(g_system_config->SetupFilePath()));
}

}  // namespace
