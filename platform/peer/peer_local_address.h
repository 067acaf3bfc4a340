// The machine's address that other copies can reach it at.
#pragma once

#include <cstdint>

namespace pf {

// The first IPv4 address of an interface that is up and not loopback, in
// host byte order; 127.0.0.1 when there is none.
uint32_t FirstLocalIpv4();

}  // namespace pf
