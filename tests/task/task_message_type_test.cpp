// A message's value at run time: what a record holds before it is given a
// message, what assignment leaves, and which messages a class's range holds.
// (What does not compile is tests/task/task_message_plants_test.cpp's.)
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/ui/ui_types.h"
#include "task/input_messages.h"
#include "task/task_message.h"
#include "task/task_message_range.h"
#include "task/task_numbers.h"
#include "tests/support/wire_message.h"
#include "tests/support/wire_window_message.h"

namespace {

TEST(TaskMessageValue, ARecordMadeWithoutItsMessageHoldsNoMessage) {
  const qnTaskMessage record{};
  EXPECT_EQ(qn::TaskMessageNumber(record.type), qn::kNoTaskMessageNumber);
  // Message 0 is a real one (the UI script task's request), not the default.
  EXPECT_NE(record.type, kTaskMsgFEScriptRequest);
  EXPECT_EQ(qvrtest::Wire(kTaskMsgFEScriptRequest), 0);
  EXPECT_EQ(pf::MSG{}.message, pf::WM_NULL);
}

TEST(TaskMessageValue, AssignmentLeavesTheOtherMessage) {
  qnTaskMessageType message = kTaskMsgCreate;
  message = kInputMsgSetReceiverRect;
  EXPECT_EQ(message, kInputMsgSetReceiverRect);
  const qnTaskMessageType& same = message;
  message = same;
  EXPECT_EQ(qvrtest::Wire(message), 113);
  qnTaskMessage record{};
  record.type = message;
  EXPECT_EQ(record.type, kInputMsgSetReceiverRect);
  pf::WindowMessage window = pf::WM_CLOSE;
  window = pf::WM_COMMAND;
  EXPECT_EQ(window, pf::WM_COMMAND);
}

TEST(TaskMessageValue, ARangeHoldsItsFirstAndLastAndNothingBeside) {
  constexpr qn::TaskMessageRange kRange{209, 216};
  const struct {
    int32_t number;
    bool held;
  } cases[] = {{208, false}, {209, true}, {212, true}, {216, true}, {217, false}, {qn::kNoTaskMessageNumber, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(kRange.Holds(qvrtest::WireMessage(c.number)), c.held) << c.number;
    if (c.held) {
      EXPECT_EQ(kRange.Offset(qvrtest::WireMessage(c.number)), c.number - 209) << c.number;
    }
  }
  EXPECT_TRUE(qn::kInputMessageRange.Holds(kInputMsgSetReceiverRect));
  EXPECT_FALSE(qn::kPlaneMessageRange.Holds(kInputMsgSetReceiverRect));
}

}  // namespace
