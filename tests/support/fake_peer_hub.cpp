/*
 * Peers turn calls into entries in the hub's one queue, and Deliver hands each entry to its
 * target's handler. The hub keeps raw pointers to the peers in the session from the moment they
 * host or connect until Leave takes them out. A peer calls back into the hub even from its
 * destructor, so the hub must outlive its peers. Leaving is the one case that skips the queue for
 * the peer itself: it is told at once, while the others are told through the queue.
 */
#include "tests/support/fake_peer_hub.h"

#include <algorithm>

namespace qvrtest {

using Kind = pf::PeerEvent::Kind;

class FakePeerHub::FakePeer final : public pf::Peer {
 public:
  explicit FakePeer(FakePeerHub* hub) : hub_(hub) {}
  // Destruction counts as a Close, and handler_ still exists in the destructor's body, so a peer
  // in a session raises its last events here. What the handler uses must therefore outlive the
  // peer.
  ~FakePeer() override { Close(); }

  bool Initialize(pf::PeerHandler handler) override {
    handler_ = std::move(handler);
    return true;
  }
  bool Host(const pf::PeerAppDesc& desc, const pf::PeerAddress& device) override {
    // A hub holds one session: a second host is refused while host_id_ is set, and so is a peer
    // that already has an id.
    if (id_ || hub_->host_id_ || device.service_provider() != pf::PeerProvider::kTcpIp) return false;
    id_ = hub_->next_id_++;
    hub_->host_id_ = id_;
    hub_->max_players_ = desc.max_players;
    application_ = desc.application;
    hub_->members_[id_] = this;
    hub_->Queue(this, Kind::kCreatePlayer, id_, true);
    return true;
  }
  bool EnumHosts(const pf::PeerAppDesc& desc, const pf::PeerAddress&, const pf::PeerAddress&) override {
    FakePeer* host = hub_->Find(hub_->host_id_);
    // The response is queued only for a matching application, but the completion follows in either
    // case, so a search that finds nothing still ends.
    if (host && host->application_ == desc.application) hub_->Queue(this, Kind::kEnumHostsResponse, 0);
    hub_->Queue(this, Kind::kAsyncOpComplete, 0);
    return true;
  }
  bool Connect(const pf::PeerAppDesc& desc, const pf::PeerAddress&, const pf::PeerAddress&) override {
    FakePeer* host = hub_->Find(hub_->host_id_);
    // A refusal is not a false return: the caller hears of it later, as a kConnectComplete with ok
    // false. A max_players of 0 means no limit; with 2, a third peer finds two members and is
    // refused.
    if (id_ || !host || host->application_ != desc.application ||
        (hub_->max_players_ && hub_->members_.size() >= hub_->max_players_)) {
      hub_->Queue(this, Kind::kConnectComplete, 0, false, false);
      return true;
    }
    id_ = hub_->next_id_++;
    application_ = desc.application;
    hub_->Queue(host, Kind::kIndicateConnect, 0);
    hub_->Queue(this, Kind::kCreatePlayer, id_, true);
    // The newcomer is not in members_ yet, so it is not announced to itself a second time. With
    // host 0x100 and newcomer 0x101, the newcomer hears of 0x101 (local), then 0x100, then the
    // completion, and the host hears of 0x101.
    for (const auto& [id, member] : hub_->members_) {
      hub_->Queue(this, Kind::kCreatePlayer, id);
      hub_->Queue(member, Kind::kCreatePlayer, id_);
    }
    hub_->Queue(this, Kind::kConnectComplete, 0, false, true);
    hub_->members_[id_] = this;
    return true;
  }
  bool SendTo(uint32_t player, const uint8_t* data, size_t size) override {
    if (!id_ || !hub_->Find(player)) return false;
    hub_->Wire(id_, player, std::vector<uint8_t>(data, data + size));
    return true;
  }
  bool GetPeerInfo(uint32_t player, pf::PeerInfo& info) override {
    info.local = player == id_;
    return hub_->Find(player) != nullptr;
  }
  bool GetPeerAddress(uint32_t player, pf::PeerAddress& address) override {
    if (!hub_->Find(player)) return false;
    address = pf::PeerAddress();
    // Just the low byte of the id is used, so player 0x102 gets an address ending in 2, and ids
    // 256 apart would share one.
    address.AddComponent(pf::kPeerHostNameComponent, "10.0.0." + std::to_string(player & 0xFF));
    address.AddComponent(pf::kPeerPortComponent, "2302");
    return true;
  }
  bool GetLocalHostAddresses(std::vector<pf::PeerAddress>& addresses) override {
    pf::PeerAddress address;
    if (!id_ || !GetPeerAddress(id_, address)) return false;
    addresses.assign(1, address);
    return true;
  }
  void Close() override { hub_->Leave(this, true); }
  void Abandon() override { hub_->Leave(this, false); }

