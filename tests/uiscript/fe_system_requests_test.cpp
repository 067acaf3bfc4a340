// System commands that leave work to the UI-script task: what each queues,
// with which values, and the line result that tells the run to stop for it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/uiscript/fe_system_fixture.h"
#include "uiscript/fe_image_objects.h"
#include "uiscript/fe_script_request.h"
#include "uiscript/fe_system_commands.h"

namespace {

using qvrtest::FeSystemScript;

// One row of the request table. A negative kind is passed on as "queues nothing", so value, aux
// and text of such a row are not compared.
struct RequestCase {
  const char* line;
  int32_t result;
  int32_t kind;  // -1: nothing queued
  int32_t value;
  int32_t aux;
  // Either a script name or, for send, the text of a request that SetFERequestWords filled, so the
  // row needs no knowledge of how the two words are laid out.
  std::string text;
};

// Adds one helper that ties a line's result to what it left in the queue, since a command can
// yield without queuing and can queue without yielding.
class FeSystemRequests : public FeSystemScript {
 protected:
  // Runs the line, expecting its result, and gives the one request it queued;
  // nothing when `queues` is false, after expecting that it queued nothing.
  std::optional<qnFEScriptRequest> RunQueuing(const char* line, int32_t result, bool queues) {
    // EXPECT is used throughout because the ASSERT macros return without a value and cannot stand
    // in a function that returns one.
    EXPECT_EQ(Run(line), result);
    // Requests() empties the queue, so a request left by one line is not counted for the next.
    const std::vector<qnFEScriptRequest> queued = Requests();
    if (!queues) {
      EXPECT_TRUE(queued.empty());
      return std::nullopt;
    }
    EXPECT_EQ(queued.size(), 1u);
    // The failed count above does not stop the function, so this check keeps queued[0] from being
    // read on an empty list.
    if (queued.size() != 1) return std::nullopt;
    return queued[0];
  }
};

TEST_F(FeSystemRequests, EachRequestCommandQueuesItsKindWithItsValues) {
  // The expected payloads come from the same helper the request type offers; the next test reads
  // the words back as numbers.
  qnFEScriptRequest send;
  qn::SetFERequestWords(&send, 11, -12);
  qnFEScriptRequest send_one;
  qn::SetFERequestWords(&send_one, 3, 0);
  qnFEScriptRequest send_none;
  qn::SetFERequestWords(&send_none, 0, 0);
  // For send, the first word becomes the value and the next two the message, with 0 for a word
  // left out: "send 8 3" carries 3 and 0. A fourth word of 1 picks the parent, while 0 or no word
  // picks the child. With no words at all nothing is queued and the result is 0.
  const RequestCase cases[] = {
      {"endfes", 1, qn::kFERequestEndFes, 0, 0, ""},
      {"endqns", 1, qn::kFERequestEndQns, 0, 0, ""},
      {"config_open", qn::kFEYield, qn::kFERequestSettingsSheet, 0, 0, ""},
      {"restoremove", 0, qn::kFERequestRestoreCursor, 0, 0, ""},
      {"react", qn::kFEYield, qn::kFERequestReact, 0, 0, ""},
      {"basebtnpri", qn::kFEYield, qn::kFERequestLowButtonPriority, qn::kFELowButtonDepth, 0, ""},
      {"basebtnpri (2+3)", qn::kFEYield, qn::kFERequestLowButtonPriority, 5, 0, ""},
      {"send 7 11 -12", qn::kFEYield, qn::kFERequestSendChild, 7, 0, send.text},
      {"send 7 11 -12 0", qn::kFEYield, qn::kFERequestSendChild, 7, 0, send.text},
      {"send 7 11 -12 1", qn::kFEYield, qn::kFERequestSendParent, 7, 0, send.text},
      {"send 8 3", qn::kFEYield, qn::kFERequestSendChild, 8, 0, send_one.text},
      {"send -1", qn::kFEYield, qn::kFERequestSendChild, -1, 0, send_none.text},
      {"send", 0, -1, 0, 0, ""},
      {"resetactive", 0, qn::kFERequestFocus, 0, 0, ""},
      {"exit 4", qn::kFEYield, qn::kFERequestExit, 4, 0, ""},
      {"execfes child", qn::kFEYield, qn::kFERequestExecFes, 0, 0, "child"},
      {"execqns story", qn::kFEYield, qn::kFERequestExecQns, 0, 0, "story"},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<qnFEScriptRequest> queued = RunQueuing(c.line, c.result, c.kind >= 0);
    // Either the row expects no request or the helper has already recorded the failure.
    if (!queued) continue;
    EXPECT_EQ(queued->kind, c.kind);
    EXPECT_EQ(queued->value, c.value);
    EXPECT_EQ(queued->aux, c.aux);
    EXPECT_EQ(queued->text, c.text);
  }
}

TEST_F(FeSystemRequests, SendCarriesItsTwoWordsAsTheMessageRecordReadsThem) {
  // The words are evaluated first, so (0-5) arrives as -5; 2147483647 is the largest 32-bit signed
  // value and must come through unchanged.
  Run("send 1 (0-5) 2147483647");
  const std::vector<qnFEScriptRequest> queued = Requests();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(qn::FERequestWord(queued[0], 0), -5);
  EXPECT_EQ(qn::FERequestWord(queued[0], 1), 2147483647);
}

TEST_F(FeSystemRequests, EndingAChildSetsTheExitCodeToMinusOne) {
  for (const char* line : {"endfes", "endqns"}) {
    // Set again before each line, otherwise the -1 left by endfes would let endqns pass without
    // writing anything.
    context_.SetVariable("_EXITCODE_", 3);
    Run(line);
    EXPECT_EQ(context_.GetVariable("_EXITCODE_"), -1) << line;
  }
}

TEST_F(FeSystemRequests, QueuedRequestsKeepTheirOrder) {
  // Two requests of one kind with different values surround another kind, so merging equal kinds
  // or swapping the order would show.
  Run("basebtnpri 1");
  Run("restoremove");
  Run("basebtnpri 2");
  const std::vector<qnFEScriptRequest> queued = Requests();
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued[0].value, 1);
  EXPECT_EQ(queued[1].kind, qn::kFERequestRestoreCursor);
  EXPECT_EQ(queued[2].value, 2);
}

