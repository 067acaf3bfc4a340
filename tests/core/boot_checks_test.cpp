/*
 * Runs the start-up checks against a faked machine and looks at what they return, which message
 * boxes they show and what they leave in the settings. FakeBoot answers questions about drives,
 * files, the desktop and the screen mode dialog, while the system and device probes and the
 * message box answerer are replaced as well. The fixture points g_settings at its own settings and
 * puts everything back in TearDown. A successful run keeps the instance lock in app_, so a test
 * that runs the checks again must first release it, directly or through Reset.
 */
#include "core/boot_checks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/sys_info.h"
#include "core/system_config.h"
#include "platform/os/text_codec.h"
#include "platform/ui/message_box.h"
#include "tests/support/save_folder_base.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sys_info_fakes.h"
#include "tests/support/temp_dir.h"

namespace {

// Stands for a passing machine until a test changes a member: not started from CD, no CD drives,
// and a 1920 x 1080 desktop with 32 bits.
class FakeBoot : public qnBootEnvironment {
 public:
  bool from_cd = false;
  std::vector<int> cd_drives;
  std::set<std::string> files;
  int width = 1920, height = 1080, bpp = 32;
  int dialog_result = 0;
  int dialogs = 0;

  bool IsRunningFromCd() override { return from_cd; }
  // Drives count from 0 for A:, so 2 is C:, which gets kind 1 unless a test lists it in cd_drives.
  // Listed drives get 3, the rest 0.
  int DriveKind(int n) override {
    for (int d : cd_drives)
      if (d == n) return 3;
    return n == 2 ? 1 : 0;
  }
  bool FileExists(const std::string& path) override { return files.count(path) != 0; }
  void DesktopMode(int* w, int* h, int* b) override {
    *w = width;
    *h = height;
    *b = bpp;
  }
  int ShowScreenModeDialog() override {
    ++dialogs;
    return dialog_result;
  }
};

struct Box {
  std::string text;
  std::string caption;
};

class BootChecksTest : public ::testing::Test {
 public:  // the case tables arrange the fixture's members
  // HOME moves to the temporary folder first, so lock files made during the test do not land in
  // the real home.
  void SetUp() override {
    env_.Set("HOME", dir_.path());
    saved_ = g_settings;
    // Zeroed settings mean a first run (window_setmode 0), no marker file and no info file; tests
    // switch on what they need.
    std::memset(&settings_, 0, sizeof(settings_));
    settings_.screen_width = 800;
    settings_.screen_height = 600;
    settings_.window_bpp = -1;
    std::strcpy(settings_.app_mutex, "boot-test");
    std::strcpy(settings_.folder_save, dir_.Join("saves").c_str());
    g_settings = &settings_;
    info_ = std::make_unique<qnSysInfo>(std::unique_ptr<qnSystemProbe>(qvrtest::FakeSystemProbe::Typical()));
    caps_ = std::make_unique<qnDXCaps>(std::unique_ptr<qnDeviceProbe>(qvrtest::FakeDeviceProbe::Typical()));
    // Keeps the text and caption of each box and answers at once with answer_, so no test waits
    // for a user. The lambda holds this, which is why TearDown has to remove it before the fixture
    // goes.
    pf::SetMessageBoxAnswerer([this](const pf::MessageBoxRequest& r) {
      boxes_.push_back({r.text_utf8, r.caption_utf8});
      return answer_;
    });
  }
  void TearDown() override {
    pf::SetMessageBoxAnswerer(nullptr);
    // Dropping the mutex frees the "boot-test" lock; otherwise the next case of a table would look
    // like a second instance.
    app_.instance_mutex.reset();
    caps_.reset();
    info_.reset();
    g_settings = saved_;
  }
  int Run() { return RunBootChecks(&app_, boot_); }
  // A fresh fixture for the next case of a table.
  void Reset() {
    // TearDown has to come before SetUp: it restores g_settings, which SetUp saves again, and
    // deletes the old info and caps objects before new ones are made. Files in dir_ stay, as the
    // folder itself is not renewed.
    TearDown();
    boxes_.clear();
    app_ = qnApplication{};
    boot_ = FakeBoot{};
    answer_ = pf::IDOK;
    SetUp();
  }

