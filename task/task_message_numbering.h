// Holds message lists against each other at compile time: each number is
// named once, apart from a class's range bounds (a ...First/...Last pair may
// share a message's number). task/ cannot see the subsystems' lists, so the
// program's own translation unit (app/task_message_numbers.cpp) gives them
// all to FirstNumberNamedTwice and refuses to build on a number named twice.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "task/task_message_type.h"

namespace qn {

// One header's list, as a view the check can walk.
struct TaskMessageListView {
  const TaskMessageListEntry* entries;
  size_t count;
};
template <size_t N>
constexpr TaskMessageListView ViewOf(const TaskMessageListEntry (&list)[N]) {
  return {list, N};
}

// A name that bounds a class's range rather than naming a message.
constexpr bool BoundsARange(std::string_view name) { return name.ends_with("First") || name.ends_with("Last"); }

// The entries of all the lists together.
template <size_t N>
constexpr size_t TotalEntries(const TaskMessageListView (&lists)[N]) {
  size_t total = 0;
  for (const TaskMessageListView& list : lists) total += list.count;
  return total;
}

// The lowest number two messages of the lists share, or -1 when every number
// is named once. kCapacity is at least the lists' total length.
template <size_t kCapacity, size_t N>
constexpr int32_t FirstNumberNamedTwice(const TaskMessageListView (&lists)[N]) {
  std::array<int32_t, kCapacity> numbers{};
  size_t count = 0;
  for (const TaskMessageListView& list : lists) {
    for (size_t i = 0; i < list.count; ++i) {
      if (BoundsARange(list.entries[i].name)) continue;
      if (count == kCapacity) return -2;  // the capacity is too small: a mistake of the caller
      numbers[count++] = list.entries[i].number;
    }
  }
  std::sort(numbers.begin(), numbers.begin() + count);
  for (size_t i = 1; i < count; ++i) {
    if (numbers[i] == numbers[i - 1]) return numbers[i];
  }
  return -1;
}

// Instantiated with FirstNumberNamedTwice's answer: a failed build names the
// number in the template argument.
template <int32_t kNumberNamedTwice>
struct TaskMessageNumberNamedOnce {
  static_assert(kNumberNamedTwice != -2, "the capacity given to FirstNumberNamedTwice is too small");
  static_assert(kNumberNamedTwice == -1, "a message number is named twice; the template argument is the number");
  static constexpr bool kHolds = true;
};

}  // namespace qn
