/*
 * Gives players reliable, ordered packets on top of a peer that may lose them. Send numbers and
 * queues a packet, Pump puts one per player on the wire and repeats it until OnReceive sees its
 * acknowledgement, and OnReceive in turn notes what Pump must acknowledge. A session starts either
 * with Host, or with EnumerateHosts, a host's response and then Connect; Close brings it back to
 * the start. The peer's thread and the callers share all state under one recursive lock, which
 * must be free while the peer is being closed.
 */
#include "net/peer_session.h"

#include <algorithm>
#include <cstring>

#include "net/net_packet.h"
#include "platform/os/clock.h"

namespace qn {
namespace {

// Copies of this program find each other by this id; others are not answered.
constexpr std::array<uint8_t, 16> kApplicationId = {0x71, 0x76, 0x72, 0x2D, 0x6E, 0x65, 0x74, 0x2D,
                                                    0x73, 0x65, 0x73, 0x73, 0x69, 0x6F, 0x6E, 0x01};

}  // namespace

qnPeerSession::Environment qnPeerSession::DefaultEnvironment() {
  return Environment{[] { return pf::CreateUdpPeer(); }, [] { return pf::TickCount(); }};
}

qnPeerSession::qnPeerSession(Environment environment) : environment_(std::move(environment)) {}

qnPeerSession::~qnPeerSession() {
  // Whoever owned the callback is going too: the closing events reach nobody.
  SetOwner(nullptr);
  Close();
}

// Takes 0 to 3, which keeps the cast in DeviceAddress within range. The choice is read when Host
// or EnumerateHosts builds an address, so a peer already made keeps its own.
int qnPeerSession::SetServiceProvider(int32_t index) {
  if (index < 0 || index > 3) return 0;
  std::lock_guard<std::recursive_mutex> lock(lock_);
  provider_ = index;
  return 1;
}

// The same text serves both roles: Host takes just a port from it, while EnumerateHosts uses it
// whole as the host to look for. Clearing first and copying one byte less than the size keeps it
// terminated; null leaves it empty.
int qnPeerSession::SetHostName(const char* text) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  std::memset(host_name_, 0, sizeof host_name_);
  if (text) std::strncpy(host_name_, text, sizeof host_name_ - 1);
  return 1;
}

void qnPeerSession::SetOwner(OwnerCallback owner) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  owner_ = std::move(owner);
}

// Called with the lock held. The peer is stored once it has initialized, so a failure leaves the
// session without one and free to try again. Its handler holds this object's address, so the peer
// must be closed before the session goes.
bool qnPeerSession::MakePeer() {
  std::unique_ptr<pf::Peer> peer = environment_.make_peer ? environment_.make_peer() : nullptr;
  if (!peer || !peer->Initialize([this](const pf::PeerEvent& event) { OnPeerEvent(event); })) return false;
  peer_ = std::move(peer);
  return true;
}

pf::PeerAppDesc qnPeerSession::Description(uint32_t max_players) const {
  pf::PeerAppDesc desc;
  desc.flags = pf::PeerAppDesc::kMigrateHost;
  desc.application = kApplicationId;
  desc.max_players = max_players;
  return desc;
}

pf::PeerAddress qnPeerSession::DeviceAddress() const {
  pf::PeerAddress device;
  device.SetServiceProvider(static_cast<pf::PeerProvider>(provider_));
  return device;
}

int qnPeerSession::Host(const char*, const void*, uint32_t, uint32_t max_players) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (peer_ || !MakePeer()) return 0;
  // The session's name and reserved data travel nowhere: joiners find a
  // host by its address and this program's id alone.
  pf::PeerAddress device = DeviceAddress();
  uint32_t ipv4 = 0;
  uint16_t port = 0;
  bool has_port = false;
  if (pf::ParsePeerHostText(host_name_, ipv4, port, has_port) && has_port)
    device.AddComponent(pf::kPeerPortComponent, std::to_string(port));
  // A failed host keeps the peer, so that hosting and enumerating stay
  // refused until Close.
  if (!peer_->Host(Description(max_players), device)) return 0;
  // Hosting has no completion to wait for, unlike Connect, whose kConnectComplete event sets this
  // flag.
  connected_ = true;
  return 1;
}

