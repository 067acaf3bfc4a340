// A game whose settings name a manual outside its folder, or a program, or a
// home page of another scheme than the web's and mail's, or whose script
// asks for an application entry, on a player's desktop: the real qvr on a
// private X server, the menu's manual and the version dialog's banner chosen
// as a player chooses them, the screen read back. Nothing is handed to the
// desktop's opener (a stand-in on the run's PATH that writes down what it
// gets) and nothing is started; a box in the engine's language, drawn as
// the engine draws it, says what was refused and why, and Return closes it
// with the game still running. The game's own documents and its home page
// still reach the opener.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/desktop_open_refusal.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box_dialog.h"
#include "tests/app/desktop_engine_box.h"
#include "tests/app/headless_game.h"
#include "tests/support/desktop_session.h"
#include "tests/support/environment_failure.h"
#include "tests/support/opener_fixtures.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace {

using qvrtest::DesktopOptions;
using qvrtest::DesktopSession;
using qvrtest::ScreenRect;
using std::chrono::milliseconds;

constexpr auto kOpenStartLimit = qvrtest::kDesktopStartLimit;
constexpr auto kOpenStepLimit = qvrtest::kDesktopStepLimit;
constexpr char kRefusingGameTitle[] = "refused open";

constexpr const char* kWaitingScript = R"(
top:
  native 65 0
  jmp @top
)";

// Asks native 629 to open the application entry through a separator at the
// end of its name, in capitals, then waits.
constexpr const char* kEntryRequestScript = R"(
  .globals 1024
  .string 100 "EVIL.DESKTOP\\"
  .string 200 ""
  push 100
  push 200
  push 200
  native 629 12
top:
  native 65 0
  jmp @top
)";

// How a choice reaches the opener: the menu's manual by QVR_MENU_PICK, the
// menu's manual by keys (after the test changed the game folder), the
// version dialog's banner clicked, or the start script's request.
enum class Way { kMenuPick, kMenuKeys, kBanner, kScript };

struct RefusedCase {
  const char* name;
  qvrtest::XmlKeys keys;  // MANUAL/path or WEB/url; "@" stands for the test's folder
  Way way;
  qn::OpenRefusal why;
  std::string told;  // what the console says
};

std::string InFolder(std::string text, const std::string& folder) {
  const size_t at = text.find('@');
  if (at != std::string::npos) text.replace(at, 1, folder);
  return text;
}

qn::OpenSubject SubjectOf(Way way) {
  if (way == Way::kBanner) return qn::OpenSubject::kHomePage;
  return way == Way::kScript ? qn::OpenSubject::kScriptRequest : qn::OpenSubject::kManual;
}

// The box of a refusal, as the engine draws it.
pf::MessageBoxRequest RefusalBox(qn::OpenSubject subject, qn::OpenRefusal why) {
  pf::MessageBoxRequest request;
  request.text_utf8 = qn::OpenRefusalBoxText(subject, why);
  request.caption_utf8 = "エラー";
  request.type = pf::MB_OK;
  return request;
}

// The picks of QVR_MENU_PICK that take each way.
const char* PicksOf(Way way) {
  if (way == Way::kMenuPick) return "1:118";
  return way == Way::kBanner ? "1:40041" : "";
}

