// The wallpaper task with its real worker, save dialog and dialog 212, driven
// through the dialog model as a player would, against a game folder with a
// generated picture and stand-ins for the desktop's wallpaper tools.
#include "task/wallpaper_task.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/file_manager.h"
#include "core/settings.h"
#include "core/thread_keeper.h"
#include "platform/os/text_codec.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/save_file_dialog.h"
#include "platform/ui/window.h"
#include "task/task_numbers.h"
#include "task/wallpaper_dialog.h"
#include "tests/support/bmp_psd_writer.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/scoped_env.h"
#include "tests/support/task_fakes.h"
#include "tests/support/temp_dir.h"

namespace {

using Input = pf::DialogInput;
using Kind = pf::DialogInput::Kind;

Input Click(int32_t control) { return {Kind::kClick, control, {}, 0}; }
Input Type(int32_t control, const std::string& text) { return {Kind::kType, control, text, 0}; }

// A 5 x 3 picture whose every pixel differs, so a copy that lost or moved a
// byte shows.
std::string GeneratedPicture() {
  std::vector<uint8_t> bgra;
  for (uint8_t i = 0; i < 15; ++i) {
    for (uint8_t c : {uint8_t(i * 16), uint8_t(255 - i), uint8_t(i * 7 + 3), uint8_t(255)}) bgra.push_back(c);
  }
  const std::vector<uint8_t> bmp = qvrtest::WriteBmp(bgra, 5, 3, 24);
  return std::string(bmp.begin(), bmp.end());
}

// A stand-in for a desktop tool: logs its name and arguments, and exits with
// the status in the file "status".
std::string FakeTool(const qvrtest::TempDir& dir, const std::string& name) {
  return "#!/bin/sh\necho \"" + name + " $*\" >> \"" + dir.Join("tools.log") + "\"\nexit $(cat \"" +
         dir.Join("status") + "\")\n";
}

class WallpaperTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_folder_ = std::filesystem::current_path();
    picture_ = GeneratedPicture();
    dir_.WriteFile("game/cg/pic01.bmp", picture_);
    std::filesystem::create_directories(dir_.Join("pictures"));
    std::filesystem::create_directories(dir_.Join("chosen"));
    std::filesystem::current_path(dir_.Join("game"));
    manager_ = std::make_unique<qnFileManager>();
    for (const char* tool : {"gsettings", "plasma-apply-wallpaperimage", "xfconf-query"}) {
      chmod(dir_.WriteFile(std::string("bin/") + tool, FakeTool(dir_, tool)).c_str(), 0755);
    }
    dir_.WriteFile("status", "0\n");
    qvrtest::StubXdgEnvironment(env_, dir_.path());  // the style is recorded in the user's registry
    env_.Set("PATH", dir_.Join("bin") + ":/usr/bin:/bin");
    env_.Set("XDG_CURRENT_DESKTOP", "GNOME");
    values_ = {};
    const std::string pictures = pf::Utf8ToSjisLossy(dir_.Join("pictures"));
    std::memcpy(values_.etc_picture, pictures.c_str(), pictures.size() + 1);
    settings_.values = &values_;
    // The save dialog's question before it replaces a file is agreed to;
    // every other box is the task's own and is kept.
    pf::SetMessageBoxAnswerer([this](const pf::MessageBoxRequest& r) {
      if ((r.type & 0xF) == pf::MB_YESNO) return pf::IDYES;
      boxes_.push_back(r.caption_utf8 + ": " + r.text_utf8);
      return pf::IDOK;
    });
    pf::SetDialogAnswerer([this](pf::HWND dialog, int32_t id) { Answer(dialog, id); });
  }
  void TearDown() override {
    pf::SetDialogAnswerer(nullptr);
    pf::SetMessageBoxAnswerer(nullptr);
    manager_.reset();
    std::filesystem::current_path(previous_folder_);
  }

  // Carries out the scripted answers of the dialog (on the worker's thread)
  // and notes what dialog 212 showed.
  void Answer(pf::HWND dialog, int32_t id) {
    shown_.push_back(id);
    if (id == kWallpaperDialog) {
      pf::DialogSnapshot snapshot;
      pf::SnapshotDialog(dialog, snapshot);
      caption_212_ = snapshot.caption_utf8;
    }
    for (const Input& input : answers_[id]) {
      refused_ += pf::ApplyDialogInput(dialog, input) ? 0 : 1;
    }
  }

  // Sends 348 and polls 349 (as the script does, with a frame between) until
  // the worker is done.
  void RunWorker(qnTaskChangeWP& task, int32_t mode, const std::string& name) {
    task.HandleMessage(0, kTaskMsgWallpaperCopy, mode, reinterpret_cast<intptr_t>(name.c_str()), 0, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    intptr_t idle = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      task.HandleMessage(0, kTaskMsgWallpaperIdle, 0, 0, 0, &idle);
      if (idle == 1) return;
      task.Update(0, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FAIL() << "the worker did not finish";
  }
  void Run(int32_t mode, const std::string& name) {
    qnTaskChangeWP task(60, 1, "wallpaper", nullptr, &settings_);
    RunWorker(task, mode, name);
  }

  std::string Chosen(const std::string& file) const { return dir_.Join("chosen/" + file); }
  void SaveAs(const std::string& path) {
    answers_[pf::kSaveFileDialog] = {Type(pf::kSaveFileNameField, path), Click(1)};
  }
  std::string ToolsLog() const {
    return std::filesystem::exists(dir_.Join("tools.log")) ? qvrtest::TempDir::ReadFile(dir_.Join("tools.log")) : "";
  }
  std::vector<std::string> FilesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
  }

  qvrtest::TempDir dir_;
  qvrtest::ScopedEnv env_;
  std::filesystem::path previous_folder_;
  std::unique_ptr<qnFileManager> manager_;
  std::string picture_;
  qnSettings values_;
  qvrtest::FakeTaskSettings settings_;
  std::map<int32_t, std::vector<Input>> answers_;
  std::vector<int32_t> shown_;
  std::vector<std::string> boxes_;
  std::string caption_212_;
  int refused_ = 0;
};

