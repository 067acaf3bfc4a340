// The session's reliable layer on an in-memory peer hub and a clock the test
// turns: sequence numbers, one packet in flight per player, resends after
// 3000 ms, acknowledgements, duplicates, damaged and forged datagrams.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/util_bytes.h"
#include "net/net_packet.h"
#include "net/peer_session.h"
#include "tests/support/fake_peer_hub.h"

namespace {

using qn::qnPeerSession;
using qvrtest::FakePeerHub;

// One call of the owner callback. The payload is copied into a string, so it can be checked long
// after the callback has returned.
struct Heard {
  uint32_t value;
  uint32_t code;
  std::string data;
};

// One copy of the game: a session on the hub and what its owner heard.
class Node {
 public:
  // The hub and the clock are held by reference, so nodes built on the same pair share one network
  // and one time and must not outlive either.
  Node(FakePeerHub& hub, uint32_t& clock)
      : session_(qnPeerSession::Environment{[&hub] { return hub.NewPeer(); }, [&clock] { return clock; }}) {
    // The callback keeps this node's address, so a Node must stay where it was built as long as
    // its session can call back.
    session_.SetOwner([this](uint32_t value, uint32_t code, const uint8_t* data, uint32_t size) {
      // Only packets can be refused. Session events have the value 0 and are still recorded, so a
      // test can follow joins and departures while accept_ is false.
      if (!accept_ && value != 0) return false;
      heard_.push_back(Heard{value, code, std::string(reinterpret_cast<const char*>(data), size)});
      return true;
    });
  }
  qnPeerSession& session() { return session_; }
  std::vector<Heard>& heard() { return heard_; }
  // Keeps what came from a player and leaves out the session events, whose value is 0.
  std::vector<Heard> Packets() const {
    std::vector<Heard> packets;
    for (const Heard& h : heard_)
      if (h.value != 0) packets.push_back(h);
    return packets;
  }
  // Lists events and packets alike, in the order they were heard.
  std::vector<uint32_t> Codes() const {
    std::vector<uint32_t> codes;
    for (const Heard& h : heard_) codes.push_back(h.code);
    return codes;
  }
  uint32_t id() { return session_.GetOwnPlayerId(); }
  void set_accept(bool accept) { accept_ = accept; }

 private:
  qnPeerSession session_;
  std::vector<Heard> heard_;
  bool accept_ = true;
};

// Three nodes in one session: a_ hosts, b_ and c_ join. Send only queues a packet, Pump puts
// datagrams on the hub, and Deliver hands them to the receivers. The tests call these steps one by
// one to look at the state in between.
class Reliability : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(a_.session().Host("game", nullptr, 0, 4), 1);
    hub_.Deliver();
    // The joins run one after the other, each complete before the next begins.
    for (Node* joiner : {&b_, &c_}) {
      ASSERT_EQ(joiner->session().EnumerateHosts(), 1);
      hub_.Deliver();
      ASSERT_EQ(joiner->session().HasEnumeratedHost(), 1);
      ASSERT_EQ(joiner->session().Connect(), 1);
      hub_.Deliver();
      // The id is 0 until the connection is made, and the tests use it as an address.
      ASSERT_NE(joiner->id(), 0u);
    }
    // Joining leaves events and datagrams behind. They are cleared so that each test counts only
    // its own, but the sequence numbers run on, so a test must read them and not assume a start.
    for (Node* node : {&a_, &b_, &c_}) node->heard().clear();
    hub_.ClearSent();
  }
  void PumpAll() {
    for (Node* node : {&a_, &b_, &c_}) node->session().Pump();
  }
  // Pumps and delivers until nothing moves (a bounded number of rounds).
  void Settle() {
    // An acknowledgement leaves with the receiver's Pump, so a packet takes about two rounds, one
    // out and one back; three queued for the same player take six. The clock stands still here, so
    // a lost packet is not resent and the loop can end with a queue that is not empty.
    for (int i = 0; i < 10; ++i) {
      PumpAll();
      if (hub_.Deliver() == 0) break;
    }
  }
  std::vector<FakePeerHub::Datagram> SentTo(uint32_t from, uint32_t to) const {
    std::vector<FakePeerHub::Datagram> out;
    // The hub's record includes datagrams that a rule then drops, so a test can read the sequence
    // number of a packet that never arrived.
    for (const auto& d : hub_.sent())
      if (d.from == from && d.to == to) out.push_back(d);
    return out;
  }
  // The type is the first little-endian word of the header and the sequence number the second; the
  // checksum follows at offset 8.
  static uint32_t TypeOf(const FakePeerHub::Datagram& d) { return LoadLe32(d.bytes.data()); }
  static uint32_t SequenceOf(const FakePeerHub::Datagram& d) { return LoadLe32(d.bytes.data() + 4); }
  // Builds a packet with a valid checksum, so that an injected one gets past the parser and is
  // judged by its sender and type.
  static std::vector<uint8_t> Packet(uint32_t type, uint32_t sequence, const std::string& payload) {
    return qn::BuildNetPacket(type, sequence, reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
  }
  // A target of 0 sends to every player, the sender included.
  int Send(Node& from, uint32_t to, uint32_t type, const std::string& payload) {
    return from.session().Send(to, type, payload.data(), static_cast<uint32_t>(payload.size()));
  }

  FakePeerHub hub_;
  uint32_t clock_ = 1000;
  // The nodes keep references to hub_ and clock_, so they are declared after both.
  Node a_{hub_, clock_}, b_{hub_, clock_}, c_{hub_, clock_};
};