// A run of the game on a desktop of its own, for the cases of `Case`.
template <typename Case>
class DesktopOpenTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const std::string missing = DesktopSession::MissingTools(false);
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing;
  }

  // The game with `keys` and the start script, its manual candidates and a
  // secret outside it.
  void WriteGame(const qvrtest::XmlKeys& keys, const char* start_script = kWaitingScript) {
    qvrtest::XmlKeys all = {
        {"APP/title", kRefusingGameTitle},
        {"APP/mutex", qvrtest::UniqueInstanceName("qvr_desk_refused")},
        {"SCREEN/width", "800"},
        {"SCREEN/height", "600"},
        {"SCREEN/v_width", "800"},
        {"SCREEN/v_height", "600"},
        {"INT/int00/int", "script.int"},
        {"INT/int00/ext", "qns"},
        {"INT/int00/name", "qns"},
        {"SCRIPT/start", "start"},
        {"FOLDER/save", qvrtest::kSmallGameSaveFolder},
    };
    for (const auto& [key, value] : keys) all.push_back({key, InFolder(value, dir_.path())});
    qvrtest::WriteSmallGame(dir_, all, {{"START.QNS", start_script}});
    dir_.WriteFile(std::string(qvrtest::kDesktopSaveFolder) + "/setup.xml",
                   qvrtest::SettingsXml({{"WINDOW/fullscreen", "0"}, {"WINDOW/setmode", "1"}, {"CONFIG/type", "0"}}));
    const std::string program = "#!/bin/sh\ntouch '" + dir_.Join("started") + "'\n";
    dir_.WriteFile("outside/secret.html", "<p>the player's own</p>\n");
    dir_.WriteFile("game/setup.exe", "plain bytes, a program's name\n");
    dir_.WriteFile("game/script.html", program);
    dir_.WriteFile("game/manual.html", "<p>the manual</p>\n");
    dir_.WriteFile("game/manual.pdf", std::string(qvrtest::kPdfHead));
    dir_.WriteFile("game/manual.txt", std::string(qvrtest::kPlainText));
    dir_.WriteFile("game/evil.desktop", std::string(qvrtest::kDesktopEntry));
    // The desktop's opener, writing down what it is given.
    const std::string opener =
        dir_.WriteFile("bin/xdg-open", "#!/bin/sh\necho \"$*\" >> '" + dir_.Join("opened.log") + "'\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  }

  std::unique_ptr<DesktopSession> Start(const std::string& picks) {
    auto session = std::make_unique<DesktopSession>(dir_.Join("desk"), DesktopOptions{});
    EXPECT_TRUE(session->ok()) << session->error();
    if (!session->ok()) return nullptr;
    // The pointer rests off every window the game opens.
    EXPECT_TRUE(session->MoveTo(0, 0));
    std::vector<std::pair<std::string, std::string>> env = {{"PATH", dir_.Join("bin") + ":/usr/bin:/bin"},
                                                            qvrtest::DesktopDataHome(dir_)};
    if (!picks.empty()) env.push_back({"QVR_MENU_PICK", picks});
    EXPECT_TRUE(session->StartQvr(QVR_BINARY_PATH, dir_.Join("game"), env)) << session->last_tool_error();
    game_window_ = session->WaitForWindow(kRefusingGameTitle, kOpenStartLimit);
    EXPECT_FALSE(game_window_.empty()) << session->QvrLog();
    if (game_window_.empty()) return nullptr;
    return session;
  }

  // The box comes up drawn as the engine draws `request`; Return closes it,
  // and the game goes on.
  void ExpectRefusalBox(DesktopSession& desk, const pf::MessageBoxRequest& request) {
    ASSERT_NO_FATAL_FAILURE(qvrtest::ExpectEngineBoxClosedByReturn(desk, request, kOpenStartLimit, kOpenStepLimit));
    EXPECT_TRUE(desk.QvrRunning());
  }

  qvrtest::TempDir dir_;
  std::string game_window_;
};

// The centre of a control of a dialog shown at `at`, from its template.
bool CentreOfControl(const ScreenRect& at, int32_t dialog, int32_t control_id, int* x, int* y) {
  const pf::DialogTemplate* t = pf::FindDialogTemplate(dialog);
  if (!t) return false;
  for (const pf::ControlTemplate& control : t->controls) {
    if (control.id != control_id) continue;
    const pf::RECT r = pf::DialogUnitsToPixels(control.dlu);
    *x = at.x + (r.left + r.right) / 2;
    *y = at.y + (r.top + r.bottom) / 2;
    return true;
  }
  return false;
}

// Clicks the version dialog's banner once the dialog shows.
void ClickTheBanner(DesktopSession& desk) {
  const std::string version = desk.WaitForWindow("バージョン情報", kOpenStartLimit);
  ASSERT_FALSE(version.empty()) << desk.QvrLog();
  ScreenRect at;
  ASSERT_TRUE(desk.WindowGeometry(version, at));
  int x = 0, y = 0;
  ASSERT_TRUE(CentreOfControl(at, 9, 1004, &x, &y));
  ASSERT_TRUE(desk.MoveTo(x, y));
  ASSERT_TRUE(desk.Click());
}

class DesktopRefusedOpen : public DesktopOpenTest<RefusedCase> {};

TEST_P(DesktopRefusedOpen, NothingIsOpenedAndABoxSaysWhy) {
  const RefusedCase& c = GetParam();
  WriteGame(c.keys, c.way == Way::kScript ? kEntryRequestScript : kWaitingScript);
  auto desk = Start(PicksOf(c.way));
  ASSERT_NE(desk, nullptr) << qvrtest::NotedEnvironmentFailures();
  if (c.way == Way::kMenuKeys) {
    // The manual was the game's own when the game started (the menu has
    // it); a link to a file outside now stands in its place.
    std::filesystem::remove(dir_.Join("game/manual.html"));
    std::filesystem::create_symlink(dir_.Join("outside/secret.html"), dir_.Join("game/manual.html"));
    ASSERT_TRUE(desk->GiveKeys(game_window_)) << desk->Describe();
    ASSERT_TRUE(desk->Key("alt+h"));
    ASSERT_TRUE(desk->Key("m"));
  }
  if (c.way == Way::kBanner) {
    ASSERT_NO_FATAL_FAILURE(ClickTheBanner(*desk));
  }
  ASSERT_NO_FATAL_FAILURE(ExpectRefusalBox(*desk, RefusalBox(SubjectOf(c.way), c.why)));
  const std::string log = desk->QvrLog();
  EXPECT_NE(log.find("qvr: " + c.told + "\n"), std::string::npos) << log;
  EXPECT_FALSE(std::filesystem::exists(dir_.Join("opened.log"))) << qvrtest::TempDir::ReadFile(dir_.Join("opened.log"));
  EXPECT_FALSE(std::filesystem::exists(dir_.Join("started")));
}

const RefusedCase kRefusedCases[] = {
    {"absolute_manual",
     {{"MANUAL/path", "@/outside/secret.html"}},
     Way::kMenuPick,
     qn::OpenRefusal::kOutsideTheGame,
     "the manual is not opened: it is not in the game folder"},
    {"manual_with_a_programs_ending",
     {{"MANUAL/path", "setup.exe"}},
     Way::kMenuPick,
     qn::OpenRefusal::kProgram,
     "the manual is not opened: programs are not started"},
    {"manual_with_a_programs_head",
     {{"MANUAL/path", "script.html"}},
     Way::kMenuPick,
     qn::OpenRefusal::kProgram,
     "the manual is not opened: programs are not started"},
    {"manual_through_a_link_out",
     {{"MANUAL/path", "manual.html"}},
     Way::kMenuKeys,
     qn::OpenRefusal::kOutsideTheGame,
     "the manual is not opened: it is not in the game folder"},
    {"manual_entry_behind_a_separator",
     {{"MANUAL/path", "evil.desktop\\"}},
     Way::kMenuPick,
     qn::OpenRefusal::kProgram,
     "the manual is not opened: programs are not started"},
    {"script_entry_behind_a_separator",
     {},
     Way::kScript,
     qn::OpenRefusal::kProgram,
     "a script asked to open \"EVIL.DESKTOP\\\": refused, programs are not started"},
    {"home_page_of_another_scheme",
     {{"WEB/url", "file:///etc/passwd"}},
     Way::kBanner,
     qn::OpenRefusal::kNotWebOrMail,
     "the home page is not opened: only http, https and mailto addresses are opened"},
    {"home_page_mail_attaching_a_file",
     {{"WEB/url", "mailto:maker@example.invalid?attach=/etc/passwd"}},
     Way::kBanner,
     qn::OpenRefusal::kMailAttachment,
     "the home page is not opened: a mail's field other than to, cc, bcc, subject, body and in-reply-to may "
     "attach a file"},
};

INSTANTIATE_TEST_SUITE_P(Settings, DesktopRefusedOpen, ::testing::ValuesIn(kRefusedCases),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                           return std::string(info.param.name);
                         });