TEST_F(WallpaperTaskTest, NoWorkerBeforeTheFirstRequest) {
  qnTaskChangeWP task(60, 1, "wallpaper", nullptr, &settings_);
  intptr_t idle = -1;
  task.HandleMessage(0, kTaskMsgWallpaperIdle, 0, 0, 0, &idle);
  EXPECT_EQ(idle, 1);
  EXPECT_TRUE(shown_.empty());
}

// Copy, then set in each style of dialog 212: the copy holds the picture's
// bytes, the desktop is told the copy and the style, and the next save
// starts in the chosen folder.
TEST_F(WallpaperTaskTest, CopyThenSetInEachStyle) {
  struct Case {
    int32_t radio;
    const char* option;  // the desktop's layout; null: left as it is
  } cases[] = {
      {kWallpaperCentre, "centered"},
      {kWallpaperTile, "wallpaper"},
      {kWallpaperStretch, "stretched"},
      {kWallpaperCurrentStyle, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    std::filesystem::remove(dir_.Join("tools.log"));
    settings_.stored_pictures_folders.clear();
    shown_.clear();
    const std::string target = Chosen("wall " + std::to_string(c.radio) + ".bmp");
    SaveAs(target);
    answers_[kWallpaperDialog] = {Click(c.radio), Click(pf::IDOK)};
    Run(2, "cg\\pic01.bmp");
    EXPECT_EQ(qvrtest::TempDir::ReadFile(target), picture_);
    EXPECT_EQ(shown_, (std::vector<int32_t>{pf::kSaveFileDialog, kWallpaperDialog}));
    EXPECT_EQ(caption_212_, "壁紙の変更");
    const std::string log = ToolsLog();
    EXPECT_NE(log.find("gsettings set org.gnome.desktop.background picture-uri file://" + dir_.Join("chosen/wall%20")),
              std::string::npos)
        << log;
    if (c.option) {
      EXPECT_NE(log.find(std::string("picture-options ") + c.option), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.find("picture-options"), std::string::npos) << log;
    }
    EXPECT_EQ(settings_.stored_pictures_folders, std::vector<std::string>{pf::Utf8ToSjisLossy(dir_.Join("chosen"))});
    EXPECT_TRUE(boxes_.empty());
  }
  EXPECT_EQ(refused_, 0);
}

TEST_F(WallpaperTaskTest, SaveDialogStartsInThePicturesFolderWithTheGameFilesName) {
  std::string offered;
  pf::SetDialogAnswerer([&](pf::HWND dialog, int32_t id) {
    shown_.push_back(id);
    if (id != pf::kSaveFileDialog) return;
    offered = pf::SjisToUtf8Lossy(pf::GetDlgItemText(dialog, pf::kSaveFileFolderField)) + "|" +
              pf::SjisToUtf8Lossy(pf::GetDlgItemText(dialog, pf::kSaveFileNameField)) + "|" +
              pf::SjisToUtf8Lossy(pf::GetWindowText(dialog));
    pf::ApplyDialogInput(dialog, Click(1));
  });
  Run(0, "cg\\pic01.bmp");
  EXPECT_EQ(offered, dir_.Join("pictures") + "|pic01.bmp|壁紙ファイルの保存先を指定して下さい");
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir_.Join("pictures/pic01.bmp")), picture_);
  EXPECT_EQ(shown_, std::vector<int32_t>{pf::kSaveFileDialog});  // copy only: no wallpaper offered
}