TEST_F(FeSystemRequests, BaseImageNamesThePictureOrPlaneObjectByItsReference) {
  // Declares objects of several kinds under one script, so the rows below differ only in which
  // object the reference finds.
  Load({"#DEFINE", "CIMAGE rect", "IMAGE pic", "BUTTON btn", "PANEL pan", "SAVEPANEL sav", "PLANE pl", "CPLANE cpl",
        "SOUND snd", "IMAGE row[3]", "#START", "wait 1000"});
  struct BaseCase {
    const char* line;
    int32_t result;
    int32_t kind;  // -1: nothing queued
    const char* name;
    int32_t index;
  };
  // Three outcomes are told apart. A picture or plane object yields and queues its name and
  // element index. An object of an unfit kind, or the unclosed "row[1", yields with nothing
  // queued. A reference to no single object gives 0: row has elements 0 to 2, so row[3] is one
  // past the end.
  const BaseCase cases[] = {
      {"baseimg", qn::kFEYield, qn::kFERequestBaseImage, "", 0},
      {"baseimg rect", qn::kFEYield, qn::kFERequestBaseImage, "rect", 0},
      {"baseimg pic", qn::kFEYield, qn::kFERequestBaseImage, "pic", 0},
      {"baseimg btn", qn::kFEYield, qn::kFERequestBaseImage, "btn", 0},
      {"baseimg pan", qn::kFEYield, qn::kFERequestBaseImage, "pan", 0},
      {"baseimg sav", qn::kFEYield, qn::kFERequestBaseImage, "sav", 0},
      {"baseimg row[2]", qn::kFEYield, qn::kFERequestBaseImage, "row", 2},
      {"baseimg pl", qn::kFEYield, qn::kFERequestPlaneImage, "pl", 0},
      {"baseimg cpl", qn::kFEYield, -1, "", 0},
      {"baseimg snd", qn::kFEYield, -1, "", 0},
      {"baseimg missing", 0, -1, "", 0},
      {"baseimg row[3]", 0, -1, "", 0},
      {"baseimg row", 0, -1, "", 0},  // every element is no one picture
      {"baseimg row[1", qn::kFEYield, -1, "", 0},
  };
  for (const BaseCase& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<qnFEScriptRequest> queued = RunQueuing(c.line, c.result, c.kind >= 0);
    if (!queued) continue;
    EXPECT_EQ(queued->kind, c.kind);
    EXPECT_EQ(queued->text, c.name);
    // The element index travels in aux, so row[2] gives the text "row" and aux 2.
    EXPECT_EQ(queued->aux, c.index);
  }
}

