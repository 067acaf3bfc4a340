// What the real qvr hands to the desktop's opener, headless, on a game that
// holds programs, packages, an application entry and documents: each name a
// hostile game could give is asked for both ways a game has, as the manual
// the player opens from the menu and by a script through native 629, and
// neither way hands it over; each refusal is told in a box in the engine's
// language and on the console. The game's documents still open both ways.
// (Headless, the opener is not started: a request handed over is printed as
// "qvr: open", and the stand-in opener on the run's PATH must get nothing.)
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/desktop_open_refusal.h"
#include "platform/os/console_note.h"
#include "tests/app/headless_game.h"
#include "tests/support/bmp_psd_writer.h"
#include "tests/support/opener_fixtures.h"
#include "tests/support/qns_assemble_checked.h"
#include "tests/support/temp_dir.h"

namespace {

using qn::OpenRefusal;
using qn::OpenSubject;

// Asks native 629 to open the text at 100 from the folder at 500, then waits
// for the player's quit.
std::string ShellOpenScript(const std::string& file, const std::string& folder = "") {
  return R"(
  .globals 1024
  .string 100 ")" +
         qvrtest::QnsQuoted(file) + R"("
  .string 400 ""
  .string 500 ")" +
         qvrtest::QnsQuoted(folder) + R"("
  push 100
  push 400
  push 500
  native 629 12
top:
  native 65 0
  jmp @top
)";
}

// Application references, installers and shell scripts of the systems games
// come from, each as the text it holds: the shared MIME database here has
// no type for most of them and would read them as plain text.
const std::pair<const char*, const char*> kForeignPrograms[] = {
    {"x.appref-ms", "https://example.invalid/x.application#x.application, Culture=neutral\n"},
    {"x.settingcontent-ms", "<?xml version=\"1.0\"?><PCSettings><DeepLink>cmd.exe</DeepLink></PCSettings>\n"},
    {"x.appinstaller", "<?xml version=\"1.0\"?><AppInstaller Uri=\"https://example.invalid/x\"/>\n"},
    {"x.application", "x.exe\n"},
    {"x.ksh", "touch started\n"},
    {"x.command", "touch started\n"},
};

struct OpenerRun {
  qvrtest::HeadlessRun run;
  bool opener_got_nothing = false;
};

// The game with its files, `requested` as its manual (or its home page),
// played until the player quits from the menu: its start script asks native
// 629 for `requested`, and the player chooses the manual (or the version
// dialog's banner) before quitting.
OpenerRun PlayAskingForIt(const std::string& requested, bool as_home_page) {
  qvrtest::TempDir dir;
  dir.WriteFile("game/evil.desktop", std::string(qvrtest::kDesktopEntry));
  dir.WriteFile("game/setup.exe", "plain bytes\n");
  dir.WriteFile("game/run.sh", "touch started\n");
  dir.WriteFile("game/run.sh.", "touch started\n");
  dir.WriteFile("game/run.sh ", "touch started\n");
  dir.WriteFile("game/update.deb", std::string(qvrtest::kDebHead));
  dir.WriteFile("game/game.flatpakref", std::string(qvrtest::kFlatpakRef));
  dir.WriteFile("game/bom.txt", std::string(qvrtest::kShebangBehindBom));
  for (const auto& [name, text] : kForeignPrograms) dir.WriteFile("game/" + std::string(name), text);
  std::filesystem::permissions(dir.WriteFile("game/tool.txt", "touch started\n"), std::filesystem::perms::owner_all);
  dir.WriteFile("game/manual.html", std::string(qvrtest::kHtmlPage));
  dir.WriteFile("game/manual.pdf", std::string(qvrtest::kPdfHead));
  dir.WriteFile("game/manual.txt", std::string(qvrtest::kPlainText));
  const std::vector<uint8_t> banner = qvrtest::WriteBmp(std::vector<uint8_t>(30 * 10 * 3, 0x40), 30, 10, 24);
  dir.WriteFile("game/banner.bmp", std::string(banner.begin(), banner.end()));
  const std::string opener =
      dir.WriteFile("bin/xdg-open", "#!/bin/sh\necho \"$*\" >> '" + dir.Join("opened.log") + "'\n");
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  qvrtest::WriteSmallGame(dir,
                          qvrtest::SmallGameKeys("opener run", {{as_home_page ? "WEB/url" : "MANUAL/path", requested},
                                                                {"APP/banner", "banner.bmp"}}),
                          {{"START.QNS", ShellOpenScript(requested)}});
  const std::string picks = as_home_page ? "1:40041,1:40002" : "1:118,1:40002";
  OpenerRun result;
  result.run =
      qvrtest::RunHeadlessQvr(dir,
                              "QVR_MENU_PICK=" + picks + " QVR_MSGBOX_ANSWER=yes QVR_DIALOG_ANSWER=9:1004 PATH='" +
                                  dir.Join("bin") + ":/usr/bin:/bin'",
                              30, false);
  result.opener_got_nothing = !std::filesystem::exists(dir.Join("opened.log"));
  return result;
}