  // Declared before save_base_, whose initializer calls dir_.Join; members are initialized in the
  // order of declaration.
  qvrtest::TempDir dir_;
  qvrtest::SaveFolderBaseFor save_base_{dir_.Join("saves")};
  qvrtest::ScopedEnv env_;
  qnSettings* saved_ = nullptr;
  qnSettings settings_;
  std::unique_ptr<qnSysInfo> info_;
  std::unique_ptr<qnDXCaps> caps_;
  qnApplication app_;
  FakeBoot boot_;
  std::vector<Box> boxes_;
  int answer_ = pf::IDOK;
};

// The flag window_setmode goes from 0 to 1 only in a start that passes, and marks later starts as
// no longer the first.
TEST_F(BootChecksTest, PassingBootSetsTheModeFlagAndHoldsTheLock) {
  ASSERT_EQ(Run(), 1);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(settings_.window_setmode, 1);
  ASSERT_NE(app_.instance_mutex, nullptr);
  EXPECT_TRUE(app_.instance_mutex->owned());
  EXPECT_EQ(boot_.dialogs, 1) << "first run on a larger display offers the screen mode";
}

TEST_F(BootChecksTest, RefusalsShowTheirMessages) {
  struct Case {
    const char* what;
    void (*arrange)(BootChecksTest&);
    const char* text;
    const char* caption;
  };
  // Each case spoils one thing in a machine that would otherwise pass, so exactly one box must
  // appear and window_setmode must stay 0.
  const Case cases[] = {
      {"cd", [](BootChecksTest& t) { t.boot_.from_cd = true; },
       "CD/DVD-ROMからの起動は出来ません。 インストールを行ってください", "Boot Error"},
      {"no directx", [](BootChecksTest& t) { t.info_.reset(); }, "このゲームには DirectX 8.1 以上が必要です。",
       "Boot Error"},
      {"display too small",
       [](BootChecksTest& t) {
         t.settings_.screen_width = 1024;
         t.settings_.screen_height = 768;
         t.boot_.width = 800;
         t.boot_.height = 600;
       },
       "画面解像度を 1024 x 768 以上に設定してから起動してください", "画面解像度エラー"},
      // A lock that cannot be made is no second instance: it is said, not ended silently.
      {"unusable lock name",
       [](BootChecksTest& t) {
         // Fills the name with 255 characters plus the terminator, a length for which no lock can
         // be made.
         std::memset(t.settings_.app_mutex, '%', 255);
         t.settings_.app_mutex[255] = '\0';
       },
       "二重起動チェックを行えませんでした。", "Boot Error"},
  };
  for (const Case& c : cases) {
    Reset();
    c.arrange(*this);
    EXPECT_EQ(Run(), 0) << c.what;
    ASSERT_EQ(boxes_.size(), 1u) << c.what;
    EXPECT_EQ(boxes_[0].text, c.text);
    EXPECT_EQ(boxes_[0].caption, c.caption);
    EXPECT_EQ(settings_.window_setmode, 0) << c.what;
  }
}

TEST_F(BootChecksTest, SecondInstanceEndsSilently) {
  // The lock also counts against a holder in the same process, so no second process is needed
  // here.
  pf::NamedMutex first("boot-test");
  ASSERT_EQ(first.result(), pf::NamedMutex::Result::kCreated);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(boxes_.empty());
}

// A player with no folder for lock files (here the home's is not the
// user's own) plays unchecked: no box, and the start goes on.
TEST_F(BootChecksTest, WithoutAFolderForLocksTheStartGoesOnUnchecked) {
  std::filesystem::create_directories(dir_.Join(".local/state/qvr"));
  // The folder for lock files becomes a link to the home folder and is not accepted as a place for
  // them. This gives kNoPlace, which lets the start go on, unlike the failed lock in the table of
  // refusals.
  std::filesystem::create_directory_symlink(dir_.path(), dir_.Join(".local/state/qvr/run"));
  ASSERT_EQ(Run(), 1);
  EXPECT_TRUE(boxes_.empty());
  ASSERT_NE(app_.instance_mutex, nullptr);
  EXPECT_EQ(app_.instance_mutex->result(), pf::NamedMutex::Result::kNoPlace);
  EXPECT_EQ(settings_.window_setmode, 1);
}

TEST_F(BootChecksTest, EmptyMutexNameChecksNothing) {
  settings_.app_mutex[0] = '\0';
  // The held lock shows that an empty name really skips the check: no mutex object is made at all.
  pf::NamedMutex other("boot-test");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(app_.instance_mutex, nullptr);
}

TEST_F(BootChecksTest, LockOfACrashedInstanceIsFree) {
  // The child takes the lock and leaves through _exit, which runs no destructors, so only the end
  // of the process can free it. Its exit code tells whether it owned the lock, and waitpid makes
  // sure it is gone before the parent tries.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* held = new pf::NamedMutex("boot-test");  // never released: the process dies holding it
    _exit(held->owned() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Run(), 1);
}

TEST_F(BootChecksTest, MarkerFileIsSearchedOnCdDrivesFromAToZ) {
  std::strcpy(settings_.app_cdid, "GAME.ID");
  // These are E:, G: and H:. E: is a CD drive without the file, C: has the file but is no CD
  // drive, so the search ends at G:.
  boot_.cd_drives = {4, 6, 7};
  boot_.files = {"C:\\GAME.ID", "G:\\GAME.ID", "H:\\GAME.ID"};
  ASSERT_EQ(Run(), 1);
  EXPECT_STREQ(settings_.disc_root, "G:\\") << "C: is not a CD drive; G: comes before H:";

  app_.instance_mutex.reset();
  // Without a marker file the old root must be cleared, not kept from the run before.
  boot_.files.clear();
  ASSERT_EQ(Run(), 1) << "no disc is not a failure here";
  EXPECT_STREQ(settings_.disc_root, "");
}

TEST_F(BootChecksTest, ColourDepthQuestion) {
  struct Case {
    const char* what;
    int answer;
    std::vector<pf::DisplayModeInfo> modes;
    int result;
    int bpp;
    size_t boxes;
  };
  const pf::DisplayModeInfo m16{800, 600, 16, 60}, m32{800, 600, 32, 60};
  // A desktop of 24 bits raises a yes/no question. Yes picks a mode of exactly 800 x 600, 32 bits
  // before 16; a 1024 x 768 mode does not help and leads to a second box. On refusal window_bpp
  // keeps the -1 from SetUp.
  const Case cases[] = {
      {"no", pf::IDNO, {m16, m32}, 0, -1, 1},
      {"yes, both depths: 32 wins", pf::IDYES, {m16, m32}, 1, 32, 1},
      {"yes, only 16", pf::IDYES, {m16}, 1, 16, 1},
      {"yes, neither", pf::IDYES, {pf::DisplayModeInfo{1024, 768, 32, 60}}, 0, -1, 2},
  };
  for (const Case& c : cases) {
    Reset();
    boot_.bpp = 24;
    answer_ = c.answer;
    qvrtest::FakeDisplay display({1920, 1080, 24, 60}, c.modes);
    EXPECT_EQ(Run(), c.result) << c.what;
    EXPECT_EQ(settings_.window_bpp, c.bpp) << c.what;
    ASSERT_EQ(boxes_.size(), c.boxes) << c.what;
    EXPECT_EQ(boxes_[0].caption, "画面色数チェック");
    if (c.boxes == 2) {
      EXPECT_EQ(boxes_[1].text, "この環境は画面解像度 800 x 600 32bit/16bit が使用できません");
      EXPECT_EQ(boxes_[1].caption, "解像度エラー");
    }
    if (c.result == 1) {
      EXPECT_EQ(app_.forced_full_screen, 1) << c.what;
      EXPECT_EQ(boot_.dialogs, 0) << "forced full screen offers no choice";
    }
  }
}

TEST_F(BootChecksTest, ScreenModeDialogResults) {
  struct Case {
    int result;
    int fullscreen, mode;
  };
  // The starting values 7 and 2 are no result of the two known choices, so the last case shows
  // that any other dialog result leaves both settings as they were.
  for (const Case& c : {Case{kScreenModeFullScreen, 1, 0}, Case{kScreenModeWindow, 0, 0}, Case{2, 7, 2}}) {
    settings_.window_fullscreen = 7;
    settings_.window_mode = 2;
    // Makes each pass a first run again, since the run before it has set the flag and the dialog
    // would not appear.
    settings_.window_setmode = 0;
    boot_.dialog_result = c.result;
    app_.instance_mutex.reset();
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(settings_.window_fullscreen, c.fullscreen) << c.result;
    EXPECT_EQ(settings_.window_mode, c.mode) << c.result;
  }
  // Not on the first run, and not when the display is as large as the game.
  const int shown = boot_.dialogs;
  app_.instance_mutex.reset();
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(boot_.dialogs, shown);
  settings_.window_setmode = 0;
  // The desktop is now exactly the game's size: enough to pass the size check, but with no room to
  // offer a window.
  boot_.width = 800;
  boot_.height = 600;
  app_.instance_mutex.reset();
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(boot_.dialogs, shown);
}

// info.txt goes into the save folder, made with its parents beneath the
// base of the save folders; a save folder whose way leads out of the base
// gets none, and the boot goes on.
TEST_F(BootChecksTest, InfoFileWrittenWhenAsked) {
  settings_.window_out_info = 1;
  std::strcpy(settings_.folder_save, (dir_.path() + "/saves/save/sub").c_str());
  ASSERT_EQ(Run(), 1);
  const std::string text = qvrtest::TempDir::ReadFile(dir_.Join("saves/save/sub/info.txt"));
  EXPECT_NE(text.find("-- config --\r\n"), std::string::npos);

  std::filesystem::create_directories(dir_.Join("outside"));
  // The link lies beneath the base but leads out of it, so comparing path text alone would accept
  // saves/out/sub.
  std::filesystem::create_directory_symlink(dir_.Join("outside"), dir_.Join("saves/out"));
  for (const std::string& folder : {dir_.path() + "/saves/out/sub", dir_.path() + "/elsewhere"}) {
    // Reset clears the settings, so the info flag and folder are set anew; the folders and the
    // link made above remain on disk.
    Reset();
    settings_.window_out_info = 1;
    std::strcpy(settings_.folder_save, folder.c_str());
    EXPECT_EQ(Run(), 1) << folder;
  }
  // Empty means that not even the sub folder was made through the link.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Join("outside")));
  EXPECT_FALSE(std::filesystem::exists(dir_.Join("elsewhere")));
}

}  // namespace
