#include "core/desktop_document.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/opener_fixtures.h"
#include "tests/support/sjis_text.h"

namespace {

using qn::OpenRefusal;

struct KindCase {
  const char* name;  // as found on disk
  std::string head;
  bool executable;
  OpenRefusal expected;
};

// What the desktop would take each file for, and so whether the opener may
// have it: documents pass under their own names; programs, packages and
// application entries are refused under any name, by their bytes too.
TEST(DesktopDocument, OnlyDocumentsAreHandedOver) {
  using namespace qvrtest;
  const std::string sjis_text = Sjis("遊び方：クリックで読み進めます。\n");
  const KindCase cases[] = {
      {"manual.html", std::string(kHtmlPage), false, OpenRefusal::kNone},
      {"manual.htm", "<p>the manual</p>\n", false, OpenRefusal::kNone},
      {"MANUAL.TXT", sjis_text, false, OpenRefusal::kNone},
      {"readme", std::string(kPlainText), false, OpenRefusal::kNone},
      {"empty.txt", "", false, OpenRefusal::kNone},
      {"manual.pdf", std::string(kPdfHead), false, OpenRefusal::kNone},
      {"title.png", std::string(kPngHead), false, OpenRefusal::kNone},
      // Programs by their heads, whatever the name, and by their names.
      {"manual.html", std::string(kElfHead), false, OpenRefusal::kProgram},
      {"manual.txt", std::string(kPeHead), false, OpenRefusal::kProgram},
      {"manual.txt", std::string(kShebangBehindBom), false, OpenRefusal::kProgram},
      {"Setup.EXE", std::string(kPlainText), false, OpenRefusal::kProgram},
      // As the original system reads a name, without its trailing dots and
      // spaces.
      {"run.sh.", std::string(kPlainText), false, OpenRefusal::kProgram},
      {"run.sh ", std::string(kPlainText), false, OpenRefusal::kProgram},
      {"setup.deb. .", std::string(kPlainText), false, OpenRefusal::kNoDocument},
      {". .", std::string(kPlainText), false, OpenRefusal::kUnknownKind},
      // A file the opener might run for its execute bit alone.
      {"manual.txt", std::string(kPlainText), true, OpenRefusal::kExecutableFile},
      // Packages and application entries by the database's word for them:
      // by name, and by their bytes under a document's name.
      {"update.deb", std::string(kDebHead), false, OpenRefusal::kNoDocument},
      {"game.flatpakref", std::string(kFlatpakRef), false, OpenRefusal::kNoDocument},
      {"game.flatpakref", std::string(kPlainText), false, OpenRefusal::kNoDocument},
      {"manual.pdf", std::string(kDebHead), false, OpenRefusal::kNoDocument},
      {"manual.txt", std::string(kDesktopEntry), false, OpenRefusal::kNoDocument},
      {"manual", std::string(kDesktopEntry), false, OpenRefusal::kNoDocument},
      {"setup.rpm", std::string(kPlainText), false, OpenRefusal::kNoDocument},
      {"tool.py", std::string(kPlainText), false, OpenRefusal::kProgram},
      {"notes.vbs", std::string(kPlainText), false, OpenRefusal::kProgram},
      // Application references, installers and shell scripts of the systems
      // games come from, whose text the database may know nothing of.
      {"x.appref-ms", "https://example.invalid/x.application#x.application, Culture=neutral\n", false,
       OpenRefusal::kProgram},
      {"X.APPREF-MS", std::string(kPlainText), false, OpenRefusal::kProgram},
      {"x.settingcontent-ms", "<?xml version=\"1.0\"?><PCSettings/>\n", false, OpenRefusal::kProgram},
      {"x.appinstaller", "<?xml version=\"1.0\"?><AppInstaller/>\n", false, OpenRefusal::kProgram},
      {"x.application", std::string(kPlainText), false, OpenRefusal::kProgram},
      {"x.application", "<?xml version=\"1.0\"?><assembly/>\n", false, OpenRefusal::kProgram},
      {"x.ksh", "touch started\n", false, OpenRefusal::kProgram},
      {"x.command", "touch started\n", false, OpenRefusal::kProgram},
      {"x.msix", std::string(kPlainText), false, OpenRefusal::kProgram},
      {"x.url", "[InternetShortcut]\nURL=file:///bin/sh\n", false, OpenRefusal::kProgram},
      {"x.zsh.", "touch started\n", false, OpenRefusal::kProgram},
      // Bytes nobody can tell, under no name or a name they belie.
      {"manual", std::string("\0\x01\x02\xFF\xFE\x80", 6), false, OpenRefusal::kUnknownKind},
      {"manual.html", std::string("\0\x01\x02\xFF\xFE\x80", 6), false, OpenRefusal::kUnknownKind},
      // A name that is not UTF-8 is no name the database can read.
      {"\x83\x7D\x83\x6A.txt", std::string(kPlainText), false, OpenRefusal::kUnknownKind},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    pf::ShellOpenTarget target;
    target.name = c.name;
    target.head = c.head;
    target.executable = c.executable;
    std::string type;
    EXPECT_EQ(qn::JudgeOpenTarget(target, &type), c.expected) << type;
  }
}

// A folder is opened in the file manager, whatever its name says.
TEST(DesktopDocument, AFolderIsHandedOverWhateverItsName) {
  pf::ShellOpenTarget folder;
  folder.name = "evil.desktop";
  folder.is_folder = true;
  EXPECT_EQ(qn::JudgeOpenTarget(folder), OpenRefusal::kNone);
}

// The content type that decided a refusal is given for the console.
TEST(DesktopDocument, ARefusalNamesTheTypeThatDecidedIt) {
  pf::ShellOpenTarget target;
  target.name = "manual.pdf";
  target.head = qvrtest::kDebHead;
  std::string type;
  EXPECT_EQ(qn::JudgeOpenTarget(target, &type), OpenRefusal::kNoDocument);
  EXPECT_EQ(type, "application/vnd.debian.binary-package");
}

}  // namespace
