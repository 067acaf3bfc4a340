// Real peers on 127.0.0.1 in one process: hosting, finding and joining,
// datagrams, leaving, a peer that dies silently, host migration, and the
// refusals (another application, a full session, a provider that is not
// there).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/peer/peer.h"

namespace {

using PeerKind = pf::PeerEvent::Kind;

constexpr std::array<uint8_t, 16> kApplication = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// An upper bound for one wait, well above the slowest steps: about 2 seconds of enumeration (20
// tries, 100 ms apart) and the 3 second link time-out.
constexpr auto kDeadline = std::chrono::seconds(15);

// A copy of one event that owns its data, so a test can read it after the handler has returned.
// Fields an event does not use keep their zero or empty values.
struct Seen {
  Seen(PeerKind what, uint32_t who = 0, bool is_local = false, bool succeeded = false)
      : kind(what), player(who), local(is_local), ok(succeeded) {}
  PeerKind kind;
  uint32_t player = 0;
  bool local = false;
  bool ok = false;
  std::string data;
  std::string host_port;
};

// One peer and what its handler saw.
class TestPeer {
 public:
  explicit TestPeer(pf::PeerOptions options = Options()) : peer_(pf::CreateUdpPeer(options)) {
    // The handler captures this object, so the object must neither move nor die while the peer can
    // still call it.
    peer_->Initialize([this](const pf::PeerEvent& e) {
      Seen seen{e.kind, e.player, e.local, e.ok};
      if (e.size) seen.data.assign(reinterpret_cast<const char*>(e.data), e.size);
      e.host_address.GetComponent(pf::kPeerPortComponent, seen.host_port);
      // The lock is taken once the copy is built and covers just the shared list and the wake-up
      // of waiting tests.
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back(seen);
      changed_.notify_all();
    });
  }
  // The peer's thread writes into this object until the peer is gone.
  ~TestPeer() { peer_.reset(); }
  // Shortened times: a silent peer is dropped after 3 seconds, and an enumeration nobody answers
  // ends after about 2, both well inside kDeadline.
  static pf::PeerOptions Options() {
    pf::PeerOptions options;
    options.link_timeout_ms = 3000;
    options.enum_tries = 20;
    options.enum_interval_ms = 100;
    return options;
  }
  static pf::PeerAppDesc Desc(uint32_t max_players = 0) {
    pf::PeerAppDesc desc;
    desc.flags = pf::PeerAppDesc::kMigrateHost;
    desc.application = kApplication;
    desc.max_players = max_players;
    return desc;
  }
  // Port "0" lets the system pick a free port, so tests running side by side do not collide; the
  // number is then read back through Port(). A null port leaves the component out, and the host
  // searches its own port range instead.
  static pf::PeerAddress Device(const char* port = "0") {
    pf::PeerAddress device;
    if (port) device.AddComponent(pf::kPeerPortComponent, port);
    return device;
  }
  static pf::PeerAddress At(uint16_t port) {
    pf::PeerAddress address;
    address.AddComponent(pf::kPeerHostNameComponent, "127.0.0.1:" + std::to_string(port));
    return address;
  }

  bool Host(uint32_t max_players = 0) { return peer_->Host(Desc(max_players), Device()); }
  // Gives the port of the first local address, or 0 if there is none. It works for a joined member
  // as well as a host, which the migration and refusal tests rely on.
  uint16_t Port() {
    std::vector<pf::PeerAddress> addresses;
    std::string port;
    if (!peer_->GetLocalHostAddresses(addresses) || addresses.empty()) return 0;
    addresses[0].GetComponent(pf::kPeerPortComponent, port);
    return static_cast<uint16_t>(std::stoi(port));
  }
  // Enumerates the host at the port and joins the one that answered.
  bool Join(TestPeer& host, pf::PeerAppDesc desc = Desc()) {
    // True means that the connection attempt was started, not that the host accepted it; the
    // outcome arrives later as kConnectComplete.
    if (!peer_->EnumHosts(desc, At(host.Port()), Device())) return false;
    // The count starts from what the list already holds, so this suits a peer that has not
    // enumerated before or was cleared since.
    if (!WaitFor([&] { return Count(PeerKind::kEnumHostsResponse) == 1; })) return false;
    // The address comes from the answer, so the enumeration's reported port is tested along with
    // the join.
    pf::PeerAddress found = At(static_cast<uint16_t>(std::stoi(Last(PeerKind::kEnumHostsResponse).host_port)));
    return peer_->Connect(desc, found, Device());
  }

