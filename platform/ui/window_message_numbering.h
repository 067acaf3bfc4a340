// Holds window message lists against each other at compile time. The
// numbers below WM_USER are the system's and the controls' and mean one
// message to every window; from WM_USER up each window class numbers its
// own messages, so two classes may share a number but one class may not,
// nor reuse one of the system's. platform/ui cannot see the engine's
// lists, so the program's own translation unit
// (app/window_message_numbers.cpp) gives each window class's lists, with
// the system's, to FirstWindowMessageNamedTwice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/ui/window_message.h"

namespace pf {

// One header's list, as a view the check can walk.
struct WindowMessageListView {
  const WindowMessageListEntry* entries;
  size_t count;
};
template <size_t N>
constexpr WindowMessageListView ViewOf(const WindowMessageListEntry (&list)[N]) {
  return {list, N};
}

// WM_USER bounds the classes' own numbers rather than naming a message: a
// class's first message may share its number.
constexpr bool BoundsTheClassNumbers(std::string_view name) { return name == "WM_USER"; }

// The lowest number a message of `list` shares with another of `list` or of
// `others`, or -1 when it shares none. Only pairs with `list` in them are
// compared, so a caller walks each list against the ones after it.
constexpr int64_t FirstNumberShared(WindowMessageListView list, std::span<const WindowMessageListView> others) {
  int64_t lowest = -1;
  auto note = [&](const WindowMessageListEntry& first, const WindowMessageListEntry& second) {
    // The numbers first: reading the names of every pair costs the compiler
    // more steps than it allows.
    if (second.number != first.number) return;
    if (BoundsTheClassNumbers(first.name) || BoundsTheClassNumbers(second.name)) return;
    if (lowest < 0 || first.number < lowest) lowest = first.number;
  };
  for (size_t a = 0; a < list.count; ++a) {
    for (size_t b = a + 1; b < list.count; ++b) note(list.entries[a], list.entries[b]);
    for (const WindowMessageListView& other : others) {
      for (size_t b = 0; b < other.count; ++b) note(list.entries[a], other.entries[b]);
    }
  }
  return lowest;
}

// The lowest number two messages of the lists share, or -1 when every number
// is named once.
constexpr int64_t FirstWindowMessageNamedTwice(std::span<const WindowMessageListView> lists) {
  int64_t lowest = -1;
  for (size_t i = 0; i < lists.size(); ++i) {
    const int64_t found = FirstNumberShared(lists[i], lists.subspan(i + 1));
    if (found >= 0 && (lowest < 0 || found < lowest)) lowest = found;
  }
  return lowest;
}

// Instantiated with FirstWindowMessageNamedTwice's answer: a failed build
// names the number in the template argument.
template <int64_t kNumberNamedTwice>
struct WindowMessageNumberNamedOnce {
  static_assert(kNumberNamedTwice == -1,
                "a window message number is named twice for one window; the template argument is the number");
  static constexpr bool kHolds = true;
};

}  // namespace pf