// "現在の壁紙を変更しない": the copy is written, the desktop untouched.
TEST_F(WallpaperTaskTest, LeavingTheWallpaperStillWritesTheCopy) {
  SaveAs(Chosen("kept.bmp"));
  answers_[kWallpaperDialog] = {Click(kWallpaperLeave), Click(pf::IDOK)};
  Run(2, "cg\\pic01.bmp");
  EXPECT_EQ(qvrtest::TempDir::ReadFile(Chosen("kept.bmp")), picture_);
  EXPECT_EQ(ToolsLog(), "");
}

TEST_F(WallpaperTaskTest, CancelledSaveWritesNothingAndOffersNoWallpaper) {
  answers_[pf::kSaveFileDialog] = {Type(pf::kSaveFileNameField, Chosen("never.bmp")), Click(pf::IDCANCEL)};
  Run(2, "cg\\pic01.bmp");
  EXPECT_TRUE(FilesIn(dir_.Join("chosen")).empty());
  EXPECT_EQ(shown_, std::vector<int32_t>{pf::kSaveFileDialog});
  EXPECT_TRUE(settings_.stored_pictures_folders.empty());
  EXPECT_EQ(ToolsLog(), "");
}

// A picture that cannot be read costs the player nothing: the file chosen
// keeps what it held, and the failure is said.
TEST_F(WallpaperTaskTest, UnreadablePictureLeavesTheChosenFileAsItWas) {
  dir_.WriteFile("chosen/mine.bmp", "the player's own");
  dir_.WriteFile("game/cg/empty.bmp", "");
  answers_[kWallpaperDialog] = {Click(pf::IDOK)};
  for (const char* name : {"cg\\missing.bmp", "cg\\empty.bmp"}) {
    SCOPED_TRACE(name);
    boxes_.clear();
    shown_.clear();
    SaveAs(Chosen("mine.bmp"));
    Run(2, name);
    EXPECT_EQ(qvrtest::TempDir::ReadFile(Chosen("mine.bmp")), "the player's own");
    EXPECT_EQ(boxes_, std::vector<std::string>{"読み込みエラー: 壁紙ファイルが読み込めません"});
    EXPECT_EQ(shown_, std::vector<int32_t>{pf::kSaveFileDialog});
  }
  EXPECT_EQ(ToolsLog(), "");
}

// A write that fails half-way (a full disk) leaves the previous file and no
// part of the new one; a folder that cannot be written is said before
// anything is tried.
TEST_F(WallpaperTaskTest, FailedWritesLeaveNoPartialFile) {
  dir_.WriteFile("chosen/old.bmp", "previous");
  answers_[kWallpaperDialog] = {Click(pf::IDOK)};
  {
    qvrtest::ScopedFileSizeLimit limit(picture_.size() / 2);
    SaveAs(Chosen("old.bmp"));
    Run(2, "cg\\pic01.bmp");
    SaveAs(Chosen("new.bmp"));
    Run(2, "cg\\pic01.bmp");
  }
  EXPECT_EQ(qvrtest::TempDir::ReadFile(Chosen("old.bmp")), "previous");
  EXPECT_EQ(FilesIn(dir_.Join("chosen")), std::vector<std::string>{"old.bmp"});
  const std::string write_failed = "書き込みエラー: 壁紙ファイルの書き込みに失敗しました";
  EXPECT_EQ(boxes_, (std::vector<std::string>{write_failed, write_failed}));

  boxes_.clear();
  std::filesystem::create_directories(dir_.Join("locked"));
  chmod(dir_.Join("locked").c_str(), 0555);
  SaveAs(dir_.Join("locked/pic.bmp"));
  Run(2, "cg\\pic01.bmp");
  chmod(dir_.Join("locked").c_str(), 0755);
  EXPECT_TRUE(FilesIn(dir_.Join("locked")).empty());
  EXPECT_EQ(boxes_, std::vector<std::string>{"書き込みエラー: 壁紙ファイルが開けません"});
  EXPECT_EQ(std::count(shown_.begin(), shown_.end(), kWallpaperDialog), 0);
  EXPECT_TRUE(settings_.stored_pictures_folders.empty());
  EXPECT_EQ(ToolsLog(), "");
}

