// The network task on the in-memory peer hub: polling and dropping events,
// the hold while acknowledgements are due, the labels of session events,
// signals, chat lines, and messages after a delete request.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/net_packet.h"
#include "net/network_task.h"
#include "task/network_messages.h"
#include "task/task_message.h"
#include "task/task_numbers.h"
#include "tests/support/fake_peer_hub.h"
#include "tests/support/wire_message.h"

namespace {

using qn::qnTaskNetwork;
using qvrtest::FakePeerHub;

// The fixture puts two network tasks, host_ and guest_, on one peer hub and one clock. The tests
// talk to a task mostly by sending it messages through Ask and reading the result. Network traffic
// moves when a test calls hub_.Deliver() and time passes when it adds to clock_, so a test decides
// exactly when a packet arrives or a resend falls due.
class NetworkTask : public testing::Test {
 protected:
  // The lambdas hold the fixture's address and read hub_ and clock_ at each call, so a later
  // change of clock_ is seen by both tasks at once.
  qn::qnPeerSession::Environment Env() {
    return qn::qnPeerSession::Environment{[this] { return hub_.NewPeer(); }, [this] { return clock_; }};
  }
  // Delivers straight to the task and returns its answer. The result starts at 0, so a message
  // that writes no result reads as 0.
  static intptr_t Ask(qnTaskNetwork& task, qvrtest::TestMessage type, intptr_t p1 = 0, intptr_t p2 = 0) {
    qnTaskMessage msg{task.id(), 0, type, p1, p2, 0};
    intptr_t out = 0;
    task.Deliver(&msg, &out);
    return out;
  }
  // The record goes over by address, which is why it is a static member and not a local. It is
  // reset first so that nothing from an earlier test stays in it.
  static intptr_t Host(qnTaskNetwork& task) {
    qn_host_ = qnNetHostRecord{};
    std::strcpy(qn_host_.name, "game");
    qn_host_.max_players = 4;
    return Ask(task, kNetMsgHost, 0, TaskParam(&qn_host_));
  }
  // Needs a session already hosted on the hub. The order matters: the enumeration must be
  // delivered before a host is known, and the connection is complete only after the second
  // delivery. It returns void because the ASSERT macros leave the function with a plain return.
  void Join(qnTaskNetwork& joiner) {
    ASSERT_EQ(Ask(joiner, kNetMsgEnumerate), 1);
    hub_.Deliver();
    ASSERT_EQ(Ask(joiner, kNetMsgHasHost), 1);
    ASSERT_EQ(Ask(joiner, kNetMsgConnect), 1);
    hub_.Deliver();
  }
  // Clears the record before asking, so that values from an earlier poll cannot pass for this
  // one's.
  static int Poll(qnTaskNetwork& task, qnNetEventRecord& record) {
    record = qnNetEventRecord{};
    return static_cast<int>(Ask(task, kNetMsgPoll, 0, TaskParam(&record)));
  }
  // Labels of every event, polled and dropped in turn.
  static std::vector<int32_t> Drain(qnTaskNetwork& task) {
    std::vector<int32_t> labels;
    qnNetEventRecord record;
    // Poll leaves the event at the front and the drop moves the list on. The bound of 100 ends the
    // loop even if the list never runs empty.
    for (int i = 0; i < 100 && Poll(task, record); ++i) {
      labels.push_back(record.label);
      Ask(task, kNetMsgDrop);
    }
    return labels;
  }
  static int Send(qnTaskNetwork& task, uint32_t target, uint32_t type, const std::string& data) {
    // The record only points at the caller's bytes, which live until Ask returns. The size leaves
    // out the terminating null, so "mine" goes out as 4 bytes.
    qnNetSendRecord record{target, type, data.data(), static_cast<uint32_t>(data.size())};
    return static_cast<int>(Ask(task, kNetMsgSend, 0, TaskParam(&record)));
  }
  void Frame() {
    // Both tasks update before the one delivery, so what they send arrives at the end of the same
    // frame. An answer that waits for the receiver's next Update takes another frame, hence the
    // tests run several in a row.
    for (qnTaskNetwork* task : {&host_, &guest_}) task->Update(0, 0);
    hub_.Deliver();
  }

