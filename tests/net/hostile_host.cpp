#include "tests/net/hostile_host.h"

#include <enet/enet.h>

#include <array>
#include <cstring>
#include <vector>

#include "net/net_packet.h"
#include "platform/peer/peer_control.h"

namespace qvrtest {
namespace {

constexpr uint8_t kHostileControlChannel = 0;
constexpr uint8_t kHostileDataChannel = 1;
constexpr uint32_t kHostileHostId = 1;
constexpr uint32_t kHostileJoinerId = 2;
// The largest packet of the session's layer, and a datagram the transport
// cuts into many fragments.
constexpr size_t kLargePayload = qn::kNetPacketMaxPayload;
// What the flood sends between two services of its own transport: enough to
// outrun a joiner that reads as fast as it can.
constexpr int kSmallPacketsPerRound = 64;
// A payload that travels in one datagram of the transport, unfragmented.
constexpr size_t kUnfragmentedPayload = 1024;

// Big-endian fields of the transport's own commands.
void PutNet16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
void PutNet32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Answers the joiner's enumeration with the application id it asked for.
int AnswerEnumeration(ENetHost* host, ENetEvent*) {
  pf::PeerEnumKind kind;
  std::array<uint8_t, 16> application;
  if (!pf::ParsePeerEnum(host->receivedData, host->receivedDataLength, kind, application)) return 0;
  if (kind == pf::PeerEnumKind::kQuery) {
    const std::vector<uint8_t> answer = pf::EncodePeerEnum(pf::PeerEnumKind::kAnswer, application);
    ENetBuffer buffer{};
    buffer.data = const_cast<uint8_t*>(answer.data());
    buffer.dataLength = answer.size();
    enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
  }
  return 1;
}

}  // namespace

HostileHost::HostileHost(uint32_t flood) : flood_(flood) {
  enet_initialize();
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = 0;
  host_ = enet_host_create(&address, 4, 2, 0, 0);
  if (!host_) return;
  host_->intercept = AnswerEnumeration;
  port_ = host_->address.port;
  thread_ = std::thread([this] { Serve(); });
}

HostileHost::~HostileHost() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  if (host_) enet_host_destroy(host_);
}

void HostileHost::Serve() {
  while (!stop_.load()) {
    ENetEvent event;
    int got = enet_host_service(host_, &event, flooding_.load() && joiner_ ? 0 : 5);
    while (got > 0) {
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        OnReceive(event.peer, event.channelID, event.packet->data, event.packet->dataLength);
        enet_packet_destroy(event.packet);
      } else if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer == joiner_) {
        joiner_ = nullptr;
        joiner_left_.store(true);
      }
      got = enet_host_check_events(host_, &event);
    }
    if (flooding_.load() && joiner_) FloodOnce();
  }
}

