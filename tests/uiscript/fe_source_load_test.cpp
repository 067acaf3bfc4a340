// Reading a UI script: the read callback, #INCLUDE lists and the packed form.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/uiscript/fe_source_fixture.h"
#include "uiscript/fe_include_name.h"

namespace {

using qvrtest::FeErrors;
using qvrtest::FeFiles;
using qvrtest::Sjis;
using qvrtest::SjisAll;

// These tests drive qnFEScriptSource::LoadFile over whole scripts, from the reader's answer to the
// finished list of lines. Most of them fill an FeFiles map, attach it and an FeErrors capture to a
// source, load one file, then compare the line texts, the origin records, the block index and the
// delivered messages. The source gets pointers to both fixtures, so they have to live as long as
// it loads. A return of 1 does not mean silence: an include that fails is reported while the load
// of the main file still succeeds.
std::vector<std::string> Texts(const qnFEScriptSource& source) { return qvrtest::AllLines(source); }

TEST(FeSourceLoad, WithoutAReadCallbackNothingIsRead) {
  FeErrors errors;
  qnFEScriptSource source;
  // A source starts with a reader of its own that goes to disk, so the null callback has to be set
  // explicitly to reach this error.
  source.SetReadCallback(nullptr, nullptr);
  source.SetErrorCallback(FeErrors::Capture, &errors);
  EXPECT_EQ(source.LoadFile("a.fes"), 0);
  ASSERT_EQ(errors.lines.size(), 1u);
  // No line has been loaded that could be named, so the message carries the "[NO FILE] (?)" prefix
  // in place of a file and line.
  EXPECT_EQ(errors.lines[0], Sjis("[NO FILE] (?) : ファイル読み込みコールバックがセットされていません"));
}

TEST(FeSourceLoad, AMissingFileFailsAndLeavesTheSourceAsItWas) {
  FeFiles files;
  FeErrors errors;
  files.Add("main.fes", {"#START", "x"});
  qnFEScriptSource source;
  qvrtest::Attach(source, files, errors);
  // The first load gives the source lines and a block index, so that the failed second load has
  // something it could destroy.
  ASSERT_EQ(source.LoadFile("main.fes"), 1);
  EXPECT_EQ(source.LoadFile("gone.fes"), 0);
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_EQ(errors.lines[0], Sjis("[NO FILE] (?) : ファイル読み込みに失敗 (gone.fes)"));
  EXPECT_EQ(Texts(source), (std::vector<std::string>{"#START", "x"}));
  // The length counts the header line as well: "#START" and "x" make 2. The index has to survive
  // the failure together with the lines.
  EXPECT_EQ(source.BlockLength("START"), 2);
}

// A file that grows between the size query and the read is not read at all:
// its bytes would not fit the buffer sized for it.
TEST(FeSourceLoad, AFileThatGrowsBetweenTheTwoCallsFails) {
  struct Growing {
    int calls = 0;
    static int64_t Read(void* context, const char*, uint8_t* destination, uint64_t capacity) {
      auto* self = static_cast<Growing*>(context);
      // The first call, the size query, hears 2 bytes; any later call hears 12. The copy below is
      // made only if the capacity holds the whole text, so the size returned is the only sign that
      // the file grew.
      const std::string text = ++self->calls == 1 ? "a\n" : "a\nb\nc\nd\ne\nf\n";
      if (destination && capacity >= text.size()) std::memcpy(destination, text.data(), text.size());
      return static_cast<int64_t>(text.size());
    }
  } growing;
  FeErrors errors;
  qnFEScriptSource source;
  source.SetReadCallback(Growing::Read, &growing);
  source.SetErrorCallback(FeErrors::Capture, &errors);
  EXPECT_EQ(source.LoadFile("g.fes"), 0);
  EXPECT_EQ(source.LineCount(), 0);
  ASSERT_EQ(errors.lines.size(), 1u);
}

TEST(FeSourceLoad, NestedIncludesReplaceTheirNameLinesAndKeepTheirOwnRecords) {
  FeFiles files;
  FeErrors errors;
  files.Add("main.fes", {"#START", "a", "#INCLUDE", "one.fes", "", "two.fes", "#MAIN", "m"});
  files.Add("one.fes", {"// one", "#INCLUDE", "deep.fes", "#ONE", "if(x) y"});
  files.Add("deep.fes", {"#DEEP", "d"});
  files.Add("two.fes", {"#TWO", "t"});
  qnFEScriptSource source;
  qvrtest::Attach(source, files, errors);
  ASSERT_EQ(source.LoadFile("main.fes"), 1);
  EXPECT_TRUE(errors.lines.empty());
  // The "#INCLUDE" headers vanish along with the names, and the included lines land where the list
  // stood. The content of deep.fes comes before "#ONE" because one.fes lists it ahead of that
  // block.
  EXPECT_EQ(Texts(source), (std::vector<std::string>{"#START", "a", "#DEEP", "d", "#ONE", "if (x)", "y", "endif",
                                                     "#TWO", "t", "#MAIN", "m"}));
  struct Origin {
    const char* file;
    int line;
  };
  const Origin origins[] = {{"main.fes", 1}, {"main.fes", 2}, {"deep.fes", 1}, {"deep.fes", 2},
                            {"one.fes", 4},  {"one.fes", 5},  {"one.fes", 5},  {"one.fes", 5},
                            {"two.fes", 1},  {"two.fes", 2},  {"main.fes", 7}, {"main.fes", 8}};
  for (int32_t i = 0; i < source.LineCount(); ++i) {
    EXPECT_STREQ(source.LineInfo(i)->file, origins[i].file) << i;
    EXPECT_EQ(source.LineInfo(i)->line, origins[i].line) << i;
  }
  EXPECT_EQ(source.BlockLength("DEEP"), 2);
  EXPECT_EQ(source.BlockLength("TWO"), 2);
}

TEST(FeSourceLoad, AnIncludeThatCannotBeReadIsReportedAtItsLineAndStays) {
  FeFiles files;
  FeErrors errors;
  files.Add("main.fes", {"#START", "#INCLUDE", "lost.fes", "#MAIN"});
  qnFEScriptSource source;
  qvrtest::Attach(source, files, errors);
  // A failed include does not fail the load: the result is 1 and the problem shows only in the
  // error callback.
  ASSERT_EQ(source.LoadFile("main.fes"), 1);
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_EQ(errors.lines[0], Sjis("main.fes (3) : ファイル読み込みに失敗 (lost.fes)"));
  // The header is dropped but the unread name stays as an ordinary line, which makes it part of
  // the START block.
  EXPECT_EQ(Texts(source), (std::vector<std::string>{"#START", "lost.fes", "#MAIN"}));
}

TEST(FeSourceLoad, IncludeCyclesAreRefusedAtTheLineThatClosesThem) {
  struct CycleCase {
    const char* what;
    std::vector<std::pair<std::string, std::vector<std::string>>> files;
    std::string expected_error;
    std::vector<std::string> expected_lines;
  };
  const CycleCase cases[] = {
      {"a file including itself",
       {{"self.fes", {"#A", "#INCLUDE", "self.fes", "#B"}}},
       "self.fes (3) : インクルードが循環しています (self.fes)",
       {"#A", "self.fes", "#B"}},
      {"two files including each other, spelt differently",
       {{"a.fes", {"#A", "#INCLUDE", "b.fes"}}, {"b.fes", {"#B", "#INCLUDE", ".\\A.FES"}}},
       "b.fes (3) : インクルードが循環しています (.\\A.FES)",
       {"#A", "#B", ".\\A.FES"}},
  };
  for (const CycleCase& c : cases) {
    FeFiles files;
    for (const auto& [name, lines] : c.files) files.Add(name, lines);
    // The reader would find ".\A.FES": the cycle check stops it first.
    files.files[".\\A.FES"] = files.files["a.fes"];
    FeErrors errors;
    qnFEScriptSource source;
    qvrtest::Attach(source, files, errors);
    // Loading starts from the first file listed, so the order within a case matters. With a.fes
    // first, b.fes is the one whose third line closes the circle.
    ASSERT_EQ(source.LoadFile(c.files[0].first.c_str()), 1) << c.what;
    ASSERT_EQ(errors.lines.size(), 1u) << c.what;
    EXPECT_EQ(errors.lines[0], Sjis(c.expected_error)) << c.what;
    // Everything read before the cycle is kept, and only the closing name remains as text. In the
    // second case ".\A.FES" has to be recognised as a.fes although both the spelling and the case
    // differ.
    EXPECT_EQ(Texts(source), c.expected_lines) << c.what;
  }
}

TEST(FeSourceLoad, IncludesDeeperThanTheLimitAreRefused) {
  FeFiles files;
  // The chain has to reach the depth limit. If the limit were above 40, f39.fes would name a file
  // that does not exist and the message would be a read failure.
  for (int i = 0; i < 40; ++i) {
    files.Add("f" + std::to_string(i) + ".fes",
              {"#F" + std::to_string(i), "#INCLUDE", "f" + std::to_string(i + 1) + ".fes"});
  }
  FeErrors errors;
  qnFEScriptSource source;
  qvrtest::Attach(source, files, errors);
  ASSERT_EQ(source.LoadFile("f0.fes"), 1);
  ASSERT_EQ(errors.lines.size(), 1u);
  const std::string last = "f" + std::to_string(qn::kFEMaxIncludeDepth) + ".fes";
  EXPECT_EQ(errors.lines[0], Sjis("f" + std::to_string(qn::kFEMaxIncludeDepth - 1) +
                                  ".fes (3) : インクルードが深すぎます (" + last + ")"));
  EXPECT_EQ(source.HasBlock(("F" + std::to_string(qn::kFEMaxIncludeDepth - 1)).c_str()), 1);
  EXPECT_EQ(source.HasBlock(("F" + std::to_string(qn::kFEMaxIncludeDepth)).c_str()), 0);
}

// Each file includes the next one twice: without a bound on the whole the
// lines would double at every level.
TEST(FeSourceLoad, IncludesThatMultiplyStopAtTheLimitOfTheWhole) {
  FeFiles files;
  // Unbounded, 24 doublings of a 64-line leaf would give 2^24 * 64 = 1073741824 lines.
  const int levels = 24;
  for (int i = 0; i < levels; ++i) {
    const std::string next = "m" + std::to_string(i + 1) + ".fes";
    files.Add("m" + std::to_string(i) + ".fes", {"#INCLUDE", next, next});
  }
  std::vector<std::string> leaf(64, "x = 1");
  files.Add("m" + std::to_string(levels) + ".fes", leaf);
  FeErrors errors;
  qnFEScriptSource source;
  qvrtest::Attach(source, files, errors);
  ASSERT_EQ(source.LoadFile("m0.fes"), 1);
  EXPECT_FALSE(errors.lines.empty());
  // The line count alone would not show that the work stops, since reading could go on after the
  // list is full; the next check bounds the reader calls too.
  EXPECT_LE(static_cast<uint64_t>(source.LineCount()), qn::kFEMaxSourceLines);
  // A file that is read is asked for twice, once for its size and once for its bytes, so this
  // allows fewer than 70000 complete reads.
  EXPECT_LT(files.asked.size(), 2u * 70000u);
}

// One line of many one-line conditionals becomes three lines for each: the
// lines it adds count against the limit of the whole, and a line just
// inside it is split in full.
TEST(FeSourceLoad, LinesAddedBySplittingConditionalsCountAgainstTheLimit) {
  // A line with n conditionals becomes n "if" lines, one statement and n "endif" lines, and "#A"
  // adds one more: 2n + 2 in all. With a limit of 10, n would be 4 and the total 4 + 1 + 4 + 1 =
  // 10, exactly full.
  const auto ifs_in_limit = static_cast<size_t>((qn::kFEMaxSourceLines - 2) / 2);
  auto chain = [](size_t ifs) {
    std::string line;
    for (size_t i = 0; i < ifs; ++i) line += "if a ";
    return line + "x";
  };
  FeFiles files;
  FeErrors errors;
  // The text goes straight into the map instead of through Add, so the line breaks are exactly
  // those written here.
  files.files["in.fes"] = "#A\r\n" + chain(ifs_in_limit) + "\r\n";
  files.files["over.fes"] = "#A\r\n" + chain(ifs_in_limit + 1) + "\r\n";
  // Blank lines are dropped from the result, so only "x" would be left of this file. It is refused
  // all the same, which means the breaks count before the blanks are removed.
  files.files["breaks.fes"] = std::string(static_cast<size_t>(qn::kFEMaxSourceLines) + 1, '\n') + "x";
  qnFEScriptSource source;
  qvrtest::Attach(source, files, errors);
  ASSERT_EQ(source.LoadFile("in.fes"), 1);
  EXPECT_EQ(static_cast<uint64_t>(source.LineCount()), qn::kFEMaxSourceLines);
  // Offset 0 in a block is its header and the conditionals take offsets 1 to n, so the innermost
  // statement sits at n + 1.
  EXPECT_EQ(source.GetBlockLine("A", static_cast<int32_t>(ifs_in_limit) + 1, nullptr, 0), std::string("x"));
  EXPECT_EQ(source.LineInfo(source.LineCount() - 1)->line, 2);
  EXPECT_TRUE(errors.lines.empty());

  qnFEScriptSource refused;
  qvrtest::Attach(refused, files, errors);
  EXPECT_EQ(refused.LoadFile("over.fes"), 0);
  EXPECT_EQ(refused.LoadFile("breaks.fes"), 0);
  EXPECT_EQ(refused.LineCount(), 0);
  // When the top file itself breaks the limit the whole load fails, with the general read message
  // and no line number.
  EXPECT_EQ(errors.lines, SjisAll({"[NO FILE] (?) : ファイル読み込みに失敗 (over.fes)",
                                   "[NO FILE] (?) : ファイル読み込みに失敗 (breaks.fes)"}));
}

TEST(FeSourceLoad, IncludeNamesStayInsideTheGameFolders) {
  FeFiles files;
  FeErrors errors;
  files.Add("main.fes", {"#INCLUDE", "../secret.fes", "/etc/passwd", "sub\\..\\..\\x.fes", "C:\\x.fes", "#A"});
  // The forbidden files do exist in the map, so a name that got through would be read and would
  // show up as the LEAK block.
  files.Add("../secret.fes", {"#LEAK"});
  files.Add("/etc/passwd", {"#LEAK"});
  qnFEScriptSource source;
  qvrtest::Attach(source, files, errors);
  ASSERT_EQ(source.LoadFile("main.fes"), 1);
  // Both requests are for main.fes, one for the size and one for the bytes. The four names are
  // refused before the reader is called at all.
  EXPECT_EQ(files.asked, (std::vector<std::string>{"main.fes", "main.fes"}));
  EXPECT_EQ(errors.lines.size(), 4u);
  EXPECT_EQ(source.HasBlock("LEAK"), 0);
}

TEST(FeSourceLoad, IncludeNameRulesStepOverDoubleByteCharacters) {
  struct NameCase {
    std::string name;
    bool confined;
  };
  const NameCase cases[] = {
      {"a.fes", true},
      {"sub\\a.fes", true},
      {"sub/./a.fes", true},
      {"sub\\..\\a.fes", true},  // a ".." that stays inside
      {"a.fes.", true},
      {"...\\a.fes", false},
      {"..", false},
      {"../a.fes", false},
      {"sub\\..\\..\\a.fes", false},
      {"\\a.fes", false},
      {"/a.fes", false},
      {"c:a.fes", false},
      {"", false},
      // 表 is 95 5C: its trail byte is no separator, so "表.." is one part.
      {Sjis("表..\\a.fes"), true},
      {Sjis("ソ\\..\\..\\a.fes"), false},
  };
  // A ".." is allowed while the path does not climb above its start: "sub\..\a.fes" goes one down
  // and one up, while "sub\..\..\a.fes" goes up once more and is refused.
  for (const NameCase& c : cases) EXPECT_EQ(qn::fe::IsConfinedIncludeName(c.name.c_str()), c.confined) << c.name;

  // The key is what makes two spellings count as one file: letter case, the kind of slash and "."
  // parts make no difference, and the next check adds ".." parts and a trailing dot.
  EXPECT_EQ(qn::fe::IncludeKey("Sub\\.\\A.FES"), qn::fe::IncludeKey("sub/a.fes"));
  EXPECT_EQ(qn::fe::IncludeKey("X\\..\\Sub\\A.FES."), qn::fe::IncludeKey("sub/a.fes"));
  // ア is 83 41: its trail byte is not a letter to fold.
  EXPECT_EQ(qn::fe::IncludeKey(Sjis("ア.FES").c_str()), Sjis("ア.fes"));
  // The name is 95 5C 5C 61, where the first 5C belongs to the character and only the second is a
  // separator. Treating both as separators could make it equal to 95 2F 61, a different name.
  EXPECT_NE(qn::fe::IncludeKey(Sjis("表\\a").c_str()), qn::fe::IncludeKey("\x95/a"));
}

// The packed form: what a damaged or lying header does.
struct PackedCase {
  const char* what;
  // Aggregate in this order: the text, the packed size to claim, the unpacked size to claim,
  // whether to corrupt the stream, and the length to cut the image to.
  qvrauthor::PackedFesLayout layout;
  bool loads;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PackedCase. It makes a failing parameter print as its description.
void PrintTo(const PackedCase& c, std::ostream* out) { *out << c.what; }

class PackedTable : public ::testing::TestWithParam<PackedCase> {};

TEST_P(PackedTable, LoadsOrFailsWithTheReadMessage) {
  const PackedCase& c = GetParam();
  FeFiles files;
  FeErrors errors;
  files.files["p.fes"] = qvrauthor::BuildPackedFes(c.layout);
  qnFEScriptSource source;
  qvrtest::Attach(source, files, errors);
  EXPECT_EQ(source.LoadFile("p.fes"), c.loads ? 1 : 0) << c.what;
  if (c.loads) {
    EXPECT_TRUE(errors.lines.empty()) << c.what;
    EXPECT_GT(source.LineCount(), 0) << c.what;
  } else {
    // Whatever is wrong with the image, the caller sees the same single message, and the fresh
    // source stays empty.
    ASSERT_EQ(errors.lines.size(), 1u) << c.what;
    EXPECT_EQ(errors.lines[0], Sjis("[NO FILE] (?) : ファイル読み込みに失敗 (p.fes)")) << c.what;
    EXPECT_EQ(source.LineCount(), 0) << c.what;
  }
}

// The text has 49 bytes, so a claimed 200 is more than the stream can give. It also holds space
// runs, an include list and a one-line "if", each of which the plain-text path would rewrite.
const std::string kPackedText = "#START\r\n  x   y  \r\n#INCLUDE\r\nother.fes\r\nif(a) b\r\n";

INSTANTIATE_TEST_SUITE_P(
    Headers, PackedTable,
    ::testing::Values(
        PackedCase{"good", {kPackedText, std::nullopt, std::nullopt, false, std::nullopt}, true},
        PackedCase{"packed size past the file", {kPackedText, 4096u, std::nullopt, false, std::nullopt}, false},
        PackedCase{"unpacked size at the top of the range",
                   {kPackedText, std::nullopt, 0xFFFFFFFFu, false, std::nullopt},
                   false},
        PackedCase{
            "unpacked size over the limit", {kPackedText, std::nullopt, (16u << 20) + 1, false, std::nullopt}, false},
        PackedCase{
            "unpacked size above what the stream holds", {kPackedText, std::nullopt, 200u, false, std::nullopt}, false},
        PackedCase{"corrupt stream", {kPackedText, std::nullopt, std::nullopt, true, std::nullopt}, false},
        PackedCase{"truncated stream", {kPackedText, 14u, std::nullopt, false, 30u}, false},
        PackedCase{"header cut short", {kPackedText, std::nullopt, std::nullopt, false, 12u}, false}));

TEST(FeSourceLoad, PackedTextIsTakenAsItStands) {
  FeFiles files;
  FeErrors errors;
  files.files["p.fes"] = qvrauthor::BuildPackedFes({kPackedText, std::nullopt, std::nullopt, false, std::nullopt});
  qnFEScriptSource source;
  qvrtest::Attach(source, files, errors);
  ASSERT_EQ(source.LoadFile("p.fes"), 1);
  EXPECT_EQ(Texts(source), (std::vector<std::string>{"#START", "  x   y  ", "#INCLUDE", "other.fes", "if(a) b"}));
  // The include name in the packed text is never passed to the reader; the two requests are for
  // the image itself.
  EXPECT_TRUE(files.asked == (std::vector<std::string>{"p.fes", "p.fes"}));
  for (int32_t i = 0; i < source.LineCount(); ++i) {
    EXPECT_STREQ(source.LineInfo(i)->file, "") << i;
    EXPECT_EQ(source.LineInfo(i)->line, 0) << i;
  }
  // The block index is built over packed text as over plain text.
  EXPECT_EQ(source.BlockLength("START"), 2);
  // With the list not expanded, "#INCLUDE" is a block like any other: its header, "other.fes" and
  // "if(a) b" make 3.
  EXPECT_EQ(source.BlockLength("INCLUDE"), 3);
}

TEST(FeSourceLoad, APackedSizeOfZeroMakesTheImageText) {
  FeFiles files;
  FeErrors errors;
  files.files["p.fes"] = qvrauthor::BuildPackedFes({kPackedText, 0u, std::nullopt, false, std::nullopt});
  qnFEScriptSource source;
  qvrtest::Attach(source, files, errors);
  ASSERT_EQ(source.LoadFile("p.fes"), 1);
  // Taken as plain text, the image ends at its first NUL, so only the leading letters remain as a
  // line.
  EXPECT_EQ(Texts(source), (std::vector<std::string>{"FES"}));
}

TEST(FeSourceLoad, TheDefaultReaderReadsBelowTheCurrentFolderOnly) {
  qvrtest::TempDir dir;
  // The stored name differs from the requested "sub\menu.fes" in case and in slash, so the default
  // reader has to match both loosely.
  dir.WriteFile("game/Sub/Menu.fes", "#START\r\nx\r\n");
  dir.WriteFile("outside.fes", "#LEAK\r\n");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Join("game"));
  FeErrors errors;
  qnFEScriptSource source;
  source.SetErrorCallback(FeErrors::Capture, &errors);
  const int read = source.LoadFile("sub\\menu.fes");
  const int escaped = source.LoadFile("..\\outside.fes");
  const int absolute = source.LoadFile(dir.Join("outside.fes").c_str());
  // The working folder belongs to the whole process, so it is put back before any check runs. The
  // results are held in variables until then.
  std::filesystem::current_path(previous);
  EXPECT_EQ(read, 1);
  EXPECT_EQ(escaped, 0);
  EXPECT_EQ(absolute, 0);
  // The lines of the first load are still there after the two refused ones.
  EXPECT_EQ(Texts(source), (std::vector<std::string>{"#START", "x"}));
  EXPECT_EQ(errors.lines.size(), 2u);
}

// A script too large to be one is told as that, with its size, not as a
// file that cannot be read: a 64 MiB file on disk (sparse, so it costs no
// room), loaded itself and included, through the reader a source starts
// with.
TEST(FeSourceLoad, AScriptTooLargeIsToldWithItsSize) {
  qvrtest::TempDir dir;
  dir.WriteFile("game/main.fes", "#START\r\n#INCLUDE\r\nbig.fes\r\n");
  dir.WriteFile("game/big.fes", "");
  std::filesystem::resize_file(dir.Join("game/big.fes"), 64ull << 20);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Join("game"));
  FeErrors errors;
  qnFEScriptSource source;
  source.SetErrorCallback(FeErrors::Capture, &errors);
  // The order of the two loads fixes the order of the messages compared below. Loaded by itself,
  // the file has no line to be reported at and gets the whole limit of 16777216 bytes.
  const int whole = source.LoadFile("big.fes");
  const int including = source.LoadFile("main.fes");
  std::filesystem::current_path(previous);
  EXPECT_EQ(whole, 0);
  // The oversized include is reported at its line but main.fes still loads. Its own size is 8 + 10
  // + 9 = 27 bytes, line breaks included.
  EXPECT_EQ(including, 1);
  // An include has what is left of the limit once main.fes's 27 bytes are in.
  EXPECT_EQ(errors.lines,
            SjisAll({"[NO FILE] (?) : ファイルが大きすぎます (big.fes: 67108864 バイト、上限 16777216 バイト)",
                     "main.fes (3) : ファイルが大きすぎます (big.fes: 67108864 バイト、上限 16777189 "
                     "バイト)"}));
}

}  // namespace
