// A host that plays by the session's rules only as far as it must: it
// answers the joiner's enumeration, welcomes its join (the layouts are the
// peer layer's own, platform/peer/peer_control.h) and from then on floods
// it through the transport with everything a host can send: packets of the
// session's layer (net/net_packet.h) large and small, fresh and repeated,
// with system types and bad checksums; reliable messages on both channels;
// large datagrams whose fragments are cut short; and it never answers a
// packet of the joiner's. It runs on a thread of its own until destroyed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

struct _ENetHost;
struct _ENetPeer;

namespace qvrtest {

// What the flood sends, as bits.
enum HostileFlood : uint32_t {
  kFloodLargePackets = 1 << 0,       // packets of the largest payload, fresh
  kFloodSmallPackets = 1 << 1,       // many packets of one datagram at most, fresh, and repeats
  kFloodSystemPackets = 1 << 2,      // signals, chat, acks of nothing, session codes, bad checksums
  kFloodReliable = 1 << 3,           // control messages and packets on the reliable way
  kFloodCutFragments = 1 << 4,       // first fragments of large datagrams, never the rest
  kFloodRepeatedReliables = 1 << 5,  // datagrams of one reliable message repeated, each asking for an ack
  kFloodEverything = (1 << 6) - 1,
};

class HostileHost {
 public:
  // Binds a free port on 127.0.0.1 and starts serving.
  explicit HostileHost(uint32_t flood = kFloodEverything);
  ~HostileHost();
  HostileHost(const HostileHost&) = delete;
  HostileHost& operator=(const HostileHost&) = delete;

  bool made() const { return host_ != nullptr; }
  uint16_t port() const { return port_; }
  // Starts (or stops) the flood once a joiner is welcomed.
  void SetFlooding(bool on) { flooding_.store(on); }
  // Bytes handed to the transport for the joiner so far.
  uint64_t bytes_sent() const { return bytes_sent_.load(); }
  bool welcomed() const { return welcomed_.load(); }
  // The welcomed joiner dropped its link (the flood has no one to go to).
  bool joiner_left() const { return joiner_left_.load(); }

 private:
  void Serve();
  void OnReceive(_ENetPeer* link, uint8_t channel, const uint8_t* data, size_t size);
  void FloodOnce();
  void Send(uint8_t channel, const uint8_t* data, size_t size, uint32_t flags);
  void SendCutFragment();
  void SendRepeatedReliables();

  _ENetHost* host_ = nullptr;
  _ENetPeer* joiner_ = nullptr;
  uint16_t port_ = 0;
  uint32_t sequence_ = 1;
  uint32_t round_ = 0;
  uint16_t cut_fragment_sequence_ = 0;
  const uint32_t flood_;
  std::atomic<bool> flooding_{false};
  std::atomic<bool> welcomed_{false};
  std::atomic<bool> joiner_left_{false};
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> bytes_sent_{0};
  std::thread thread_;
};

}  // namespace qvrtest
