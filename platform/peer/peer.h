// A peer-to-peer session of copies of a game: one copy hosts, others find it
// (enumerate) and join, every member links to every other one, and members
// send each other unguaranteed datagrams. The host gives every player its
// nonzero id and refuses joiners of another application or beyond the
// maximum number of players; when the host goes, the member with the oldest
// (lowest) id takes its role.
//
// Events reach the handler on the peer's own service thread, which holds no
// lock of the peer's while it calls it, so the handler may take its own
// locks and call SendTo. Close raises its events on the calling thread
// instead (it must not be called from the handler).
//
// The order of events when a player joins:
//   joiner:        CreatePlayer(own id, local), CreatePlayer(each member, by
//                  id), ConnectComplete(ok), once it is linked to all of them
//   host:          IndicateConnect, then CreatePlayer(joiner)
//   other members: CreatePlayer(joiner), once the joiner has linked to them
// When a member leaves or goes silent past the link time-out: DestroyPlayer
// on every other member; when it was the host, HostMigrate(new host) follows.
// A link that sends more than a peer can hold of datagrams it cannot yet
// deliver (fragments never completed) is dropped the same way, with a line
// on stderr.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/peer/peer_address.h"

namespace pf {

// The session description: the application id that copies must share, and
// the most players the host admits (0: no limit).
struct PeerAppDesc {
  static constexpr uint32_t kMigrateHost = 4;
  uint32_t flags = 0;
  std::array<uint8_t, 16> application{};
  uint32_t max_players = 0;
};

struct PeerEvent {
  enum class Kind : uint8_t {
    kCreatePlayer,       // player, local
    kDestroyPlayer,      // player, local
    kConnectComplete,    // ok
    kAsyncOpComplete,    // an enumeration ended
    kEnumHostsResponse,  // host_address (hostname and port), device_address
    kIndicateConnect,    // host only: a player asks to join
    kHostMigrate,        // player: the new host
    kReceive,            // player: the sender; data, size
  };
  Kind kind = Kind::kReceive;
  uint32_t player = 0;
  bool local = false;
  bool ok = false;
  PeerAddress host_address;
  PeerAddress device_address;
  const uint8_t* data = nullptr;
  size_t size = 0;
};
using PeerHandler = std::function<void(const PeerEvent& event)>;

struct PeerInfo {
  bool local = false;
};

struct PeerOptions {
  // A link that answers nothing for this long is dropped (its player
  // destroyed); 0 keeps the transport's own bounds.
  uint32_t link_timeout_ms = 10000;
  // A link made to this peer that has neither joined nor been admitted as a
  // member this long after it came up is dropped: links that never ask to
  // join must not hold the slots that real joiners need.
  uint32_t join_deadline_ms = 5000;
  // An enumeration asks this many times, this far apart.
  uint32_t enum_tries = 5;
  uint32_t enum_interval_ms = 1000;
};

// The largest datagram SendTo carries and a link accepts.
inline constexpr size_t kPeerMaxDatagram = 1u << 20;

class Peer {
 public:
  virtual ~Peer() = default;
  virtual bool Initialize(PeerHandler handler) = 0;
  // Binds the device address's "port" when it has one (0: any free port),
  // else the first free port of 2302-2400; the own player is created.
  virtual bool Host(const PeerAppDesc& desc, const PeerAddress& device) = 0;
  // Looks for a host at the host address's "hostname" ("a.b.c.d[:port]",
  // empty: the local network); answers arrive as kEnumHostsResponse, the end
  // as kAsyncOpComplete.
  virtual bool EnumHosts(const PeerAppDesc& desc, const PeerAddress& host, const PeerAddress& device) = 0;
  // Joins the host at the address (as an enumeration answer gives it); the
  // outcome arrives as kConnectComplete.
  virtual bool Connect(const PeerAppDesc& desc, const PeerAddress& host, const PeerAddress& device) = 0;
  // Unguaranteed; to the own id the datagram comes back through kReceive.
  // False for an unknown player, a datagram over kPeerMaxDatagram or no session.
  virtual bool SendTo(uint32_t player, const uint8_t* data, size_t size) = 0;
  virtual bool GetPeerInfo(uint32_t player, PeerInfo& info) = 0;
  virtual bool GetPeerAddress(uint32_t player, PeerAddress& address) = 0;
  // The first non-loopback IPv4 address (127.0.0.1 when none) with the bound port.
  virtual bool GetLocalHostAddresses(std::vector<PeerAddress>& addresses) = 0;
  // Leaves the session: DestroyPlayer for every remote player (by id) and
  // then the own one, before it returns. Destroying a peer leaves as Close
  // does, but raises nothing.
  virtual void Close() = 0;
  // For tests: stops as a process that died would, telling nobody and
  // raising nothing.
  virtual void Abandon() = 0;
};

std::unique_ptr<Peer> CreateUdpPeer(const PeerOptions& options = {});

}  // namespace pf
