// 10,000 small packets from one copy to another over loopback through the
// session's reliable packet layer (one in flight, each acknowledged),
// against ENet alone carrying the same datagrams on its own reliable channel.
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "net/net_packet.h"
#include "net/peer_session.h"
#include "platform/os/clock.h"

namespace {

// Delivers batches of 10,000 payloads, each 16 bytes long, between two endpoints in one process,
// first through a pair of qnPeerSession objects and then through two bare ENet hosts. Each pair is
// a function-local static, so it links up once, before the timed loop, and later runs of the same
// benchmark reuse the link. An iteration clears the receive count, sends the batch, then keeps
// servicing both ends until the count is reached. A pair that does not link, or a batch that does
// not arrive in time, skips the benchmark with an error.
constexpr int kPackets = 10000;
constexpr uint32_t kPayload = 16;
// This bounds one wait, not the whole run: each Wait call and each ENet batch starts a fresh
// deadline.
constexpr auto kGiveUp = std::chrono::seconds(120);

// Two sessions joined on 127.0.0.1, made once.
struct SessionPair {
  std::atomic<int> received{0};
  std::unique_ptr<qn::qnPeerSession> host = std::make_unique<qn::qnPeerSession>();
  std::unique_ptr<qn::qnPeerSession> guest = std::make_unique<qn::qnPeerSession>();
  std::atomic<bool> found{false}, joined{false}, seen{false};
  bool ok = false;

  // The owner callbacks go in before hosting starts, so no session event can be missed. Every
  // early return leaves ok false, which the benchmark checks before it sends.
  SessionPair() {
    host->SetOwner([this](uint32_t, uint32_t code, const uint8_t*, uint32_t) {
      if (code == qn::kNetEventPlayerJoined) seen = true;
      return true;
    });
    // Only a nonzero first argument counts as a delivery, so callbacks that carry 0 leave the
    // count alone.
    guest->SetOwner([this](uint32_t value, uint32_t code, const uint8_t*, uint32_t) {
      if (code == qn::kNetEventHostFound) found = true;
      if (code == qn::kNetEventConnected) joined = true;
      if (value != 0) ++received;
      return true;
    });
    host->SetHostName("127.0.0.1:0");
    if (!host->Host("bench", nullptr, 0, 2)) return;
    uint32_t port = 0;
    char text[64];
    host->GetLocalAddress(text, sizeof text, &port);
    guest->SetHostName(("127.0.0.1:" + std::to_string(port)).c_str());
    if (!guest->EnumerateHosts() || !Wait([&] { return found.load(); })) return;
    // Both sides must report the join; otherwise a batch could start while one end still lacks the
    // other.
    if (!guest->Connect() || !Wait([&] { return joined.load() && seen.load(); })) return;
    ok = true;
  }
  // Polls pred and pumps both sessions between checks, since both ends live in this process and
  // the exchange needs each of them to run. Returns false once the deadline has passed.
  template <typename Pred>
  bool Wait(Pred pred) {
    const auto end = std::chrono::steady_clock::now() + kGiveUp;
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      host->Pump();
      guest->Pump();
      std::this_thread::yield();
    }
    return true;
  }
};

void BM_PacketLayer10000(benchmark::State& state) {
  static SessionPair pair;
  if (!pair.ok) {
    state.SkipWithError("the two sessions did not meet");
    return;
  }
  const uint32_t guest_id = pair.guest->GetOwnPlayerId();
  uint8_t payload[kPayload] = {1, 2, 3, 4};
  for (auto _ : state) {
    pair.received = 0;
    for (int i = 0; i < kPackets; ++i) pair.host->Send(guest_id, 7, payload, kPayload);
    // The count alone is not enough: the host's queues must also be empty, or leftover work would
    // run into the next iteration's time and count.
    if (!pair.Wait([&] { return pair.received.load() >= kPackets && pair.host->AllQueuesEmpty(); })) {
      state.SkipWithError("packets did not arrive");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kPackets);
}
BENCHMARK(BM_PacketLayer10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two bare ENet hosts linked on 127.0.0.1, serviced from the benchmark's thread.
struct EnetPair {
  ENetHost* a = nullptr;
  ENetHost* b = nullptr;
  ENetPeer* a_to_b = nullptr;
  int received = 0;
  bool ok = false;

  EnetPair() {
    enet_initialize();
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    any.port = 0;
    a = enet_host_create(&any, 1, 2, 0, 0);
    b = enet_host_create(&any, 1, 2, 0, 0);
    if (!a || !b) return;
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = b->address.port;
    a_to_b = enet_host_connect(a, &to, 2, 0);
    bool a_up = false, b_up = false;
    const auto end = std::chrono::steady_clock::now() + kGiveUp;
    // The handshake needs replies from both hosts, so they are serviced in turn, each waiting up
    // to 1 ms for an event.
    while ((!a_up || !b_up) && std::chrono::steady_clock::now() < end) {
      ENetEvent e;
      while (enet_host_service(a, &e, 1) > 0) a_up = a_up || e.type == ENET_EVENT_TYPE_CONNECT;
      while (enet_host_service(b, &e, 1) > 0) b_up = b_up || e.type == ENET_EVENT_TYPE_CONNECT;
    }
    ok = a_up && b_up;
  }
  // Drains both hosts without blocking. A received packet belongs to the caller and must be
  // destroyed here; only arrivals at b are counted.
  void Service() {
    ENetEvent e;
    while (enet_host_service(a, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
    while (enet_host_service(b, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        ++received;
        enet_packet_destroy(e.packet);
      }
    }
  }
};

void BM_Reference_EnetAlone10000(benchmark::State& state) {
  static EnetPair pair;
  if (!pair.ok) {
    state.SkipWithError("the two hosts did not meet");
    return;
  }
  uint8_t payload[kPayload] = {1, 2, 3, 4};
  // The same datagrams as the packet layer's: its header and the payload.
  const std::vector<uint8_t> datagram = qn::BuildNetPacket(7, 0, payload, kPayload);
  for (auto _ : state) {
    pair.received = 0;
    for (int i = 0; i < kPackets; ++i) {
      enet_peer_send(pair.a_to_b, 1, enet_packet_create(datagram.data(), datagram.size(), ENET_PACKET_FLAG_RELIABLE));
      // Sending only queues a packet, so the hosts are serviced after every 256th one: at i = 255,
      // 511 and so on up to 9983. The last 16 of 10,000 go out in the wait loop below.
      if (i % 256 == 255) pair.Service();
    }
    const auto end = std::chrono::steady_clock::now() + kGiveUp;
    while (pair.received < kPackets && std::chrono::steady_clock::now() < end) pair.Service();
    if (pair.received < kPackets) {
      state.SkipWithError("datagrams did not arrive");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kPackets);
}
BENCHMARK(BM_Reference_EnetAlone10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
