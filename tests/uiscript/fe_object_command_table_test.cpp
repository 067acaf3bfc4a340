// The object command table as a whole: its rows and their order, every name
// reaching its own row ahead of a named motion of the same name, the walking
// conventions over arrays with deleted elements, and every command run on
// every type of object without harm.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "script/script_object_set.h"
#include "tests/uiscript/fe_object_commands_fixture.h"
#include "uiscript/fe_image_objects.h"
#include "uiscript/fe_object_commands.h"
#include "uiscript/fe_object_types.h"
#include "uiscript/fe_script_request.h"
#include "uiscript/fe_transition_objects.h"

namespace {

using qvrtest::FeObjectCommands;

const char* const kObjectCommandNames[] = {
    "setid",   "getid",  "enable",   "disp",      "draw",    "wipe",  "getpos",  "stop",    "blend",      "load",
    "play",    "copy",   "delete",   "size",      "color",   "noact", "sndtbl",  "next",    "rev",        "repeat",
    "shuffle", "settbl", "loadlist", "loadlist2", "dispid",  "ptype", "setsave", "pos",     "pl",         "getpos2",
    "setact",  "page",   "getsize",  "ref",       "clip",    "lock",  "exist",   "max",     "keypos",     "attach",
    "getflag", "arc",    "mcarc",    "userfont",  "channel", "stype", "tone",    "tonetbl", "gettonetbl", "coordmode",
    "pend",    "mcpend", "setanm",   "anm",       "keyblock"};

TEST(FeObjectCommandTable, HoldsTheFiftyFiveRowsInOrderEndedByAnEmptyRow) {
  size_t rows = 0;
  while (qnFEObjectCommandTable[rows].handler) ++rows;
  ASSERT_EQ(rows, std::size(kObjectCommandNames));
  for (size_t i = 0; i < rows; ++i) {
    EXPECT_STREQ(qnFEObjectCommandTable[i].name, kObjectCommandNames[i]) << i;
    // Every name finds its own row: none is shadowed by an earlier one.
    EXPECT_EQ(FindFEObjectCommand(kObjectCommandNames[i]), &qnFEObjectCommandTable[i]) << kObjectCommandNames[i];
  }
  EXPECT_STREQ(qnFEObjectCommandTable[rows].name, "");
}

TEST(FeObjectCommandTable, NamesCompareExactly) {
  for (const char* word : {"Setid", "SETID", "set", "setid ", "loadlist3", "", "unknown"})
    EXPECT_EQ(FindFEObjectCommand(word), nullptr) << word;
  EXPECT_EQ(FindFEObjectCommand(nullptr), nullptr);
}

// A named motion of a script under a table name does not take the name: the
// row runs. A name the table lacks still reaches the named motion.
TEST_F(FeObjectCommands, TableRowsComeBeforeNamedMotions) {
  AddMotion("mv", "set H24 H152");
  Load({"#DEFINE", "IMAGE pic", "#SUBCOMMAND", "oneshot setid mv PX[0] : [0]", "oneshot slide mv PX[0] : [0]"});
  ASSERT_NE(context_.FindSubcommand("setid"), nullptr);
  auto* pic = qn::fe::AsImage(Find("pic"));
  Run("pic setid 4");
  EXPECT_EQ(pic->cell(), 4);
  EXPECT_EQ(pic->motions().size(), 0u);
  Run("pic slide 7");
  EXPECT_EQ(pic->motions().size(), 1u);
  // Neither a row nor a named motion: nothing, and the line goes on.
  EXPECT_EQ(Run("pic nosuchcommand 1 2 3"), 0);
}

// One walk table: arrays of four IMAGE elements whose element 1 is deleted,
// one array per case ("%s" in the line).
struct ObjectWalkCase {
  const char* line;
  std::vector<int32_t> cells;  // -9: the deleted element
};

TEST_F(FeObjectCommands, WalksStopAtAMissingElementOrSkipIt) {
  const ObjectWalkCase cases[] = {
      // each, stop: element 0 only, the walk ends at the deleted element.
      {"%s setid 7", {7, -9, 0, 0}},
      // each, skip: every element that exists.
      {"%s copy src", {0, -9, 0, 0}},
      // each, stop, through every element's type check.
      {"%s load f 5", {5, -9, 0, 0}},
      // one element named: that one alone.
      {"%s[2] setid 3", {0, -9, 3, 0}},
      // a deleted element named: nothing.
      {"%s[1] setid 3", {0, -9, 0, 0}},
  };
  std::vector<std::string> define{"#DEFINE", "IMAGE src"};
  for (size_t i = 0; i < std::size(cases); ++i) define.push_back("IMAGE arr" + std::to_string(i) + "[4]");
  Load(define);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "arr" + std::to_string(i);
    context_.RemoveObjects(name.c_str(), 1);
    char line[64];
    std::snprintf(line, sizeof line, cases[i].line, name.c_str());
    Run(line);
    for (int32_t e = 0; e < 4; ++e) {
      const qnFEScriptObjImage* image = qn::fe::AsImage(Find(name.c_str(), e));
      EXPECT_EQ(image ? image->cell() : -9, cases[i].cells[static_cast<size_t>(e)]) << line << " element " << e;
    }
  }
  // The skipping copy reached elements 0, 2 and 3.
  for (int32_t e : {0, 2, 3}) EXPECT_EQ(qn::fe::AsImage(Find("arr1", e))->copy_pending(), 1) << e;
}