  static inline qnNetHostRecord qn_host_{};
  // The hub and the clock stand before the tasks: they are built before Env() hands them out and
  // destroyed after the tasks that use them.
  FakePeerHub hub_;
  uint32_t clock_ = 0;
  qnTaskNetwork host_{60, 5, "NET", nullptr, Env()};
  qnTaskNetwork guest_{60, 6, "NET", nullptr, Env()};
};

TEST_F(NetworkTask, SessionEventsAreLabelledAndEachIsPolledUntilDropped) {
  qnNetEventRecord record;
  EXPECT_EQ(Poll(host_, record), 0);
  ASSERT_EQ(Host(host_), 1);
  EXPECT_TRUE(host_.session_flag());
  hub_.Deliver();
  Join(guest_);
  // A poll only looks: the same event comes until it is dropped.
  ASSERT_EQ(Poll(guest_, record), 1);
  const int32_t first = record.label;
  ASSERT_EQ(Poll(guest_, record), 1);
  EXPECT_EQ(record.label, first);
  // The two polls above dropped nothing, so the list is still whole here. The host-found event
  // comes through with its own code as the label, while the other three have labels of their own.
  EXPECT_EQ(Drain(guest_),
            (std::vector<int32_t>{static_cast<int32_t>(qn::kNetEventHostFound), kNetLabelOwnPlayerCreated,
                                  kNetLabelPlayerJoined, kNetLabelConnected}));
  EXPECT_EQ(guest_.event_count(), 0u);
  // The player events carry the id as their word and no data.
  const uint32_t guest_id = guest_.session().GetOwnPlayerId();
  // The id was read while the guest was still connected. The host still has its events from
  // hosting and joining in the list, so the loop below drops its way to the departure.
  hub_.Kill(guest_id);
  hub_.Deliver();
  while (Poll(host_, record) && record.label != kNetLabelPlayerLeft) Ask(host_, kNetMsgDrop);
  // The event that ended the loop was polled but not dropped, so the record still holds it.
  EXPECT_EQ(record.label, kNetLabelPlayerLeft);
  EXPECT_EQ(record.data_word, guest_id);
  EXPECT_EQ(record.word, 0);
  EXPECT_EQ(record.data, nullptr);
  EXPECT_EQ(record.size, 0u);
}

TEST_F(NetworkTask, TheLabelsOfEverySessionEvent) {
  const uint32_t id = 0x1234;
  uint8_t id_bytes[4];
  // The id is copied in the machine's own byte order, the form in which session events carry it.
  std::memcpy(id_bytes, &id, 4);
  struct Case {
    uint32_t code;
    int32_t label;
    intptr_t word;
  } cases[] = {
      {qn::kNetEventConnected, kNetLabelConnected, 0},
      {qn::kNetEventConnectFailed, kNetLabelConnectFailed, 0},
      {qn::kNetEventJoinRequest, kNetLabelJoinRequest, 0},
      {qn::kNetEventOwnPlayerCreated, kNetLabelOwnPlayerCreated, id},
      {qn::kNetEventPlayerJoined, kNetLabelPlayerJoined, id},
      {qn::kNetEventOwnPlayerDestroyed, kNetLabelOwnPlayerDestroyed, id},
      {qn::kNetEventPlayerLeft, kNetLabelPlayerLeft, id},
      {qn::kNetEventHostMigrated, kNetLabelHostMigrated, 0},
  };
  for (const Case& c : cases) {
    // A first argument of 0 marks a session event; a packet has its sender's id there. Cases
    // without an id pass a size of 0 with the same pointer, so an id read regardless of the size
    // would show up in data_word.
    ASSERT_TRUE(host_.OnSessionEvent(0, c.code, id_bytes, c.word ? 4 : 0));
    qnNetEventRecord record;
    ASSERT_EQ(Poll(host_, record), 1);
    EXPECT_EQ(record.label, c.label) << std::hex << c.code;
    EXPECT_EQ(record.data_word, static_cast<uint32_t>(c.word)) << std::hex << c.code;
    EXPECT_EQ(record.word, 0) << std::hex << c.code;
    EXPECT_EQ(record.size, 0u);
    // Without this drop the next case would poll this event again.
    Ask(host_, kNetMsgDrop);
  }
  // This test never hosts, so the flag can only have been set by the events above.
  EXPECT_TRUE(host_.session_flag()) << "a host migration makes this copy the session's";
}

TEST_F(NetworkTask, APlayerIdIsReadOnlyFromFourBytesAndChatLinesAreCutAndEnded) {
  const uint8_t two[2] = {7, 7};
  ASSERT_TRUE(host_.OnSessionEvent(0, qn::kNetEventPlayerJoined, two, 2));
  qnNetEventRecord record;
  ASSERT_EQ(Poll(host_, record), 1);
  // Two bytes are too few for an id, so the word is 0 and not a partial 0x0707.
  EXPECT_EQ(record.data_word, 0u);
  Ask(host_, kNetMsgDrop);

  const std::string long_line(300, 'x');
  ASSERT_TRUE(host_.OnSessionEvent(9, qn::kNetPacketChat, reinterpret_cast<const uint8_t*>(long_line.data()), 300));
  ASSERT_EQ(Poll(host_, record), 1);
  EXPECT_EQ(record.label, kNetLabelChat);
  EXPECT_EQ(record.word, 9);
  // 300 characters are cut to 127 and a null is added, which makes 128 bytes. The ASSERT guards
  // the read of byte 127 below.
  ASSERT_EQ(record.size, 128u);
  EXPECT_EQ(record.data[127], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data)), std::string(127, 'x'));
}

