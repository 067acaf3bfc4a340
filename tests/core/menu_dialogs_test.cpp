// The dialogs of the menu: debug information and the save folder of debug
// mode, with the registry in a folder of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/debug_dialog.h"
#include "core/main_menu.h"
#include "core/menu_commands.h"
#include "core/save_container.h"
#include "core/save_folder.h"
#include "core/save_folder_dialog.h"
#include "core/system_config.h"
#include "platform/os/registry.h"
#include "platform/os/text_codec.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "tests/support/config_env.h"
#include "tests/support/game_task_manager_fake.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

class CountingTaskManager : public qvrtest::QuietGameTaskManager {
 public:
  DebugCounters ReadDebugCounters() override {
    // The game thread changes the counters and the device under the engine
    // lock: the dialog reads them with it held.
    qnGameLoop* loop = TheApplication().game_loop;
    locked_reads += std::async(std::launch::async, [loop] {
                      const bool got = loop->TryLock();
                      if (got) loop->Unlock();
                      return !got;
                    }).get();
    ++reads;
    DebugCounters c;
    c.exec_cycle[0] = 11;
    c.exec_cycle[1] = 22;
    c.render_result = 3;
    c.has_device = has_device;
    c.free_texture_bytes = (uint64_t{96} << 20) + 12345;
    return c;
  }
  static inline bool has_device = true;
  static inline int reads = 0;
  static inline int locked_reads = 0;
  static qnGameTaskManager* Make(pf::HWND, uint32_t, int32_t, int32_t) { return new CountingTaskManager; }
};

class MenuDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvrtest::StubXdgEnvironment(env_, dir_.path());
    CreateSystemConfig(qvrtest::ConfigEnvironmentIn(dir_, dir_.path()));
    ASSERT_NE(g_settings, nullptr);
    std::strcpy(g_settings->app_title, "dialog test");
    TheApplication() = qnApplication{};
    pf::SetMessageBoxAnswerer([this](const pf::MessageBoxRequest& r) {
      boxes_.push_back(r.caption_utf8 + ": " + r.text_utf8);
      return pf::IDOK;
    });
  }
  void TearDown() override {
    pf::SetMessageBoxAnswerer(nullptr);
    pf::SetDialogAnswerer(nullptr);
    ReleaseApplicationObjects();
    qnSetTaskManagerFactory(nullptr);
  }
  // Answers dialog 139 with a typed folder and OK.
  void AnswerSaveFolder(const std::string& folder_utf8) {
    pf::SetDialogAnswerer([folder_utf8](pf::HWND dialog, int32_t id) {
      ASSERT_EQ(id, 139);
      pf::ApplyDialogInput(dialog, pf::DialogInput{pf::DialogInput::Kind::kType, 1045, folder_utf8, 0});
      pf::ApplyDialogInput(dialog, pf::DialogInput{pf::DialogInput::Kind::kClick, pf::IDOK, {}, 0});
    });
  }
  std::string StoredOverride() {
    std::string value;
    pf::ReadRegistryString("Software\\qvrdebug\\dialog test", "save", value);
    return value;
  }
  // Answers dialog 139 by its browse button, then `end`. The folder browser
  // (30001) it opens lists its start folder's folders into `listed_`, shows
  // its title into `browser_title_`, and gets `in_browser`.
  void AnswerThroughTheBrowser(int32_t end, std::function<void(pf::HWND)> in_browser) {
    pf::SetDialogAnswerer([this, end, in_browser](pf::HWND dialog, int32_t id) {
      if (id == 139) {
        pf::ApplyDialogInput(dialog, pf::DialogInput{pf::DialogInput::Kind::kClick, 1046, {}, 0});
        pf::ApplyDialogInput(dialog, pf::DialogInput{pf::DialogInput::Kind::kClick, end, {}, 0});
        return;
      }
      ASSERT_EQ(id, 30001);
      pf::DialogSnapshot s;
      pf::SnapshotDialog(dialog, s);
      browser_title_ = s.caption_utf8;
      for (const pf::ControlSnapshot& c : s.controls) {
        if (c.id == 101) listed_ = c.items_utf8;
      }
      in_browser(dialog);
    });
  }

  qvrtest::TempDir dir_;
  qvrtest::ScopedEnv env_;
  std::vector<std::string> boxes_;
  std::vector<std::string> listed_;
  std::string browser_title_;
};

