/*
 * Turns peer messages into bytes and back. The encoders append fields in a fixed order, and the
 * parsers must read them in that same order, so a change to one side needs the same change on the
 * other. ParsePeerControl draws its fields through Reader, which remembers the first short read,
 * and fills the caller's message only once everything has checked out. Enumeration datagrams have
 * one fixed size and are read by offset instead.
 */
#include "platform/peer/peer_control.h"

#include <cstring>

namespace pf {
namespace {

constexpr uint8_t kEnumMagic[4] = {'q', 'v', 'r', 'P'};

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  // Low byte first, whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Byte by byte: g++ 12 at -O3 misreads a range insert into the one-byte
// vector as a copy past its end (-Warray-bounds).
void PutBytes(std::vector<uint8_t>& out, const std::array<uint8_t, 16>& bytes) {
  for (uint8_t b : bytes) out.push_back(b);
}

// Reads fields in order; any read past the end marks the whole message bad.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool ok = true;

  // Since at never passes size, size - at cannot wrap, whereas at + n might. After one failure
  // every later read fails too, so callers may read several fields and check once at the end.
  bool Take(size_t n) {
    if (!ok || size - at < n) return ok = false;
    at += n;
    return true;
  }
  uint32_t U32() {
    if (!Take(4)) return 0;
    const uint8_t* p = data + at - 4;
    // The top byte is widened first, because a promoted int shifted by 24 could reach the sign
    // bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
  }
  uint16_t U16() {
    if (!Take(2)) return 0;
    return static_cast<uint16_t>(data[at - 2] | (data[at - 1] << 8));
  }
  uint8_t U8() { return Take(1) ? data[at - 1] : 0; }
  void Bytes(uint8_t* out, size_t n) {
    if (Take(n)) std::memcpy(out, data + at - n, n);
  }
  bool AtEnd() const { return ok && at == size; }
};

}  // namespace

std::vector<uint8_t> EncodePeerControl(const PeerControl& m) {
  std::vector<uint8_t> out{static_cast<uint8_t>(m.type)};
  switch (m.type) {
    case PeerControlType::kJoin: PutBytes(out, m.application); break;
    case PeerControlType::kWelcome:
      PutU32(out, m.id);
      PutU32(out, m.host_id);
      PutU32(out, m.highest_id);
      // One byte is enough: the parser accepts at most 63 members, a full session of 64 less the
      // receiver.
      out.push_back(static_cast<uint8_t>(m.members.size()));
      for (const PeerMember& member : m.members) {
        PutU32(out, member.id);
        PutU32(out, member.ipv4);
        PutU16(out, member.port);
      }
      break;
    case PeerControlType::kRefuse: break;
    case PeerControlType::kHello:
      PutBytes(out, m.application);
      PutU32(out, m.id);
      break;
    case PeerControlType::kAnnounce:
    case PeerControlType::kHelloAck: PutU32(out, m.id); break;
  }
  return out;
}

bool ParsePeerControl(const uint8_t* data, size_t size, PeerControl& out) {
  if (!data || size == 0) return false;
  Reader r{data, size};
  PeerControl m;
  const uint8_t type = r.U8();
  switch (type) {
    case static_cast<uint8_t>(PeerControlType::kJoin): r.Bytes(m.application.data(), 16); break;
    case static_cast<uint8_t>(PeerControlType::kWelcome): {
      m.id = r.U32();
      m.host_id = r.U32();
      m.highest_id = r.U32();
      const uint8_t count = r.U8();
      // Fields cut off by a short message read as 0, so a missing id is refused here as well.
      if (count >= kPeerMaxPlayers || m.id == 0 || m.host_id == 0) return false;
      for (uint8_t i = 0; i < count && r.ok; ++i) {
        PeerMember member;
        member.id = r.U32();
        member.ipv4 = r.U32();
        member.port = r.U16();
        if (member.id == 0) return false;
        m.members.push_back(member);
      }
      break;
    }
    case static_cast<uint8_t>(PeerControlType::kRefuse): break;
    case static_cast<uint8_t>(PeerControlType::kHello):
      r.Bytes(m.application.data(), 16);
      m.id = r.U32();
      if (r.ok && m.id == 0) return false;
      break;
    case static_cast<uint8_t>(PeerControlType::kAnnounce):
    case static_cast<uint8_t>(PeerControlType::kHelloAck):
      m.id = r.U32();
      if (r.ok && m.id == 0) return false;
      break;
    default: return false;
  }
  // Catches both a short read and leftover bytes, such as a refuse message longer than its type
  // byte.
  if (!r.AtEnd()) return false;
  m.type = static_cast<PeerControlType>(type);
  out = std::move(m);
  return true;
}

std::vector<uint8_t> EncodePeerEnum(PeerEnumKind kind, const std::array<uint8_t, 16>& application) {
  std::vector<uint8_t> out(kEnumMagic, kEnumMagic + 4);
  out.push_back(static_cast<uint8_t>(kind));
  out.insert(out.end(), application.begin(), application.end());
  return out;
}

bool ParsePeerEnum(const uint8_t* data, size_t size, PeerEnumKind& kind, std::array<uint8_t, 16>& application) {
  // The size, 4 + 1 + 16 = 21 bytes, is tested before the compare, so the fixed offsets below stay
  // inside the datagram.
  if (!data || size != kPeerEnumDatagramSize || std::memcmp(data, kEnumMagic, 4) != 0) return false;
  if (data[4] != static_cast<uint8_t>(PeerEnumKind::kQuery) && data[4] != static_cast<uint8_t>(PeerEnumKind::kAnswer))
    return false;
  kind = static_cast<PeerEnumKind>(data[4]);
  std::memcpy(application.data(), data + 5, 16);
  return true;
}

}  // namespace pf