// A command that acts on one element does nothing for a reference to every
// element of an array.
TEST_F(FeObjectCommands, OneElementCommandsIgnoreAWholeArray) {
  Load({"#DEFINE", "IMAGE pic[2]", "IMAGE solo"});
  qn::fe::AsImage(Find("pic", 0))->SetCell(4);
  qn::fe::AsImage(Find("solo"))->SetCell(6);
  SetVar(5, 99);
  Run("pic getid 5");
  EXPECT_EQ(Var(5), 99);
  Run("pic[0] getid 5");
  EXPECT_EQ(Var(5), 4);
  // A name with one element is that element.
  Run("solo getid 5");
  EXPECT_EQ(Var(5), 6);
}

// Every command, with no arguments, odd arguments and hostile ones, on an
// array holding every type of object and a deleted element: nothing breaks,
// and every line answers 0.
TEST_F(FeObjectCommands, EveryCommandOnEveryTypeIsHarmless) {
  std::vector<std::string> define{"#DEFINE"};
  for (int32_t type = 0; type < kFEObjTypeEnd; ++type) {
    if (type == kFEObjDraw || type == kFEObjWipe) continue;  // made by draw and wipe only
    define.push_back(std::string(qnFEObjectTypeTable[type].name) + " obj" + std::to_string(type) + "[3]");
  }
  define.push_back("PLANE pln");
  Load(define);
  const std::vector<std::string> argument_sets{"",
                                               "1",
                                               "-1 -1 -1 -1 -1 -1 -1 -1",
                                               "2147483647 2147483647 2147483647 2147483647 2147483647",
                                               "-2147483648 -2147483648 -2147483648 -2147483648",
                                               "pln 0 0 0 0",
                                               "[0-2147483647]",
                                               "1 [5-3] [-4-2] 7",
                                               "1 [0-2147483647]",
                                               "0 [-2147483648-2147483647]",
                                               "STOP",
                                               "NUM_O pln FLAG.-5:-1",
                                               "SSTR 1 2 3 4 5 6 7 8 9"};
  for (int32_t type = 0; type < kFEObjTypeEnd; ++type) {
    if (type == kFEObjDraw || type == kFEObjWipe) continue;
    const std::string name = "obj" + std::to_string(type);
    context_.RemoveObjects(name.c_str(), 1);
    for (const char* command : kObjectCommandNames) {
      if (std::strcmp(command, "delete") == 0) continue;
      for (const std::string& arguments : argument_sets) {
        for (const std::string& reference : {name, name + "[0]", name + "[1]", name + "[-1]", name + "[99]"})
          EXPECT_EQ(Run(reference + " " + command + " " + arguments), 0) << reference << " " << command;
      }
    }
    Run(name + " delete");
    EXPECT_EQ(Find(name.c_str(), 0), nullptr);
  }
}

// The commands every type takes: delete, and the transitions of a PLANE.
TEST_F(FeObjectCommands, DeleteStopsAtAMissingElementAndForgetsNames) {
  Load({"#DEFINE", "IMAGE pics[4]", "IMAGE solo"});
  context_.RemoveObjects("pics", 1);
  Run("pics delete");
  EXPECT_EQ(Find("pics", 0), nullptr);
  EXPECT_NE(Find("pics", 2), nullptr);  // the walk ended at element 1
  EXPECT_EQ(expr_.FindObject("pics", 0), 0);
  Run("pics[3] delete");
  EXPECT_EQ(Find("pics", 3), nullptr);
  EXPECT_NE(Find("pics", 2), nullptr);
  EXPECT_EQ(context_.objects().CountOf("pics"), 4);
  Run("solo delete");
  EXPECT_EQ(Find("solo"), nullptr);
}

TEST_F(FeObjectCommands, DrawAndWipeOnAPlane) {
  AddMotion("dummy", "end");
  Load({"#DEFINE", "PLANE pln", "PLANE plns[2]", "CPLANE cpl"});
  Run("cpl draw");
  Run("plns draw");  // one element only
  EXPECT_EQ(Find(qn::kFEDrawObjectName), nullptr);
  Run("pln draw 0");
  auto* draw = static_cast<qnFEScriptObjTransition*>(Find(qn::kFEDrawObjectName));
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw->frames(), 1);
  EXPECT_EQ(draw->parent(), Find("pln"));
  Run("plns[1] wipe 0 pattern");
  auto* wipe = static_cast<qnFEScriptObjWipe*>(Find(qn::kFEWipeObjectName));
  ASSERT_NE(wipe, nullptr);
  EXPECT_EQ(wipe->frames(), 0);
  EXPECT_STREQ(wipe->pattern_file(), "pattern");
  qnFEScriptRequest request;
  ASSERT_TRUE(context_.PopRequest(&request));
  EXPECT_EQ(request.kind, qn::kFERequestComposing);
  EXPECT_EQ(request.value, 1);
}

}  // namespace