TEST(NetPacket, WireFormat) {
  const std::vector<uint8_t> empty = qn::BuildNetPacket(7, 9, nullptr, 0);
  // An empty packet is the bare 12-byte header: type 7, number 9 and a checksum of 0, each in four
  // bytes with the lowest first.
  EXPECT_EQ(empty, (std::vector<uint8_t>{7, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}));
  const uint8_t payload[] = {0x80, 0x90, 0x01};  // 0x111: the low byte is kept
  const std::vector<uint8_t> packet = qn::BuildNetPacket(0x12345678, 0x01020304, payload, sizeof payload);
  EXPECT_EQ(packet, (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 4, 3, 2, 1, 0x11, 0, 0, 0, 0x80, 0x90, 0x01}));
  qn::NetPacketView view;
  ASSERT_TRUE(qn::ParseNetPacket(packet.data(), packet.size(), view));
  EXPECT_EQ(view.type, 0x12345678u);
  EXPECT_EQ(view.size, 3u);
  std::vector<uint8_t> damaged = packet;
  // Byte 8 is the checksum, 0x11 for this payload, so 0x12 no longer matches.
  damaged[8] = 0x12;
  EXPECT_FALSE(qn::ParseNetPacket(damaged.data(), damaged.size(), view));
  // One byte less than the header.
  EXPECT_FALSE(qn::ParseNetPacket(packet.data(), 11, view));
}

TEST_F(Reliability, JoiningGivesTheSessionEventsWithThePlayerIds) {
  // A hub of its own keeps the fixture's three players out of the event lists.
  FakePeerHub hub;
  uint32_t clock = 0;
  Node host(hub, clock), joiner(hub, clock);
  ASSERT_EQ(host.session().Host("game", nullptr, 0, 0), 1);
  hub.Deliver();
  EXPECT_EQ(host.Codes(), (std::vector<uint32_t>{qn::kNetEventOwnPlayerCreated}));
  uint32_t id = 0;
  // The payload of this event is the new player's id in four bytes.
  std::memcpy(&id, host.heard()[0].data.data(), 4);
  EXPECT_EQ(id, host.id());
  ASSERT_EQ(joiner.session().EnumerateHosts(), 1);
  hub.Deliver();
  ASSERT_EQ(joiner.session().Connect(), 1);
  hub.Deliver();
  EXPECT_EQ(joiner.Codes(), (std::vector<uint32_t>{qn::kNetEventHostFound, qn::kNetEventOwnPlayerCreated,
                                                   qn::kNetEventPlayerJoined, qn::kNetEventConnected}));
  EXPECT_EQ(host.Codes(), (std::vector<uint32_t>{qn::kNetEventOwnPlayerCreated, qn::kNetEventJoinRequest,
                                                 qn::kNetEventPlayerJoined}));
  // Connect again while connected, or host twice: refused.
  EXPECT_EQ(joiner.session().Connect(), 0);
  EXPECT_EQ(host.session().Host("game", nullptr, 0, 0), 0);
  joiner.heard().clear();
  EXPECT_EQ(joiner.session().Close(), 1);
  // Close reports the departure at once, with no delivery needed, and in the reverse order of
  // joining: the player leaves and is then destroyed.
  EXPECT_EQ(joiner.Codes(), (std::vector<uint32_t>{qn::kNetEventPlayerLeft, qn::kNetEventOwnPlayerDestroyed}));
  EXPECT_EQ(joiner.id(), 0u);
}

