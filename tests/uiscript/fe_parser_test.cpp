// Reading a UI script's definition blocks: grids, objects, parameter lines,
// named motions and the preload list, with the exact messages of each error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "script/expr_engine.h"
#include "script/natives_resource_path.h"
#include "tests/uiscript/fe_source_fixture.h"
#include "uiscript/fe_script_context.h"

namespace {

using qvrtest::FeErrors;
using qvrtest::FeFiles;
using qvrtest::Sjis;

// "mot/<name>.mot" for a bare name, a name with a folder as it is.
int32_t ResolveMotions(const char* name, const char* category, char* destination, size_t capacity) {
  // A bare name gets the category as its folder and, if it has no dot, as its extension too. With
  // the category "mot", "fade" becomes "mot/fade.mot" and "pulse.mot" becomes "mot/pulse.mot".
  std::string path = name;
  if (path.find('/') == std::string::npos && path.find('\\') == std::string::npos) {
    path =
        std::string(category) + "/" + path + (path.find('.') == std::string::npos ? "." + std::string(category) : "");
  }
  // A path as long as the capacity is refused too, since the copy below also writes the closing
  // zero.
  if (path.size() >= capacity) return 0;
  std::memcpy(destination, path.c_str(), path.size() + 1);
  return 1;
}

// Each test gets a context with files kept in memory and a list that collects its error messages.
// Parse runs a script through the context; the test then looks at the objects, grids and motions
// it left behind and at the exact messages.
class FeParser : public ::testing::Test {
 protected:
  void SetUp() override {
    // The resolver is set through a free function, not on the context, so it would outlast the
    // test. TearDown takes it out again.
    qn::SetScriptResourceResolver(ResolveMotions);
    context_.SetReadCallback(FeFiles::Read, &files_);
    context_.SetErrorCallback(FeErrors::Capture, &errors_);
  }
  void TearDown() override { qn::SetScriptResourceResolver(nullptr); }

  // Parses a script of the lines (UTF-8).
  void Parse(const std::vector<std::string>& lines) {
    files_.Add("test.fes", lines);
    // A failed ASSERT ends only this helper; the test that called it goes on with whatever was
    // parsed.
    ASSERT_EQ(context_.ParseFile("test.fes"), 1);
  }
  std::vector<std::string> Errors() const { return errors_.lines; }