void HostileHost::OnReceive(ENetPeer* link, uint8_t channel, const uint8_t* data, size_t size) {
  pf::PeerControl message;
  if (channel != kHostileControlChannel || !pf::ParsePeerControl(data, size, message)) return;
  if (message.type != pf::PeerControlType::kJoin || joiner_) return;
  pf::PeerControl welcome(pf::PeerControlType::kWelcome);
  welcome.id = kHostileJoinerId;
  welcome.host_id = kHostileHostId;
  welcome.highest_id = kHostileJoinerId;
  const std::vector<uint8_t> bytes = pf::EncodePeerControl(welcome);
  enet_peer_send(link, kHostileControlChannel,
                 enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
  // Its time-out is the joiner's to enforce, not ours: the flood never stops
  // for a joiner that falls silent.
  enet_peer_timeout(link, 0, 600000, 600000);
  joiner_ = link;
  welcomed_.store(true);
}

void HostileHost::Send(uint8_t channel, const uint8_t* data, size_t size, uint32_t flags) {
  ENetPacket* packet = enet_packet_create(data, size, flags);
  if (!packet) return;
  if (enet_peer_send(joiner_, channel, packet) != 0) {
    enet_packet_destroy(packet);
    return;
  }
  bytes_sent_ += size;
}

// The first fragment of a large datagram, written on the transport's own
// terms and never followed by the rest: the joiner must keep a buffer for the
// whole datagram until it gives up on it.
void HostileHost::SendCutFragment() {
  const uint32_t total = static_cast<uint32_t>(kLargePayload);
  const uint32_t piece = 1000;
  const ENetChannel& channel = joiner_->channels[kHostileDataChannel];
  std::vector<uint8_t> datagram;
  PutNet16(datagram, static_cast<uint16_t>(joiner_->outgoingPeerID |
                                           (joiner_->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT)));
  datagram.push_back(ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT);
  datagram.push_back(kHostileDataChannel);
  PutNet16(datagram, channel.outgoingReliableSequenceNumber);
  PutNet16(datagram, ++cut_fragment_sequence_ | 0x8000);
  PutNet16(datagram, static_cast<uint16_t>(piece));
  PutNet32(datagram, (total + piece - 1) / piece);
  PutNet32(datagram, 0);
  PutNet32(datagram, total);
  PutNet32(datagram, 0);
  datagram.resize(datagram.size() + piece, 0x5A);
  ENetBuffer buffer{};
  buffer.data = datagram.data();
  buffer.dataLength = datagram.size();
  enet_socket_send(host_->socket, &joiner_->address, &buffer, 1);
  bytes_sent_ += piece;
}

// A datagram of many reliable commands, each a repeat of the last one the
// joiner has already taken: every one asks for an acknowledgement.
void HostileHost::SendRepeatedReliables() {
  const ENetChannel& channel = joiner_->channels[kHostileControlChannel];
  std::vector<uint8_t> datagram;
  PutNet16(datagram, static_cast<uint16_t>(joiner_->outgoingPeerID | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME |
                                           (joiner_->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT)));
  PutNet16(datagram, static_cast<uint16_t>(enet_time_get()));
  while (datagram.size() + 6 <= 1400) {
    datagram.push_back(static_cast<uint8_t>(ENET_PROTOCOL_COMMAND_SEND_RELIABLE) |
                       static_cast<uint8_t>(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
    datagram.push_back(kHostileControlChannel);
    PutNet16(datagram, channel.outgoingReliableSequenceNumber);
    PutNet16(datagram, 0);
  }
  ENetBuffer buffer{};
  buffer.data = datagram.data();
  buffer.dataLength = datagram.size();
  enet_socket_send(host_->socket, &joiner_->address, &buffer, 1);
  bytes_sent_ += datagram.size();
}

void HostileHost::FloodOnce() {
  if (flood_ & kFloodCutFragments) SendCutFragment();
  if (flood_ & kFloodRepeatedReliables) {
    for (int i = 0; i < 8; ++i) SendRepeatedReliables();
  }
  // What the transport would queue on this side waits until the last round
  // is out, so that the flood's own memory stays small.
  if (!enet_list_empty(&joiner_->outgoingCommands) || joiner_->reliableDataInTransit > (256u << 10)) {
    enet_host_flush(host_);
    return;
  }
  ++round_;
  static const std::vector<uint8_t> large(kLargePayload, 0x11);
  const uint8_t small[] = "flood";
  // Fresh packets of a script's type, small and large: the joiner delivers
  // them until its event list is full.
  if (flood_ & kFloodLargePackets) {
    const std::vector<uint8_t> big = qn::BuildNetPacket(7, sequence_++, large.data(), large.size());
    Send(kHostileDataChannel, big.data(), big.size(),
         ENET_PACKET_FLAG_UNSEQUENCED | ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
  }
  if (flood_ & kFloodSmallPackets) {
    for (int i = 0; i < kSmallPacketsPerRound; ++i) {
      // Every other one as large as fits one datagram unfragmented.
      const size_t size = i % 2 ? kUnfragmentedPayload : sizeof small;
      const std::vector<uint8_t> packet = qn::BuildNetPacket(7, sequence_++, large.data(), size);
      Send(kHostileDataChannel, packet.data(), packet.size(), ENET_PACKET_FLAG_UNSEQUENCED);
      // A repeat, which the joiner acknowledges again every time.
      const std::vector<uint8_t> repeat = qn::BuildNetPacket(7, 1, small, sizeof small);
      Send(kHostileDataChannel, repeat.data(), repeat.size(), ENET_PACKET_FLAG_UNSEQUENCED);
    }
  }
  // The layer's own types: signals, chat, acknowledgements of nothing,
  // session events that never come from the wire, a bad checksum.
  if (flood_ & kFloodSystemPackets) {
    const uint32_t system_types[] = {qn::kNetPacketSignal, qn::kNetPacketChat, qn::kNetPacketAck,
                                     qn::kNetEventConnected, qn::kNetEventHostMigrated};
    for (uint32_t type : system_types) {
      const std::vector<uint8_t> packet = qn::BuildNetPacket(type, sequence_++, small, sizeof small);
      Send(kHostileDataChannel, packet.data(), packet.size(), ENET_PACKET_FLAG_UNSEQUENCED);
    }
    std::vector<uint8_t> forged = qn::BuildNetPacket(7, sequence_++, small, sizeof small);
    forged[8] ^= 0xFF;
    Send(kHostileDataChannel, forged.data(), forged.size(), ENET_PACKET_FLAG_UNSEQUENCED);
  }
  // Reliable messages on both channels: control messages the joiner may not
  // take from its host now, packets on the reliable way, and sequenced
  // unreliable ones where the joiner expects neither.
  if (flood_ & kFloodReliable) {
    pf::PeerControl announce(pf::PeerControlType::kAnnounce);
    announce.id = 100 + round_ % 1000;
    const std::vector<uint8_t> control = pf::EncodePeerControl(announce);
    Send(kHostileControlChannel, control.data(), control.size(), ENET_PACKET_FLAG_RELIABLE);
    const std::vector<uint8_t> reliable = qn::BuildNetPacket(7, sequence_++, large.data(), 64 * 1024);
    Send(kHostileDataChannel, reliable.data(), reliable.size(), ENET_PACKET_FLAG_RELIABLE);
    Send(kHostileControlChannel, small, sizeof small, 0);
  }
  enet_host_flush(host_);
}

}  // namespace qvrtest
