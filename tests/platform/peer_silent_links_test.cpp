// Links that come up but never ask to join, made straight on the transport
// as a hostile program would, against a real host on 127.0.0.1: they fill
// every slot the host has, and a real guest still joins once the host has
// dropped them for missing their join.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/peer/peer.h"
#include "platform/peer/peer_control.h"

namespace {

using SilentKind = pf::PeerEvent::Kind;

constexpr std::array<uint8_t, 16> kSilentApplication = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
constexpr size_t kSilentLinks = 80;

// The events one peer's handler saw, by kind.
class EventTally {
 public:
  void Add(const pf::PeerEvent& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back({e.kind, e.ok});
    if (e.kind == SilentKind::kEnumHostsResponse) e.host_address.GetComponent(pf::kPeerPortComponent, found_port_);
    changed_.notify_all();
  }
  // Whether an event of the kind came within the time; its `ok`.
  bool WaitFor(SilentKind kind, std::chrono::seconds within, bool* ok = nullptr) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, within, [&] {
      for (const auto& [k, succeeded] : seen_)
        if (k == kind) {
          if (ok) *ok = succeeded;
          return true;
        }
      return false;
    });
  }
  std::string found_port() {
    std::lock_guard<std::mutex> lock(mutex_);
    return found_port_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<SilentKind, bool>> seen_;
  std::string found_port_;
};

pf::PeerAppDesc SilentTestDesc() {
  pf::PeerAppDesc desc;
  desc.application = kSilentApplication;
  return desc;
}

pf::PeerAddress LoopbackAt(const std::string& port) {
  pf::PeerAddress address;
  address.AddComponent(pf::kPeerHostNameComponent, "127.0.0.1:" + port);
  return address;
}

pf::PeerAddress AnyPort() {
  pf::PeerAddress device;
  device.AddComponent(pf::kPeerPortComponent, "0");
  return device;
}

// One transport host of its own holding every silent link, answering the
// transport's pings (so the links stay up) and never sending a word of the
// session's. Its thread stops with the object, at most a service wait later.
class SilentLinks {
 public:
  SilentLinks(uint16_t port, size_t count) {
    enet_initialize();
    host_ = enet_host_create(nullptr, count, 2, 0, 0);
    if (!host_) return;
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = port;
    for (size_t i = 0; i < count; ++i) enet_host_connect(host_, &to, 2, 0);
    thread_ = std::thread([this] {
      ENetEvent event;
      while (!stop_.load()) {
        if (enet_host_service(host_, &event, 10) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) ++up_;
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        event.type = ENET_EVENT_TYPE_NONE;
      }
    });
  }
  ~SilentLinks() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    if (host_) enet_host_destroy(host_);
  }
  bool made() const { return host_ != nullptr; }
  size_t up() const { return up_.load(); }

 private:
  ENetHost* host_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> up_{0};
};

TEST(PeerSilentLinks, LinksThatNeverJoinAreDroppedAndARealGuestJoins) {
  pf::PeerOptions options;
  options.link_timeout_ms = 3000;
  options.join_deadline_ms = 1500;
  options.enum_interval_ms = 100;
  options.enum_tries = 20;
  EventTally at_host, at_guest;
  std::unique_ptr<pf::Peer> host = pf::CreateUdpPeer(options);
  ASSERT_TRUE(host->Initialize([&](const pf::PeerEvent& e) { at_host.Add(e); }));
  ASSERT_TRUE(host->Host(SilentTestDesc(), AnyPort()));
  std::vector<pf::PeerAddress> addresses;
  ASSERT_TRUE(host->GetLocalHostAddresses(addresses));
  std::string port;
  addresses[0].GetComponent(pf::kPeerPortComponent, port);

  SilentLinks silent(static_cast<uint16_t>(std::stoi(port)), kSilentLinks);
  ASSERT_TRUE(silent.made());
  // Every slot of the host is taken (64 players and 8 more) before the guest
  // comes; the rest of the silent links wait for a slot as the guest does.
  for (int i = 0; i < 500 && silent.up() < pf::kPeerMaxPlayers + 8; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(silent.up(), pf::kPeerMaxPlayers + 8);

  std::unique_ptr<pf::Peer> guest = pf::CreateUdpPeer(options);
  ASSERT_TRUE(guest->Initialize([&](const pf::PeerEvent& e) { at_guest.Add(e); }));
  ASSERT_TRUE(guest->EnumHosts(SilentTestDesc(), LoopbackAt(port), AnyPort()));
  ASSERT_TRUE(at_guest.WaitFor(SilentKind::kEnumHostsResponse, std::chrono::seconds(10)));
  ASSERT_TRUE(guest->Connect(SilentTestDesc(), LoopbackAt(at_guest.found_port()), AnyPort()));
  bool ok = false;
  ASSERT_TRUE(at_guest.WaitFor(SilentKind::kConnectComplete, std::chrono::seconds(20), &ok));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(at_host.WaitFor(SilentKind::kIndicateConnect, std::chrono::seconds(1)));
  guest.reset();
  host.reset();
}

}  // namespace
