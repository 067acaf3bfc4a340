// The peer layer's own messages. Control messages travel on the links'
// reliable channel: a type byte, then its fields, little-endian:
//   1 join       application[16]                       joiner -> host
//   2 welcome    your id u32, host id u32, highest id u32, count u8,
//                count x {id u32, IPv4 u32, port u16}  host -> joiner
//   3 refuse     -                                     host -> joiner
//   4 announce   id u32 (a player that will link)      host -> members
//   5 hello      application[16], id u32               joiner -> member
//   6 hello ack  id u32 (the member's own)             member -> joiner
// Enumeration uses bare datagrams on the session's port, told apart from the
// transport's own by their first four bytes:
//   "qvrP", kind u8 (1 query, 2 answer), application[16]
// Anything not exactly one of these forms is not a message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pf {

enum class PeerControlType : uint8_t {
  kJoin = 1,
  kWelcome = 2,
  kRefuse = 3,
  kAnnounce = 4,
  kHello = 5,
  kHelloAck = 6,
};

// A session holds at most this many players, whatever the host admits.
inline constexpr size_t kPeerMaxPlayers = 64;

struct PeerMember {
  uint32_t id = 0;
  uint32_t ipv4 = 0;  // host byte order
  uint16_t port = 0;
};

struct PeerControl {
  explicit PeerControl(PeerControlType kind = PeerControlType::kJoin) : type(kind) {}
  PeerControlType type;
  std::array<uint8_t, 16> application{};  // join, hello
  uint32_t id = 0;                        // welcome: yours; announce, hello, hello ack
  uint32_t host_id = 0;                   // welcome
  uint32_t highest_id = 0;                // welcome: the highest id given so far
  std::vector<PeerMember> members;        // welcome: every player but you
};

std::vector<uint8_t> EncodePeerControl(const PeerControl& message);
// False for anything but one well-formed message (ids 0 are refused too).
bool ParsePeerControl(const uint8_t* data, size_t size, PeerControl& out);

enum class PeerEnumKind : uint8_t { kQuery = 1, kAnswer = 2 };
inline constexpr size_t kPeerEnumDatagramSize = 21;
std::vector<uint8_t> EncodePeerEnum(PeerEnumKind kind, const std::array<uint8_t, 16>& application);
// False when the datagram is not an enumeration datagram.
bool ParsePeerEnum(const uint8_t* data, size_t size, PeerEnumKind& kind, std::array<uint8_t, 16>& application);

}  // namespace pf
