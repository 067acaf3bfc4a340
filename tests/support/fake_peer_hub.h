// An in-memory peer session for tests of what runs on top of the peer
// layer. Nothing happens on its own: events and datagrams wait in the hub
// until the test calls Deliver, which raises them on the test's thread in
// the order they arose. Each link (from one player to another) can drop,
// duplicate, corrupt or hold back (reorder) what is sent on it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/peer/peer.h"

namespace qvrtest {

class FakePeerHub {
 public:
  struct LinkRule {
    bool drop = false;
    bool duplicate = false;
    bool corrupt = false;  // the last byte flipped (the checksum's when there is no payload)
    bool hold = false;     // goes out after the next datagram on the link
  };
  struct Datagram {
    uint32_t from = 0;
    uint32_t to = 0;
    std::vector<uint8_t> bytes;
  };

  FakePeerHub();
  ~FakePeerHub();

  // A peer of this hub (a session's peer maker hands these out).
  std::unique_ptr<pf::Peer> NewPeer();
  void SetRule(uint32_t from, uint32_t to, LinkRule rule);
  // A datagram as if `from` (known or not) had sent it.
  void Inject(uint32_t from, uint32_t to, std::vector<uint8_t> bytes);
  // Raises everything waiting, and whatever that causes, for a bounded
  // number of rounds; the number of datagrams delivered.
  size_t Deliver();
  // Every datagram peers sent (before the links' rules), oldest first.
  const std::vector<Datagram>& sent() const { return sent_; }
  void ClearSent() { sent_.clear(); }
  // The player of `peer` leaves as a process that died.
  void Kill(uint32_t player);

  class FakePeer;

 private:
  friend class FakePeer;
  struct Pending {
    FakePeer* target = nullptr;
    pf::PeerEvent::Kind kind = pf::PeerEvent::Kind::kReceive;
    uint32_t player = 0;
    bool local = false;
    bool ok = false;
    std::vector<uint8_t> bytes;
  };
  void Queue(FakePeer* target, pf::PeerEvent::Kind kind, uint32_t player, bool local = false, bool ok = false);
  void Wire(uint32_t from, uint32_t to, std::vector<uint8_t> bytes);
  void Leave(FakePeer* peer, bool tell_self);
  FakePeer* Find(uint32_t id) const;

  uint32_t next_id_ = 0x100;
  uint32_t host_id_ = 0;
  uint32_t max_players_ = 0;
  std::map<uint32_t, FakePeer*> members_;
  std::deque<Pending> pending_;
  std::map<std::pair<uint32_t, uint32_t>, LinkRule> rules_;
  std::map<std::pair<uint32_t, uint32_t>, std::vector<std::vector<uint8_t>>> held_;
  std::vector<Datagram> sent_;
};

}  // namespace qvrtest
