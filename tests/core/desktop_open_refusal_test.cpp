#include "core/desktop_open_refusal.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using qn::OpenRefusal;
using qn::OpenSubject;

// Every refusal is told in a box of the engine's language that says what
// was not opened and why, each reason in words of its own; the console
// keeps English.
TEST(DesktopOpenRefusal, EachBoxNamesWhatWasRefusedAndWhyInJapanese) {
  const OpenRefusal refusals[] = {
      OpenRefusal::kControlCharacters, OpenRefusal::kNotText,
      OpenRefusal::kOutsideTheGame,    OpenRefusal::kOutsideGameAndSave,
      OpenRefusal::kLinkLoop,          OpenRefusal::kProgram,
      OpenRefusal::kExecutableFile,    OpenRefusal::kNoDocument,
      OpenRefusal::kUnknownKind,       OpenRefusal::kChanged,
      OpenRefusal::kNotWebOrMail,      OpenRefusal::kMailAttachment,
  };
  const struct {
    OpenSubject subject;
    const char* first_line;
  } subjects[] = {
      {OpenSubject::kManual, "マニュアルを開きませんでした。"},
      {OpenSubject::kHomePage, "ホームページを開きませんでした。"},
      {OpenSubject::kScriptRequest, "スクリプトから求められたファイルまたはアドレスを開きませんでした。"},
  };
  std::set<std::string> reasons, console;
  for (const OpenRefusal refusal : refusals) {
    for (const auto& s : subjects) {
      const std::string box = qn::OpenRefusalBoxText(s.subject, refusal);
      const size_t line_end = box.find('\n');
      ASSERT_NE(line_end, std::string::npos) << box;
      EXPECT_EQ(box.substr(0, line_end), s.first_line);
      const std::string why = box.substr(line_end + 1);
      // A sentence of the string table's, not a missing one.
      EXPECT_TRUE(why.ends_with("。")) << box;
      reasons.insert(why);
    }
    console.insert(qn::OpenRefusalWords(refusal));
  }
  EXPECT_EQ(reasons.size(), std::size(refusals));
  EXPECT_EQ(console.size(), std::size(refusals));
  EXPECT_EQ(qn::OpenRefusalBoxText(OpenSubject::kManual, OpenRefusal::kProgram),
            "マニュアルを開きませんでした。\nプログラムは起動しません。");
}

}  // namespace