TEST_F(Reliability, ABroadcastTakesOneSequenceNumberPerPlayerOwnIncluded) {
  // Read before the send, as each queued copy takes a number.
  const uint32_t first = a_.session().next_sequence();
  ASSERT_EQ(Send(a_, 0, 5, "hi"), 1);
  a_.session().Pump();
  std::vector<uint32_t> sequences;
  // One Pump sends all three copies, because the limit of one packet in flight holds for each
  // player separately.
  for (const auto& d : hub_.sent()) {
    EXPECT_EQ(d.from, a_.id());
    EXPECT_EQ(TypeOf(d), 5u);
    sequences.push_back(SequenceOf(d));
  }
  EXPECT_EQ(sequences, (std::vector<uint32_t>{first, first + 1, first + 2}));
  Settle();
  // Every player, the sender too, gets it once, and every queue empties.
  for (Node* node : {&a_, &b_, &c_}) {
    ASSERT_EQ(node->Packets().size(), 1u);
    EXPECT_EQ(node->Packets()[0].value, a_.id());
    EXPECT_EQ(node->Packets()[0].data, "hi");
  }
  EXPECT_EQ(a_.session().AllQueuesEmpty(), 1);
}

TEST_F(Reliability, OnePacketInFlightPerPlayerTheRestWaitInOrder) {
  for (const char* text : {"one", "two", "three"}) ASSERT_EQ(Send(a_, b_.id(), 1, text), 1);
  a_.session().Pump();
  ASSERT_EQ(SentTo(a_.id(), b_.id()).size(), 1u);
  a_.session().Pump();
  // The number of datagrams is still 1: no acknowledgement has come back, and the clock has not
  // reached the resend time.
  EXPECT_EQ(SentTo(a_.id(), b_.id()).size(), 1u) << "a second one went out before the first was acknowledged";
  EXPECT_EQ(a_.session().AllQueuesEmpty(), 0);
  Settle();
  std::vector<std::string> texts;
  for (const Heard& h : b_.Packets()) texts.push_back(h.data);
  EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(a_.session().AllQueuesEmpty(), 1);
}

TEST_F(Reliability, ALostPacketIsSentAgainAfter3000MsAndNotBefore) {
  hub_.SetRule(a_.id(), b_.id(), {.drop = true});
  ASSERT_EQ(Send(a_, b_.id(), 1, "lost"), 1);
  a_.session().Pump();
  // Lifting the rule now lets a resend get through, and clearing the record leaves only datagrams
  // sent from here on.
  hub_.SetRule(a_.id(), b_.id(), {});
  hub_.ClearSent();
  // The packet went out at 1000. At 3999 only 2999 ms have passed and nothing is sent; one more
  // makes 4000, and the resend leaves.
  clock_ += 2999;
  a_.session().Pump();
  EXPECT_TRUE(SentTo(a_.id(), b_.id()).empty());
  clock_ += 1;
  a_.session().Pump();
  ASSERT_EQ(SentTo(a_.id(), b_.id()).size(), 1u);
  Settle();
  ASSERT_EQ(b_.Packets().size(), 1u);
  EXPECT_EQ(b_.Packets()[0].data, "lost");
}

TEST_F(Reliability, ADuplicateIsAcknowledgedTwiceAndDeliveredOnce) {
  hub_.SetRule(a_.id(), b_.id(), {.duplicate = true});
  ASSERT_EQ(Send(a_, b_.id(), 1, "twice"), 1);
  a_.session().Pump();
  hub_.Deliver();
  b_.session().Pump();
  const auto acks = SentTo(b_.id(), a_.id());
  // Each copy gets an acknowledgement, the second one too: had the first been lost, the sender
  // would otherwise go on resending.
  ASSERT_EQ(acks.size(), 2u);
  for (const auto& ack : acks) {
    // An acknowledgement is a bare header with the packet's own sequence number, and its checksum
    // is 0 because there is no payload.
    EXPECT_EQ(ack.bytes.size(), qn::kNetPacketHeaderSize);
    EXPECT_EQ(TypeOf(ack), qn::kNetPacketAck);
    EXPECT_EQ(SequenceOf(ack), SequenceOf(SentTo(a_.id(), b_.id())[0]));
    EXPECT_EQ(LoadLe32(ack.bytes.data() + 8), 0u);
  }
  EXPECT_EQ(b_.Packets().size(), 1u);
}