int qnPeerSession::EnumerateHosts() {
  std::unique_lock<std::recursive_mutex> lock(lock_);
  if (connected_ || peer_ || !MakePeer()) return 0;
  const pf::PeerAddress device = DeviceAddress();
  pf::PeerAddress host = device.Duplicate();
  host.AddComponent(pf::kPeerHostNameComponent, host_name_);
  // Set before the call, so that a response or completion raised from inside it clears the flag
  // for good instead of being overwritten afterwards.
  enumerating_ = true;
  if (peer_->EnumHosts(Description(0), host, device)) return 1;
  // Close waits for the peer's thread, which may itself be waiting for this lock in OnPeerEvent;
  // holding it here would deadlock. Closing also removes the peer, so a new enumeration can start.
  lock.unlock();
  Close();
  return 0;
}

int qnPeerSession::HasEnumeratedHost() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return enumerated_host_.has_value() ? 1 : 0;
}

// Needs the peer that enumerated and a host that answered it. A return of 1 means the attempt has
// begun; whether it worked comes later as a connected or connect-failed event.
int qnPeerSession::Connect() {
  std::unique_lock<std::recursive_mutex> lock(lock_);
  if (connected_ || !peer_ || !enumerated_host_) return 0;
  if (peer_->Connect(Description(0), *enumerated_host_, *enumerated_device_)) return 1;
  lock.unlock();
  Close();
  return 0;
}

// Must not be called from the peer's handler, since it waits for that thread. Calling it again is
// harmless and also returns 1. sequence_ is not reset, so later packets go on from the old count.
int qnPeerSession::Close() {
  std::unique_ptr<pf::Peer> peer;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // Once the peer is moved out, other calls find none and refuse, even while the old one is
    // still closing.
    peer = std::move(peer_);
    enumerated_host_.reset();
    enumerated_device_.reset();
    connected_ = false;
    enumerating_ = false;
  }
  // Outside the lock: the peer's thread may be inside the handler, which
  // takes it, and Close waits for that thread. The destroy events it raises
  // empty the table.
  if (peer) peer->Close();
  peer.reset();
  std::lock_guard<std::recursive_mutex> lock(lock_);
  players_.clear();
  acks_.clear();
  own_id_ = 0;
  return 1;
}

int qnPeerSession::CopyAddress(const pf::PeerAddress& address, char* text, size_t capacity, uint32_t* port) {
  std::string host, port_text;
  if (!address.GetComponent(pf::kPeerHostNameComponent, host)) return 0;
  if (text && capacity) {
    // The NUL has its place in the limit: if the smaller size is 16, at most 15 characters are
    // copied and longer names are cut. The check for a nonzero capacity keeps the subtraction from
    // wrapping.
    const size_t n = std::min(host.size(), std::min(capacity, kHostNameSize) - 1);
    std::memcpy(text, host.data(), n);
    text[n] = 0;
  }
  uint16_t number = 0;
  pf::PeerAddressPort(address, number);
  if (port) *port = number;
  return 1;
}

int qnPeerSession::GetLocalAddress(char* text, size_t capacity, uint32_t* port) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // Having no peer counts as success with an empty text, and the port is left untouched. A peer
  // that reports no address is a failure instead.
  if (!peer_) {
    if (text && capacity) text[0] = 0;
    return 1;
  }
  std::vector<pf::PeerAddress> addresses;
  if (!peer_->GetLocalHostAddresses(addresses) || addresses.empty()) return 0;
  return CopyAddress(addresses[0], text, capacity, port);
}

int qnPeerSession::GetPlayerAddress(uint32_t player, char* text, size_t capacity, uint32_t* port) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  pf::PeerAddress address;
  if (!peer_ || !peer_->GetPeerAddress(player ? player : own_id_, address)) return 0;
  return CopyAddress(address, text, capacity, port);
}

uint32_t qnPeerSession::GetOwnPlayerId() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return own_id_;
}

int qnPeerSession::IsSignalled(uint32_t player) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  const auto it = players_.find(player);
  return it != players_.end() && it->second.signalled ? 1 : 0;
}

void qnPeerSession::ClearSignals() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  for (auto& [id, player] : players_) player.signalled = false;
}

