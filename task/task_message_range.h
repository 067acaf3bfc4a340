// A class's range of task message numbers. A range is no message: nothing
// sends one, and it is named in no list, so the numbering holds every list
// entry without exception. It only tells whether a message lies inside.
#pragma once

#include <cstdint>

#include "task/task_message_type.h"

namespace qn {

struct TaskMessageRange {
  int32_t first;
  int32_t last;

  constexpr bool Holds(qnTaskMessageType message) const {
    const int32_t number = TaskMessageNumber(message);
    return first <= number && number <= last;
  }
  // The message's place in the range, from 0; for a message it holds.
  constexpr int32_t Offset(qnTaskMessageType message) const { return TaskMessageNumber(message) - first; }
};

}  // namespace qn