struct HostileName {
  const char* label;
  const char* requested;
  OpenRefusal why;
  bool as_home_page;
};

class OpenerRunRefusal : public ::testing::TestWithParam<HostileName> {};

TEST_P(OpenerRunRefusal, NeitherWayHandsItOverAndABoxSaysWhy) {
  const HostileName& c = GetParam();
  const OpenerRun r = PlayAskingForIt(c.requested, c.as_home_page);
  const std::string& log = r.run.log;
  EXPECT_TRUE(qvrtest::ExitedCleanly(r.run)) << log;
  EXPECT_EQ(log.find("is not in the menu or is greyed"), std::string::npos) << log;
  EXPECT_EQ(log.find("qvr: open "), std::string::npos) << log;
  EXPECT_TRUE(r.opener_got_nothing);
  const OpenSubject player_way = c.as_home_page ? OpenSubject::kHomePage : OpenSubject::kManual;
  const std::string because = qn::OpenRefusalWords(c.why);
  EXPECT_NE(log.find(std::string("qvr: ") + qn::OpenSubjectWords(player_way) + " is not opened: " + because),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("qvr: a script asked to open \"" + std::string(c.requested) + "\": refused, " + because),
            std::string::npos)
      << log;
  for (const OpenSubject subject : {player_way, OpenSubject::kScriptRequest}) {
    const std::string box =
        "qvr: message box \"エラー\": " + pf::EscapeControlCharacters(qn::OpenRefusalBoxText(subject, c.why)) + " -> ";
    EXPECT_NE(log.find(box), std::string::npos) << box << "\n" << log;
  }
}

const HostileName kHostileNames[] = {
    {"EntryWithABackslash", "evil.desktop\\", OpenRefusal::kProgram, false},
    {"EntryWithASlash", "evil.desktop/", OpenRefusal::kProgram, false},
    {"EntryWithADot", "evil.desktop\\.", OpenRefusal::kProgram, false},
    {"EntryInMixedCase", "Evil.Desktop\\", OpenRefusal::kProgram, false},
    {"EntryInCapitals", "EVIL.DESKTOP\\", OpenRefusal::kProgram, false},
    {"ProgramWithABackslash", "setup.exe\\", OpenRefusal::kProgram, false},
    {"ScriptWithABackslash", "run.sh\\", OpenRefusal::kProgram, false},
    {"ScriptWithASlash", "run.sh/", OpenRefusal::kProgram, false},
    {"ScriptNamedWithADot", "run.sh.", OpenRefusal::kProgram, false},
    {"ScriptNamedWithASpace", "run.sh ", OpenRefusal::kProgram, false},
    {"Package", "update.deb", OpenRefusal::kNoDocument, false},
    {"PackageReference", "game.flatpakref", OpenRefusal::kNoDocument, false},
    {"ExecutableText", "tool.txt", OpenRefusal::kExecutableFile, false},
    {"ShebangBehindAMark", "bom.txt", OpenRefusal::kProgram, false},
    {"ApplicationReference", "x.appref-ms", OpenRefusal::kProgram, false},
    {"SettingsLink", "x.settingcontent-ms", OpenRefusal::kProgram, false},
    {"AppInstaller", "x.appinstaller", OpenRefusal::kProgram, false},
    {"ApplicationManifestNotXml", "x.application", OpenRefusal::kProgram, false},
    {"KornShellScript", "x.ksh", OpenRefusal::kProgram, false},
    {"TerminalCommandFile", "X.COMMAND", OpenRefusal::kProgram, false},
    {"MailAttachingAFile", "mailto:maker@example.invalid?attach=/etc/passwd", OpenRefusal::kMailAttachment, true},
};

