/*
 * Walks the system's interface list for the first IPv4 address that fits, falling back to loopback
 * when the list cannot be read.
 */
#include "platform/peer/peer_local_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace pf {

uint32_t FirstLocalIpv4() {
  constexpr uint32_t kLoopback = 0x7F000001;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return kLoopback;
  uint32_t found = kLoopback;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // An entry may have no address, so the pointer is tested before its family.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
    found = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
    break;
  }
  freeifaddrs(list);
  return found;
}

}  // namespace pf