  FeFiles files_;
  FeErrors errors_;
  qnExprContext expr_{1024};
  // Declared last because it holds a pointer to expr_, and its callbacks point at files_ and
  // errors_. Members are destroyed in reverse order, so all three outlive the context.
  qnFEScriptContext context_{&expr_};
};

TEST_F(FeParser, DefinesObjectsAndNamesThemInExpressions) {
  // Set before parsing, because an element count is an expression worked out while the line is
  // read: with variable 1 at 1, t[#1+1] asks for 2 elements.
  expr_.SetVariable(1, 1);
  // Type names are accepted in either case, a second #DEFINE block adds to the first, and a count
  // of 0 still makes one element, as c shows.
  Parse({"#DEFINE", "image bg", "BUTTON btn[3]", "#DEFINE", "CHTABLE2 t[#1+1]", "image c[0]"});
  EXPECT_TRUE(Errors().empty());
  qnFEScriptObjTable& objects = context_.objects();
  ASSERT_NE(objects.Find("bg", 0), nullptr);
  EXPECT_EQ(objects.Find("bg", 0)->type(), kFEObjImage);
  EXPECT_EQ(objects.CountOf("btn"), 3);
  EXPECT_EQ(objects.Find("btn", 2)->type(), kFEObjButton);
  EXPECT_EQ(objects.Find("btn", 2)->parent(), objects.root());
  EXPECT_EQ(objects.CountOf("t"), 2);
  EXPECT_EQ(objects.CountOf("c"), 1);

  std::vector<std::string> awaiting;
  for (const qnFEAwaitingObject& a : context_.awaiting())
    awaiting.push_back(a.name + "[" + std::to_string(a.index) + "]");
  // New objects wait in the order of their definition, and within a name by rising index.
  EXPECT_EQ(awaiting, (std::vector<std::string>{"bg[0]", "btn[0]", "btn[1]", "btn[2]", "t[0]", "t[1]", "c[0]"}));

  // Makes this context's names the ones that expressions look up.
  context_.SelectScope();
  EXPECT_EQ(expr_.FindObject("btn", 1), objects.Find("btn", 1)->value());
  // Without this check the comparison above would also pass if both sides were 0.
  EXPECT_NE(expr_.FindObject("btn", 1), 0);
  EXPECT_EQ(expr_.Evaluate("btn[1]"), objects.Find("btn", 1)->value());
  EXPECT_EQ(objects.FromValue(expr_.FindObject("bg", 0)), objects.Find("bg", 0));
}

TEST_F(FeParser, DefineErrors) {
  struct Case {
    std::string line;
    std::vector<std::string> errors;
  };
  // Each line is tried after "many" already has three elements. A name of 32 letters is too long,
  // and an unclosed bracket gives two messages, first for the name and then for the whole line.
  const Case cases[] = {
      {"foo x", {"未定義のオブジェクトタイプです。 : foo x"}},
      {"IMAGE", {"オブジェクト名に不正があります。 : IMAGE"}},
      {"IMAGE [2]", {"オブジェクト名に不正があります。 : IMAGE [2]"}},
      {"IMAGE a[2", {"オブジェクト名が不正です > a[2", "オブジェクト名に不正があります。 : IMAGE a[2"}},
      {"IMAGE " + std::string(32, 'n'), {"オブジェクト名に不正があります。 : IMAGE " + std::string(32, 'n')}},
      // An explicit [-1] on a name with several elements.
      {"IMAGE many[-1]", {"配列数に不正があります。 : IMAGE many[-1]"}},
      // Counts refused only for their size name the file and line.
      {"IMAGE neg[-5]", {"d.fes (3) : 配列数に不正があります。 : IMAGE neg[-5]"}},
      {"IMAGE big[70000]", {"d.fes (3) : 配列数に不正があります。 : IMAGE big[70000]"}},
  };
  for (const Case& c : cases) {
    FeFiles files;
    FeErrors errors;
    qnExprContext expr(64);
    qnFEScriptContext context(&expr);
    context.SetReadCallback(FeFiles::Read, &files);
    context.SetErrorCallback(FeErrors::Capture, &errors);
    // The tested line is the third of the script, which is the 3 in "d.fes (3)". Adding a line
    // before it would change the expected messages.
    files.Add("d.fes", {"#DEFINE", "IMAGE many[3]", c.line});
    // A refused line does not fail the parse: the result is still 1, and the problem shows only in
    // the messages.
    ASSERT_EQ(context.ParseFile("d.fes"), 1);
    std::vector<std::string> expected;
    // The expected texts are written in UTF-8 here and converted, because the messages arrive in
    // Shift-JIS.
    for (const std::string& e : c.errors) expected.push_back(Sjis(e));
    EXPECT_EQ(errors.lines, expected) << c.line;
    // The root and the three elements of "many" make 4, so the refused line has added nothing. The
    // root does not wait for anything, hence 3 in the next check.
    EXPECT_EQ(context.objects().size(), 4u) << c.line;
    EXPECT_EQ(context.awaiting().size(), 3u) << c.line;
  }
}

// A few short lines may ask for an element count of work each: the blocks
// of one script make and set up a bounded number of elements in all.
TEST_F(FeParser, TheElementsOfOneScriptAreBounded) {
  const int32_t per_line = qn::kFEMaxElementsPerName;
  const auto lines_in_budget = static_cast<int32_t>(qn::kFEMaxParseElements / static_cast<uint64_t>(per_line));
  // The budget must be a whole number of full lines. With a remainder, the single element of
  // "IMAGE b" would still fit and the test would prove nothing.
  ASSERT_EQ(qn::kFEMaxParseElements % static_cast<uint64_t>(per_line), 0u);
  const std::string define = "IMAGE a[" + std::to_string(per_line) + "]";
  std::vector<std::string> lines = {"#DEFINE"};
  // The same name is defined again and again. Only the first line makes elements, yet each one
  // uses up its full count from the budget.
  for (int32_t i = 0; i < lines_in_budget; ++i) lines.push_back(define);
  lines.push_back("IMAGE b");
  Parse(lines);
  // The refused definition is the last line and lines count from 1, so its number equals the
  // number of lines.
  const std::string at = "test.fes (" + std::to_string(lines.size()) + ") : ";
  EXPECT_EQ(Errors(), (std::vector<std::string>{Sjis(at + "配列数に不正があります。 : IMAGE b")}));
  EXPECT_EQ(context_.objects().CountOf("b"), 0);
  EXPECT_EQ(context_.objects().CountOf("a"), per_line);

  FeFiles files;
  FeErrors errors;
  // A second context starts with its own full budget, although it shares the expression context.
  qnFEScriptContext context(&expr_);
  context.SetReadCallback(FeFiles::Read, &files);
  context.SetErrorCallback(FeErrors::Capture, &errors);
  lines = {"#DEFINE", define, "#OBJECT PRI"};
  // Starts at 1 because the definition has already used one share. A line "a 1" without an index
  // sets up all elements of the name and so costs a full share; after this loop the budget is
  // exactly used up.
  for (int32_t i = 1; i < lines_in_budget; ++i) lines.push_back("a 1");
  lines.push_back("a 1");
  // Names a single element, and even that is refused once nothing is left.
  lines.push_back("a[3] 1");
  files.Add("o.fes", lines);
  ASSERT_EQ(context.ParseFile("o.fes"), 1);
  // The last two lines are the refused ones. Counted from 1, the first of them has the number
  // size() - 1.
  const size_t first_refused = lines.size() - 1;
  EXPECT_EQ(errors.lines,
            (std::vector<std::string>{
                Sjis("o.fes (" + std::to_string(first_refused) + ") : 配列数に不正があります。 : a 1"),
                Sjis("o.fes (" + std::to_string(first_refused + 1) + ") : 配列数に不正があります。 : a[3] 1"),
            }));
}

TEST_F(FeParser, ParameterHeaderLeavesOutUnknownNamesAndStopsAtSixty) {
  qnFEParamHeader header{};
  context_.ParseParameterHeader("#OBJECT FILE BOGUS ID.D POS.5 KEY_R", &header);
  // Five names were given and two are unknown. The known ones move together without a gap, so
  // KEY_R sits in slot 2, and the slot after the last one holds -1.
  ASSERT_EQ(header.count, 3);
  // The suffix D selects a parameter of its own, while a suffix that is not known, as in POS.5,
  // makes the whole word unknown.
  EXPECT_EQ(header.ids[0], kFEParamFile);
  EXPECT_EQ(header.ids[1], 3);
  EXPECT_EQ(header.ids[2], kFEParamKeyR);
  EXPECT_EQ(header.ids[3], -1);
  EXPECT_EQ(Errors(),
            (std::vector<std::string>{Sjis("未知のパラメータです > BOGUS"), Sjis("未知のパラメータです > POS.5")}));

  std::string many = "#OBJECT";
  for (int i = 0; i < 62; ++i) many += " PRI";
  context_.ParseParameterHeader(many.c_str(), &header);
  // 62 names are cut to 60. The surplus gives one message for the whole header and not one for
  // each name, so the total is the two from the first header plus one.
  EXPECT_EQ(header.count, 60);
  ASSERT_EQ(Errors().size(), 3u);
  EXPECT_EQ(Errors()[2], Sjis("パラメータが多すぎます > " + many));
}

TEST_F(FeParser, ValueLinesFillTheRecord) {
  Parse({"#DEFINE", "IMAGE bg", "BUTTON btn[3]"});
  qnFEParamHeader header{};
  context_.ParseParameterHeader(
      "#OBJECT FILE IDN ID.D POS PL BLEND BASE SIZE VRAM PRI PRI_P DISP ENABLE DEFAULT COLOR STYPE CHANNEL "
      "KEY_U KEY_D POS2 SIZE2 TYPE KEYBLOCK TABLE GROUP SYSKEY PARENT",
      &header);
  ASSERT_EQ(header.count, 27);
  qnFEScriptParamRecord r;
  std::string name;
  int32_t index = 0;
  // The first word names the object and the rest are matched to the header by position: b.png goes
  // to FILE, 4 to IDN, 7 to ID.D, 10,-20 to POS, and so on. A word added or dropped in the middle
  // would shift every value after it.
  ASSERT_TRUE(context_.ParseParameterLine(header,
                                          "btn[1] b.png 4 7 10,-20 bg 128 1,2,3 64 1,2 5 6 1 0 dflt 0xFF00FF00 2 "
                                          "9 0 btn[2] pos[3] sz[1] 3 1,2 tbl.csv grp 8 anything",
                                          &r, &name, &index));
  EXPECT_EQ(name, "btn");
  EXPECT_EQ(index, 1);
  EXPECT_STREQ(r.file.c_str(), "b.png");
  EXPECT_EQ(r.idn, 4);
  EXPECT_EQ(r.ids[1], 7);
  // The flag bit matches the slot: the value 7 is in ids[1], so bit 1 is set, which is 0x2.
  EXPECT_EQ(r.id_flags, 0x2u);
  EXPECT_EQ(r.pos[0], 10);
  EXPECT_EQ(r.pos[1], -20);
  EXPECT_STREQ(r.pl.name.c_str(), "bg");
  // A name without brackets means element 0.
  EXPECT_EQ(r.pl.index, 0);
  EXPECT_EQ(r.blend, 128);
  EXPECT_EQ(r.base[2], 3);
  EXPECT_EQ(r.size[0], 64);
  EXPECT_EQ(r.vram[1], 2);
  EXPECT_EQ(r.pri, 5);
  EXPECT_EQ(r.pri_p, 6);
  EXPECT_EQ(r.disp, 1);
  EXPECT_EQ(r.enable, 0);
  EXPECT_STREQ(r.default_text.c_str(), "dflt");
  // The colour is held as a signed number, and 0xFF00FF00 does not fit a positive one, so it is
  // compared as unsigned.
  EXPECT_EQ(static_cast<uint32_t>(r.color), 0xFF00FF00u);
  EXPECT_EQ(r.stype, 2);
  EXPECT_EQ(r.channel, 9);
  // The word 0 stands for no link: the name is empty. The column still counts as given, since its
  // flag is not among those taken out below.
  EXPECT_STREQ(r.keys[0].name.c_str(), "");
  EXPECT_EQ(r.keys[0].index, 0);
  EXPECT_STREQ(r.keys[1].name.c_str(), "btn");
  EXPECT_EQ(r.keys[1].index, 2);
  // For POS2 and SIZE2 only the name is kept: the brackets of pos[3] and sz[1] are dropped.
  EXPECT_STREQ(r.pos2.c_str(), "pos");
  EXPECT_STREQ(r.size2.c_str(), "sz");
  EXPECT_EQ(r.type, 3);
  EXPECT_EQ(r.keyblock[0], 1);
  EXPECT_EQ(r.keyblock[1], 2);
  EXPECT_STREQ(r.table.c_str(), "tbl.csv");
  EXPECT_STREQ(r.group.c_str(), "grp");
  EXPECT_EQ(r.syskey, 8);
  // Every flag but PARENT's, POS z's, and the key links not in the header.
  const uint32_t expected_flags =
      0x3FFFFFFFu & ~(kFEParamFlagParent | kFEParamFlagPosZ | kFEParamFlagKeyL | kFEParamFlagKeyR);
  EXPECT_EQ(r.flags, expected_flags);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FeParser, ValuesThatDoNotParseOrFitStayUnset) {
  Parse({"#DEFINE", "IMAGE bg"});
  qnFEParamHeader header{};
  context_.ParseParameterHeader("#OBJECT POS BLEND FILE PRI SIZE", &header);
  struct Case {
    const char* line;
    uint32_t flags;
  };
  // The file name has 36 characters and does not fit its field. The 5 after it must still reach
  // PRI, so a refused word has to use up its column.
  const std::string long_file = "bg 1 1 " + std::string(32, 'f') + ".png 5";
  // A list is read up to the first number that fails: in 10,x,30 only x is set, and the 30 is not
  // taken. A fourth number is ignored, 2.5 is not accepted for BLEND, and words beyond the
  // header's columns are dropped.
  const Case cases[] = {
      {"bg 10,x,30", kFEParamFlagPosX},
      {"bg x,20", 0},
      {"bg 1,2,3,4 z", kFEParamFlagPosX | kFEParamFlagPosY | kFEParamFlagPosZ},
      {"bg 1 2.5", kFEParamFlagPosX},
      {"bg", 0},
      {"bg 1 2 f.png 3 4 5 6 7 8",
       kFEParamFlagPosX | kFEParamFlagBlend | kFEParamFlagFile | kFEParamFlagPri | kFEParamFlagSize},
      {long_file.c_str(), kFEParamFlagPosX | kFEParamFlagBlend | kFEParamFlagPri},
  };
  for (const Case& c : cases) {
    qnFEScriptParamRecord r;
    std::string name;
    int32_t index = 0;
    ASSERT_TRUE(context_.ParseParameterLine(header, c.line, &r, &name, &index)) << c.line;
    EXPECT_EQ(r.flags, c.flags) << c.line;
    // A value that was not set must keep the record's default, 255 for BLEND and an empty name for
    // FILE.
    if (!(c.flags & kFEParamFlagBlend)) {
      EXPECT_EQ(r.blend, 255) << c.line;
    }
    if (!(c.flags & kFEParamFlagFile)) {
      EXPECT_STREQ(r.file.c_str(), "") << c.line;
    }
  }
  // Only the overlong word is reported; numbers that do not parse pass without a message.
  EXPECT_EQ(Errors(), (std::vector<std::string>{Sjis("単語が長すぎます > " + long_file)}));
}

TEST_F(FeParser, ValueLinesReachTheElementsTheyName) {
  Parse({"#DEFINE", "BUTTON btn[3]", "IMAGE bg"});
  // Leaves a gap in the middle of the name, so that elements 0 and 2 exist and 1 does not.
  context_.objects().Delete(context_.objects().Find("btn", 1));
  struct Case {
    const char* line;
    std::vector<std::string> errors;
  };
  // "btn 1" means every element, so it reports the missing one, once. The message gives the bare
  // name even when the line had an index.
  const Case cases[] = {
      {"btn 1", {"未定義のオブジェクトです > btn"}},
      {"btn[1] 1", {"未定義のオブジェクトです > btn"}},
      {"btn[2] 1", {}},
      {"bg 1", {}},
      {"ghost 1", {"未定義のオブジェクトです > ghost"}},
      {"btn[9] 1", {"未定義のオブジェクトです > btn"}},
  };
  for (const Case& c : cases) {
    errors_.lines.clear();
    // The call answers 1 even if the object is unknown; that is told only through the messages.
    EXPECT_EQ(context_.ApplyParameterLine("#OBJECT PRI", c.line), 1) << c.line;
    std::vector<std::string> expected;
    for (const std::string& e : c.errors) expected.push_back(Sjis(e));
    EXPECT_EQ(errors_.lines, expected) << c.line;
  }
  errors_.lines.clear();
  // The answer is 0 when no column can be used: here the header has no known name, and below the
  // line itself is empty.
  EXPECT_EQ(context_.ApplyParameterLine("#OBJECT BOGUS", "btn 1"), 0);
  EXPECT_EQ(context_.ApplyParameterLine("#OBJECT PRI", ""), 0);
}

TEST_F(FeParser, TheObjectBlockReportsMissingObjectsAndSkipsLinesBeforeAHeader) {
  // Value lines count only under a header with at least one known parameter. ghost1 and ghost3
  // follow a bare #OBJECT and ghost4 follows a header whose only name is unknown, so all three are
  // passed over silently. Only ghost2 is looked up and reported.
  Parse({"#OBJECT", "ghost1 1", "#DEFINE", "IMAGE bg", "#OBJECT PRI", "bg 1", "ghost2 2", "#OBJECT", "ghost3 3",
         "#OBJECT BOGUS", "ghost4 4"});
  EXPECT_EQ(Errors(), (std::vector<std::string>{Sjis("未定義のオブジェクトです > ghost2"),
                                                Sjis("未知のパラメータです > BOGUS")}));
}

TEST_F(FeParser, AWordTooLongForItsFieldIsReportedAtItsLine) {
  const std::string long_line = "bg " + std::string(32, 'f') + ".png 3";
  Parse({"#DEFINE", "IMAGE bg", "#OBJECT FILE PRI", long_line});
  EXPECT_EQ(Errors(), (std::vector<std::string>{Sjis("test.fes (4) : 単語が長すぎます > " + long_line)}));
  // At run time there is no line of the file to name.
  errors_.lines.clear();
  // The overlong word does not make the call fail: the rest of the line is still applied, so the
  // answer is 1.
  EXPECT_EQ(context_.ApplyParameterLine("#OBJECT FILE", long_line.c_str()), 1);
  EXPECT_EQ(Errors(), (std::vector<std::string>{Sjis("単語が長すぎます > " + long_line)}));
}

// An object that keeps every record its set-up is given.
class SetUpProbe : public qnFEScriptObjBase {
 public:
  explicit SetUpProbe(qnFEScriptObjBase* parent) : qnFEScriptObjBase(parent) { SetType(kFEObjImage); }
  void SetUpFromParameters(const qnFEScriptParamRecord& record) override { records.push_back(record); }
  std::vector<qnFEScriptParamRecord> records;
};

TEST_F(FeParser, TheRecordGoesToTheSetUpOfTheObjectsClass) {
  SetUpProbe probe(nullptr);
  qnFEParamHeader header{};
  context_.ParseParameterHeader("#OBJECT FILE POS", &header);
  qnFEScriptParamRecord record;
  std::string name;
  int32_t index = 0;
  ASSERT_TRUE(context_.ParseParameterLine(header, "probe a.png 3,4", &record, &name, &index));
  context_.ApplyParameterRecord(record, &probe);
  // A null object is accepted and ignored; the count of 1 below belongs to the call before.
  context_.ApplyParameterRecord(record, nullptr);
  ASSERT_EQ(probe.records.size(), 1u);
  EXPECT_STREQ(probe.records[0].file.c_str(), "a.png");
  EXPECT_EQ(probe.records[0].pos[1], 4);
  // Two numbers for POS set the x and y flags and leave z's clear.
  EXPECT_EQ(probe.records[0].flags, kFEParamFlagFile | kFEParamFlagPosX | kFEParamFlagPosY);
}

TEST_F(FeParser, Subcommands) {
  // The words are the type, the name, the motion file, the channels, then after the colon the
  // values. A bracketed number after the colon refers to a channel by its position before it.
  Parse({"#SUBCOMMAND", "oneshot fadein fade CA[255] px : [0] [1] cxr 5 CA cxg cxb cxa", "continue pulse pulse.mot",
         "oneshot fadein other", "#SUBCOMMAND", "oneshot odd f QQ[7] BX : [0] 12"});
  EXPECT_EQ(Errors(), (std::vector<std::string>{Sjis("未定義のパラメータです : QQ[7]")}));
  // Four lines give three motions, because "fadein" is defined twice. The file checked below is
  // fade.mot, so the first definition stays, and the second is dropped without a message.
  ASSERT_EQ(context_.subcommand_count(), 3u);

  const qnFESubcommand* fade = context_.FindSubcommand("fadein");
  ASSERT_NE(fade, nullptr);
  EXPECT_STREQ(fade->motion_file.c_str(), "mot/fade.mot");
  EXPECT_EQ(fade->continue_flag, 0);
  ASSERT_EQ(fade->channel_count, 2);
  EXPECT_EQ(fade->channel_ids[0], 37);
  EXPECT_EQ(fade->channel_ids[1], 8);
  EXPECT_STREQ(fade->default_texts[0].c_str(), "255");
  // A channel written without brackets gets the default text "-1".
  EXPECT_STREQ(fade->default_texts[1].c_str(), "-1");
  ASSERT_EQ(fade->value_count, 8);
  // A bracketed reference has kind 0 with the channel's position as its number. The plain 5 has
  // kind 45 with the 5 as its number. A channel name such as CA has that channel's id, 37, as its
  // kind and 0 as its number.
  const int32_t kinds[] = {0, 0, 43, 45, 37, 42, 41, 44};
  const int32_t numbers[] = {0, 1, 0, 5, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(fade->value_kinds[i], kinds[i]) << i;
    EXPECT_EQ(fade->value_numbers[i], numbers[i]) << i;
  }

  const qnFESubcommand* pulse = context_.FindSubcommand("pulse");
  ASSERT_NE(pulse, nullptr);
  EXPECT_EQ(pulse->continue_flag, 1);
  EXPECT_EQ(pulse->channel_count, 0);
  EXPECT_EQ(pulse->value_count, 0);
  EXPECT_STREQ(pulse->motion_file.c_str(), "mot/pulse.mot");

  // An unknown channel keeps its slot with channel 0 and no default text.
  const qnFESubcommand* odd = context_.FindSubcommand("odd");
  ASSERT_NE(odd, nullptr);
  ASSERT_EQ(odd->channel_count, 2);
  // The slot has to stay because references count positions: without it, BX would move from
  // position 1 to 0 and [0] would mean another channel.
  EXPECT_EQ(odd->channel_ids[0], 0);
  EXPECT_STREQ(odd->default_texts[0].c_str(), "");
  EXPECT_EQ(odd->channel_ids[1], 1);
  EXPECT_EQ(odd->value_numbers[1], 12);
}

TEST_F(FeParser, SubcommandLinesThatDoNotFitTheRecordAreRefused) {
  std::string channels;
  for (int i = 0; i < 17; ++i) channels += " BX";
  std::string values;
  for (int i = 0; i < 17; ++i) values += " 1";
  // Each line breaks one rule: no motion file, a reference past the channels, a negative one, one
  // that is no number, one with no channels at all, a default text of 16 characters, 17 channels,
  // 17 values, a path too long once resolved, and an unclosed bracket.
  const std::string lines[] = {
      "oneshot a",
      "oneshot slot f BX : [1]",
      "oneshot neg f BX : [-1]",
      "oneshot word f BX : [x]",
      "oneshot nochannel f : [0]",
      "oneshot text f BX[0123456789abcdef] : [0]",
      "oneshot channels f" + channels + " : [0]",
      "oneshot values f BX :" + values,
      "oneshot path " + std::string(28, 'p'),
      "oneshot open f BX[1 : [0]",
  };
  for (const std::string& line : lines) {
    FeFiles files;
    FeErrors errors;
    qnFEScriptContext context(&expr_);
    context.SetReadCallback(FeFiles::Read, &files);
    context.SetErrorCallback(FeErrors::Capture, &errors);
    files.Add("s.fes", {"#SUBCOMMAND", line});
    ASSERT_EQ(context.ParseFile("s.fes"), 1);
    // A refused line leaves no partly filled motion behind.
    EXPECT_EQ(context.subcommand_count(), 0u) << line;
    ASSERT_FALSE(errors.lines.empty()) << line;
    // Only the last message is compared, since a line may first report a more exact cause, and the
    // one for the whole line closes the report.
    EXPECT_EQ(errors.lines.back(), Sjis("#SUBCOMMAND定義に不正があります。 : " + line)) << line;
  }
  FeFiles files;
  FeErrors errors;
  qnFEScriptContext context(&expr_);
  context.SetReadCallback(FeFiles::Read, &files);
  context.SetErrorCallback(FeErrors::Capture, &errors);
  files.Add("s.fes", {"#SUBCOMMAND", "blink a f"});
  ASSERT_EQ(context.ParseFile("s.fes"), 1);
  // An unknown motion type gets its own message, and the general one for the line does not follow.
  EXPECT_EQ(errors.lines, (std::vector<std::string>{Sjis("未知のモーションタイプです : blink")}));
}

TEST_F(FeParser, KeyBlocks) {
  // The first number selects the grid, then come columns and rows, then up, down, left and right.
  // Grid 2 is given twice and its second line sets it to 5,6 with up at 1. Numbers 7 and -1 are
  // outside the three grids and are ignored without a message.
  Parse({"#KEYBLOCK 3", "0 4,2 -1,1,-1,2", "1 3", "2 x,1 0", "2 5,6 1,x", "7 1,1", "-1 1,1", "#KEYBLOCK", "1 9,9"});
  const std::vector<qnFEKeyBlock>& grids = context_.key_blocks();
  ASSERT_EQ(grids.size(), 3u);
  auto fields = [](const qnFEKeyBlock& b) {
    return std::vector<int32_t>{b.columns, b.rows, b.up, b.down, b.left, b.right};
  };
  EXPECT_EQ(fields(grids[0]), (std::vector<int32_t>{4, 2, -1, 1, -1, 2}));
  // Only the columns were given, so rows stays 0 and the four links stay -1. The line "1 9,9" has
  // no effect, as it stands under a header without a count.
  EXPECT_EQ(fields(grids[1]), (std::vector<int32_t>{3, 0, -1, -1, -1, -1}));
  EXPECT_EQ(fields(grids[2]), (std::vector<int32_t>{5, 6, 1, -1, -1, -1}));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FeParser, KeyBlockHeadersThatGiveNoGrids) {
  struct Case {
    std::vector<std::string> lines;
    size_t errors;
  };
  // A missing, zero, negative or unreadable count gives no grids and no message. Only the huge
  // count is reported, and it must be refused before memory is set aside for it.
  const Case cases[] = {
      {{"#START"}, 0},       {{"#KEYBLOCK"}, 0},   {{"#KEYBLOCK 0", "0 1,1"}, 0},
      {{"#KEYBLOCK -2"}, 0}, {{"#KEYBLOCK x"}, 0}, {{"#KEYBLOCK 2000000000", "0 1,1"}, 1},
  };
  for (const Case& c : cases) {
    FeFiles files;
    FeErrors errors;
    qnFEScriptContext context(&expr_);
    context.SetReadCallback(FeFiles::Read, &files);
    context.SetErrorCallback(FeErrors::Capture, &errors);
    files.Add("k.fes", c.lines);
    ASSERT_EQ(context.ParseFile("k.fes"), 1);
    // ParseFile has already read the key blocks once, and this call reads them again from the same
    // source.
    EXPECT_EQ(context.ParseKeyBlocks(), 0) << c.lines[0];
    EXPECT_TRUE(context.key_blocks().empty()) << c.lines[0];
    // Twice the count, because the same header was reported by both passes.
    EXPECT_EQ(errors.lines.size(), 2 * c.errors) << c.lines[0];
  }
}

TEST_F(FeParser, PreloadEntriesSkipHeaders) {
  // Entries are numbered across both #PRELOAD blocks, and the lines under #MAIN are not counted,
  // so b.png is entry 1.
  Parse({"#PRELOAD", "a.png", "#MAIN", "x", "#PRELOAD", "b.png"});
  char entry[64];
  EXPECT_EQ(context_.GetPreloadEntry(0, entry, sizeof entry), 1);
  EXPECT_STREQ(entry, "a.png");
  EXPECT_EQ(context_.GetPreloadEntry(1, entry, sizeof entry), 1);
  EXPECT_STREQ(entry, "b.png");
  EXPECT_EQ(context_.GetPreloadEntry(2, entry, sizeof entry), 0);
  EXPECT_EQ(context_.GetPreloadEntry(-1, entry, sizeof entry), 0);
  char small[4];
  // "a.png" needs 6 bytes with its closing zero. A buffer that is too small makes the call answer
  // 0.
  EXPECT_EQ(context_.GetPreloadEntry(0, small, sizeof small), 0);

  // Another script in the same source: a block of the same length, other entries.
  files_.Add("other.fes", {"#PRELOAD", "c.png", "d.png", "e.png"});
  // The source is swapped below the context, without ParseFile. The lookup therefore has to follow
  // what the source holds now: positions remembered from the first script would give wrong
  // entries.
  context_.source().Clear();
  ASSERT_EQ(context_.source().LoadFile("other.fes"), 1);
  EXPECT_EQ(context_.GetPreloadEntry(0, entry, sizeof entry), 1);
  EXPECT_STREQ(entry, "c.png");
  EXPECT_EQ(context_.GetPreloadEntry(2, entry, sizeof entry), 1);
  EXPECT_STREQ(entry, "e.png");
  EXPECT_EQ(context_.GetPreloadEntry(3, entry, sizeof entry), 0);
  // A script loaded in front adds its entries before them.
  files_.Add("front.fes", {"#PRELOAD", "z.png"});
  ASSERT_EQ(context_.source().LoadFile("front.fes"), 1);
  EXPECT_EQ(context_.GetPreloadEntry(0, entry, sizeof entry), 1);
  EXPECT_STREQ(entry, "z.png");
  // The order is now z, c, d, e, so e.png has moved from entry 2 to entry 3.
  EXPECT_EQ(context_.GetPreloadEntry(3, entry, sizeof entry), 1);
  EXPECT_STREQ(entry, "e.png");
}

TEST_F(FeParser, ParseFileNeedsANameAndAReadableFile) {
  EXPECT_EQ(context_.ParseFile(nullptr), 0);
  EXPECT_EQ(context_.ParseFile(""), 0);
  EXPECT_EQ(context_.ParseFile("missing.fes"), 0);
  // Just one message for three failed calls: a null or empty name is turned down silently. No
  // script is open at that point, so the message has a placeholder for the file and the line.
  EXPECT_EQ(Errors(), (std::vector<std::string>{Sjis("[NO FILE] (?) : ファイル読み込みに失敗 (missing.fes)")}));
}

TEST_F(FeParser, RunTimeDefinitionsTakeTheirParent) {
  Parse({"#DEFINE", "PLANE p"});
  qnFEScriptObjBase* plane = context_.objects().Find("p", 0);
  ASSERT_EQ(context_.DefineObjects("item", kFEObjImage, 2, plane), 1);
  EXPECT_EQ(context_.objects().Find("item", 1)->parent(), plane);
  // New objects go to the end of the queue, so the last entry is the second element, index 1.
  EXPECT_EQ(context_.awaiting().back().name, "item");
  EXPECT_EQ(context_.awaiting().back().index, 1);
  // The name can be used in expressions straight after the definition, with no SelectScope call in
  // this test.
  EXPECT_EQ(expr_.FindObject("item", 1), context_.objects().Find("item", 1)->value());
  // The end marker of the types is not a type that can be made, and a negative count is refused in
  // the same way.
  EXPECT_EQ(context_.DefineObjects("bad", kFEObjTypeEnd, 1, plane), 0);
  EXPECT_EQ(context_.DefineObjects("bad", kFEObjImage, -3, plane), 0);
}

TEST_F(FeParser, ARedefinitionQueuesOnlyTheElementsItMakes) {
  // The second btn line asks for three elements where two exist, so only btn[2] is made, and the
  // first two remain buttons. Defining bg again makes nothing.
  Parse({"#DEFINE", "BUTTON btn[2]", "IMAGE btn[3]", "IMAGE bg", "IMAGE bg"});
  std::vector<std::string> awaiting;
  for (const qnFEAwaitingObject& a : context_.awaiting())
    awaiting.push_back(a.name + "[" + std::to_string(a.index) + "]");
  EXPECT_EQ(awaiting, (std::vector<std::string>{"btn[0]", "btn[1]", "btn[2]", "bg[0]"}));
  EXPECT_EQ(context_.objects().Find("btn", 1)->type(), kFEObjButton);

  // A transition object is made again under its name once the last one is
  // gone: the new one awaits its engine side and takes over the name.
  qnFEScriptObjBase* plane = context_.objects().Find("bg", 0);
  // Emptied so that the sizes below count only the transition objects.
  context_.awaiting().clear();
  ASSERT_EQ(context_.DefineObjects("__drawobj__", kFEObjDraw, 1, plane), 1);
  // The object still exists, so this call succeeds without making or queueing anything.
  ASSERT_EQ(context_.DefineObjects("__drawobj__", kFEObjDraw, 1, plane), 1);
  EXPECT_EQ(context_.awaiting().size(), 1u);
  context_.objects().Delete(context_.objects().Find("__drawobj__", 0));
  ASSERT_EQ(context_.DefineObjects("__drawobj__", kFEObjDraw, 1, plane), 1);
  // Deleting the object did not take its entry out of the queue: the first entry is still there
  // beside the new one.
  EXPECT_EQ(context_.awaiting().size(), 2u);
  EXPECT_EQ(expr_.FindObject("__drawobj__", 0), context_.objects().Find("__drawobj__", 0)->value());
  EXPECT_EQ(context_.DefineObjects("huge", kFEObjImage, 0x7FFFFFFF, plane), 0);
}

TEST_F(FeParser, EachContextNamesObjectsInItsOwnScope) {
  Parse({"#DEFINE", "IMAGE bg"});
  // Shares the expression context with context_, and both define a "bg", so the name alone does
  // not say which object is meant.
  qnFEScriptContext other(&expr_);
  ASSERT_EQ(other.DefineObjects("bg", kFEObjImage, 1, other.objects().root()), 1);
  // Selected again after the other context has made its own "bg", to show that a later definition
  // elsewhere does not take the name away for good.
  context_.SelectScope();
  EXPECT_EQ(expr_.FindObject("bg", 0), context_.objects().Find("bg", 0)->value());
  other.SelectScope();
  EXPECT_EQ(expr_.FindObject("bg", 0), other.objects().Find("bg", 0)->value());
}

}  // namespace
