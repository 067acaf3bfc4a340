// The type of a task message. A message is a value of its own type, not a
// number: a bare number, a sum, a character or a local int does not compile
// where a message is expected. Every message is a constant made by its
// class's list (task/<class>_messages.h, task/task_numbers.h), so a message
// cannot be named without being listed; app/task_message_numbers.cpp holds
// the lists against each other (no number named twice).
//
// Nothing in the engine makes a message from a number: the lists below are
// the only conversion, and tests/source/message_conversions_test.cpp keeps a
// written-out one (a cast, a second name) out of every other file but the
// tests' wire helper (tests/support/wire_message.h).
#pragma once

#include <cstdint>

enum class qnTaskMessageType : int32_t {};

namespace qn {

// One message of a class's list: its name and its wire number.
struct TaskMessageListEntry {
  const char* name;
  int32_t number;
};

// The wire number of a message: for records, logs and parameter words.
constexpr int32_t TaskMessageNumber(qnTaskMessageType message) { return static_cast<int32_t>(message); }

}  // namespace qn

// Makes a header's constants and its list from one X-macro list
// (X(name, number) per message). The list entry takes an int32_t, so a
// number spelt as another message (X(kB, kA)) does not compile.
#define QN_TASK_MESSAGE_CONSTANT(name, number) inline constexpr qnTaskMessageType name{number};
#define QN_TASK_MESSAGE_LIST_ENTRY(name, number) qn::TaskMessageListEntry{#name, number},
#define QN_DEFINE_TASK_MESSAGES(list_name, LIST)                                          \
  LIST(QN_TASK_MESSAGE_CONSTANT)                                                          \
  namespace qn {                                                                          \
  inline constexpr TaskMessageListEntry list_name[] = {LIST(QN_TASK_MESSAGE_LIST_ENTRY)}; \
  }
