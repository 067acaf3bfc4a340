// The type of a task message. A message is a value of its own type, and only
// the lists make one from a number: its constructor from a number is
// private, so a number, a sum, a character, a local int, a cast, braces
// around a number (however the type is spelt: decltype, an alias, a pasted
// name), std::bit_cast and a template argument do not compile where a
// message goes. Each class's list (task/<class>_messages.h,
// task/task_numbers.h) makes its constants with QN_DEFINE_TASK_MESSAGES, and
// every number a list names is held against the others
// (task/task_message_numbering.h).
//
// The one way from a number to a message is qn::TaskMessageFromNumber, named
// by the list macro here and by the tests' wire helper
// (tests/support/wire_message.h) alone: tests/source/message_conversions_test.cpp
// reads the tree for any other use of it.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>

#include "task/task_message_numbering.h"

namespace qn {
struct TaskMessageFromNumber;
}  // namespace qn

class qnTaskMessageType {
  // What a switch over messages compares: its case labels are messages, so
  // a number is no case label.
  enum class CaseLabel : int32_t {};

 public:
  // No message: a number no list may name. A record made without its
  // message holds it, and no handler takes it.
  constexpr qnTaskMessageType() = default;
  constexpr qnTaskMessageType(const qnTaskMessageType&) = default;
  // Assignment puts a copy of the other message in this one's place: the
  // number is const, so that nothing but a list gives it. Being written out,
  // it also makes the type not trivially copyable, so std::bit_cast refuses
  // it and g++ refuses a memcpy into it (-Wclass-memaccess), while a copy
  // still travels in a register.
  constexpr qnTaskMessageType& operator=(const qnTaskMessageType& other) {
    const qnTaskMessageType copy = other;
    std::construct_at(this, copy);
    return *this;
  }

  constexpr operator CaseLabel() const { return static_cast<CaseLabel>(listed_number); }
  friend constexpr bool operator==(qnTaskMessageType, qnTaskMessageType) = default;
  friend constexpr std::strong_ordering operator<=>(qnTaskMessageType a, qnTaskMessageType b) {
    return a.listed_number <=> b.listed_number;
  }

  // Public only because a template argument's members must be (natives take
  // their message as one); read it with qn::TaskMessageNumber.
  const int32_t listed_number = qn::kNoTaskMessageNumber;

 private:
  friend struct qn::TaskMessageFromNumber;
  constexpr explicit qnTaskMessageType(int32_t number) : listed_number(number) {}
};

namespace qn {

// The wire number of a message: for records, logs and parameter words.
constexpr int32_t TaskMessageNumber(qnTaskMessageType message) { return message.listed_number; }

// The message a number stands for. Only QN_DEFINE_TASK_MESSAGES and the
// tests' wire helper name it.
struct TaskMessageFromNumber {
  static constexpr qnTaskMessageType Message(int32_t number) { return qnTaskMessageType(number); }
};

}  // namespace qn

// Makes a header's constants from one X-macro list (X(name, number) per
// message), at global scope. The list must be one the registry names
// (QN_TASK_MESSAGE_LISTS); each entry defines the specialisation of its
// number, so a number named twice does not compile where the two lists
// meet, and the compiler names both entries. A number spelt as another
// message (X(kB, kA)) is no number and does not compile either.
#define QN_TASK_MESSAGE_OF_A_LIST(name, number)                                         \
  inline constexpr qnTaskMessageType name = qn::TaskMessageFromNumber::Message(number); \
  template <>                                                                           \
  struct qn::TaskMessageNumberNamed<number> {};
#define QN_DEFINE_TASK_MESSAGES(list_name, LIST)                        \
  template <>                                                           \
  struct qn::TaskMessageListDefined<qn::TaskMessageList::list_name> {}; \
  LIST(QN_TASK_MESSAGE_OF_A_LIST)