TEST_F(MenuDialogsTest, TheDebugDialogShowsTheCountersAndHidesOnOk) {
  qnSetTaskManagerFactory(&CountingTaskManager::Make);
  qnApplication& app = TheApplication();
  app.game_loop = new qnGameLoop(0, 60);
  app.game_loop->Start();
  app.task_manager = app.game_loop->task_manager();
  struct Case {
    bool device;
    const char* megabytes;
  };
  for (const Case c : {Case{true, "96"}, Case{false, "0"}}) {
    CountingTaskManager::has_device = c.device;
    const pf::HWND dialog = qn::CreateDebugDialog(&app, 0);
    ASSERT_NE(dialog, 0u);
    EXPECT_FALSE(pf::IsWindowVisible(dialog));  // made hidden
    // Without a device the resource's text stays.
    EXPECT_EQ(pf::GetDlgItemText(dialog, 1037), c.megabytes);
    EXPECT_EQ(pf::GetDlgItemText(dialog, 1040), "22:11");  // the second word first
    EXPECT_EQ(pf::GetDlgItemText(dialog, 1041), "3");
    pf::ShowWindow(dialog, pf::SW_SHOW);
    EXPECT_TRUE(pf::ApplyDialogInput(dialog, pf::DialogInput{pf::DialogInput::Kind::kEnter, 0, {}, 0}));
    EXPECT_FALSE(pf::IsWindowVisible(dialog));
    pf::ShowWindow(dialog, pf::SW_SHOW);
    EXPECT_TRUE(pf::ApplyDialogInput(dialog, pf::DialogInput{pf::DialogInput::Kind::kClose, 0, {}, 0}));
    EXPECT_FALSE(pf::IsWindowVisible(dialog));
    EXPECT_TRUE(pf::IsWindow(dialog));  // hidden, not gone
    pf::DestroyWindow(dialog);
  }
  EXPECT_GT(CountingTaskManager::reads, 0);
  EXPECT_EQ(CountingTaskManager::locked_reads, CountingTaskManager::reads);
}

TEST_F(MenuDialogsTest, TheCommandShowsTheDebugDialog) {
  qnApplication& app = TheApplication();
  app.debug_dialog = pf::CreateDialogParam(112, 0, qn::DebugDialogProc, reinterpret_cast<pf::LPARAM>(&app));
  MainWndMenu menu(&app);
  EXPECT_EQ(menu.OnMessage(0, pf::WM_COMMAND, kCmdShowDebugInfo, 0), 0);
  EXPECT_TRUE(pf::IsWindowVisible(app.debug_dialog));
  pf::DestroyWindow(app.debug_dialog);
}

TEST_F(MenuDialogsTest, AChosenFolderIsStoredAndUsedFromTheNextStart) {
  const std::string chosen = dir_.Join("saves here");
  AnswerSaveFolder(chosen);
  g_settings->debug_mode = 1;
  MainWndMenu menu(&TheApplication());
  EXPECT_EQ(menu.OnMessage(0, pf::WM_COMMAND, kCmdSaveFolderSetting, 0), 0);
  EXPECT_EQ(StoredOverride(), chosen);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "注意: この設定は qvr.exe 再起動後に有効になります");
  // This run keeps its folder; the next reads the override.
  EXPECT_NE(pf::SjisToUtf8Lossy(g_settings->folder_save), chosen);
  EXPECT_EQ(qn::ReadSaveFolderOverride(), 1);
  EXPECT_EQ(pf::SjisToUtf8Lossy(g_settings->folder_save), chosen);
  // The player's folder is the save folder's base itself, wherever it is:
  // made on the way to the first save, which lands in it.
  qnSaveContainer save(4);
  ASSERT_EQ(save.WriteFile(g_settings->folder_save, "save0001.dat"), 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(chosen + "/save0001.dat"));
  EXPECT_EQ(g_system_config->SaveSetupXml(), 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(chosen + "/setup.xml"));
}

// The player names a folder in full: a relative name would be taken in the
// game folder, which is the game's. The dialog refuses it with a box, and
// one stored before is not taken.
TEST_F(MenuDialogsTest, ARelativeFolderIsNotThePlayersChoice) {
  for (const char* relative : {"saves", "..\\saves", "sub/saves"}) {
    boxes_.clear();
    pf::WriteRegistryString("Software\\qvrdebug\\dialog test", "save", "before");
    AnswerSaveFolder(relative);
    EXPECT_EQ(qn::RunSaveFolderDialog(&TheApplication(), 0), pf::IDCANCEL) << relative;
    EXPECT_EQ(StoredOverride(), "before") << relative;
    ASSERT_EQ(boxes_.size(), 1u) << relative;
    EXPECT_EQ(boxes_[0], "注意: フォルダは / から始まる名前で指定して下さい。") << relative;
  }
  const std::string before(g_settings->folder_save);
  const std::string base = qn::CurrentSaveFolderBase().path;
  testing::internal::CaptureStderr();
  EXPECT_EQ(qn::ReadSaveFolderOverride(), 1);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::string(g_settings->folder_save), before);
  EXPECT_EQ(qn::CurrentSaveFolderBase().path, base);
  EXPECT_NE(log.find("qvr: the save folder chosen for debug mode, \"before\", is no full folder name; not used"),
            std::string::npos)
      << log;
}

