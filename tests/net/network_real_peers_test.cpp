// Three network tasks on real UDP peers on 127.0.0.1, pumped from the test
// thread as the game loop would: joining, packets, chat lines, signals, a
// copy that dies without a word, the host leaving, and a flood of
// datagrams while the events are polled.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/net_packet.h"
#include "net/network_task.h"
#include "platform/peer/peer.h"
#include "task/network_messages.h"
#include "tests/support/wire_message.h"

namespace {

using qn::qnTaskNetwork;

constexpr auto kDeadline = std::chrono::seconds(20);

// A task whose peers the test can reach, to make one die silently.
struct Copy {
  explicit Copy(int32_t id)
      : task(60, id, "NET", nullptr,
             qn::qnPeerSession::Environment{[this] { return MakePeer(); },
                                            [] {
                                              return static_cast<uint32_t>(
                                                  std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::steady_clock::now().time_since_epoch())
                                                      .count());
                                            }}) {}
  std::unique_ptr<pf::Peer> MakePeer() {
    pf::PeerOptions options;
    options.link_timeout_ms = 3000;
    options.enum_interval_ms = 100;
    options.enum_tries = 50;
    auto peer = pf::CreateUdpPeer(options);
    last_peer = peer.get();
    return peer;
  }
  intptr_t Ask(qvrtest::TestMessage type, intptr_t p1 = 0, intptr_t p2 = 0) {
    qnTaskMessage msg{task.id(), 0, type, p1, p2, 0};
    intptr_t out = 0;
    task.Deliver(&msg, &out);
    return out;
  }
  // Takes every event the task gives now; packets and chat keep their text.
  void Collect() {
    qnNetEventRecord record{};
    for (int i = 0; i < 1000 && Ask(kNetMsgPoll, 0, TaskParam(&record)); ++i) {
      labels.push_back(record.label);
      words.push_back(record.word);
      texts.emplace_back(record.data ? std::string(reinterpret_cast<const char*>(record.data), record.size) : "");
      Ask(kNetMsgDrop);
    }
  }
  bool Saw(int32_t label, const std::string& text_start = "") const {
    for (size_t i = 0; i < labels.size(); ++i)
      if (labels[i] == label && texts[i].rfind(text_start, 0) == 0) return true;
    return false;
  }
  uint32_t id() { return static_cast<uint32_t>(Ask(kNetMsgOwnId)); }

  pf::Peer* last_peer = nullptr;
  qnTaskNetwork task;
  std::vector<int32_t> labels;
  std::vector<intptr_t> words;
  std::vector<std::string> texts;
};

