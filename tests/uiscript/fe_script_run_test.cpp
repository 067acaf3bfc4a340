// Running UI scripts: the main run over frames and its waits, the skip
// rules, the flow commands, event runs, and the limits that stop a runaway
// script without holding the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/expr_engine.h"
#include "script/string_variables.h"
#include "tests/uiscript/fe_source_fixture.h"
#include "uiscript/fe_format.h"
#include "uiscript/fe_script_context.h"

namespace {

using qvrtest::FeErrors;
using qvrtest::FeFiles;
using qvrtest::Sjis;

// Runs small UI scripts frame by frame and reads the outcome from script variables, the run state
// and the captured errors. Load hands the lines to files_ and parses them through the read
// callback, so the callbacks set in SetUp must be in place first. FrameEvent then drives the main
// run with absolute frame numbers, while RunEvent and RunObjectEvent run a block beside it. Both
// kinds of run work on the same variables in expr_, and an event can leave a click or a new block
// behind for the main run. Many scripts end in a long wait so that the block does not start over
// and blur the counts.
class FeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.SetReadCallback(FeFiles::Read, &files_);
    context_.SetErrorCallback(FeErrors::Capture, &errors_);
    context_.SetScriptName("run.fes");
  }

  void Load(const std::vector<std::string>& lines) {
    files_.Add("run.fes", lines);
    ASSERT_EQ(context_.ParseFile("run.fes"), 1);
  }
  // Runs frames first .. last; the value of variable v after each.
  std::vector<int32_t> Frames(int32_t first, int32_t last, int32_t v = 1) {
    std::vector<int32_t> out;
    for (int32_t t = first; t <= last; ++t) {
      context_.FrameEvent(t);
      out.push_back(expr_.GetVariable(v));
    }
    return out;
  }
  int32_t Var(int32_t i) const { return expr_.GetVariable(i); }

  FeFiles files_;
  FeErrors errors_;
  // Declared before context_, which is built on its address and must be destroyed first.
  qnExprContext expr_{64};
  qnFEScriptContext context_{&expr_};
};