TEST_F(NetworkTask, APacketWaitsWhileAnyOfOurPacketsAwaitsItsAcknowledgement) {
  ASSERT_EQ(Host(host_), 1);
  hub_.Deliver();
  Join(guest_);
  // The events of hosting and joining are removed, so that the counts below cover the two packets
  // alone.
  Drain(host_);
  Drain(guest_);
  const uint32_t host_id = host_.session().GetOwnPlayerId();
  const uint32_t guest_id = guest_.session().GetOwnPlayerId();
  // The host's own packet to the guest is lost: it waits for its
  // acknowledgement while the guest's packet arrives.
  hub_.SetRule(host_id, guest_id, {.drop = true});
  ASSERT_EQ(Send(host_, guest_id, 1, "mine"), 1);
  ASSERT_EQ(Send(guest_, host_id, 77, "yours"), 1);
  for (int i = 0; i < 3; ++i) Frame();
  // The guest's packet has arrived and is kept in the list, but the poll below does not hand it
  // out yet. The clock has not moved, so the host's lost packet has not been sent again either.
  EXPECT_EQ(host_.event_count(), 1u);
  qnNetEventRecord record;
  EXPECT_EQ(Poll(host_, record), 0) << "delivered while a packet of ours was unacknowledged";
  hub_.SetRule(host_id, guest_id, {});
  // The resend is now due. It gets through, its acknowledgement comes back, and the waiting packet
  // may then be polled.
  clock_ += qn::qnPeerSession::kResendAfterMs;
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_EQ(Poll(host_, record), 1);
  EXPECT_EQ(record.label, 77);
  // For a packet the word is the sender's player id.
  EXPECT_EQ(record.word, static_cast<intptr_t>(guest_id));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data), record.size), "yours");
}