// Queues a packet for Pump and sends nothing itself. Target 0 means the whole player table, which
// includes the own player once it is created; with an empty table that succeeds and queues
// nothing.
int qnPeerSession::Send(uint32_t target, uint32_t type, const void* data, uint32_t size) {
  if (!data) size = 0;
  if (size > kNetPacketMaxPayload) return 0;
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!peer_) return 0;
  const uint32_t now = environment_.now_ms();
  const size_t packet_size = size_t{size} + kNetPacketHeaderSize;
  auto has_room = [&](const Player& player) {
    return player.outgoing.size() < kMaxQueuedPerPlayer &&
           player.outgoing_bytes + packet_size <= kMaxQueuedBytesPerPlayer;
  };
  auto queue = [&](Player& player) {
    // Each copy takes its own number: with sequence_ at 10, a send to three players uses 10, 11
    // and 12. One player therefore sees gaps, which is why OnReceive asks for a higher number and
    // not for the next one.
    player.outgoing.push_back(
        QueueEntry{now, sequence_, BuildNetPacket(type, sequence_, static_cast<const uint8_t*>(data), size)});
    player.outgoing_bytes += packet_size;
    ++sequence_;
  };
  if (target != 0) {
    const auto it = players_.find(target);
    if (it == players_.end() || !has_room(it->second)) return 0;
    queue(it->second);
    return 1;
  }
  // Room is checked for all players before anything is queued. One full queue refuses the whole
  // send, so a caller who retries does not give the others the packet twice.
  for (const auto& [id, player] : players_)
    if (!has_room(player)) return 0;
  for (auto& [id, player] : players_) queue(player);
  return 1;
}

void qnPeerSession::Pump() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!peer_) return;
  const uint32_t now = environment_.now_ms();
  for (auto& [id, player] : players_) {
    for (QueueEntry& entry : player.sent) {
      // The wait counts from the latest sending, as sent_at is renewed with each repeat. A packet
      // is repeated until it is acknowledged or its player leaves.
      if (now - entry.sent_at < kResendAfterMs) continue;
      peer_->SendTo(id, entry.packet.data(), entry.packet.size());
      entry.sent_at = now;
    }
  }
  for (auto& [id, player] : players_) {
    // One unacknowledged packet per player is what keeps the order. If 5 and 6 were both under way
    // and 6 arrived first, the receiver would take 5 for a repeat and acknowledge it without
    // delivering it.
    if (!player.sent.empty() || player.outgoing.empty()) continue;
    QueueEntry entry = std::move(player.outgoing.front());
    player.outgoing.pop_front();
    player.outgoing_bytes -= entry.packet.size();
    // Until now this held the time of queuing; the resend wait must start at the first sending.
    entry.sent_at = now;
    peer_->SendTo(id, entry.packet.data(), entry.packet.size());
    player.sent.push_back(std::move(entry));
  }
  // Acknowledgements are sent once and not tracked. If one is lost, the sender repeats its packet
  // and OnReceive notes a new one. Players who have left since are skipped.
  for (const AckDue& ack : acks_) {
    if (players_.find(ack.player) == players_.end()) continue;
    const std::vector<uint8_t> packet = BuildNetPacket(kNetPacketAck, ack.sequence, nullptr, 0);
    peer_->SendTo(ack.player, packet.data(), packet.size());
  }
  acks_.clear();
}

int qnPeerSession::AllQueuesEmpty() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  for (const auto& [id, player] : players_)
    if (!player.sent.empty() || !player.outgoing.empty()) return 0;
  return 1;
}

uint32_t qnPeerSession::next_sequence() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return sequence_;
}

// Calls the owner on a copy taken under the lock, so this function does not hold the lock during
// the call. The answer is ignored, because a session event cannot be asked for again. The id
// travels as four bytes in the machine's own order.
void qnPeerSession::RaiseSessionEvent(uint32_t code, const uint32_t* player) {
  OwnerCallback owner;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    owner = owner_;
  }
  uint8_t id[4];
  if (player) std::memcpy(id, player, 4);
  if (owner) owner(0, code, player ? id : nullptr, player ? 4 : 0);
}

