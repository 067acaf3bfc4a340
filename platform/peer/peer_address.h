// Where a peer session is found: the service provider and named text
// components ("hostname", "port"). Only TCP/IP over IPv4 exists here; the
// other providers can be chosen, but a peer refuses to host or enumerate
// with them, as a machine without that hardware would.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pf {

enum class PeerProvider : uint8_t { kTcpIp = 0, kIpx = 1, kModem = 2, kSerial = 3 };

inline constexpr char kPeerHostNameComponent[] = "hostname";
inline constexpr char kPeerPortComponent[] = "port";
// A host without a chosen port takes the first free one of this range, and
// an enumeration without one asks every port of it.
inline constexpr uint16_t kPeerFirstPort = 2302;
inline constexpr uint16_t kPeerLastPort = 2400;

class PeerAddress {
 public:
  void SetServiceProvider(PeerProvider provider) { provider_ = provider; }
  PeerProvider service_provider() const { return provider_; }
  // A later value for the same name replaces the earlier one.
  void AddComponent(std::string_view name, std::string_view value);
  bool GetComponent(std::string_view name, std::string& value) const;
  PeerAddress Duplicate() const { return *this; }

 private:
  PeerProvider provider_ = PeerProvider::kTcpIp;
  std::vector<std::pair<std::string, std::string>> components_;
};

// "a.b.c.d" or "a.b.c.d:port" (port 0-65535); the address in host byte
// order, first octet in the high byte; has_port says whether a port was
// given. False for anything else (names are not looked up).
bool ParsePeerHostText(std::string_view text, uint32_t& ipv4, uint16_t& port, bool& has_port);
// "a.b.c.d" of an address in host byte order.
std::string PeerIpv4Text(uint32_t ipv4);
// The "port" component as a number; false when absent or not 0-65535.
bool PeerAddressPort(const PeerAddress& address, uint16_t& port);

}  // namespace pf