  void Raise(const Pending& p) {
    pf::PeerEvent event;
    event.kind = p.kind;
    event.player = p.player;
    event.local = p.local;
    event.ok = p.ok;
    // The event points into the pending entry's bytes, so a handler that needs the data after it
    // returns must copy it.
    event.data = p.bytes.data();
    event.size = p.bytes.size();
    if (p.kind == Kind::kEnumHostsResponse) {
      event.host_address.AddComponent(pf::kPeerHostNameComponent, "10.0.0.1");
      event.host_address.AddComponent(pf::kPeerPortComponent, "2302");
    }
    if (handler_) handler_(event);
  }

  uint32_t id_ = 0;
  std::array<uint8_t, 16> application_{};

 private:
  FakePeerHub* hub_;
  pf::PeerHandler handler_;
};

FakePeerHub::FakePeerHub() = default;
FakePeerHub::~FakePeerHub() = default;

std::unique_ptr<pf::Peer> FakePeerHub::NewPeer() { return std::make_unique<FakePeer>(this); }

void FakePeerHub::SetRule(uint32_t from, uint32_t to, LinkRule rule) { rules_[{from, to}] = rule; }

FakePeerHub::FakePeer* FakePeerHub::Find(uint32_t id) const {
  const auto it = members_.find(id);
  return it == members_.end() ? nullptr : it->second;
}

void FakePeerHub::Queue(FakePeer* target, Kind kind, uint32_t player, bool local, bool ok) {
  Pending p;
  p.target = target;
  p.kind = kind;
  p.player = player;
  p.local = local;
  p.ok = ok;
  pending_.push_back(std::move(p));
}

void FakePeerHub::Inject(uint32_t from, uint32_t to, std::vector<uint8_t> bytes) {
  Pending p;
  p.target = Find(to);
  p.player = from;
  p.bytes = std::move(bytes);
  // An unknown receiver makes the datagram vanish silently. The kind is left at its default,
  // kReceive.
  if (p.target) pending_.push_back(std::move(p));
}

void FakePeerHub::Wire(uint32_t from, uint32_t to, std::vector<uint8_t> bytes) {
  // Recorded ahead of the rule, so sent() also shows dropped datagrams, and corrupted ones with
  // their bytes intact.
  sent_.push_back(Datagram{from, to, bytes});
  const LinkRule rule = rules_[{from, to}];
  if (rule.drop) return;
  // XOR with a value other than zero always changes the byte: 0x00 becomes 0x5A.
  if (rule.corrupt && !bytes.empty()) bytes.back() ^= 0x5A;
  if (rule.hold) {
    held_[{from, to}].push_back(std::move(bytes));
    return;
  }
  Inject(from, to, bytes);
  if (rule.duplicate) Inject(from, to, bytes);
  // Held datagrams wait until one passes on the same link with hold off. If A is held, the rule is
  // cleared and B is sent, B arrives before A.
  for (std::vector<uint8_t>& late : held_[{from, to}]) Inject(from, to, std::move(late));
  held_[{from, to}].clear();
}

size_t FakePeerHub::Deliver() {
  size_t datagrams = 0;
  // What a delivery causes is delivered too, up to a bound: a pair of
  // sessions that answered each other forever would otherwise hang a test.
  for (int round = 0; round < 1000 && !pending_.empty(); ++round) {
    std::deque<Pending> now;
    // Swapping the queue out lets handlers add entries while this batch is walked; those wait for
    // the next round.
    now.swap(pending_);
    for (const Pending& p : now) {
      if (p.kind == Kind::kReceive) ++datagrams;
      p.target->Raise(p);
    }
  }
  return datagrams;
}

void FakePeerHub::Leave(FakePeer* peer, bool tell_self) {
  // A peer that went hears nothing more (and may be freed).
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.target == peer; }),
                 pending_.end());
  // A peer that already left, or never joined, stops here, which makes a Close followed by
  // destruction harmless.
  if (!peer->id_) return;
  const uint32_t id = peer->id_;
  members_.erase(id);
  // Cleared before anything is raised, so a handler that calls Close again from its event returns
  // early above.
  peer->id_ = 0;
  uint32_t next_host = 0;
  if (id == host_id_) {
    // The map is ordered by id, so the longest-standing member takes over: when 0x100 leaves 0x101
    // and 0x102, 0x101 is host. An empty session goes back to 0, and a new Host can succeed.
    host_id_ = members_.empty() ? 0 : members_.begin()->first;
    next_host = host_id_;
  }
  for (const auto& [other_id, member] : members_) {
    Queue(member, Kind::kDestroyPlayer, id);
    if (next_host) Queue(member, Kind::kHostMigrate, next_host);
  }
  if (!tell_self) return;
  // The ids are copied first because the handler may change members_ while it is being told.
  std::vector<uint32_t> others;
  for (const auto& [other_id, member] : members_) others.push_back(other_id);
  Pending p;
  p.target = peer;
  p.kind = Kind::kDestroyPlayer;
  for (uint32_t other : others) {
    p.player = other;
    peer->Raise(p);
  }
  p.player = id;
  p.local = true;
  peer->Raise(p);
}

void FakePeerHub::Kill(uint32_t player) {
  if (FakePeer* peer = Find(player)) Leave(peer, false);
}

}  // namespace qvrtest