TEST_F(MenuDialogsTest, AFolderThatCannotBeWrittenIsRefused) {
  const std::string locked = dir_.Join("locked");
  std::filesystem::create_directories(locked);
  chmod(locked.c_str(), 0555);
  const std::string file = dir_.WriteFile("plain", "x");
  struct Case {
    std::string folder;
    bool accepted;
  };
  const Case cases[] = {
      {locked, false},
      {locked + "/below", false},       // would be made in a folder that refuses it
      {file, false},                    // a file, not a folder
      {dir_.Join("new/deeper"), true},  // made at the next start
      {dir_.path(), true},
      {"", true},  // empty: no override
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qn::IsWritableFolder(c.folder), c.accepted && !c.folder.empty()) << c.folder;
    boxes_.clear();
    pf::WriteRegistryString("Software\\qvrdebug\\dialog test", "save", "before");
    AnswerSaveFolder(c.folder);
    const pf::INT_PTR result = qn::RunSaveFolderDialog(&TheApplication(), 0);
    EXPECT_EQ(result, c.accepted ? pf::IDOK : pf::IDCANCEL) << c.folder;
    EXPECT_EQ(StoredOverride(), c.accepted ? c.folder : "before") << c.folder;
    EXPECT_EQ(boxes_.size(), c.accepted ? 0u : 1u) << c.folder;
  }
  chmod(locked.c_str(), 0755);
}

TEST_F(MenuDialogsTest, TheOverrideReplacesTheFolderOnlyWhenItFits) {
  std::string before(g_settings->folder_save);
  struct Case {
    std::string value;
    bool replaces;
  };
  const Case cases[] = {
      {"", false},
      {"/" + std::string(258, 'a'), true},
      {"/" + std::string(259, 'b'), false},  // no room for its end in the field
      {"/srv/saves", true},
  };
  for (const Case& c : cases) {
    std::strcpy(g_settings->folder_save, before.c_str());
    qn::SetSaveFolderBase(qn::QvrSaveFolderBase("/before"));
    ASSERT_EQ(pf::WriteRegistryString("Software\\qvrdebug\\dialog test", "save", c.value), pf::RegistryResult::kOk);
    EXPECT_EQ(qn::ReadSaveFolderOverride(), 1);
    EXPECT_EQ(std::string(g_settings->folder_save), c.replaces ? c.value : before) << c.value.size();
    EXPECT_EQ(qn::CurrentSaveFolderBase().path, c.replaces ? c.value : "/before") << c.value.size();
    EXPECT_EQ(qn::CurrentSaveFolderBase().engine_name, c.replaces ? c.value : "/before") << c.value.size();
  }
  // No key: nothing read.
  std::strcpy(g_settings->app_title, "another game");
  EXPECT_EQ(qn::ReadSaveFolderOverride(), 0);
}

TEST_F(MenuDialogsTest, TheBrowseButtonPutsTheFolderPickedIntoTheField) {
  const std::string start = dir_.Join("games");
  std::filesystem::create_directories(start + "/b folder");
  std::filesystem::create_directories(start + "/a folder");
  dir_.WriteFile("games/not a folder", "x");
  std::snprintf(g_settings->folder_save, sizeof(g_settings->folder_save), "%s", start.c_str());
  AnswerThroughTheBrowser(pf::IDOK, [](pf::HWND browser) {
    using K = pf::DialogInput::Kind;
    // Into "b folder", up again, into it once more, and OK.
    pf::ApplyDialogInput(browser, pf::DialogInput{K::kDoubleClick, 101, {}, 1});
    pf::ApplyDialogInput(browser, pf::DialogInput{K::kClick, 102, {}, 0});
    pf::ApplyDialogInput(browser, pf::DialogInput{K::kDoubleClick, 101, {}, 1});
    pf::ApplyDialogInput(browser, pf::DialogInput{K::kEnter, 0, {}, 0});
  });
  EXPECT_EQ(qn::RunSaveFolderDialog(&TheApplication(), 0), pf::IDOK);
  EXPECT_EQ(browser_title_, "セーブフォルダを選択してください");
  EXPECT_EQ(listed_, (std::vector<std::string>{"a folder", "b folder"}));  // folders only, in order
  EXPECT_EQ(StoredOverride(), start + "/b folder");
}

