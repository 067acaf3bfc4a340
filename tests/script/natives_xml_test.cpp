// The XML document natives (590-593) called from scripts, on documents in
// UTF-8 and in Shift-JIS that the test writes into a game folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/file_manager.h"
#include "core/handle_table.h"
#include "tests/script/library_natives_fixture.h"
#include "tests/support/native_call_lines.h"
#include "tests/support/temp_dir.h"

namespace {

// "日本" in Shift-JIS and in UTF-8.
constexpr const char* kNihonSjis = "\x93\xFA\x96\x7B";
constexpr const char* kNihonUtf8 = "\xE6\x97\xA5\xE6\x9C\xAC";

class XmlNatives : public qvrtest::LibraryNatives {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.Join("game/data"));
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.Join("game"));
    dir.WriteFile("game/data/utf8.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document>"
                                                    "<chara><name>") +
                                            kNihonUtf8 + "</name><age>17</age><mask>0x1F</mask></chara></document>");
    dir.WriteFile("game/data/sjis.xml", std::string("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<document>"
                                                    "<chara><name>") +
                                            kNihonSjis + "</name><age>-4</age></chara></document>");
    dir.WriteFile("game/data/broken.xml", "<document><chara></document>");
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  static std::string XmlCall(uint32_t native, std::vector<std::string> words, uint32_t store = 0) {
    return qvrtest::NativeCallLines(native, words, store);
  }

  // Opens the document named at 100, reads the age and the name (into 600,
  // which holds "none" first) and an absent element of each kind, closes it.
  void ReadDocument(const std::string& name) {
    RunBody(XmlCall(590, {"s:100"}, 4) + XmlCall(592, {"G4", "s:-1", "s:200"}, 8) +
                XmlCall(593, {"G4", "s:600", "s:240"}) + XmlCall(592, {"G4", "s:77", "s:280"}, 12) +
                XmlCall(593, {"G4", "s:700", "s:280"}) + XmlCall(592, {"0", "s:55", "s:200"}, 16) +
                XmlCall(592, {"G4", "s:9", "s:320"}, 20) + XmlCall(591, {"G4"}) +
                XmlCall(592, {"G4", "s:66", "s:200"}, 24),
            {{100, name},
             {200, "chara/age"},
             {240, "//chara//name/"},
             {280, "chara/missing"},
             {320, "chara/mask"},
             {600, "none"},
             {700, "kept"}});
  }

  qvrtest::TempDir dir;
  qnFileManager manager;

 private:
  std::filesystem::path previous_;
};

TEST_F(XmlNatives, EveryNumberOfTheFamilyIsBuilt) {
  for (uint32_t n : {590u, 591u, 592u, 593u}) EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
}

TEST_F(XmlNatives, AUtf8DocumentGivesShiftJisTexts) {
  const uint32_t live_before = qn::HandleTable::Global().Count();
  ReadDocument("data\\utf8.xml");
  EXPECT_NE(Word(4), 0u);
  EXPECT_EQ(Word(8), 17u);
  EXPECT_EQ(Text(600), kNihonSjis);
  EXPECT_EQ(Word(12), 77u);  // absent: the default
  EXPECT_EQ(Text(700), "kept");
  EXPECT_EQ(Word(16), 55u);  // no document: the default
  EXPECT_EQ(Word(20), 0x1Fu);
  EXPECT_EQ(Word(24), 66u);  // closed
  EXPECT_EQ(qn::HandleTable::Global().Count(), live_before);
}

TEST_F(XmlNatives, AShiftJisDocumentReadsTheSame) {
  ReadDocument("data\\sjis.xml");
  EXPECT_NE(Word(4), 0u);
  EXPECT_EQ(static_cast<int32_t>(Word(8)), -4);
  EXPECT_EQ(Text(600), kNihonSjis);
}

TEST_F(XmlNatives, UnreadableDocumentsGiveNoHandle) {
  dir.WriteFile("outside.xml", "<document><a>1</a></document>");
  testing::internal::CaptureStderr();
  RunBody(XmlCall(590, {"s:100"}, 4) + XmlCall(590, {"s:200"}, 8) + XmlCall(590, {"s:300"}, 12),
          {{100, "data\\broken.xml"}, {200, "data\\missing.xml"}, {300, "..\\outside.xml"}});
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Word(4), 0u);
  EXPECT_EQ(Word(8), 0u);
  EXPECT_EQ(Word(12), 0u);
}

}  // namespace
