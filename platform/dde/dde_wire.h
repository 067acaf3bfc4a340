// The packets of the item link between local programs.
//
// A request is one packet: a kind byte (1 connect, 2 request), then two
// texts, each a length byte followed by that many bytes (at most 255, no
// NUL): service and topic for a connect, topic and item for a request. An
// answer is one packet: a status byte (1 accepted or data follows, 0 refused
// or no data), then the item's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pf {

enum class DdeRequestKind : uint8_t { kConnect = 1, kRequest = 2 };

struct DdeRequest {
  DdeRequestKind kind = DdeRequestKind::kConnect;
  std::string first;   // service (connect) or topic (request)
  std::string second;  // topic (connect) or item (request)
};

inline constexpr size_t kDdeMaxName = 255;
// The largest answer: far above the largest published item.
inline constexpr size_t kDdeMaxAnswer = 1 << 20;

// False for a packet that is not exactly one well-formed request.
bool ParseDdeRequest(const uint8_t* data, size_t size, DdeRequest& out);
// False when a text is longer than kDdeMaxName.
bool EncodeDdeRequest(const DdeRequest& request, std::string& out);

}  // namespace pf