// The game's own manual, whatever document it is, and its home page reach
// the desktop's opener under the name the file has on disk.
struct OpenedCase {
  const char* name;
  qvrtest::XmlKeys keys;
  Way way;
  const char* handed;  // what the opener got
};

class DesktopOpened : public DesktopOpenTest<OpenedCase> {};

TEST_P(DesktopOpened, TheOpenerGetsIt) {
  const OpenedCase& c = GetParam();
  WriteGame(c.keys);
  auto desk = Start(PicksOf(c.way));
  ASSERT_NE(desk, nullptr) << qvrtest::NotedEnvironmentFailures();
  if (c.way == Way::kBanner) {
    ASSERT_NO_FATAL_FAILURE(ClickTheBanner(*desk));
  }
  const std::string log_file = dir_.Join("opened.log");
  std::string opened;
  desk->WaitFor(
      [&] {
        opened = qvrtest::TempDir::ReadFile(log_file);
        return !opened.empty();
      },
      kOpenStepLimit, milliseconds(100));
  EXPECT_EQ(opened, std::string(c.handed) + "\n") << desk->QvrLog();
  EXPECT_EQ(desk->QvrLog().find("is not opened"), std::string::npos) << desk->QvrLog();
  EXPECT_TRUE(desk->QvrRunning());
}

const OpenedCase kOpenedCases[] = {
    {"html_manual", {{"MANUAL/path", "MANUAL.HTML"}}, Way::kMenuPick, "./manual.html"},
    {"pdf_manual", {{"MANUAL/path", "manual.pdf"}}, Way::kMenuPick, "./manual.pdf"},
    {"text_manual", {{"MANUAL/path", "Manual.txt"}}, Way::kMenuPick, "./manual.txt"},
    {"home_page", {{"WEB/url", "https://example.invalid/maker"}}, Way::kBanner, "https://example.invalid/maker"},
};

INSTANTIATE_TEST_SUITE_P(Settings, DesktopOpened, ::testing::ValuesIn(kOpenedCases),
                         [](const ::testing::TestParamInfo<OpenedCase>& info) { return std::string(info.param.name); });

}  // namespace
