// The type of a window message. A window message is a value of its own type,
// not a number: a bare number, a sum or a local integer does not compile
// where a window procedure, a dialog procedure, Send/PostMessage or the
// message record expects one. Each owner's header writes its messages once,
// in an X-macro list of X(name, number) that PF_DEFINE_WINDOW_MESSAGES turns
// into the constants and a list (ui_types.h for the system's, a control's
// header for the control's, core/private_messages.h for the main window's
// own); app/window_message_numbers.cpp holds the lists against each other.
//
// The one number that comes from outside is a registered message's, made
// at run time by RegisterWindowMessage (message.cpp);
// tests/source/message_conversions_test.cpp keeps a written-out conversion
// out of every other file.
#pragma once

#include <cstdint>

namespace pf {

enum class WindowMessage : uint32_t {};

// One message of a list: its name and its number.
struct WindowMessageListEntry {
  const char* name;
  uint32_t number;
};

// The number of a message: for logs and for the queue's own ranges.
constexpr uint32_t WindowMessageNumber(WindowMessage message) { return static_cast<uint32_t>(message); }

}  // namespace pf

// Makes a header's constants and its list from one X-macro list, in the
// namespace the header opens. The list entry takes a uint32_t, so a number
// spelt as another message (X(kB, kA)) does not compile.
#define PF_WINDOW_MESSAGE_CONSTANT(name, number) inline constexpr ::pf::WindowMessage name{number};
#define PF_WINDOW_MESSAGE_LIST_ENTRY(name, number) ::pf::WindowMessageListEntry{#name, number},
#define PF_DEFINE_WINDOW_MESSAGES(list_name, LIST) \
  LIST(PF_WINDOW_MESSAGE_CONSTANT)                 \
  inline constexpr ::pf::WindowMessageListEntry list_name[] = {LIST(PF_WINDOW_MESSAGE_LIST_ENTRY)};
