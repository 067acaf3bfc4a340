// The network task's dialogs, answered in place of a player: the address
// entered, the chat line sent, the log added to, and a task destroyed while
// its dialogs are open.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "net/network_task.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "task/network_messages.h"
#include "tests/support/fake_peer_hub.h"
#include "tests/support/race_until.h"
#include "tests/support/wire_message.h"

namespace {

using qn::qnTaskNetwork;

intptr_t Ask(qnTaskNetwork& task, qvrtest::TestMessage type, intptr_t p1 = 0, intptr_t p2 = 0) {
  qnTaskMessage msg{task.id(), 0, type, p1, p2, 0};
  intptr_t out = 0;
  task.Deliver(&msg, &out);
  return out;
}

template <typename Pred>
bool WaitFor(Pred pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class NetworkDialogs : public testing::Test {
 protected:
  void TearDown() override { pf::SetDialogAnswerer(nullptr); }
  static void Answer(int32_t dialog, std::vector<pf::DialogInput> inputs) {
    pf::SetDialogAnswerer([dialog, inputs](pf::HWND hwnd, int32_t id) {
      if (id != dialog) return;
      for (const pf::DialogInput& input : inputs) pf::ApplyDialogInput(hwnd, input);
    });
  }
  qvrtest::FakePeerHub hub_;
  qnTaskNetwork task_{60, 5, "NET", nullptr,
                      qn::qnPeerSession::Environment{[this] { return hub_.NewPeer(); }, [] { return 0u; }}};
};

TEST_F(NetworkDialogs, TheAddressEnteredIsWrittenFirstOctetFirst) {
  Answer(qn::kAddressDialogId, {{pf::DialogInput::Kind::kType, qn::kAddressControlId, "192.168.0.1", 0},
                                {pf::DialogInput::Kind::kClick, pf::IDOK, "", 0}});
  Ask(task_, kNetMsgAddressDialog);
  ASSERT_TRUE(WaitFor([&] { return Ask(task_, kNetMsgAddressResult) != 0; }));
  EXPECT_EQ(Ask(task_, kNetMsgAddressResult), 1);
  char text[kNetAddressTextSize];
  Ask(task_, kNetMsgAddressText, 0, TaskParam(text));
  EXPECT_STREQ(text, "192.168.0.1");

  // Cancelled: the result says so and the address stays.
  Answer(qn::kAddressDialogId, {{pf::DialogInput::Kind::kEscape, 0, "", 0}});
  Ask(task_, kNetMsgAddressDialog);
  ASSERT_TRUE(WaitFor([&] { return Ask(task_, kNetMsgAddressResult) != 0; }));
  EXPECT_EQ(Ask(task_, kNetMsgAddressResult), 2);
  Ask(task_, kNetMsgAddressText, 0, TaskParam(text));
  EXPECT_STREQ(text, "192.168.0.1");
}

TEST_F(NetworkDialogs, TheMessageDialogLeavesItsLineAndTheLogTakesRecordsAtOnce) {
  Ask(task_, kNetMsgStartChat);
  Answer(qn::kChatMessageDialogId, {{pf::DialogInput::Kind::kType, qn::kChatMessageEditId, "konnichiwa", 0},
                                    {pf::DialogInput::Kind::kClick, pf::IDOK, "", 0}});
  Ask(task_, kNetMsgShowChatMessage, 1);
  char line[qn::NetworkDialogs::kChatTextSize];
  ASSERT_TRUE(WaitFor([&] { return task_.dialogs().TakePendingChat(line); }));
  EXPECT_STREQ(line, "konnichiwa");
  EXPECT_FALSE(task_.dialogs().TakePendingChat(line)) << "a line is taken once";

  qnNetChatRecord record{};
  std::strcpy(record.name, "aki");
  std::strcpy(record.line1, "hi");
  Ask(task_, kNetMsgAppendChatLog, 0, TaskParam(&record));
  size_t records = 0;
  EXPECT_EQ(task_.dialogs().ChatLogText(nullptr, &records).rfind("aki >", 0), 0u);
  EXPECT_EQ(records, 1u);
  Ask(task_, kNetMsgShowChatLog, 1);
  Ask(task_, kNetMsgShowChatLog, 0);
}

TEST_F(NetworkDialogs, DestroyingTheTaskClosesOpenDialogsAndWaitsForTheirThreads) {
  pf::SetDialogAnswerer(nullptr);  // nobody answers: the address dialog stays open
  auto task = std::make_unique<qnTaskNetwork>(
      60, 7, "NET", nullptr, qn::qnPeerSession::Environment{[this] { return hub_.NewPeer(); }, [] { return 0u; }});
  Ask(*task, kNetMsgAddressDialog);
  Ask(*task, kNetMsgStartChat);
  Ask(*task, kNetMsgShowChatMessage, 1);
  // The task goes only once both dialogs are up on their threads: a task
  // destroyed before them tests nothing of their end.
  const auto shown = [] {
    size_t n = 0;
    for (pf::HWND top : pf::TopLevelWindows()) n += pf::IsDialog(top) && pf::IsWindowVisible(top);
    return n;
  };
  EXPECT_TRUE(qvrtest::WaitUntil([&] { return shown() >= 2; })) << shown() << " dialogs shown of 2";
  EXPECT_EQ(Ask(*task, kNetMsgAddressResult), 0);
  task.reset();  // returns only once both threads are gone
  // A dialog thread left running would touch the freed task about now,
  // which the sanitizer reports.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace
