// The desktop natives through the platform's fakes: the clipboard gets UTF-8
// with CR LF, message boxes get their UTF-8 text and caption, lines are
// appended with CR LF to files of the game folder only, and the desktop's
// opener gets addresses and documents as one argument while programs are
// refused (and the player told).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/desktop_open_refusal.h"
#include "core/util_shell.h"
#include "platform/os/text_codec.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell_open.h"
#include "tests/support/opener_fixtures.h"
#include "tests/support/scene_task_fakes.h"
#include "tests/support/sjis_text.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint32_t kDeskText = 0, kDeskPath = 1000, kDeskEmpty = 2000, kDeskFolder = 2100;

class DesktopNatives : public ::testing::Test {
 protected:
  DesktopNatives() : host(tree.NewHost()) {
    previous_ = std::filesystem::current_path();
    std::filesystem::create_directories(dir.Join("game"));
    std::filesystem::current_path(dir.Join("game"));
    pf::SetMessageBoxAnswerer([this](const pf::MessageBoxRequest& box) {
      boxes.push_back(box);
      return pf::IDOK;
    });
    pf::SetShellSpawnerForTesting([this](const std::vector<std::string>& argv) {
      started.push_back(argv);
      return pf::kShellOpened;
    });
    Put(kDeskEmpty, "");
  }
  ~DesktopNatives() override {
    pf::SetShellSpawnerForTesting(nullptr);
    pf::SetMessageBoxAnswerer(nullptr);
    std::filesystem::current_path(previous_);
  }
  void Put(uint32_t address, const std::string& text) {
    std::memcpy(tree.Vm(host).data() + address, text.c_str(), text.size() + 1);
  }
  void Call(uint32_t native, std::vector<uint32_t> args) {
    EXPECT_EQ(tree.Call(host, native, std::move(args)).run_code, qn::kScriptContinue);
  }

  qvrtest::TempDir dir;
  qvrtest::SceneTaskTree tree;
  int32_t host;
  std::vector<pf::MessageBoxRequest> boxes;
  std::vector<std::vector<std::string>> started;

 private:
  std::filesystem::path previous_;
};

// A backslash and "n" become CR LF; one that is the second byte of "ソ" does
// not; the desktop receives UTF-8.
TEST_F(DesktopNatives, ClipboardGetsUtf8WithCrLf) {
  pf::FakeWindowServer server;
  struct Case {
    std::string script;
    std::string clipboard;
  };
  const Case cases[] = {
      {"a\\nb", "a\r\nb"},
      {qvrtest::Sjis("ソn表\\n終"), "ソn表\r\n終"},
      {"\\n\\\\n", "\r\n\\\r\n"},
      {"end\\", "end\\"},
  };
  for (const Case& c : cases) {
    Put(kDeskText, c.script);
    Call(10, {kDeskText});
    EXPECT_EQ(server.GetClipboardText(), c.clipboard) << c.clipboard;
  }
}

TEST_F(DesktopNatives, MessageBoxShowsTheExpandedTextUnderItsCaption) {
  Put(kDeskText, qvrtest::Sjis("データが壊れています"));
  Call(445, {kDeskText});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text_utf8, "データが壊れています");
  EXPECT_EQ(boxes[0].caption_utf8, "system error");
  EXPECT_EQ(boxes[0].type, pf::MB_OK);
}

// Each call adds the text and CR LF at the end, making the file first; names
// that leave the game folder are refused.
TEST_F(DesktopNatives, LinesAreAppendedToAFileOfTheGameFolder) {
  Put(kDeskPath, "log\\Run.txt");
  std::filesystem::create_directories(dir.Join("game/LOG"));
  Put(kDeskText, "first");
  Call(567, {kDeskPath, kDeskText});
  Put(kDeskText, "second %d[G2500]");
  Call(567, {kDeskPath, kDeskText});
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("game/LOG/Run.txt")), "first\r\nsecond 0\r\n");
  for (const char* outside : {"..\\x.txt", "/tmp/x.txt", "C:\\x.txt"}) {
    Put(kDeskPath, outside);
    Call(567, {kDeskPath, kDeskText});
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Join("x.txt")));
  EXPECT_FALSE(std::filesystem::exists("/tmp/x.txt"));
}

