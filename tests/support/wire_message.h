// Tests write wire numbers as literals on purpose: they check the numbers a
// message goes out with independently of the headers that name them. This
// header is the tests' only way between a message and its number; the engine
// cannot reach it (tests/ is above every layer).
#pragma once

#include <compare>
#include <cstdint>
#include <ostream>
#include <vector>

#include "task/task_message_type.h"

namespace qvrtest {

// The wire number of a message, to compare with a number the test writes.
constexpr int32_t Wire(qnTaskMessageType message) { return qn::TaskMessageNumber(message); }

// The message a wire number stands for.
constexpr qnTaskMessageType WireMessage(int32_t number) { return qn::TaskMessageFromNumber::Message(number); }

// Every message from `first` to `last`, for a test that walks a range.
inline std::vector<qnTaskMessageType> MessageRange(qnTaskMessageType first, qnTaskMessageType last) {
  std::vector<qnTaskMessageType> range;
  for (int32_t number = Wire(first); number <= Wire(last); ++number) range.push_back(WireMessage(number));
  return range;
}

// A message as a test gives it to a fixture (to send, to answer, to expect):
// by its name, or by its wire number on purpose.
class TestMessage {
 public:
  constexpr TestMessage(qnTaskMessageType message) : message_(message) {}
  constexpr TestMessage(int32_t wire) : message_(WireMessage(wire)) {}
  constexpr operator qnTaskMessageType() const { return message_; }
  constexpr qnTaskMessageType message() const { return message_; }
  // An order for the fixtures' sets and maps; equality goes by the message.
  friend constexpr bool operator<(TestMessage a, TestMessage b) { return a.message_ < b.message_; }
  friend std::ostream& operator<<(std::ostream& os, TestMessage message) { return os << Wire(message.message_); }

 private:
  qnTaskMessageType message_;
};

}  // namespace qvrtest

// A message compared with the wire number a test writes (m.type == 113,
// type < 109), and
// shown as its number in a test's output. Declared beside the type, at
// global scope, where GoogleTest's comparisons and streams find them.
constexpr bool operator==(qnTaskMessageType message, int32_t wire) { return qvrtest::Wire(message) == wire; }
constexpr std::strong_ordering operator<=>(qnTaskMessageType message, int32_t wire) {
  return qvrtest::Wire(message) <=> wire;
}
inline std::ostream& operator<<(std::ostream& os, qnTaskMessageType message) { return os << qvrtest::Wire(message); }