TEST_F(NetworkTask, SignalsAndChatLinesReachEveryPlayer) {
  ASSERT_EQ(Host(host_), 1);
  hub_.Deliver();
  Join(guest_);
  Drain(host_);
  Drain(guest_);
  const uint32_t host_id = host_.session().GetOwnPlayerId();
  ASSERT_EQ(Ask(host_, kNetMsgSignalAll), 1);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(Ask(guest_, kNetMsgIsSignalled, 0, host_id), 1);
  // The signal goes to the sender as well, so the host finds its own mark.
  EXPECT_EQ(Ask(host_, kNetMsgIsSignalled, 0, host_id), 1);
  Ask(guest_, kNetMsgClearSignals);
  EXPECT_EQ(Ask(guest_, kNetMsgIsSignalled, 0, host_id), 0);

  // An empty line sends nothing; a line goes to every player, the sender too.
  host_.dialogs().SubmitChat("");
  for (int i = 0; i < 3; ++i) Frame();
  // The list is empty although a signal came in earlier: signals are kept as marks, not as events.
  EXPECT_TRUE(Drain(guest_).empty());
  host_.dialogs().SubmitChat("hello");
  for (int i = 0; i < 3; ++i) Frame();
  qnNetEventRecord record;
  for (qnTaskNetwork* task : {&host_, &guest_}) {
    ASSERT_EQ(Poll(*task, record), 1);
    EXPECT_EQ(record.label, kNetLabelChat);
    EXPECT_EQ(record.word, static_cast<intptr_t>(host_id));
    EXPECT_STREQ(reinterpret_cast<const char*>(record.data), "hello");
  }
}

TEST_F(NetworkTask, AFloodBeyondTheListIsRefusedUntilThereIsRoom) {
  // Sender 9 is not 0, so these count as packets and fall under kMaxEvents.
  for (size_t i = 0; i < qnTaskNetwork::kMaxEvents; ++i) ASSERT_TRUE(host_.OnSessionEvent(9, 1, nullptr, 0));
  EXPECT_FALSE(host_.OnSessionEvent(9, 1, nullptr, 0));
  EXPECT_TRUE(host_.OnSessionEvent(0, qn::kNetEventPlayerLeft, nullptr, 0)) << "session events are always kept";
  // The session event went in on top of a full list, which now holds kMaxEvents + 1. The first
  // drop only brings it back to full; the second frees a place.
  Ask(host_, kNetMsgDrop);
  Ask(host_, kNetMsgDrop);
  EXPECT_TRUE(host_.OnSessionEvent(9, 1, nullptr, 0));
}

// A peer that joins and leaves without end while the game never polls: the
// session events stop at their bound, and a drop makes room again.
TEST_F(NetworkTask, SessionEventsStopAtTheirBoundWhileTheGameDoesNotPoll) {
  // Even turns bring a join and odd turns a departure, 1000 more than the bound allows.
  for (size_t i = 0; i < qnTaskNetwork::kMaxSessionEvents + 1000; ++i)
    host_.OnSessionEvent(0, i % 2 ? qn::kNetEventPlayerLeft : qn::kNetEventPlayerJoined, nullptr, 0);
  EXPECT_EQ(host_.event_count(), qnTaskNetwork::kMaxSessionEvents);
  Ask(host_, kNetMsgDrop);
  // One drop frees one place: this event takes it, and the next one leaves the count unchanged.
  host_.OnSessionEvent(0, qn::kNetEventPlayerLeft, nullptr, 0);
  EXPECT_EQ(host_.event_count(), qnTaskNetwork::kMaxSessionEvents);
  host_.OnSessionEvent(0, qn::kNetEventPlayerLeft, nullptr, 0);
  EXPECT_EQ(host_.event_count(), qnTaskNetwork::kMaxSessionEvents);
  // The oldest waits first: the first event the flood brought.
  qnNetEventRecord record;
  ASSERT_EQ(Poll(host_, record), 1);
  // Turn 0, a join, was dropped above, so turn 1, a departure, is now at the front.
  EXPECT_EQ(record.label, kNetLabelPlayerLeft);
}

TEST_F(NetworkTask, MessagesAreAnsweredAfterADeleteRequest) {
  ASSERT_EQ(Host(host_), 1);
  hub_.Deliver();
  Ask(host_, kTaskMsgDelete);
  EXPECT_TRUE(host_.marked_for_deletion());
  // The delete request only marks the task. The session still runs, so it still has a player id,
  // and it lasts until the close below.
  EXPECT_NE(Ask(host_, kNetMsgOwnId), 0);
  Ask(host_, kNetMsgStoreValue, 0, 42);
  EXPECT_EQ(host_.stored_value(), 42);
  EXPECT_EQ(Ask(host_, kNetMsgClose), 1);
  EXPECT_FALSE(host_.session_flag());
}

}  // namespace