TEST_F(FeSystemRequests, AutoMoveAimsNearTheFarCornerOfLargeObjectsAndTheMiddleOfSmallOnes) {
  Load({"#DEFINE", "IMAGE big", "BUTTON mid", "CIMAGE small", "PANEL unsized", "PLANE pl", "SOUND snd", "SAVEPANEL box",
        "#OBJECT POS", "big 100,200", "mid 100,200", "small 100,200", "unsized 100,200", "pl 100,200", "box 50,60",
        "#START", "wait 1000"});
  // The sizes as the size command sets them.
  qn::fe::AsCImage(Find("big"))->SetSize(40, 33);
  // The heights 33 and 17 lie just above 32 and 16. For big the point is 16 in from the far
  // corner: 100 + 40 - 16 = 124 and 200 + 33 - 16 = 217. For mid it is 8 in: 112 and 209.
  qn::fe::AsCImage(Find("mid"))->SetSize(20, 17);
  qn::fe::AsCImage(Find("small"))->SetSize(10, 5);
  // At 16 by 16 the middle and the point 8 in from the far corner are the same, 50 + 8 and 60 + 8,
  // so this row holds for either rule.
  qn::fe::AsCImage(Find("box"))->SetSize(16, 16);
  struct MoveCase {
    const char* line;
    bool queued;
    int32_t x, y;
  };
  const MoveCase cases[] = {
      {"automove big", true, 100 + 40 - 16, 200 + 33 - 16},
      {"automove mid", true, 100 + 20 - 8, 200 + 17 - 8},
      {"automove small", true, 100 + 10 / 2, 200 + 5 / 2},
      {"automove unsized", true, 100, 200},  // no size: -1 / 2 rounds toward zero
      {"automove box", true, 50 + 8, 60 + 8},
      {"automove pl", false, 0, 0},
      {"automove snd", false, 0, 0},
      {"automove nothing", false, 0, 0},
      {"automove", false, 0, 0},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.line);
    // The result is 0 in every row, queued or not: unlike baseimg, automove does not stop the run.
    // The plane has a position too, yet queues nothing.
    const std::optional<qnFEScriptRequest> queued = RunQueuing(c.line, 0, c.queued);
    if (!queued) continue;
    EXPECT_EQ(queued->kind, qn::kFERequestMoveCursor);
    // The cursor request carries x in value and y in aux.
    EXPECT_EQ(queued->value, c.x);
    EXPECT_EQ(queued->aux, c.y);
  }
}

TEST_F(FeSystemRequests, AutoMoveHoldsAPointBeyondTheIntegerRange) {
  // Even half the width takes x past the range: 2147483000 + 50000 is 2147533000, above
  // 2147483647, so the sum must be held at the limit rather than wrap to a negative x.
  Load({"#DEFINE", "CIMAGE far", "#OBJECT POS SIZE", "far 2147483000,0 100000,10", "#START", "wait 1000"});
  Run("automove far");
  const std::vector<qnFEScriptRequest> queued = Requests();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].value, 2147483647);
}

}  // namespace