TEST_F(Reliability, ACorruptedPacketIsNeitherAcknowledgedNorDeliveredAndComesAgain) {
  hub_.SetRule(a_.id(), b_.id(), {.corrupt = true});
  ASSERT_EQ(Send(a_, b_.id(), 1, "bent"), 1);
  a_.session().Pump();
  hub_.Deliver();
  b_.session().Pump();
  // Silence is what repairs the damage: without an acknowledgement the sender keeps the packet and
  // sends it again when its time is up.
  EXPECT_TRUE(SentTo(b_.id(), a_.id()).empty());
  EXPECT_TRUE(b_.Packets().empty());
  hub_.SetRule(a_.id(), b_.id(), {});
  clock_ += qnPeerSession::kResendAfterMs;
  Settle();
  ASSERT_EQ(b_.Packets().size(), 1u);
  EXPECT_EQ(b_.Packets()[0].data, "bent");
}

TEST_F(Reliability, AReorderedPairStillArrivesOnceEach) {
  // The first send is held back behind the resend of itself: the copy that
  // comes late is a duplicate and only acknowledged.
  hub_.SetRule(a_.id(), b_.id(), {.hold = true});
  ASSERT_EQ(Send(a_, b_.id(), 1, "first"), 1);
  a_.session().Pump();
  hub_.SetRule(a_.id(), b_.id(), {});
  // The resend falls due while the first copy is still held back, so two copies of one packet are
  // under way.
  clock_ += qnPeerSession::kResendAfterMs;
  a_.session().Pump();
  hub_.Deliver();
  Settle();
  ASSERT_EQ(b_.Packets().size(), 1u);
  // Both copies are acknowledged, and the single packet in the queue is gone.
  EXPECT_EQ(a_.session().AllQueuesEmpty(), 1);
}

TEST_F(Reliability, TheFirstPacketOfEverySenderIsDelivered) {
  // A fresh player has received nothing: whatever number a sender's first
  // packet carries, it is new.
  ASSERT_EQ(Send(a_, b_.id(), 1, "from a"), 1);
  ASSERT_EQ(Send(c_, b_.id(), 2, "from c"), 1);
  Settle();
  ASSERT_EQ(b_.Packets().size(), 2u);
  // The number is far above that of the packet c_ sent before, so it counts as new.
  hub_.Inject(c_.id(), b_.id(), Packet(3, 0xFFFFFFFF, "highest number"));
  hub_.Deliver();
  // No Pump is needed here: a packet reaches the owner while the hub delivers it. Only the
  // acknowledgement waits for the Pump.
  EXPECT_EQ(b_.Packets().size(), 3u);
}

