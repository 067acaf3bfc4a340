// Any datagram as a control message or an enumeration datagram of the peer
// layer: the reader either refuses it or gives a message that encodes back
// to exactly the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/peer/peer_control.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pf::PeerControl message;
  if (pf::ParsePeerControl(data, size, message)) {
    if (message.members.size() >= pf::kPeerMaxPlayers) std::abort();
    const std::vector<uint8_t> again = pf::EncodePeerControl(message);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
  }
  pf::PeerEnumKind kind;
  std::array<uint8_t, 16> application;
  if (pf::ParsePeerEnum(data, size, kind, application)) {
    const std::vector<uint8_t> again = pf::EncodePeerEnum(kind, application);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
  }
  return 0;
}
