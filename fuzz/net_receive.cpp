// Arbitrary datagrams into the network task's receive path, from the
// players of the session (the own one, another) and from a stranger, with
// the task pumped and polled between them: nothing may crash, read outside
// a datagram, or deliver a session event that came over the wire.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "net/net_packet.h"
#include "net/network_task.h"
#include "task/network_messages.h"

namespace {

constexpr uint32_t kOwn = 1, kOther = 2, kStranger = 3;

// A peer that is only a handler: the input raises its events.
class HandPeer final : public pf::Peer {
 public:
  explicit HandPeer(pf::PeerHandler* out) : out_(out) {}
  bool Initialize(pf::PeerHandler handler) override {
    *out_ = std::move(handler);
    return true;
  }
  bool Host(const pf::PeerAppDesc&, const pf::PeerAddress&) override { return true; }
  bool EnumHosts(const pf::PeerAppDesc&, const pf::PeerAddress&, const pf::PeerAddress&) override { return true; }
  bool Connect(const pf::PeerAppDesc&, const pf::PeerAddress&, const pf::PeerAddress&) override { return true; }
  bool SendTo(uint32_t, const uint8_t*, size_t) override { return true; }
  bool GetPeerInfo(uint32_t, pf::PeerInfo&) override { return false; }
  bool GetPeerAddress(uint32_t, pf::PeerAddress&) override { return false; }
  bool GetLocalHostAddresses(std::vector<pf::PeerAddress>&) override { return false; }
  void Close() override {}
  void Abandon() override {}

 private:
  pf::PeerHandler* out_;
};

void Raise(const pf::PeerHandler& handler, pf::PeerEvent::Kind kind, uint32_t player, bool local,
           const uint8_t* data = nullptr, size_t size = 0) {
  pf::PeerEvent event;
  event.kind = kind;
  event.player = player;
  event.local = local;
  event.data = data;
  event.size = size;
  handler(event);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pf::PeerHandler handler;
  uint32_t clock = 0;
  qn::qnTaskNetwork task(60, 5, "NET", nullptr,
                         qn::qnPeerSession::Environment{[&handler] { return std::make_unique<HandPeer>(&handler); },
                                                        [&clock] { return clock; }});
  qnNetHostRecord host{};
  qnTaskMessage msg{5, 0, kNetMsgHost, 0, TaskParam(&host), 0};
  intptr_t out = 0;
  task.Deliver(&msg, &out);
  if (!handler) std::abort();
  Raise(handler, pf::PeerEvent::Kind::kCreatePlayer, kOwn, true);
  Raise(handler, pf::PeerEvent::Kind::kCreatePlayer, kOther, false);
  // Each chunk: a sender byte, a length byte, then that many bytes.
  size_t at = 0;
  for (int chunk = 0; chunk < 256 && size - at >= 2; ++chunk) {
    const uint32_t sender = data[at] % 3 == 0 ? kOwn : data[at] % 3 == 1 ? kOther : kStranger;
    const size_t n = std::min<size_t>(data[at + 1], size - at - 2);
    Raise(handler, pf::PeerEvent::Kind::kReceive, sender, false, data + at + 2, n);
    at += 2 + n;
    clock += 1000;
    task.Update(0, 0);
    qnNetEventRecord record{};
    msg = qnTaskMessage{5, 0, kNetMsgPoll, 0, TaskParam(&record), 0};
    out = 0;
    task.Deliver(&msg, &out);
    if (out == 1) {
      if (record.word == static_cast<intptr_t>(kStranger)) std::abort();
      if (record.label >= static_cast<int32_t>(qn::kNetEventConnected) &&
          record.label <= static_cast<int32_t>(qn::kNetEventHostFound))
        std::abort();
      uint32_t sum = 0;
      for (uint32_t i = 0; i < record.size; ++i) sum += record.data[i];
      (void)sum;
      msg = qnTaskMessage{5, 0, kNetMsgDrop, 0, 0, 0};
      task.Deliver(&msg, &out);
    }
  }
  return 0;
}
