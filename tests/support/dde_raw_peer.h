// A peer of the local item link that writes its packets itself, to see
// exactly what a server answers, or that it answers nothing.
#pragma once

#include <string>

#include "platform/dde/dde_wire.h"

namespace qvrtest {

// A socket connected to the server at `path`; -1 when it cannot connect.
int ConnectDdeSocket(const std::string& path);

// Sends one request without waiting for room; false when it did not go
// whole.
bool SendDdeRequest(int fd, pf::DdeRequestKind kind, const std::string& first, const std::string& second);

// The status byte of the next answer (1: accepted, or data follows; 0:
// refused, or no data); -1 when none came within `limit_ms`.
int NextDdeAnswerStatus(int fd, int limit_ms);

}  // namespace qvrtest