TEST_F(Reliability, ShortForgedAndReservedDatagramsAreDropped) {
  const uint32_t stranger = 0x999;
  // This packet stays in flight from a_ to b_, so its number is one that a_ is really waiting for.
  // The stranger's acknowledgement below uses that number, which leaves the sender as the only
  // reason to refuse it.
  hub_.SetRule(a_.id(), b_.id(), {.drop = true});
  ASSERT_EQ(Send(a_, b_.id(), 1, "waiting"), 1);
  a_.session().Pump();
  const uint32_t waiting = SequenceOf(SentTo(a_.id(), b_.id())[0]);
  uint32_t player = a_.id();
  std::string id_bytes(4, 0);
  // The bytes name a player who is in the session, so the player-left case does not fail merely
  // for an unknown id.
  std::memcpy(id_bytes.data(), &player, 4);
  struct Case {
    const char* what;
    // The sender as the hub reports it to the receiver. The packet's bytes carry no sender.
    uint32_t from;
    uint32_t to;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"11 bytes", c_.id(), b_.id(), std::vector<uint8_t>(11, 0)},
      {"a packet from a stranger", stranger, b_.id(), Packet(1, 50, "forged")},
      {"a signal from a stranger", stranger, b_.id(), Packet(qn::kNetPacketSignal, 51, "")},
      {"an acknowledgement from a stranger", stranger, a_.id(), Packet(qn::kNetPacketAck, waiting, "")},
      {"a player-left event on the wire", c_.id(), b_.id(), Packet(qn::kNetEventPlayerLeft, 60, id_bytes)},
      {"a host-migrated event on the wire", c_.id(), b_.id(), Packet(qn::kNetEventHostMigrated, 61, "")},
  };
  for (const Case& c : cases) hub_.Inject(c.from, c.to, c.bytes);
  hub_.Deliver();
  EXPECT_TRUE(b_.Packets().empty());
  EXPECT_EQ(b_.session().IsSignalled(stranger), 0);
  EXPECT_EQ(a_.session().AllQueuesEmpty(), 0) << "a stranger's acknowledgement took a packet off the queue";
  // The reserved types from a player are acknowledged (so its queue moves on)
  // but never delivered.
  hub_.ClearSent();
  // Clearing the record first leaves only this Pump's answers. c_ sent three datagrams: the two
  // reserved ones are acknowledged and the 11-byte one is not.
  b_.session().Pump();
  EXPECT_EQ(SentTo(b_.id(), c_.id()).size(), 2u);
  EXPECT_TRUE(SentTo(b_.id(), stranger).empty());
}

TEST_F(Reliability, SendsAreRefusedWithoutAPeerToUnknownPlayersAndBeyondTheLimits) {
  EXPECT_EQ(Send(a_, 0x999, 1, "nobody"), 0);
  std::vector<uint8_t> huge(qn::kNetPacketMaxPayload + 1);
  EXPECT_EQ(a_.session().Send(b_.id(), 1, huge.data(), static_cast<uint32_t>(huge.size())), 0);
  // Exactly the largest payload is still taken; one byte more was refused above.
  EXPECT_EQ(a_.session().Send(b_.id(), 1, huge.data(), qn::kNetPacketMaxPayload), 1);
  // Nothing is pumped here, so each packet stays queued and the last turn reaches the limit on the
  // count.
  for (size_t i = 0; i < qnPeerSession::kMaxQueuedPerPlayer; ++i) ASSERT_EQ(Send(a_, c_.id(), 1, "x"), 1);
  EXPECT_EQ(Send(a_, c_.id(), 1, "one too many"), 0);
  // A broadcast is refused when one player's queue is full, although the others have room.
  EXPECT_EQ(Send(a_, 0, 1, "broadcast into a full queue"), 0);
  FakePeerHub other;
  uint32_t clock = 0;
  Node alone(other, clock);
  EXPECT_EQ(Send(alone, 0, 1, "no session"), 0);
}

// A player that never acknowledges keeps its queue from moving: the queue
// takes packets of the largest payload up to its size in bytes, not its
// count, and then refuses even a small one, alone or in a broadcast.
TEST_F(Reliability, APlayersQueueIsBoundedInBytes) {
  const std::vector<uint8_t> largest(qn::kNetPacketMaxPayload);
  // The bound counts the header with the payload.
  const size_t packet = largest.size() + qn::kNetPacketHeaderSize;
  size_t taken = 0;
  // The loop stops at four times the expected number, so it ends even if no send is ever refused.
  while (taken < 4 * qnPeerSession::kMaxQueuedBytesPerPlayer / packet &&
         a_.session().Send(c_.id(), 1, largest.data(), static_cast<uint32_t>(largest.size())) == 1)
    ++taken;
  EXPECT_EQ(taken, qnPeerSession::kMaxQueuedBytesPerPlayer / packet);
  EXPECT_EQ(Send(a_, c_.id(), 1, "x"), 0);
  EXPECT_EQ(Send(a_, 0, 1, "broadcast"), 0);
  // Sending the first one makes room for one more of its size.
  a_.session().Pump();
  EXPECT_EQ(a_.session().Send(c_.id(), 1, largest.data(), static_cast<uint32_t>(largest.size())), 1);
  EXPECT_EQ(Send(a_, c_.id(), 1, "x"), 0);
}

