// The type of a window message. A window message is a value of its own
// type, and only the lists make one from a number: its constructor from a
// number is private, so a number, a sum, a local integer, a cast, braces
// around a number (however the type is spelt: decltype, an alias, a pasted
// name) or std::bit_cast does not compile where a window procedure, a dialog
// procedure, Send/PostMessage or the message record expects one. Each
// owner's header writes its messages once, in an X-macro list of
// X(name, number) that PF_DEFINE_WINDOW_MESSAGES turns into the constants
// and a list (ui_types.h for the system's, a control's header for the
// control's, core/private_messages.h for the main window's own);
// app/window_message_numbers.cpp holds the lists against each other
// (window_message_numbering.h).
//
// The one way from a number to a message is pf::WindowMessageFromNumber:
// the list macro here, the queue that hands out registered messages at run
// time (RegisterWindowMessage, message.cpp) and the tests' wire helper alone
// name it; tests/source/message_conversions_test.cpp reads the tree for any
// other use of it.
#pragma once

#include <compare>
#include <cstdint>
#include <iterator>
#include <memory>

#include "platform/ui/window_message_numbering.h"

namespace pf {

struct WindowMessageFromNumber;

class WindowMessage {
  // What a switch over messages compares: its case labels are messages, so
  // a number is no case label.
  enum class CaseLabel : uint32_t {};

 public:
  // WM_NULL, the message that asks nothing.
  constexpr WindowMessage() = default;
  constexpr WindowMessage(const WindowMessage&) = default;
  // Assignment puts a copy of the other message in this one's place: the
  // number is const, so that nothing but a list gives it. Being written out,
  // it also makes the type not trivially copyable, so std::bit_cast refuses
  // it and g++ refuses a memcpy into it (-Wclass-memaccess), while a copy
  // still travels in a register.
  constexpr WindowMessage& operator=(const WindowMessage& other) {
    const WindowMessage copy = other;
    std::construct_at(this, copy);
    return *this;
  }

  constexpr operator CaseLabel() const { return static_cast<CaseLabel>(listed_number); }
  friend constexpr bool operator==(WindowMessage, WindowMessage) = default;
  friend constexpr std::strong_ordering operator<=>(WindowMessage a, WindowMessage b) {
    return a.listed_number <=> b.listed_number;
  }

  // Public only because a template argument's members must be; read it
  // with pf::WindowMessageNumber.
  const uint32_t listed_number = 0;

 private:
  friend struct WindowMessageFromNumber;
  constexpr explicit WindowMessage(uint32_t number) : listed_number(number) {}
};

// The number of a message: for logs and for the queue's own ranges.
constexpr uint32_t WindowMessageNumber(WindowMessage message) { return message.listed_number; }

// The message a number stands for. Only the list macro, the queue's
// registered messages and the tests' wire helper name it.
struct WindowMessageFromNumber {
  static constexpr WindowMessage Message(uint32_t number) { return WindowMessage(number); }
};

}  // namespace pf

// Makes a header's constants and its list from one X-macro list, in the
// namespace the header opens. The list must be one the registry names
// (PF_WINDOW_MESSAGE_LISTS); its entries take a uint32_t, so a number spelt
// as another message (X(kB, kA)) does not compile.
#define PF_WINDOW_MESSAGE_CONSTANT(name, number) \
  inline constexpr ::pf::WindowMessage name = ::pf::WindowMessageFromNumber::Message(number);
#define PF_WINDOW_MESSAGE_LIST_ENTRY(name, number) ::pf::WindowMessageListEntry{#name, number},
#define PF_DEFINE_WINDOW_MESSAGES(list_name, LIST)                                                               \
  LIST(PF_WINDOW_MESSAGE_CONSTANT)                                                                               \
  inline constexpr ::pf::WindowMessageListEntry list_name##Entries[] = {LIST(PF_WINDOW_MESSAGE_LIST_ENTRY)};     \
  inline constexpr ::pf::WindowMessageListView list_name{::pf::WindowMessageList::list_name, list_name##Entries, \
                                                         std::size(list_name##Entries)};