// The field shows the save folder where it lies, by its own path, never
// the engine's name of it: where that path has no form the field can hold (a
// data folder with a letter outside Shift-JIS, named by the stand-in), the
// field is empty.
TEST_F(MenuDialogsTest, TheFieldShowsTheSaveFolderWhereItLies) {
  const struct Case {
    std::string data;
    std::string shown;
  } cases[] = {
      {dir_.Join("plain"), dir_.Join("plain/qvr/saves/ぬえかさとら/qvr")},
      {dir_.Join("josé"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    qnConfigEnvironment machine = qvrtest::ConfigEnvironmentIn(dir_, dir_.path());
    machine.app_data = c.data;
    CreateSystemConfig(machine);
    std::strcpy(g_settings->app_title, "dialog test");
    std::string shown = "not read";
    pf::SetDialogAnswerer([&shown](pf::HWND dialog, int32_t) {
      shown = pf::GetDlgItemText(dialog, 1045);
      pf::ApplyDialogInput(dialog, pf::DialogInput{pf::DialogInput::Kind::kClick, pf::IDCANCEL, {}, 0});
    });
    EXPECT_EQ(qn::RunSaveFolderDialog(&TheApplication(), 0), pf::IDCANCEL);
    EXPECT_EQ(pf::SjisToUtf8Lossy(shown), c.shown);
  }
}

// The browser starts where the save folder really lies, whatever its engine
// name; a folder it picks whose path has no Shift-JIS form is refused with a
// box (any text in the field would name another folder), and nothing is
// stored.
TEST_F(MenuDialogsTest, AFolderTheEngineCannotNameIsRefused) {
  qnConfigEnvironment machine = qvrtest::ConfigEnvironmentIn(dir_, dir_.path());
  machine.app_data = dir_.Join("josé");
  CreateSystemConfig(machine);
  std::strcpy(g_settings->app_title, "dialog test");
  const std::string folder = dir_.Join("josé/qvr/saves/ぬえかさとら/qvr");
  std::filesystem::create_directories(folder + "/inside");
  pf::WriteRegistryString("Software\\qvrdebug\\dialog test", "save", "before");
  AnswerThroughTheBrowser(pf::IDCANCEL, [](pf::HWND browser) {
    pf::ApplyDialogInput(browser, pf::DialogInput{pf::DialogInput::Kind::kDoubleClick, 101, {}, 0});
    pf::ApplyDialogInput(browser, pf::DialogInput{pf::DialogInput::Kind::kEnter, 0, {}, 0});
  });
  EXPECT_EQ(qn::RunSaveFolderDialog(&TheApplication(), 0), pf::IDCANCEL);
  EXPECT_EQ(listed_, (std::vector<std::string>{"inside"}));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].rfind("注意: 選択したフォルダ ", 0), 0u) << boxes_[0];
  const std::string why = " は、名前に Shift-JIS にない文字を含むため、セーブフォルダに指定できません。";
  EXPECT_EQ(boxes_[0].size() > why.size() ? boxes_[0].substr(boxes_[0].size() - why.size()) : "", why) << boxes_[0];
  EXPECT_EQ(StoredOverride(), "before");

  // The stand-in, typed, names no folder of the player's either.
  boxes_.clear();
  AnswerSaveFolder(std::string(qn::kSaveRootStandIn) + "\\ぬえかさとら\\qvr");
  EXPECT_EQ(qn::RunSaveFolderDialog(&TheApplication(), 0), pf::IDCANCEL);
  EXPECT_EQ(StoredOverride(), "before");
  EXPECT_EQ(boxes_, (std::vector<std::string>{"注意: フォルダは / から始まる名前で指定して下さい。"}));
}

TEST_F(MenuDialogsTest, CancelStoresNothing) {
  pf::SetDialogAnswerer([](pf::HWND dialog, int32_t) {
    pf::ApplyDialogInput(dialog, pf::DialogInput{pf::DialogInput::Kind::kType, 1045, "/tmp", 0});
    pf::ApplyDialogInput(dialog, pf::DialogInput{pf::DialogInput::Kind::kClick, pf::IDCANCEL, {}, 0});
  });
  EXPECT_EQ(qn::RunSaveFolderDialog(&TheApplication(), 0), pf::IDCANCEL);
  EXPECT_EQ(StoredOverride(), "");
  std::string value;
  EXPECT_EQ(pf::ReadRegistryString("Software\\qvrdebug\\dialog test", "save", value), pf::RegistryResult::kNoKey);
}

}  // namespace