// Where the desktop cannot take the picture the player is told so; the
// copy stays written.
TEST_F(WallpaperTaskTest, AWallpaperThatCannotBeSetIsReportedAsAFailure) {
  answers_[kWallpaperDialog] = {Click(pf::IDOK)};
  struct Case {
    const char* desktop;  // null: none named
    const char* status;
    const char* box;
  } cases[] = {
      {nullptr, "0\n", "壁紙の変更: 壁紙を変更できるデスクトップが見つかりません"},
      {"LXQt", "0\n", "壁紙の変更: 壁紙を変更できるデスクトップが見つかりません"},
      {"GNOME", "1\n", "壁紙の変更: 壁紙を変更できませんでした"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktop ? c.desktop : "(none)");
    boxes_.clear();
    if (c.desktop) {
      env_.Set("XDG_CURRENT_DESKTOP", c.desktop);
    } else {
      env_.Unset("XDG_CURRENT_DESKTOP");
    }
    dir_.WriteFile("status", c.status);
    SaveAs(Chosen("copy.bmp"));
    Run(2, "cg\\pic01.bmp");
    EXPECT_EQ(qvrtest::TempDir::ReadFile(Chosen("copy.bmp")), picture_);
    EXPECT_EQ(boxes_, std::vector<std::string>{c.box});
  }
}

// Mode 1 offers a picture on disk; a name from a script may only name a
// file of the game's folder.
TEST_F(WallpaperTaskTest, SettingAPictureOnDiskStaysInTheGameFolder) {
  dir_.WriteFile("outside.bmp", picture_);
  answers_[kWallpaperDialog] = {Click(kWallpaperTile), Click(pf::IDOK)};
  Run(1, "cg\\pic01.bmp");
  EXPECT_NE(ToolsLog().find("picture-uri file://" + dir_.Join("game/cg/pic01.bmp")), std::string::npos) << ToolsLog();
  EXPECT_TRUE(boxes_.empty());
  for (const std::string& name : {std::string("..\\outside.bmp"), pf::Utf8ToSjisLossy(dir_.Join("outside.bmp"))}) {
    SCOPED_TRACE(name);
    std::filesystem::remove(dir_.Join("tools.log"));
    boxes_.clear();
    Run(1, name);
    EXPECT_EQ(ToolsLog(), "");
    EXPECT_EQ(boxes_, std::vector<std::string>{"壁紙の変更: 壁紙ファイルが見つかりません"});
  }
  EXPECT_EQ(std::count(shown_.begin(), shown_.end(), pf::kSaveFileDialog), 0);
}

// One worker in a task's life: a second request, even with another name, is
// not carried out; an overlong name is cut, never read past.
TEST_F(WallpaperTaskTest, OneWorkerPerTaskAndTheNameIsBounded) {
  SaveAs(Chosen("first.bmp"));
  answers_[kWallpaperDialog] = {Click(kWallpaperLeave), Click(pf::IDOK)};
  qnTaskChangeWP task(60, 1, "wallpaper", nullptr, &settings_);
  RunWorker(task, 2, "cg\\pic01.bmp");
  SaveAs(Chosen("second.bmp"));
  RunWorker(task, 2, "cg\\pic01.bmp");
  EXPECT_EQ(FilesIn(dir_.Join("chosen")), std::vector<std::string>{"first.bmp"});
  EXPECT_EQ(shown_.size(), 2u);

  std::string offered;
  pf::SetDialogAnswerer(
      [&](pf::HWND dialog, int32_t) { offered = pf::GetDlgItemText(dialog, pf::kSaveFileNameField); });
  const std::string long_name(400, 'n');
  qnTaskChangeWP bounded(60, 2, "wallpaper", nullptr, &settings_);
  RunWorker(bounded, 0, long_name);
  EXPECT_EQ(offered, std::string(qnTaskChangeWP::kMaxNameBytes, 'n'));
}

