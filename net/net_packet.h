// qnNetPacket: the packet of the session's own reliable layer, carried in
// one unguaranteed datagram (little-endian):
//   0  u32 packet type: a script's own number, or one of kNetPacket* below
//   4  u32 sequence number
//   8  u32 checksum: the sum of the payload bytes modulo 256, upper bytes 0
//   12 payload
// An acknowledgement is {kNetPacketAck, the acknowledged number, 0} alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qn {

inline constexpr uint32_t kNetPacketHeaderSize = 12;
// The largest payload a packet carries (the datagram limit less the header).
inline constexpr uint32_t kNetPacketMaxPayload = (1u << 20) - kNetPacketHeaderSize;

inline constexpr uint32_t kNetPacketSignal = 0x80000009;
inline constexpr uint32_t kNetPacketAck = 0x8000000A;
inline constexpr uint32_t kNetPacketChat = 0x8000000B;

// The session's event codes, given to its owner with value 0 (the types
// below 0x80000009 are therefore never a received packet's).
enum NetEvent : uint32_t {
  kNetEventConnected = 0x80000000,
  kNetEventConnectFailed = 0x80000001,  // or an enumeration ended unanswered
  kNetEventJoinRequest = 0x80000002,
  kNetEventOwnPlayerCreated = 0x80000003,  // data: the player id, 4 bytes
  kNetEventPlayerJoined = 0x80000004,      // data: the player id
  kNetEventOwnPlayerDestroyed = 0x80000005,
  kNetEventPlayerLeft = 0x80000006,
  kNetEventHostMigrated = 0x80000007,
  kNetEventHostFound = 0x80000008,
};
inline constexpr bool IsNetSessionEventCode(uint32_t code) {
  return code >= kNetEventConnected && code <= kNetEventHostFound;
}

// The low byte of the sum of the bytes.
uint32_t NetPacketChecksum(const uint8_t* payload, size_t size);
std::vector<uint8_t> BuildNetPacket(uint32_t type, uint32_t sequence, const uint8_t* payload, size_t size);

struct NetPacketView {
  uint32_t type = 0;
  uint32_t sequence = 0;
  uint32_t checksum = 0;
  const uint8_t* payload = nullptr;
  size_t size = 0;
};
// False for a datagram shorter than the header or whose checksum does not
// match its payload.
bool ParseNetPacket(const uint8_t* data, size_t size, NetPacketView& out);

}  // namespace qn
