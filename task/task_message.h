// The task message record and its sender ids.
#pragma once

#include <cstdint>

#include "task/task_message_type.h"

// Sender ids with a meaning of their own.
inline constexpr int32_t kTaskSenderOutside = -1;  // user-interface thread, start-up stages
inline constexpr int32_t kTaskSenderManager = 0;   // the task manager's broadcasts

// Target, sender and type are 32-bit; the parameters are as wide as an
// address because they carry addresses of blocks, names and records. The
// answer goes to an out slot of the same width that the sender owns; handlers
// without an answer leave it untouched.
struct qnTaskMessage {
  int32_t target = 0;
  int32_t sender = 0;
  qnTaskMessageType type{};
  intptr_t p1 = 0;
  intptr_t p2 = 0;
  intptr_t p3 = 0;  // pass-on flag: not handled by the target -> on to its children
};

// Parameter helpers: a pointer carried in a parameter word, and back.
template <typename T>
inline intptr_t TaskParam(T* p) {
  return reinterpret_cast<intptr_t>(p);
}
template <typename T>
inline T* TaskParamPtr(intptr_t v) {
  return reinterpret_cast<T*>(v);
}
