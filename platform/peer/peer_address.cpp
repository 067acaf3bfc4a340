/*
 * Stores a peer address as named texts and converts between text and numbers. Components stay text
 * until a number is needed: PeerAddressPort looks up the port and passes it to ParseNumber, which
 * ParsePeerHostText also uses for its port and each octet. Both therefore accept the same decimal
 * forms.
 */
#include "platform/peer/peer_address.h"

#include <charconv>

namespace pf {
namespace {

bool ParseNumber(std::string_view text, uint32_t max, uint32_t& value) {
  // Five digits are enough for 65535, the largest limit passed in, and cannot overflow 32 bits.
  // The check of end below rejects trailing characters, as in "80x".
  if (text.empty() || text.size() > 5) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value <= max;
}

}  // namespace

void PeerAddress::AddComponent(std::string_view name, std::string_view value) {
  for (auto& [key, text] : components_) {
    if (key == name) {
      text = value;
      return;
    }
  }
  components_.emplace_back(name, value);
}

bool PeerAddress::GetComponent(std::string_view name, std::string& value) const {
  for (const auto& [key, text] : components_) {
    if (key == name) {
      value = text;
      return true;
    }
  }
  return false;
}

bool ParsePeerHostText(std::string_view text, uint32_t& ipv4, uint16_t& port, bool& has_port) {
  has_port = false;
  port = 0;
  const size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    uint32_t value = 0;
    if (!ParseNumber(text.substr(colon + 1), 65535, value)) return false;
    port = static_cast<uint16_t>(value);
    has_port = true;
    text = text.substr(0, colon);
  }
  uint32_t address = 0;
  for (int octet = 0; octet < 4; ++octet) {
    // The last octet takes all the remaining text, so "1.2.3.4.5" leaves "4.5" here, which
    // ParseNumber refuses.
    const size_t dot = octet < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return false;
    uint32_t value = 0;
    if (!ParseNumber(text.substr(0, dot), 255, value)) return false;
    address = (address << 8) | value;
    text = octet < 3 ? text.substr(dot + 1) : std::string_view();
  }
  ipv4 = address;
  return true;
}

std::string PeerIpv4Text(uint32_t ipv4) {
  return std::to_string(ipv4 >> 24) + "." + std::to_string((ipv4 >> 16) & 0xFF) + "." +
         std::to_string((ipv4 >> 8) & 0xFF) + "." + std::to_string(ipv4 & 0xFF);
}

bool PeerAddressPort(const PeerAddress& address, uint16_t& port) {
  std::string text;
  uint32_t value = 0;
  if (!address.GetComponent(kPeerPortComponent, text) || !ParseNumber(text, 65535, value)) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace pf
