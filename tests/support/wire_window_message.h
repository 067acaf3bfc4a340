// Tests write window message numbers as literals on purpose: they check the
// number a message goes out with independently of the headers that name it,
// and a queue test needs messages of its own that no window class names.
// This header is the tests' only way between a window message and its
// number; the engine cannot reach it (tests/ is above every layer).
#pragma once

#include <compare>
#include <cstdint>
#include <ostream>

#include "platform/ui/ui_types.h"

namespace qvrtest {

// The message a number stands for.
constexpr pf::WindowMessage WireWindowMessage(uint32_t number) { return pf::WindowMessageFromNumber::Message(number); }

// WM_USER + offset: a test window's own message.
constexpr pf::WindowMessage UserMessage(uint32_t offset) { return WireWindowMessage(pf::UserMessageNumber(offset)); }

}  // namespace qvrtest

// A message compared with the number a test writes (message == 0x20u), and
// shown as its number in a test's output. Declared in the type's namespace,
// where GoogleTest's comparisons and streams find them.
namespace pf {
constexpr bool operator==(WindowMessage message, uint32_t number) { return WindowMessageNumber(message) == number; }
inline std::ostream& operator<<(std::ostream& os, WindowMessage message) { return os << WindowMessageNumber(message); }
}  // namespace pf