// What may be opened, and how: the opener's argument list, or nothing and a
// box: a refusal's own (what the script asked for was not opened, and why),
// or the shell's text for a file that is not there.
TEST_F(DesktopNatives, TheOpenerGetsAddressesAndDocumentsAndNeverPrograms) {
  using qn::OpenRefusal;
  dir.WriteFile("game/manual.html", "<html>");
  dir.WriteFile("game/docs/readme.txt", "read me");
  dir.WriteFile("game/notes", "#!/bin/sh\nrm -rf /\n");
  dir.WriteFile("game/tool", std::string(qvrtest::kElfHead));
  dir.WriteFile("game/evil.desktop", std::string(qvrtest::kDesktopEntry));
  dir.WriteFile("game/run.sh", "echo started\n");
  dir.WriteFile("game/update.deb", std::string(qvrtest::kDebHead));
  dir.WriteFile("game/x.EXE", "plain bytes");
  dir.WriteFile("game/docs/setup.bat", "echo started\n");
  struct Case {
    const char* file;
    const char* folder;
    std::vector<std::string> argv;  // empty: refused
    OpenRefusal why;                // the refusal's box, or kNone for the shell's
    int error;                      // the shell's box's code
  };
  const Case cases[] = {
      {"https://example.org/a?b=1&c", "", {"xdg-open", "https://example.org/a?b=1&c"}, OpenRefusal::kNone, 0},
      {"HTTP://example.org/", "", {"xdg-open", "HTTP://example.org/"}, OpenRefusal::kNone, 0},
      {"mailto:team@example.org", "", {"xdg-open", "mailto:team@example.org"}, OpenRefusal::kNone, 0},
      {"manual.html", "", {"xdg-open", "./manual.html"}, OpenRefusal::kNone, 0},
      {"readme.txt", "docs", {"xdg-open", "./docs/readme.txt"}, OpenRefusal::kNone, 0},
      {"README.TXT\\", "DOCS", {"xdg-open", "./docs/readme.txt"}, OpenRefusal::kNone, 0},
      {"docs", "", {"xdg-open", "./docs"}, OpenRefusal::kNone, 0},
      {"cmd.exe", "", {}, OpenRefusal::kNone, pf::kShellFileNotFound},
      {"x.EXE", "", {}, OpenRefusal::kProgram, 0},
      {"C:\\Windows\\notepad.exe", "", {}, OpenRefusal::kOutsideGameAndSave, 0},
      {"/bin/sh", "", {}, OpenRefusal::kOutsideGameAndSave, 0},
      {"notes", "", {}, OpenRefusal::kProgram, 0},
      {"tool", "", {}, OpenRefusal::kProgram, 0},
      {"setup.bat", "docs", {}, OpenRefusal::kProgram, 0},
      {"EVIL.DESKTOP\\", "", {}, OpenRefusal::kProgram, 0},
      {"run.sh/", "", {}, OpenRefusal::kProgram, 0},
      {"update.deb", "", {}, OpenRefusal::kNoDocument, 0},
      {"file:///etc/passwd", "", {}, OpenRefusal::kNotWebOrMail, 0},
      {"javascript:alert(1)", "", {}, OpenRefusal::kNotWebOrMail, 0},
      {"http://", "", {}, OpenRefusal::kNotWebOrMail, 0},
      {"mailto:team@example.org?attach=/etc/passwd", "", {}, OpenRefusal::kMailAttachment, 0},
      {"..\\outside.html", "", {}, OpenRefusal::kOutsideGameAndSave, 0},
      {"readme.txt", "..\\..", {}, OpenRefusal::kOutsideGameAndSave, 0},
      {"missing.html", "", {}, OpenRefusal::kNone, pf::kShellFileNotFound},
      {"missing\\page.html", "", {}, OpenRefusal::kNone, pf::kShellPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " in " + c.folder);
    started.clear();
    boxes.clear();
    Put(kDeskText, c.file);
    Put(kDeskFolder, c.folder);
    Put(kDeskPath, "--new-window");
    Call(629, {kDeskText, kDeskPath, kDeskFolder});
    if (c.argv.empty()) {
      EXPECT_TRUE(started.empty());
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text_utf8, c.why != OpenRefusal::kNone
                                        ? qn::OpenRefusalBoxText(qn::OpenSubject::kScriptRequest, c.why)
                                        : pf::SjisToUtf8Lossy(qn::GetShellExecuteErrorText(c.error)));
      EXPECT_EQ(boxes[0].caption_utf8, "エラー");
    } else {
      ASSERT_EQ(started.size(), 1u);
      EXPECT_EQ(started[0], c.argv) << "the parameters are never passed";
      EXPECT_TRUE(boxes.empty());
    }
  }
}

}  // namespace