// Deleting the task while the worker waits for the player: the game thread
// does not wait with it, the dialog closes as a Cancel, nothing is written,
// and shut-down joins the worker.
TEST_F(WallpaperTaskTest, DeletingTheTaskWhileTheWorkerWaits) {
  std::atomic<bool> open{false};
  std::atomic<bool> deleted{false};
  pf::SetDialogAnswerer([&](pf::HWND dialog, int32_t id) {
    shown_.push_back(id);
    pf::ApplyDialogInput(dialog, Type(pf::kSaveFileNameField, Chosen("late.bmp")));
    open = true;
    // A player who has not answered yet: the dialog stays up until the
    // task is gone (bounded, so a fault cannot hang the suite).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!deleted.load() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // What the player does after that reaches a dialog already ended.
    pf::ApplyDialogInput(dialog, Click(1));
  });
  auto task = std::make_unique<qnTaskChangeWP>(60, 1, "wallpaper", nullptr, &settings_);
  const std::string name = "cg\\pic01.bmp";
  task->HandleMessage(0, kTaskMsgWallpaperCopy, 2, reinterpret_cast<intptr_t>(name.c_str()), 0, nullptr);
  while (!open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  task.reset();
  EXPECT_EQ(qn::KeptThreadCount(), 1u);  // handed over, not joined
  deleted = true;
  qn::JoinKeptThreads();
  EXPECT_EQ(qn::KeptThreadCount(), 0u);
  EXPECT_TRUE(FilesIn(dir_.Join("chosen")).empty());
  EXPECT_EQ(shown_, std::vector<int32_t>{pf::kSaveFileDialog});
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(ToolsLog(), "");
}

// Dialog 212 as the player meets it: "change now" in the current style
// chosen, the styles greyed while "leave it" is chosen, and no way out but OK.
TEST_F(WallpaperTaskTest, StyleDialogClosesOnlyThroughOk) {
  struct Seen {
    std::map<int32_t, bool> checked, enabled;
    bool close_box = true;
    bool open_after_escape = false;
  } seen;
  auto look = [&](pf::HWND dialog) {
    pf::DialogSnapshot s;
    pf::SnapshotDialog(dialog, s);
    seen.close_box = s.close_box;
    for (const pf::ControlSnapshot& c : s.controls) {
      seen.checked[c.id] = c.checked;
      seen.enabled[c.id] = c.enabled;
    }
  };
  pf::SetDialogAnswerer([&](pf::HWND dialog, int32_t) {
    look(dialog);
    EXPECT_TRUE(seen.checked[kWallpaperChangeNow]);
    EXPECT_TRUE(seen.checked[kWallpaperCurrentStyle]);
    pf::ApplyDialogInput(dialog, Click(kWallpaperLeave));
    look(dialog);
    EXPECT_FALSE(seen.checked[kWallpaperChangeNow]);
    for (int32_t id : {kWallpaperCentre, kWallpaperTile, kWallpaperStretch, kWallpaperCurrentStyle}) {
      EXPECT_FALSE(seen.enabled[id]) << id;
    }
    EXPECT_FALSE(pf::ApplyDialogInput(dialog, Click(kWallpaperTile)));  // greyed
    pf::ApplyDialogInput(dialog, Click(kWallpaperChangeNow));
    look(dialog);
    for (int32_t id : {kWallpaperCentre, kWallpaperTile, kWallpaperStretch, kWallpaperCurrentStyle}) {
      EXPECT_TRUE(seen.enabled[id]) << id;
    }
    pf::ApplyDialogInput(dialog, Click(kWallpaperStretch));
    pf::ApplyDialogInput(dialog, {Kind::kEscape, 0, {}, 0});
    pf::ApplyDialogInput(dialog, Click(pf::IDCANCEL));
    seen.open_after_escape = pf::IsDialog(dialog) && pf::ApplyDialogInput(dialog, Click(kWallpaperStretch));
    pf::ApplyDialogInput(dialog, Click(pf::IDOK));
  });
  int32_t style = -5;
  EXPECT_TRUE(AskWallpaperStyle(0, &style));
  EXPECT_EQ(style, 3);
  EXPECT_FALSE(seen.close_box);
  EXPECT_TRUE(seen.open_after_escape);

  // Unanswered (a headless run that names no answer): ended as a Cancel.
  pf::SetDialogAnswerer([](pf::HWND, int32_t) {});
  style = -5;
  EXPECT_FALSE(AskWallpaperStyle(0, &style));
  EXPECT_EQ(style, -5);
}

}  // namespace
