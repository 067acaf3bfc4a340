/*
 * Checks the helpers that reach into the desktop system: special folders, the program's version
 * texts, shell error texts and the wallpaper. The folder and wallpaper tests run on a stubbed
 * environment inside a temp folder. For the wallpaper, small shell scripts come first in PATH and
 * log how they were called, so a test reads from the log which tool ran and with which picture.
 * The exit status of these scripts is a file that the test can change between calls.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/util_folders.h"
#include "core/util_shell.h"
#include "core/util_version.h"
#include "platform/os/fs_info.h"
#include "platform/os/registry.h"
#include "platform/os/text_codec.h"
#include "tests/support/folder_link_flipper.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sjis_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_folder.h"

namespace {

using qvrtest::Sjis;

TEST(GetSpecialFolder, KindsOnAStubbedXdgEnvironment) {
  qvrtest::TempDir dir;
  qvrtest::ScopedEnv env;
  qvrtest::StubXdgEnvironment(env, dir.path());
  // The $HOME in this line has to be expanded by the lookup: kind 11 is expected to give the
  // folder under the stubbed home.
  dir.WriteFile("home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/画像\"\n");
  std::string home = dir.path() + "/home";
  struct Case {
    int kind;
    int ok;
    std::string folder;  // UTF-8
  } cases[] = {
      {0, 1, home + "/Desktop"}, {5, 1, home}, {6, 1, "/tmp/"}, {7, 1, "/etc"}, {9, 1, home + "/.local/share"},
      {11, 1, home + "/画像"},   {12, 0, ""},  {-1, 0, ""},
  };
  for (const Case& c : cases) {
    // The buffer starts with a text so that the failing kinds show that they empty it.
    char path[qn::kMaxPathBytes] = "untouched";
    EXPECT_EQ(qn::GetSpecialFolder(path, sizeof(path), c.kind), c.ok) << c.kind;
    EXPECT_EQ(std::string(path), c.ok ? Sjis(c.folder) : "") << c.kind;
  }
  char small[8];
  EXPECT_EQ(qn::GetSpecialFolder(small, sizeof(small), 9), 0);  // does not fit
  // The same kind 0 that worked in the table fails once the home folder's name cannot be
  // converted.
  env.Set("HOME", home + "/\xF0\x9F\x98\x80");                  // no Shift-JIS form
  char path[qn::kMaxPathBytes];
  EXPECT_EQ(qn::GetSpecialFolder(path, sizeof(path), 0), 0);
}

TEST(ReadFileVersionInfo, OwnProgramOnly) {
  qnVersionInfo info;
  std::string program;
  ASSERT_TRUE(pf::Utf8ToSjis(pf::GetProgramPath(), program));
  ASSERT_EQ(qn::ReadFileVersionInfo(program.c_str(), &info), 1);
  EXPECT_STREQ(info.texts[qnVersionInfo::kOriginalFilename], "qvr");
  EXPECT_STREQ(info.texts[qnVersionInfo::kFileVersion], "0, 1, 0, 0");
  // The numbers are stored in reverse order of the text: for "0, 1, 0, 0" the first number is at
  // index 3 and the 1 at index 2.
  EXPECT_EQ(info.file_version[3], 0);  // "a" of "a, b, c, d" is last
  EXPECT_EQ(info.file_version[2], 1);
  EXPECT_EQ(info.file_version[0], 0);

  qvrtest::TempDir dir;
  std::string other = dir.WriteFile("other.exe", "MZ");
  // A character is put in the first text, so that the check below can see the failed call clear
  // it.
  info.texts[0][0] = 'x';
  EXPECT_EQ(qn::ReadFileVersionInfo(other.c_str(), &info), 0);
  EXPECT_EQ(info.texts[0][0], '\0');  // cleared
  EXPECT_EQ(qn::ReadFileVersionInfo(nullptr, &info), 0);
}

TEST(ShellExecuteErrorText, ExactTexts) {
  struct Case {
    int code;
    const char* utf8;
  } cases[] = {
      {0, "メモリまたはリソースが不足しています。"},
      {11, ".exe ファイルが無効です。Win32 の .exe ではないか、.exe イメージ内にエラーがあります。"},
      {32, "指定されたダイナミックリンクライブラリ（DLL）が見つかりませんでした。"},
  };
  for (const Case& c : cases) {
    const char* text = qn::GetShellExecuteErrorText(c.code);
    ASSERT_NE(text, nullptr) << c.code;
    EXPECT_EQ(std::string(text), Sjis(c.utf8)) << c.code;
  }
  int known = 0;
  // Counts the codes from -1 to 40 that have a text, so a text added or lost in that range is
  // noticed even when the table above does not name its code.
  for (int code = -1; code <= 40; ++code) known += qn::GetShellExecuteErrorText(code) != nullptr;
  EXPECT_EQ(known, 13);
  EXPECT_EQ(qn::GetShellExecuteErrorText(1), nullptr);
  EXPECT_EQ(std::string(qn::GetShellExecuteErrorCaption()), Sjis("エラー"));
}

// Stand-ins for the desktops' tools: each logs its name and arguments and
// exits with the status stored in a file; Xfce's lists two monitors'
// pictures and a property of another kind.
class FakeSettingsTool : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"gsettings", "plasma-apply-wallpaperimage", "xfconf-query"}) {
      std::string listing;
      if (std::string(tool) == "xfconf-query") {
        // This shell code prints the listing only when the arguments end in " -l". The third entry
        // does not name a picture, so the caller has to leave it out.
        listing =
            "case \"$*\" in *' -l') printf '/backdrop/screen0/monitor0/workspace0/last-image\\n"
            "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\\n/backdrop/single-workspace-mode\\n';; esac\n";
      }
      // Each script appends its name and arguments to the log, and reads the status file as it
      // exits. SetStatus therefore affects the next run without the scripts being written again.
      std::string script = dir_.WriteFile(std::string("bin/") + tool,
                                          "#!/bin/sh\necho \"" + std::string(tool) + " $@\" >> \"" + dir_.Join("log") +
                                              "\"\n" + listing + "exit $(cat \"" + dir_.Join("status") + "\")\n");
      chmod(script.c_str(), 0755);
    }
    SetStatus(0);
    qvrtest::StubXdgEnvironment(env_, dir_.path());
    // The scripts' folder comes first, so they are found before installed tools of the same name.
    // The system folders stay in the list because the scripts call cat.
    env_.Set("PATH", dir_.Join("bin") + ":/usr/bin:/bin");
    env_.Set("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    // The space in the name shows whether a path is passed on as one argument and encoded in a
    // file URI.
    picture_ = dir_.WriteFile("my pic.bmp", "BM");
  }
  void SetStatus(int status) { dir_.WriteFile("status", std::to_string(status) + "\n"); }
  // Returns the log and deletes it, so each call sees only the runs since the last one. No log
  // file means that no tool ran, which gives an empty text.
  std::string TakeLog() {
    struct stat st {};
    if (stat(dir_.Join("log").c_str(), &st) != 0) return "";
    std::string log = qvrtest::TempDir::ReadFile(dir_.Join("log"));
    unlink(dir_.Join("log").c_str());
    return log;
  }
  // Declared before env_, so the folder is destroyed after it: members go in reverse order.
  qvrtest::TempDir dir_;
  qvrtest::ScopedEnv env_;
  std::string picture_;
};

TEST_F(FakeSettingsTool, WallpaperSucceedsOnlyWhenTheDesktopTakesIt) {
  ASSERT_EQ(qn::SetDesktopWallpaper(3, picture_.c_str()), 1);
  std::string log = TakeLog();
  EXPECT_NE(log.find("org.gnome.desktop.background picture-options stretched"), std::string::npos) << log;
  // The picture is handed over as a URI, with the space in its name written as %20.
  EXPECT_NE(log.find("picture-uri file://" + dir_.path() + "/my%20pic.bmp"), std::string::npos) << log;

  SetStatus(1);
  pf::WallpaperResult why = pf::WallpaperResult::kSet;
  EXPECT_EQ(qn::SetDesktopWallpaper(1, picture_.c_str(), &why), 0);
  EXPECT_EQ(why, pf::WallpaperResult::kFailed);
  EXPECT_EQ(qn::SetDesktopWallpaper(-1, picture_.c_str()), 0);
  SetStatus(0);
  // The tools would succeed again here, so the failure comes from the missing picture alone.
  EXPECT_EQ(qn::SetDesktopWallpaper(2, dir_.Join("missing.bmp").c_str(), &why), 0);
  EXPECT_EQ(why, pf::WallpaperResult::kNoPicture);
  EXPECT_EQ(qn::SetDesktopWallpaper(2, nullptr), 0);
  // Drops the runs logged so far. The check at the end then covers only the calls made without a
  // known desktop.
  TakeLog();
  for (const char* desktop : {"LXQt", ""}) {
    env_.Set("XDG_CURRENT_DESKTOP", desktop);
    EXPECT_EQ(qn::SetDesktopWallpaper(2, picture_.c_str(), &why), 0) << desktop;
    EXPECT_EQ(why, pf::WallpaperResult::kNoDesktop) << desktop;
  }
  env_.Unset("XDG_CURRENT_DESKTOP");
  EXPECT_EQ(qn::SetDesktopWallpaper(-1, picture_.c_str(), &why), 0);
  EXPECT_EQ(why, pf::WallpaperResult::kNoDesktop);
  EXPECT_EQ(TakeLog(), "");  // no tool was run where no desktop was found
}

// A script's picture is one of the game folder: a name leading out of it
// runs no tool; one inside gives the desktop the picture's own path.
TEST_F(FakeSettingsTool, AScriptsWallpaperComesFromTheGameFolderOnly) {
  dir_.WriteFile("game/sub/pic.bmp", "BM");
  dir_.WriteFile("outside/pic.bmp", "BM");
  std::filesystem::create_directory_symlink(dir_.Join("outside"), dir_.Join("game/out"));
  std::filesystem::create_symlink(dir_.Join("outside/pic.bmp"), dir_.Join("game/pic.bmp"));
  qvrtest::WorkingFolder working;
  working.Enter(dir_.Join("game"));
  pf::WallpaperResult why = pf::WallpaperResult::kSet;
  // The names leave the folder by a parent step, through a linked folder and through a link that
  // is itself the picture. The last two stay inside but name a missing file and a folder. The
  // reason given is the same for all five.
  for (const char* name : {"..\\outside\\pic.bmp", "out\\pic.bmp", "pic.bmp", "sub\\missing.bmp", "sub"}) {
    EXPECT_EQ(qn::SetGameFolderWallpaper(-1, name, &why), 0) << name;
    EXPECT_EQ(why, pf::WallpaperResult::kNoPicture) << name;
  }
  EXPECT_EQ(TakeLog(), "");
  // Case and separators differ from the disk, yet the tool is given the path as it is really
  // spelled.
  EXPECT_EQ(qn::SetGameFolderWallpaper(-1, "SUB\\PIC.BMP", &why), 1);
  EXPECT_NE(TakeLog().find("picture-uri file://" + dir_.Join("game/sub/pic.bmp")), std::string::npos);
  working.Leave();
}

// The picture's folder is swapped for a link to an outside folder holding a
// picture of the same name, over and over: the desktop is given the inside
// picture or nothing, never the outside one.
TEST_F(FakeSettingsTool, ALinkSwappedInAfterTheCheckGivesTheDesktopNoPictureFromOutside) {
  constexpr int kTries = 200;
  env_.Set("XDG_CURRENT_DESKTOP", "KDE");  // one tool run a try
  dir_.WriteFile("game/race/pic.bmp", "BM");
  dir_.WriteFile("outside/pic.bmp", "BM");
  // Each try takes the log afresh and looks for the outside folder before it looks at the return
  // value. A call that handed over the outside picture thus counts as outside even if it reported
  // success.
  const qvrtest::RaceReads reads = qvrtest::ReadWhileFolderLinkFlips(dir_, kTries, [this] {
    const bool set = qn::SetGameFolderWallpaper(-1, "race\\pic.bmp") == 1;
    if (TakeLog().find(dir_.Join("outside")) != std::string::npos) return qvrtest::RaceRead::Outside;
    return set ? qvrtest::RaceRead::Inside : qvrtest::RaceRead::Nothing;
  });
  EXPECT_TRUE(reads.race.reached) << reads.race;
  EXPECT_EQ(reads.outside, 0);
  // Without this check, a function that refused every try would pass as well.
  EXPECT_GT(reads.inside, 0);
}

// The layout is also recorded in the user's registry, whether or not a
// desktop takes the picture; keeping the style records nothing.
TEST_F(FakeSettingsTool, WallpaperStyleIsRecordedInTheRegistry) {
  // With no desktop set, the wallpaper calls below return 0, so what the registry holds cannot
  // depend on a tool having run.
  env_.Unset("XDG_CURRENT_DESKTOP");
  struct Case {
    int style;
    const char* tile;
    const char* fit;
  } cases[] = {{1, "0", "0"}, {2, "1", "0"}, {3, "0", "2"}};
  // Two values together record the layout: style 2 sets only the tile value, style 3 only the fit
  // value to "2", and style 1 puts both at "0".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    EXPECT_EQ(qn::SetDesktopWallpaper(c.style, picture_.c_str()), 0);
    std::string tile, fit;
    EXPECT_EQ(pf::ReadRegistryString("Control Panel\\Desktop", "TileWallpaper", tile), pf::RegistryResult::kOk);
    EXPECT_EQ(pf::ReadRegistryString("Control Panel\\Desktop", "WallpaperStyle", fit), pf::RegistryResult::kOk);
    EXPECT_EQ(tile, c.tile);
    EXPECT_EQ(fit, c.fit);
  }
  for (int other : {-1, 0, 4}) {
    EXPECT_EQ(qn::SetDesktopWallpaper(other, picture_.c_str()), 0);
    std::string tile;
    pf::ReadRegistryString("Control Panel\\Desktop", "TileWallpaper", tile);
    EXPECT_EQ(tile, "0") << other;  // still the stretch of the last case
  }
}

// Plasma takes the picture alone (its style stays the desktop's); Xfce
// changes the picture and style of every monitor it lists.
TEST_F(FakeSettingsTool, PlasmaAndXfceAreReachedThroughTheirTools) {
  const std::string picture = dir_.path() + "/my pic.bmp";
  env_.Set("XDG_CURRENT_DESKTOP", "KDE");
  EXPECT_EQ(qn::SetDesktopWallpaper(2, picture_.c_str()), 1);
  EXPECT_EQ(TakeLog(), "plasma-apply-wallpaperimage " + picture + "\n");

  env_.Set("XDG_CURRENT_DESKTOP", "XFCE");
  EXPECT_EQ(qn::SetDesktopWallpaper(2, picture_.c_str()), 1);
  const std::string set = "xfconf-query -c xfce4-desktop -p /backdrop/screen0/";
  // The listing is asked for first, and then each of the two monitors gets a picture and a style.
  // The style property's path is the listed one with last-image replaced by image-style.
  EXPECT_EQ(TakeLog(), "xfconf-query -c xfce4-desktop -l\n" + set +
                           "monitor0/workspace0/last-image --create -t string -s " + picture + "\n" + set +
                           "monitor0/workspace0/image-style --create -t int -s 2\n" + set +
                           "monitorHDMI-1/workspace0/last-image --create -t string -s " + picture + "\n" + set +
                           "monitorHDMI-1/workspace0/image-style --create -t int -s 2\n");
  // Style -1 keeps the layout, so only the pictures are set.
  EXPECT_EQ(qn::SetDesktopWallpaper(-1, picture_.c_str()), 1);
  EXPECT_EQ(TakeLog().find("image-style"), std::string::npos);

  // The desktop is known here but its tool exits with 1, which has to be reported as kFailed and
  // not as kNoDesktop.
  SetStatus(1);
  for (const char* desktop : {"KDE", "XFCE"}) {
    env_.Set("XDG_CURRENT_DESKTOP", desktop);
    pf::WallpaperResult why = pf::WallpaperResult::kSet;
    EXPECT_EQ(qn::SetDesktopWallpaper(1, picture_.c_str(), &why), 0) << desktop;
    EXPECT_EQ(why, pf::WallpaperResult::kFailed) << desktop;
  }
}

}  // namespace