TEST_F(FeRun, BlockWithoutWaitRunsOncePerFrameFromLineOne) {
  Load({"#START", "$1 = $1 + 1", "$2 = $2 + 10"});
  EXPECT_EQ(Frames(1, 3), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(Var(2), 30);
  EXPECT_EQ(context_.run().line, 1);
}

TEST_F(FeRun, WaitFramesResumesAtTheFrameTimeAndTheBlockEndCostsAFrame) {
  // Frame 1 counts and waits to frame 4; frame 4 finds the block's end and
  // starts it again at frame 5.
  Load({"#START", "$1 = $1 + 1", "wait 3"});
  // The second round follows the same steps: frame 5 counts and waits to 5 + 3 = 8, frame 8 finds
  // the end, and frame 9 counts again.
  EXPECT_EQ(Frames(1, 9), (std::vector<int32_t>{1, 1, 1, 1, 2, 2, 2, 2, 3}));
}

TEST_F(FeRun, WaitZeroGoesOnAtOnce) {
  Load({"#START", "$1 = $1 + 1", "wait 0", "$1 = $1 + 1", "wait 100"});
  // Both additions happen in frame 1, so the value is already 2; the closing wait holds the block
  // there.
  EXPECT_EQ(Frames(1, 1), (std::vector<int32_t>{2}));
}

// A main block runs again every frame, and a line too long for the line
// buffer with it: the line is reported the first time, by its head, and the
// rest of the block runs every frame as before. The line may be too long as
// it stands or only once its string variable is expanded.
TEST_F(FeRun, ALineTooLongToRunIsReportedOnceByItsHeadAndTheBlockGoesOnEveryFrame) {
  qnStrVarTable vars;
  // The script line "$str1" is short, but expands to 600 bytes. Its error quotes the line as
  // written, not the expanded text.
  vars.Set(1, std::string(600, 'v').c_str());
  context_.AttachStrVarTable(&vars);
  Load({"#START", std::string(4u << 20, 'x'), "$str1", "$1 = $1 + 1"});
  // A last value of 300 proves that the counting line ran in each of the 300 frames, although two
  // lines ahead of it were refused.
  EXPECT_EQ(Frames(1, 300).back(), 300);
  EXPECT_EQ(errors_.lines,
            (std::vector<std::string>{"run.fes (2) : " + Sjis("行が長すぎます > ") +
                                          std::string(qn::fe::kQuoteHeadBytes, 'x') + "... (4194304 bytes)",
                                      "run.fes (3) : " + Sjis("行が長すぎます > ") + "$str1"}));
}

struct SkipCase {
  const char* keyskip;  // the keyskip line, or "" for none
  bool click;
  bool held;
  bool skipped;
};

class FeRunSkip : public FeRun, public ::testing::WithParamInterface<SkipCase> {};

// Frame 1 waits until frame 101, so $2 can be set in frame 2 only if the click or key cut that
// wait short. The second wait keeps the block from running on.
TEST_P(FeRunSkip, AClickOrTheHeldKeyEndsAFrameWaitAsTheKeyskipFlagsSay) {
  const SkipCase& c = GetParam();
  std::vector<std::string> lines = {"#START"};
  // Goes in ahead of the first wait, so that the flags are in force when it is checked.
  if (*c.keyskip) lines.push_back(c.keyskip);
  lines.insert(lines.end(), {"$1 = $1 + 1", "wait 100", "$2 = 1", "wait 100"});
  Load(lines);
  context_.FrameEvent(1);
  ASSERT_EQ(Var(1), 1);
  context_.run().click_pending = c.click;
  context_.run().held = c.held;
  context_.FrameEvent(2);
  EXPECT_EQ(Var(2), c.skipped ? 1 : 0);
}

// Without a keyskip line a click is enough. When several flags stand on one line the later one
// wins, as OFF ON shows. With ctrl neither the click nor the held key is enough alone: both are
// needed.
INSTANTIATE_TEST_SUITE_P(
    Rules, FeRunSkip,
    ::testing::Values(SkipCase{"", true, false, true}, SkipCase{"", false, false, false},
                      SkipCase{"keyskip off", true, false, false}, SkipCase{"keyskip 0", true, false, false},
                      SkipCase{"keyskip OFF ON", true, false, true}, SkipCase{"keyskip ctrl", true, false, false},
                      SkipCase{"keyskip ctrl", true, true, true}, SkipCase{"keyskip ctrl", false, true, false}));

TEST_F(FeRun, FrameCountWaitCountsFromTheReferenceFrameAndResetFrameStartsAgain) {
  Load({"#START", "$1 = $1 + 1", "wait frame 3", "$2 = _FRAME_", "reset_frame", "wait frame 2", "$3 = 1", "wait 1000"});
  // The reference frame becomes 9, so the count of 3 has passed at 12.
  context_.FrameEvent(10);
  EXPECT_EQ(context_.GetVariable("_FRAME_"), 1);
  context_.FrameEvent(11);
  EXPECT_EQ(Var(2), 0);
  context_.FrameEvent(12);
  // $2 took the count at the moment the wait ended: 12 - 9 = 3.
  EXPECT_EQ(Var(2), 3);
  // reset_frame: frame 13 becomes the new reference's next frame.
  context_.FrameEvent(13);
  EXPECT_EQ(context_.GetVariable("_FRAME_"), 1);
  EXPECT_EQ(Var(3), 0);
  context_.FrameEvent(14);
  // The reference is now 12, so the count of 2 is reached at frame 14.
  EXPECT_EQ(Var(3), 1);
}

TEST_F(FeRun, FrameCountWaitEndsOnAClickWhenKeyskipIsOn) {
  Load({"#START", "wait frame 50", "$1 = 1", "wait 1000"});
  context_.FrameEvent(1);
  context_.FrameEvent(2);
  EXPECT_EQ(Var(1), 0);
  // Without the click the wait would last until the count reaches 50; no keyskip line is needed,
  // since skipping is on from the start.
  context_.run().click_pending = true;
  context_.FrameEvent(3);
  EXPECT_EQ(Var(1), 1);
  EXPECT_FALSE(context_.run().click_pending);  // used up at the frame's end
}

TEST_F(FeRun, KeyskipContKeepsTheClickForTheNextFrame) {
  Load({"#START", "keyskip cont", "wait 1000"});
  context_.FrameEvent(1);
  context_.run().click_pending = true;
  context_.FrameEvent(2);
  // Unlike in the plain case above, the end of the frame leaves the click set.
  EXPECT_TRUE(context_.run().click_pending);
}

TEST_F(FeRun, MotionWaitWithNothingMovingGoesOnFromTheNextFrame) {
  Load({"#START", "$1 = $1 + 1", "wait", "$2 = $2 + 1", "wait 1000"});
  context_.FrameEvent(1);
  EXPECT_EQ(context_.run().wait_state, -1);
  context_.FrameEvent(2);
  EXPECT_EQ(Var(2), 0);
  // Frame 2 only finds that nothing moves and clears the wait; the line after it has to wait for
  // frame 3.
  EXPECT_EQ(context_.run().wait_state, 0);
  context_.FrameEvent(3);
  EXPECT_EQ(Var(2), 1);
}

TEST_F(FeRun, WaitOnAStillObjectEndsNextFrameAndAnUnknownWordIsAValue) {
  Load({"#DEFINE", "image pic[3]", "#START", "wait pic", "$1 = 1", "wait nothing_here", "$2 = 1", "wait 1000"});
  context_.FrameEvent(1);
  EXPECT_EQ(context_.run().wait_state, -4);
  EXPECT_STREQ(context_.run().wait_object.c_str(), "pic");
  // No element was named, so the wait is for the object as a whole, stored as -1.
  EXPECT_EQ(context_.run().wait_element, -1);
  context_.FrameEvent(2);
  // Here the line after the wait runs in the same frame that ends it, unlike after a wait without
  // an argument.
  EXPECT_EQ(Var(1), 1);
  // "nothing_here" is no object: its value (0) goes on at once.
  EXPECT_EQ(Var(2), 1);
}

TEST_F(FeRun, YieldStopsTheRunAndTheRepeatedFrameGoesOnAfterIt) {
  Load({"#START", "$1 = 1", "exit ($1+4)", "$2 = 1", "execfes child.fes", "execqns op.qns", "$3 = 1", "wait 1000"});
  context_.FrameEvent(1);
  EXPECT_TRUE(context_.run().yield);
  EXPECT_EQ(Var(2), 0);
  qnFEScriptRequest request;
  ASSERT_TRUE(context_.PopRequest(&request));
  EXPECT_EQ(request.kind, qn::kFERequestExit);
  // The value is worked out when the line runs: $1 is 1, so 1 + 4 = 5.
  EXPECT_EQ(request.value, 5);
  EXPECT_FALSE(context_.PopRequest(&request));

  // The caller has to clear the yield before the run can go on. The three commands each yield, so
  // frame 1 is given three more times: up to execfes, up to execqns, and on to $3. The requests
  // come out in the order they were made.
  context_.run().yield = false;
  context_.FrameEvent(1);
  EXPECT_EQ(Var(2), 1);
  context_.run().yield = false;
  context_.FrameEvent(1);
  context_.run().yield = false;
  context_.FrameEvent(1);
  EXPECT_EQ(Var(3), 1);
  ASSERT_TRUE(context_.PopRequest(&request));
  EXPECT_EQ(request.kind, qn::kFERequestExecFes);
  EXPECT_EQ(request.text, "child.fes");
  ASSERT_TRUE(context_.PopRequest(&request));
  EXPECT_EQ(request.kind, qn::kFERequestExecQns);
  EXPECT_EQ(request.text, "op.qns");
}

TEST_F(FeRun, IfTakesTheThenOrTheElseBranch) {
  Load({"#START", "if ($5)", "$1 = 1", "else", "$1 = 2", "endif", "if ($5 == 0)", "$2 = 7", "endif", "$3 = 3",
        "wait 1000"});
  context_.FrameEvent(1);
  // $5 was never set and reads as 0, so the first condition fails and the second holds.
  EXPECT_EQ(Var(1), 2);
  EXPECT_EQ(Var(2), 7);
  EXPECT_EQ(Var(3), 3);
}

TEST_F(FeRun, CallReturnsAfterItsLineAndNextEmptiesTheCallStack) {
  Load({"#START", "call SUB", "$1 = $1 * 10 + 2", "call DEEP", "$1 = $1 * 10 + 4", "wait 1000",  //
        "#SUB", "$1 = $1 * 10 + 1",                                                              //
        "#DEEP", "call SUB", "next MAIN", "$1 = 99",                                             //
        "#MAIN", "$2 = 1", "wait 1000"});
  context_.FrameEvent(1);
  // SUB makes 1, the line after the call 12, and SUB called from DEEP 121. next then drops both
  // pending returns, so neither the 99 nor the "* 10 + 4" line is reached.
  EXPECT_EQ(Var(1), 121);
  EXPECT_EQ(Var(2), 1);
  EXPECT_STREQ(context_.run().block, "MAIN");
  EXPECT_TRUE(context_.run().call_stack.empty());
}

TEST_F(FeRun, BreakEndsTheBlockAndKeepsItsValue) {
  Load({"#START", "$1 = $1 + 1", "break 7", "$2 = 1"});
  context_.FrameEvent(1);
  context_.FrameEvent(2);
  // Each frame starts the block afresh and stops at the break, so two frames count 2 and $2 stays
  // 0.
  EXPECT_EQ(Var(1), 2);
  EXPECT_EQ(Var(2), 0);
  EXPECT_EQ(context_.run().break_value, 7);
}

TEST_F(FeRun, ClickEventRunsTheObjectsBlockWithAtAsItsElement) {
  Load({"#DEFINE", "BUTTON btn[3]", "#START", "$3 = $3 + 1", "wait 1000",  //
        "#btn.PUSH_L", "$1 = @ + 100", "$4 = _CLICK_L_", "wait 5", "$2 = 1"});
  context_.FrameEvent(1);
  // The second argument is the element, which @ reads as 2 to give 102; the third selects the
  // event, here the one that runs PUSH_L.
  EXPECT_EQ(context_.RunObjectEvent("btn", 2, 2), 1);
  EXPECT_EQ(Var(1), 102);
  EXPECT_EQ(Var(4), context_.objects().Find("btn", 2)->value());
  EXPECT_EQ(Var(2), 0);                        // the wait ended the event run
  EXPECT_EQ(context_.run().wait_state, 1001);  // the main run's wait is its own
  EXPECT_TRUE(context_.run().click_pending);
  EXPECT_EQ(context_.RunObjectEvent("nobody", 0, 2), 0);
  // The click variable lasts until the frame ends.
  context_.FrameEvent(2);
  EXPECT_EQ(context_.GetVariable("_CLICK_L_"), 0);
  EXPECT_FALSE(context_.run().click_pending);
}

TEST_F(FeRun, NextInsideAnEventMovesTheMainRun) {
  Load({"#DEFINE", "BUTTON btn", "#START", "wait 1000", "#btn.PUSH_L", "call SUB", "next MAIN", "$9 = 1",  //
        "#SUB", "$2 = 5",                                                                                  //
        "#MAIN", "$1 = _CLICK_L_", "wait 1000"});
  context_.FrameEvent(1);
  context_.RunObjectEvent("btn", 0, 2);
  EXPECT_EQ(Var(9), 0);
  // call still returns inside an event, or next MAIN would not have been reached; next ends the
  // event run, so $9 stays 0.
  EXPECT_EQ(Var(2), 5);
  EXPECT_STREQ(context_.run().block, "MAIN");
  EXPECT_EQ(context_.run().line, 1);
  // The main run was waiting until frame 1001; the jump drops that wait, so MAIN starts with the
  // next frame.
  EXPECT_EQ(context_.run().wait_state, 0);
  context_.FrameEvent(2);
  // The click variable is still set when MAIN runs, because it is cleared only at the end of this
  // frame.
  EXPECT_EQ(Var(1), context_.objects().Find("btn", 0)->value());
}

TEST_F(FeRun, AnEventRunEndsOnAYieldAndItsRequestWaits) {
  Load({"#START", "wait 1000", "#CLOSE", "exit 3", "$1 = 1"});
  context_.FrameEvent(1);
  context_.RunEvent(nullptr, 0, "CLOSE");
  EXPECT_EQ(Var(1), 0);
  // The yield ends the event run alone. The main run is not left stopped, and the request stays
  // queued until it is popped.
  EXPECT_FALSE(context_.run().yield);
  qnFEScriptRequest request;
  ASSERT_TRUE(context_.PopRequest(&request));
  EXPECT_EQ(request.value, 3);
}

TEST_F(FeRun, ExpressionLinesAndUnknownBlocks) {
  Load({"#START", "$1 = $1 + 1", "next NOWHERE", "$2 = 1"});
  context_.FrameEvent(1);
  // A missing block simply does not run: the main run restarts next frame.
  EXPECT_EQ(Var(1), 1);
  EXPECT_EQ(context_.JumpToBlock("NOWHERE"), 0);
  EXPECT_EQ(context_.JumpToBlock("START"), 1);
}

TEST_F(FeRun, BlockNamesThatDoNotFitTheRunAreRefused) {
  const std::string long_name(40, 'B');
  Load({"#START", "next " + long_name, "$1 = 1", "wait 1000", "#" + long_name, "$2 = 1"});
  context_.FrameEvent(1);
  // A refused jump leaves the run in START and goes on with the next line, unlike a jump to a
  // missing block, which ends the frame's run.
  EXPECT_EQ(Var(1), 1);
  EXPECT_EQ(Var(2), 0);
  EXPECT_STREQ(context_.run().block, "START");
  ASSERT_FALSE(errors_.lines.empty());
  EXPECT_NE(errors_.lines[0].find("at most 31 bytes"), std::string::npos) << errors_.lines[0];
}

TEST_F(FeRun, ARecursiveCallStopsAtTheDepthLimitAndTheFrameEnds) {
  Load({"#START", "$1 = $1 + 1", "call START"});
  context_.FrameEvent(1);
  EXPECT_LE(context_.run().call_stack.size(), qn::kFEMaxCallDepth);
  // The first pass counts once and each permitted call once more, hence the limit plus one. The
  // call refused at the deepest level is the only one reported.
  EXPECT_EQ(Var(1), static_cast<int32_t>(qn::kFEMaxCallDepth) + 1);
  ASSERT_EQ(errors_.lines.size(), 1u);
  EXPECT_NE(errors_.lines[0].find("run.fes: call START: calls nest deeper than"), std::string::npos)
      << errors_.lines[0];
  // Every call returned: the next frame starts the block again.
  EXPECT_TRUE(context_.run().call_stack.empty());
}

TEST_F(FeRun, ABlockThatJumpsToItselfIsStoppedByTheLineBudget) {
  Load({"#START", "$1 = $1 + 1", "next START"});
  context_.FrameEvent(1);
  ASSERT_EQ(errors_.lines.size(), 1u);
  EXPECT_NE(errors_.lines[0].find("block START ran more than"), std::string::npos) << errors_.lines[0];
  // A pass takes two lines, the addition and the jump, so half the line budget is the number of
  // additions.
  EXPECT_EQ(Var(1), static_cast<int32_t>(qn::kFEMaxLinesPerRun / 2));
  // The next frame goes on, and is stopped again.
  context_.FrameEvent(2);
  // The budget starts anew with each frame, and each overrun adds one report.
  EXPECT_EQ(errors_.lines.size(), 2u);
}

TEST_F(FeRun, AnEventBlockThatLoopsIsStoppedByTheLineBudget) {
  Load({"#START", "wait 1000", "#LOOP", "$1 = $1 + 1", "call LOOP"});
  context_.RunEvent(nullptr, 0, "LOOP");
  EXPECT_FALSE(errors_.lines.empty());
  // Each pass nests another call, so stopping the loop must also empty the stack, or the main run
  // would inherit its returns.
  EXPECT_TRUE(context_.run().call_stack.empty());
}

TEST_F(FeRun, ANewContextStartsAtStartWithItsEventVariables) {
  EXPECT_STREQ(context_.run().block, "START");
  EXPECT_EQ(context_.run().line, 1);
  EXPECT_TRUE(context_.run().keyskip_on);
  EXPECT_EQ(context_.GetVariable("_EXITCODE_"), -1);
  Load({"#START", "$1 = _EXITCODE_", "$2 = _CLICK_L_ + _CLICK_R_ + _SCRL_U_ + _SCRL_D_ + 7", "wait 1000"});
  context_.FrameEvent(1);
  EXPECT_EQ(Var(1), -1);
  // The 7 shows that the line ran: the four event variables add 0, and a variable never set would
  // read 0 as well.
  EXPECT_EQ(Var(2), 7);
}

TEST_F(FeRun, RemovingObjectsForgetsTheirNamesAndTheirWaitForTasks) {
  Load({"#DEFINE", "image pic[3]", "image solo"});
  context_.RemoveObjects("pic", 1);
  EXPECT_EQ(context_.objects().Find("pic", 1), nullptr);
  ASSERT_NE(context_.objects().Find("pic", 2), nullptr);
  // expr_ is asked directly below, so the context's scope is selected first.
  context_.SelectScope();
  EXPECT_EQ(expr_.FindObject("pic", 1), 0);
  EXPECT_NE(expr_.FindObject("pic", 2), 0);
  context_.RemoveObject(context_.objects().Find("solo", 0));
  // Element -1 stands for the whole array, including elements 0 and 2 that outlived the first
  // removal.
  context_.RemoveObjects("pic", -1);
  EXPECT_EQ(context_.objects().Find("pic", 0), nullptr);
  EXPECT_EQ(context_.objects().Find("pic", 2), nullptr);
  EXPECT_EQ(expr_.FindObject("solo", 0), 0);
  EXPECT_TRUE(context_.awaiting().empty());
  // Removing an unknown name or a null object must simply do nothing.
  context_.RemoveObjects("nobody", -1);
  context_.RemoveObject(nullptr);
}

}  // namespace
