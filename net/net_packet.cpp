/*
 * Wraps a payload in the packet header and takes it apart again.
 */
#include "net/net_packet.h"

#include "core/util_bytes.h"

namespace qn {

uint32_t NetPacketChecksum(const uint8_t* payload, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum += payload[i];
  // For example, bytes 0xFF and 0x03 add up to 0x102 and give 2.
  return sum & 0xFF;
}

std::vector<uint8_t> BuildNetPacket(uint32_t type, uint32_t sequence, const uint8_t* payload, size_t size) {
  std::vector<uint8_t> packet(kNetPacketHeaderSize + size);
  StoreLe32(packet.data(), type);
  StoreLe32(packet.data() + 4, sequence);
  StoreLe32(packet.data() + 8, NetPacketChecksum(payload, size));
  for (size_t i = 0; i < size; ++i) packet[kNetPacketHeaderSize + i] = payload[i];
  return packet;
}

bool ParseNetPacket(const uint8_t* data, size_t size, NetPacketView& out) {
  if (!data || size < kNetPacketHeaderSize) return false;
  NetPacketView view;
  view.type = LoadLe32(data);
  view.sequence = LoadLe32(data + 4);
  view.checksum = LoadLe32(data + 8);
  // The view points into data, so that buffer must outlive it.
  view.payload = data + kNetPacketHeaderSize;
  view.size = size - kNetPacketHeaderSize;
  // An empty payload sums to 0, which a bare acknowledgement carries.
  if (view.checksum != NetPacketChecksum(view.payload, view.size)) return false;
  // Written only after the checks, so a refused datagram leaves out unchanged.
  out = view;
  return true;
}

}  // namespace qn