  template <typename Pred>
  bool WaitFor(Pred pred) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicates call Count, Has or Events, which take the same non-recursive mutex, so the
    // lock is released around the call; holding it would deadlock. It is taken again because
    // wait_for expects it held when the predicate returns. At the deadline the predicate is tried
    // once more, and that result is returned.
    return changed_.wait_for(lock, kDeadline, [&] {
      lock.unlock();
      const bool done = pred();
      lock.lock();
      return done;
    });
  }
  bool WaitForEvent(PeerKind kind, uint32_t player) {
    return WaitFor([&] { return Has(kind, player); });
  }
  // Returns a copy, so callers can walk it without the lock while the peer's thread goes on adding
  // events.
  std::vector<Seen> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  size_t Count(PeerKind kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::count_if(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.kind == kind; });
  }
  bool Has(PeerKind kind, uint32_t player) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.kind == kind && s.player == player; });
  }
  // Searches from the newest event back. Without a match it returns a blank event of that kind,
  // whose ok and local are false, so a test expecting success fails instead of reading past the
  // list.
  Seen Last(PeerKind kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = seen_.rbegin(); it != seen_.rend(); ++it)
      if (it->kind == kind) return *it;
    return Seen{kind};
  }
  // The own player is the one created with the local flag. 0 means that none has been created yet.
  uint32_t OwnId() {
    for (const Seen& s : Events())
      if (s.kind == PeerKind::kCreatePlayer && s.local) return s.player;
    return 0;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.clear();
  }
  pf::Peer& peer() { return *peer_; }

 private:
  // Declared first, so by default it would be destroyed last, after the mutex and list its handler
  // uses. That is why the destructor resets it explicitly.
  std::unique_ptr<pf::Peer> peer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
};

std::vector<PeerKind> KindsOf(const std::vector<Seen>& events) {
  std::vector<PeerKind> kinds;
  for (const Seen& s : events) kinds.push_back(s.kind);
  return kinds;
}