// The session's state is updated before the owner is told, so whoever reacts to an event finds the
// table and flags already matching it.
void qnPeerSession::OnPeerEvent(const pf::PeerEvent& event) {
  using Kind = pf::PeerEvent::Kind;
  switch (event.kind) {
    case Kind::kCreatePlayer: {
      {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        // Creates an empty entry for a new player; one that exists keeps its queues and numbers.
        players_[event.player];
        if (event.local) own_id_ = event.player;
      }
      RaiseSessionEvent(event.local ? kNetEventOwnPlayerCreated : kNetEventPlayerJoined, &event.player);
      break;
    }
    case Kind::kDestroyPlayer: {
      bool own = false;
      {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        // The player's queues go too, so packets still unsent or unacknowledged are given up and
        // no longer hold back AllQueuesEmpty.
        players_.erase(event.player);
        own = event.player == own_id_;
        if (own) own_id_ = 0;
      }
      RaiseSessionEvent(own ? kNetEventOwnPlayerDestroyed : kNetEventPlayerLeft, &event.player);
      break;
    }
    case Kind::kConnectComplete:
      if (event.ok) {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        connected_ = true;
      }
      RaiseSessionEvent(event.ok ? kNetEventConnected : kNetEventConnectFailed, nullptr);
      break;
    case Kind::kAsyncOpComplete: {
      bool was_enumerating = false;
      {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        was_enumerating = enumerating_;
        enumerating_ = false;
      }
      // The flag is still set only if no host has answered, so an enumeration that ends empty is
      // reported as a failed connect. After a response, or for another operation, the completion
      // stays silent.
      if (was_enumerating) RaiseSessionEvent(kNetEventConnectFailed, nullptr);
      break;
    }
    case Kind::kEnumHostsResponse: {
      {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        // A later response replaces an earlier one, so Connect goes to the latest host heard.
        enumerated_host_ = event.host_address.Duplicate();
        enumerated_device_ = event.device_address.Duplicate();
        enumerating_ = false;
      }
      RaiseSessionEvent(kNetEventHostFound, nullptr);
      break;
    }
    case Kind::kIndicateConnect: RaiseSessionEvent(kNetEventJoinRequest, nullptr); break;
    case Kind::kHostMigrate: RaiseSessionEvent(kNetEventHostMigrated, nullptr); break;
    case Kind::kReceive: OnReceive(event.player, event.data, event.size); break;
  }
}

void qnPeerSession::OnReceive(uint32_t sender, const uint8_t* data, size_t size) {
  NetPacketView packet;
  // Shorter than a header or a checksum that does not match: dropped, and
  // not acknowledged, so the sender sends it again.
  if (!ParseNetPacket(data, size, packet)) return;
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // Only players of the table are heard; anyone else could cancel their
  // packets or forge their signals.
  const auto it = players_.find(sender);
  if (it == players_.end()) return;
  Player& player = it->second;
  // Acknowledgements are not acknowledged themselves, or the two sides would answer each other
  // without end. A second one for the same packet finds nothing to remove.
  if (packet.type == kNetPacketAck) {
    auto& sent = player.sent;
    sent.erase(std::remove_if(sent.begin(), sent.end(),
                              [&](const QueueEntry& entry) { return entry.sequence == packet.sequence; }),
               sent.end());
    return;
  }
  // Tested before delivery: a packet delivered but neither acknowledged nor recorded would be
  // delivered again when it is repeated.
  if (acks_.size() >= kMaxAcksDue) return;
  // received_any lets a first packet numbered 0 through. After 7, another 7 is a repeat, while 9
  // is fresh.
  const bool fresh = !player.received_any || packet.sequence > player.last_sequence;
  // Session event codes never come from the wire: such a packet is
  // acknowledged, so its sender moves on, but never delivered.
  const bool deliver = fresh && packet.type != kNetPacketSignal && !IsNetSessionEventCode(packet.type);
  // The owner is called with the lock held, so it must not wait for a thread that needs this
  // session. If it refuses, neither the acknowledgement nor last_sequence is recorded, and the
  // repeat still counts as fresh.
  if (deliver && owner_ &&
      !owner_(sender, packet.type, packet.payload, static_cast<uint32_t>(std::min<size_t>(packet.size, UINT32_MAX))))
    return;
  // Repeats are acknowledged too, since a repeat may mean that the earlier acknowledgement was
  // lost and the sender is still stuck on this packet.
  acks_.push_back(AckDue{sender, packet.sequence});
  if (!fresh) return;
  player.received_any = true;
  player.last_sequence = packet.sequence;
  // Reached by fresh packets alone, so a repeated signal cannot set the flag again after
  // ClearSignals.
  if (packet.type == kNetPacketSignal) player.signalled = true;
}

}  // namespace qn