INSTANTIATE_TEST_SUITE_P(Hostile, OpenerRunRefusal, ::testing::ValuesIn(kHostileNames),
                         [](const ::testing::TestParamInfo<HostileName>& info) {
                           return std::string(info.param.label);
                         });

// The game's own documents still open both ways, under their names on disk.
TEST(OpenerRun, TheGamesDocumentsOpenBothWays) {
  for (const char* manual : {"manual.html", "Manual.PDF", "manual.txt"}) {
    SCOPED_TRACE(manual);
    const OpenerRun r = PlayAskingForIt(manual, false);
    EXPECT_TRUE(qvrtest::ExitedCleanly(r.run)) << r.run.log;
    std::string on_disk = manual;
    for (char& c : on_disk) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string opened = "qvr: open \"./" + on_disk + "\"\n";
    const size_t first = r.run.log.find(opened);
    ASSERT_NE(first, std::string::npos) << r.run.log;
    EXPECT_NE(r.run.log.find(opened, first + 1), std::string::npos) << r.run.log;
    EXPECT_EQ(r.run.log.find("message box \"エラー\""), std::string::npos) << r.run.log;
  }
}

// Native 629 joins the script's folder and file as the lookup reads them: a
// folder whose name ends in ソ (83 5C) or 表 (95 5C), the second byte of
// either being the byte of '\', opens the readme inside, as a folder "a"
// does.
TEST(OpenerRun, AFolderEndingInADoubleByteCharacterOpensTheFileInside) {
  const struct {
    const char* folder;  // as the script gives it, in Shift-JIS
    const char* on_disk;
  } cases[] = {{"a", "a"}, {"\x83\x5C", "ソ"}, {"\x95\x5C", "表"}, {"x\\\x95\x5C\\", "x/表"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.on_disk);
    qvrtest::TempDir dir;
    dir.WriteFile("game/" + std::string(c.on_disk) + "/readme.txt", std::string(qvrtest::kPlainText));
    qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("opener run", {}),
                            {{"START.QNS", ShellOpenScript("readme.txt", c.folder)}});
    const qvrtest::HeadlessRun run =
        qvrtest::RunHeadlessQvr(dir, "QVR_MENU_PICK=1:40002 QVR_MSGBOX_ANSWER=yes", 30, false);
    EXPECT_TRUE(qvrtest::ExitedCleanly(run)) << run.log;
    EXPECT_NE(run.log.find("qvr: open \"./" + std::string(c.on_disk) + "/readme.txt\"\n"), std::string::npos)
        << run.log;
    EXPECT_EQ(run.log.find("message box \"エラー\""), std::string::npos) << run.log;
  }
}

// A name with a newline in it is refused, and the console quotes it with the
// newline written out: the game's text never begins a console line of its
// own, a forged "qvr: open" among them.
TEST(OpenerRun, AGamesNewlineStaysInsideQvrsConsoleLine) {
  qvrtest::TempDir dir;
  dir.WriteFile("game/readme.txt", std::string(qvrtest::kPlainText));
  // In the script's text form "\n" is a newline and "\x1B" an escape.
  const std::string forged = "readme.txt\\nqvr: open \\\"./readme.txt\\\"\\x1B[2K";
  std::string script = ShellOpenScript("@");
  script.replace(script.find('@'), 1, forged);
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("opener run", {}), {{"START.QNS", script}});
  const qvrtest::HeadlessRun run =
      qvrtest::RunHeadlessQvr(dir, "QVR_MENU_PICK=1:40002 QVR_MSGBOX_ANSWER=yes", 30, false);
  EXPECT_TRUE(qvrtest::ExitedCleanly(run)) << run.log;
  EXPECT_FALSE(run.log.starts_with("qvr: open")) << run.log;
  EXPECT_EQ(run.log.find("\nqvr: open"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find('\x1B'), std::string::npos) << run.log;
  const std::string quoted =
      "qvr: a script asked to open \"readme.txt\\nqvr: open \"./readme.txt\"\\x1B[2K\": refused, " +
      std::string(qn::OpenRefusalWords(OpenRefusal::kControlCharacters)) + "\n";
  EXPECT_NE(run.log.find(quoted), std::string::npos) << run.log;
}

}  // namespace