// Runs frames of every copy until the condition holds or the deadline passes.
template <typename Pred>
bool RunUntil(std::vector<Copy*> copies, Pred pred) {
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < end) {
    for (Copy* copy : copies) {
      copy->task.Update(0, 0);
      copy->Collect();
    }
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

uint16_t HostPort(Copy& host) {
  char text[kNetAddressHostSize] = {};
  qnNetAddressRecord record{text, 0};
  if (!host.Ask(kNetMsgAddress, 0, TaskParam(&record))) return 0;
  return static_cast<uint16_t>(record.port);
}

bool HostOn(Copy& host) {
  host.Ask(kNetMsgSetHostName, 0, TaskParam("127.0.0.1:0"));
  static qnNetHostRecord record{};
  std::strcpy(record.name, "game");
  record.max_players = 4;
  return host.Ask(kNetMsgHost, 0, TaskParam(&record)) == 1;
}

bool JoinAt(Copy& guest, uint16_t port, std::vector<Copy*> everyone) {
  const std::string name = "127.0.0.1:" + std::to_string(port);
  guest.Ask(kNetMsgSetHostName, 0, TaskParam(name.c_str()));
  if (guest.Ask(kNetMsgEnumerate) != 1) return false;
  if (!RunUntil(everyone, [&] { return guest.Ask(kNetMsgHasHost) == 1; })) return false;
  if (guest.Ask(kNetMsgConnect) != 1) return false;
  return RunUntil(everyone, [&] { return guest.Saw(kNetLabelConnected); });
}

int SendText(Copy& from, uint32_t to, uint32_t type, const std::string& text) {
  qnNetSendRecord record{to, type, text.data(), static_cast<uint32_t>(text.size())};
  return static_cast<int>(from.Ask(kNetMsgSend, 0, TaskParam(&record)));
}

TEST(NetworkOverUdp, ThreeCopiesPlayTogetherAndSurviveLosingTheirHost) {
  Copy host(5), first(6), second(7);
  const std::vector<Copy*> all = {&host, &first, &second};
  ASSERT_TRUE(HostOn(host));
  const uint16_t port = HostPort(host);
  ASSERT_NE(port, 0);
  ASSERT_TRUE(JoinAt(first, port, all));
  ASSERT_TRUE(JoinAt(second, port, all));
  const uint32_t host_id = host.id(), first_id = first.id(), second_id = second.id();
  ASSERT_TRUE(RunUntil(all, [&] { return first.Saw(kNetLabelPlayerJoined) && host.Saw(kNetLabelJoinRequest); }));

  // A packet each way, a chat line from the second copy, a signal from the host.
  ASSERT_EQ(SendText(first, host_id, 5, "to the host"), 1);
  ASSERT_EQ(SendText(host, second_id, 6, "to the second"), 1);
  second.task.dialogs().SubmitChat("hello all");
  ASSERT_EQ(host.Ask(kNetMsgSignalAll), 1);
  EXPECT_TRUE(RunUntil(all, [&] {
    return host.Saw(5, "to the host") && second.Saw(6, "to the second") && host.Saw(kNetLabelChat, "hello all") &&
           first.Saw(kNetLabelChat, "hello all") && second.Saw(kNetLabelChat, "hello all") &&
           first.Ask(kNetMsgIsSignalled, 0, host_id) == 1 && second.Ask(kNetMsgIsSignalled, 0, host_id) == 1;
  }));

  // The second copy dies without a word: the others see it leave within
  // the link time-out, and nothing of theirs stays waiting for it.
  ASSERT_EQ(SendText(host, second_id, 9, "never answered"), 1);
  second.last_peer->Abandon();
  const std::vector<Copy*> living = {&host, &first};
  EXPECT_TRUE(RunUntil(living, [&] { return host.Saw(kNetLabelPlayerLeft) && first.Saw(kNetLabelPlayerLeft); }));
  EXPECT_TRUE(RunUntil(living, [&] { return host.task.session().AllQueuesEmpty() == 1; }));

  // The host closes: it hears its players go, the survivor takes its role.
  host.labels.clear();
  EXPECT_EQ(host.Ask(kNetMsgClose), 1);
  host.Collect();
  EXPECT_TRUE(host.Saw(kNetLabelPlayerLeft));
  EXPECT_TRUE(host.Saw(kNetLabelOwnPlayerDestroyed));
  EXPECT_TRUE(RunUntil({&first}, [&] { return first.Saw(kNetLabelHostMigrated); }));
  EXPECT_TRUE(first.task.session_flag());
  EXPECT_EQ(first.id(), first_id);
}

TEST(NetworkOverUdp, AFloodOfDatagramsWhilePollingNeitherHangsNorLosesTheSession) {
  Copy host(5), guest(6);
  const std::vector<Copy*> both = {&host, &guest};
  ASSERT_TRUE(HostOn(host));
  ASSERT_TRUE(JoinAt(guest, HostPort(host), both));
  const uint32_t host_id = host.id();
  // The guest's peer is driven straight from a thread of its own: numbered
  // packets as fast as it can post them, while the host's game thread pumps
  // and polls.
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    for (uint32_t n = 0; !stop.load() && n < 200000; ++n) {
      const std::vector<uint8_t> packet = qn::BuildNetPacket(3, 1000 + n, reinterpret_cast<const uint8_t*>("f"), 1);
      guest.last_peer->SendTo(host_id, packet.data(), packet.size());
    }
  });
  const bool got_many = RunUntil({&host}, [&] {
    size_t flood_packets = 0;
    for (int32_t label : host.labels) flood_packets += label == 3;
    return flood_packets >= 1000;
  });
  stop.store(true);
  flood.join();
  EXPECT_TRUE(got_many);
  // The host still takes the next packet (numbered past the flood's), sent
  // again until it arrives as the packet layer would: datagrams of the
  // flood's end may still fill the way.
  const std::vector<uint8_t> after = qn::BuildNetPacket(8, 0x7FFFFFFF, reinterpret_cast<const uint8_t*>("after"), 5);
  EXPECT_TRUE(RunUntil(both, [&] {
    if (host.Saw(8, "after")) return true;
    guest.last_peer->SendTo(host_id, after.data(), after.size());
    return false;
  }));
}

}  // namespace
