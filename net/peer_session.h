// qnPeerSession: one peer-to-peer session of the network task. It hosts, or
// finds a host by its host name and joins it, keeps a table of the players,
// and carries packets (net_packet.h) reliably over the peer's unguaranteed
// datagrams: one packet in flight per player, every packet acknowledged,
// unacknowledged ones sent again every 3000 ms, duplicates dropped.
//
// The peer's handler runs on the peer's thread; Send and Pump run on the
// game thread. The lock guards the table, all queues, the acknowledgements
// due and the sequence counter. The owner's callback is called with the lock
// held for received packets, without it for session events.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/peer/peer.h"

namespace qn {

class qnPeerSession {
 public:
  // value: 0 for session events, the sender for packets; code: a NetEvent
  // or the packet's type. A packet the owner cannot take now (false) is
  // neither acknowledged nor counted as received, so its sender sends it
  // again; session events are always taken.
  using OwnerCallback = std::function<bool(uint32_t value, uint32_t code, const uint8_t* data, uint32_t size)>;
  struct Environment {
    std::function<std::unique_ptr<pf::Peer>()> make_peer;
    std::function<uint32_t()> now_ms;  // the millisecond tick
  };
  // Real peers on UDP and the system's tick.
  static Environment DefaultEnvironment();

  static constexpr uint32_t kResendAfterMs = 3000;
  static constexpr size_t kHostNameSize = 64;
  // Bounds on what peers and scripts can make the session hold: packets
  // waiting for one player, in count and in bytes (a player that never
  // acknowledges holds its queue still), and acknowledgements due before the
  // next pump (beyond it a packet is left unacknowledged, so it comes again).
  static constexpr size_t kMaxQueuedPerPlayer = 16384;
  static constexpr size_t kMaxQueuedBytesPerPlayer = 16u << 20;
  static constexpr size_t kMaxAcksDue = 4096;

  explicit qnPeerSession(Environment environment = DefaultEnvironment());
  ~qnPeerSession();  // closes without telling the owner
  qnPeerSession(const qnPeerSession&) = delete;
  qnPeerSession& operator=(const qnPeerSession&) = delete;

  // 0 TCP/IP, 1 IPX, 2 modem, 3 serial; 0 for another index.
  int SetServiceProvider(int32_t index);
  // The host to look for, "a.b.c.d[:port]"; with a port, Host binds it too.
  int SetHostName(const char* text);
  void SetOwner(OwnerCallback owner);

  int Host(const char* session_name, const void* reserved, uint32_t reserved_size, uint32_t max_players);
  int EnumerateHosts();
  int HasEnumeratedHost();
  int Connect();
  int Close();
  // text gets at most capacity - 1 bytes and a NUL.
  int GetLocalAddress(char* text, size_t capacity, uint32_t* port);
  int GetPlayerAddress(uint32_t player, char* text, size_t capacity, uint32_t* port);
  uint32_t GetOwnPlayerId();
  int IsSignalled(uint32_t player);
  void ClearSignals();
  // Target 0: every player in the table, the own one too, each with its own
  // sequence number. 0 without a peer, for an unknown target, a payload over
  // kNetPacketMaxPayload or a queue without room for the packet.
  int Send(uint32_t target, uint32_t type, const void* data, uint32_t size);
  void Pump();
  int AllQueuesEmpty();

  // The sequence number the next packet takes (for tests of the wire).
  uint32_t next_sequence();

 private:
  struct QueueEntry {
    uint32_t sent_at = 0;
    uint32_t sequence = 0;
    std::vector<uint8_t> packet;
  };
  struct Player {
    bool signalled = false;
    bool received_any = false;  // last_sequence means nothing before the first packet
    uint32_t last_sequence = 0;
    std::deque<QueueEntry> sent;
    std::deque<QueueEntry> outgoing;
    size_t outgoing_bytes = 0;  // of the packets in outgoing
  };
  struct AckDue {
    uint32_t player;
    uint32_t sequence;
  };

  bool MakePeer();
  pf::PeerAppDesc Description(uint32_t max_players) const;
  pf::PeerAddress DeviceAddress() const;
  void OnPeerEvent(const pf::PeerEvent& event);
  void OnReceive(uint32_t sender, const uint8_t* data, size_t size);
  void RaiseSessionEvent(uint32_t code, const uint32_t* player);
  static int CopyAddress(const pf::PeerAddress& address, char* text, size_t capacity, uint32_t* port);

  Environment environment_;
  std::recursive_mutex lock_;
  std::unique_ptr<pf::Peer> peer_;
  int32_t provider_ = 0;
  char host_name_[kHostNameSize] = {};
  bool connected_ = false;
  bool enumerating_ = false;
  uint32_t own_id_ = 0;
  std::map<uint32_t, Player> players_;
  std::optional<pf::PeerAddress> enumerated_host_;
  std::optional<pf::PeerAddress> enumerated_device_;
  OwnerCallback owner_;
  uint32_t sequence_ = 0;
  std::deque<AckDue> acks_;
};

}  // namespace qn