bool Send(TestPeer& from, uint32_t to, const std::string& text) {
  return from.peer().SendTo(to, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(PeerSession, ThreePeersJoinInTheDocumentedOrderExchangeDataAndLeave) {
  TestPeer host, second, third;
  ASSERT_TRUE(host.Host());
  ASSERT_TRUE(host.WaitForEvent(PeerKind::kCreatePlayer, 1));
  EXPECT_TRUE(host.Last(PeerKind::kCreatePlayer).local);

  ASSERT_TRUE(second.Join(host));
  ASSERT_TRUE(second.WaitFor([&] { return second.Count(PeerKind::kConnectComplete) == 1; }));
  EXPECT_TRUE(second.Last(PeerKind::kConnectComplete).ok);
  const uint32_t second_id = second.OwnId();
  ASSERT_NE(second_id, 0u);
  ASSERT_NE(second_id, 1u);
  // The guest's completion says nothing about what the host's handler has seen so far, since the
  // peers report independently; hence a separate wait for the same player.
  ASSERT_TRUE(host.WaitForEvent(PeerKind::kCreatePlayer, second_id));

  ASSERT_TRUE(third.Join(host));
  ASSERT_TRUE(third.WaitFor([&] { return third.Count(PeerKind::kConnectComplete) == 1; }));
  const uint32_t third_id = third.OwnId();
  ASSERT_TRUE(host.WaitForEvent(PeerKind::kCreatePlayer, third_id));
  ASSERT_TRUE(second.WaitForEvent(PeerKind::kCreatePlayer, third_id));

  // The joiner: its own player, every member by id, then the completion.
  std::vector<Seen> joined = third.Events();
  // Drops what came before the first player, such as the enumeration's answer. If no player was
  // created this empties the list, and the comparison below fails before anything is indexed.
  joined.erase(joined.begin(), std::find_if(joined.begin(), joined.end(),
                                            [](const Seen& s) { return s.kind == PeerKind::kCreatePlayer; }));
  ASSERT_EQ(KindsOf(joined), (std::vector<PeerKind>{PeerKind::kCreatePlayer, PeerKind::kCreatePlayer,
                                                    PeerKind::kCreatePlayer, PeerKind::kConnectComplete}));
  EXPECT_EQ(joined[0].player, third_id);
  EXPECT_TRUE(joined[0].local);
  EXPECT_EQ(joined[1].player, 1u);
  EXPECT_EQ(joined[2].player, second_id);
  // The host hears the request before the player.
  const std::vector<Seen> at_host = host.Events();
  const auto indicate =
      std::find_if(at_host.begin(), at_host.end(), [](const Seen& s) { return s.kind == PeerKind::kIndicateConnect; });
  const auto created = std::find_if(at_host.begin(), at_host.end(), [&](const Seen& s) {
    return s.kind == PeerKind::kCreatePlayer && s.player == second_id;
  });
  // A missing request would leave indicate at the end, past created, and so fail here too.
  EXPECT_LT(indicate - at_host.begin(), created - at_host.begin());

  // Every pair carries datagrams, both ways; to oneself they come back too.
  ASSERT_TRUE(Send(second, third_id, "to third"));
  ASSERT_TRUE(Send(third, 1, "to host"));
  ASSERT_TRUE(Send(host, second_id, "to second"));
  ASSERT_TRUE(Send(host, 1, "to myself"));
  // Looks through the whole list for sender and text together, because datagrams from different
  // peers may arrive in any order among other events.
  auto received = [](TestPeer& p, uint32_t from, const std::string& text) {
    return p.WaitFor([&] {
      for (const Seen& s : p.Events())
        if (s.kind == PeerKind::kReceive && s.player == from && s.data == text) return true;
      return false;
    });
  };
  EXPECT_TRUE(received(third, second_id, "to third"));
  EXPECT_TRUE(received(host, third_id, "to host"));
  EXPECT_TRUE(received(second, 1, "to second"));
  EXPECT_TRUE(received(host, 1, "to myself"));

  // Addresses: a member's is where it listens.
  pf::PeerAddress address;
  std::string text;
  ASSERT_TRUE(second.peer().GetPeerAddress(1, address));
  ASSERT_TRUE(address.GetComponent(pf::kPeerHostNameComponent, text));
  EXPECT_EQ(text, "127.0.0.1");
  ASSERT_TRUE(address.GetComponent(pf::kPeerPortComponent, text));
  // Compared with the port the host reports itself, not with a fixed number, since the system
  // chose it.
  EXPECT_EQ(text, std::to_string(host.Port()));
  pf::PeerInfo info;
  ASSERT_TRUE(second.peer().GetPeerInfo(second_id, info));
  EXPECT_TRUE(info.local);
  ASSERT_TRUE(second.peer().GetPeerInfo(1, info));
  EXPECT_FALSE(info.local);
  EXPECT_FALSE(second.peer().GetPeerInfo(999, info));

  // Close: every remote player, then the own one, before it returns.
  third.Clear();
  third.peer().Close();
  // Read without a wait on purpose: a close that returned before its events were delivered would
  // fail the size check.
  const std::vector<Seen> closing = third.Events();
  ASSERT_EQ(closing.size(), 3u);
  EXPECT_EQ(closing[0].player, 1u);
  EXPECT_EQ(closing[1].player, second_id);
  EXPECT_EQ(closing[2].player, third_id);
  EXPECT_TRUE(closing[2].local);
  for (const Seen& s : closing) EXPECT_EQ(s.kind, PeerKind::kDestroyPlayer);
  EXPECT_TRUE(host.WaitForEvent(PeerKind::kDestroyPlayer, third_id));
  EXPECT_TRUE(second.WaitForEvent(PeerKind::kDestroyPlayer, third_id));
  // Comes after the host has heard of the departure; until then the id could still count as a
  // member.
  EXPECT_FALSE(Send(host, third_id, "gone"));
}

TEST(PeerSession, ASilentPeerIsDestroyedAfterTheTimeOutAndTheHostRoleMigratesToTheOldestMember) {
  TestPeer host, second, third;
  ASSERT_TRUE(host.Host());
  ASSERT_TRUE(second.Join(host));
  ASSERT_TRUE(second.WaitFor([&] { return second.Count(PeerKind::kConnectComplete) == 1; }));
  ASSERT_TRUE(third.Join(host));
  ASSERT_TRUE(third.WaitFor([&] { return third.Count(PeerKind::kConnectComplete) == 1; }));
  const uint32_t second_id = second.OwnId();
  const uint32_t third_id = third.OwnId();
  // The third peer's completion does not prove that the second knows it. Without this wait the
  // host could die before the two survivors have met.
  ASSERT_TRUE(second.WaitForEvent(PeerKind::kCreatePlayer, third_id));

  // The host dies without a word: both members drop it within the time-out
  // and the older member takes its role, which both hear.
  host.peer().Abandon();
  EXPECT_TRUE(second.WaitForEvent(PeerKind::kDestroyPlayer, 1));
  EXPECT_TRUE(third.WaitForEvent(PeerKind::kDestroyPlayer, 1));
  // The event's player is the new host's id. The second peer joined before the third, so it is the
  // older one, and it hears of its own promotion as well.
  EXPECT_TRUE(second.WaitForEvent(PeerKind::kHostMigrate, second_id));
  EXPECT_TRUE(third.WaitForEvent(PeerKind::kHostMigrate, second_id));
  // An abandoned peer reports no departures to its own handler, unlike one that calls Close.
  EXPECT_EQ(host.Count(PeerKind::kDestroyPlayer), 0u);

  // The new host admits a newcomer, which the survivor sees too.
  TestPeer fourth;
  // Join enumerates first, so this also shows that the new host answers enumerations on the port
  // it already had.
  ASSERT_TRUE(fourth.Join(second));
  ASSERT_TRUE(fourth.WaitFor([&] { return fourth.Count(PeerKind::kConnectComplete) == 1; }));
  EXPECT_TRUE(fourth.Last(PeerKind::kConnectComplete).ok);
  const uint32_t fourth_id = fourth.OwnId();
  // The new host must not hand out an id a surviving member holds.
  EXPECT_NE(fourth_id, second_id);
  EXPECT_NE(fourth_id, third_id);
  EXPECT_TRUE(third.WaitForEvent(PeerKind::kCreatePlayer, fourth_id));
}

TEST(PeerSession, JoinsAreRefusedForAnotherApplicationAndBeyondTheMaximum) {
  TestPeer host, second, third, stranger;
  // The maximum counts the host itself, so with 2 the session is full after one guest.
  ASSERT_TRUE(host.Host(2));
  ASSERT_TRUE(second.Join(host));
  ASSERT_TRUE(second.WaitFor([&] { return second.Count(PeerKind::kConnectComplete) == 1; }));
  EXPECT_TRUE(second.Last(PeerKind::kConnectComplete).ok);

  // Full: the third copy's join fails and nobody sees a new player.
  ASSERT_TRUE(third.Join(host));
  ASSERT_TRUE(third.WaitFor([&] { return third.Count(PeerKind::kConnectComplete) == 1; }));
  EXPECT_FALSE(third.Last(PeerKind::kConnectComplete).ok);
  EXPECT_EQ(third.Count(PeerKind::kCreatePlayer), 0u);

  // Another application gets no enumeration answer, only the end of it, and
  // a direct join is refused.
  pf::PeerAppDesc other = TestPeer::Desc();
  // Changes one byte of the sixteen, 1 to 0xFE, which is enough to make it another application.
  other.application[0] ^= 0xFF;
  ASSERT_TRUE(stranger.peer().EnumHosts(other, TestPeer::At(host.Port()), TestPeer::Device()));
  // The completion comes when the tries have run out, so the zero count below is final and not
  // merely early.
  ASSERT_TRUE(stranger.WaitFor([&] { return stranger.Count(PeerKind::kAsyncOpComplete) == 1; }));
  EXPECT_EQ(stranger.Count(PeerKind::kEnumHostsResponse), 0u);
  ASSERT_TRUE(stranger.peer().Connect(other, TestPeer::At(host.Port()), TestPeer::Device()));
  ASSERT_TRUE(stranger.WaitFor([&] { return stranger.Count(PeerKind::kConnectComplete) == 1; }));
  EXPECT_FALSE(stranger.Last(PeerKind::kConnectComplete).ok);

  // A member that is not the host admits nobody.
  TestPeer sideways;
  ASSERT_TRUE(sideways.peer().Connect(TestPeer::Desc(), TestPeer::At(second.Port()), TestPeer::Device()));
  ASSERT_TRUE(sideways.WaitFor([&] { return sideways.Count(PeerKind::kConnectComplete) == 1; }));
  EXPECT_FALSE(sideways.Last(PeerKind::kConnectComplete).ok);
  // The two are its own player and the host's; the refused peer added none.
  EXPECT_EQ(second.Count(PeerKind::kCreatePlayer), 2u);

  const std::vector<Seen> at_host = host.Events();
  // Counted after all the refusals are through: the host's own player and the second peer's.
  EXPECT_EQ(
      std::count_if(at_host.begin(), at_host.end(), [](const Seen& s) { return s.kind == PeerKind::kCreatePlayer; }),
      2);
}

TEST(PeerSession, OnlyTcpIpHostsOrEnumeratesAndSendsAreChecked) {
  for (pf::PeerProvider provider : {pf::PeerProvider::kIpx, pf::PeerProvider::kModem, pf::PeerProvider::kSerial}) {
    TestPeer peer;
    pf::PeerAddress device = TestPeer::Device();
    // The provider is set on the device for hosting, and on both the device and the host address
    // for enumerating.
    device.SetServiceProvider(provider);
    EXPECT_FALSE(peer.peer().Host(TestPeer::Desc(), device));
    pf::PeerAddress host = TestPeer::At(2302);
    host.SetServiceProvider(provider);
    EXPECT_FALSE(peer.peer().EnumHosts(TestPeer::Desc(), host, device));
  }
  TestPeer host;
  EXPECT_FALSE(Send(host, 1, "before hosting"));
  ASSERT_TRUE(host.Host());
  EXPECT_FALSE(Send(host, 2, "nobody"));
  // One byte over the limit is refused whole, and the same buffer one byte shorter is accepted, so
  // the limit itself is still allowed.
  std::vector<uint8_t> huge(pf::kPeerMaxDatagram + 1);
  EXPECT_FALSE(host.peer().SendTo(1, huge.data(), huge.size()));
  EXPECT_TRUE(host.peer().SendTo(1, huge.data(), huge.size() - 1));
}

TEST(PeerSession, AHostWithoutAChosenPortTakesTheNextFreePortFrom2302) {
  TestPeer first, second;
  // Both hosts live until the end of the test, so the first still holds its port when the second
  // looks for one.
  ASSERT_TRUE(first.peer().Host(TestPeer::Desc(), TestPeer::Device(nullptr)));
  ASSERT_TRUE(second.peer().Host(TestPeer::Desc(), TestPeer::Device(nullptr)));
  const uint16_t a = first.Port();
  const uint16_t b = second.Port();
  // The bounds are checked instead of exact numbers, because another program on the machine may
  // already hold 2302.
  EXPECT_GE(a, pf::kPeerFirstPort);
  EXPECT_LE(b, pf::kPeerLastPort);
  EXPECT_NE(a, b);
}

}  // namespace