TEST_F(Reliability, APacketTheOwnerCannotTakeIsNotAcknowledgedAndComesAgain) {
  b_.set_accept(false);
  ASSERT_EQ(Send(a_, b_.id(), 1, "later"), 1);
  a_.session().Pump();
  hub_.Deliver();
  b_.session().Pump();
  // The owner's refusal goes no further than b_: a_ hears nothing and resends after the usual
  // time, just as for a lost packet.
  EXPECT_TRUE(SentTo(b_.id(), a_.id()).empty());
  b_.set_accept(true);
  clock_ += qnPeerSession::kResendAfterMs;
  Settle();
  ASSERT_EQ(b_.Packets().size(), 1u);
  EXPECT_EQ(a_.session().AllQueuesEmpty(), 1);
}

TEST_F(Reliability, SignalsMarkTheSenderUntilCleared) {
  ASSERT_EQ(Send(a_, 0, qn::kNetPacketSignal, ""), 1);
  Settle();
  EXPECT_EQ(b_.session().IsSignalled(a_.id()), 1);
  EXPECT_EQ(c_.session().IsSignalled(a_.id()), 1);
  EXPECT_EQ(a_.session().IsSignalled(a_.id()), 1);
  EXPECT_EQ(b_.session().IsSignalled(c_.id()), 0);
  // A signal only sets a mark for its sender; the owner does not get it as a packet.
  EXPECT_TRUE(b_.Packets().empty());
  b_.session().ClearSignals();
  EXPECT_EQ(b_.session().IsSignalled(a_.id()), 0);
}

TEST_F(Reliability, APlayerThatVanishesTakesItsQueuesAlong) {
  ASSERT_EQ(Send(a_, c_.id(), 1, "never acknowledged"), 1);
  // The rule comes after the Send and still catches the packet, because the datagram only leaves
  // in the Pump below.
  hub_.SetRule(a_.id(), c_.id(), {.drop = true});
  a_.session().Pump();
  EXPECT_EQ(a_.session().AllQueuesEmpty(), 0);
  hub_.Kill(c_.id());
  hub_.Deliver();
  // The packet in flight to the lost player is discarded too. Otherwise it would be resent without
  // end and the queues would never count as empty.
  EXPECT_EQ(a_.session().AllQueuesEmpty(), 1);
  EXPECT_EQ(a_.Codes().back(), qn::kNetEventPlayerLeft);
}

TEST_F(Reliability, TheHostRoleMigratesWhenTheHostVanishes) {
  hub_.Kill(a_.id());
  hub_.Deliver();
  // The departure comes before the change of host, so an owner hears that the old host has gone
  // first.
  EXPECT_EQ(b_.Codes(), (std::vector<uint32_t>{qn::kNetEventPlayerLeft, qn::kNetEventHostMigrated}));
}

TEST(PeerSessionSettings, ProvidersAndAFailedHost) {
  FakePeerHub hub;
  uint32_t clock = 0;
  Node node(hub, clock);
  EXPECT_EQ(node.session().SetServiceProvider(4), 0);
  EXPECT_EQ(node.session().SetServiceProvider(-1), 0);
  // The setting is accepted without trying the provider; the failure only shows when Host uses it.
  ASSERT_EQ(node.session().SetServiceProvider(1), 1);
  // No such provider here: the host fails and keeps its peer, so hosting and
  // enumerating stay refused until Close.
  EXPECT_EQ(node.session().Host("game", nullptr, 0, 0), 0);
  // Going back to a working provider does not help by itself, since the peer from the failed
  // attempt is still held. Close releases it, and the same Host call then succeeds.
  ASSERT_EQ(node.session().SetServiceProvider(0), 1);
  EXPECT_EQ(node.session().Host("game", nullptr, 0, 0), 0);
  EXPECT_EQ(node.session().EnumerateHosts(), 0);
  EXPECT_EQ(node.session().Close(), 1);
  EXPECT_EQ(node.session().Host("game", nullptr, 0, 0), 1);
  char text[64];
  uint32_t port = 0;
  ASSERT_EQ(node.session().GetLocalAddress(text, sizeof text, &port), 1);
  EXPECT_STREQ(text, "10.0.0.0");
  EXPECT_EQ(port, 2302u);
}

}  // namespace
