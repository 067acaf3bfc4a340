// The link between the engine's main window and an outside script debugger:
// one registered window message that each side sends to the other, carried
// as datagrams over local sockets in the abstract namespace.
//
//   engine:   "\0qvr-main-<engine pid>"
//   debugger: "\0qvr-debugger-<debugger pid>"
//
// A datagram is 16 bytes, two little-endian 64-bit words: wParam (the
// sender's process id) and lParam (an address in the sender's memory). The
// channel takes datagrams only from the one debugger process it was opened
// for, checked by the kernel's credentials of the sender, and posts each to
// the window as the registered message. Sending never waits: a debugger that
// is gone or does not read loses the message, and the game goes on.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/ui_types.h"

namespace pf {

inline constexpr size_t kDebuggerDatagramSize = 16;

class DebuggerChannel {
 public:
  // Binds the engine's socket and starts receiving for the window; null
  // when the socket cannot be made (another engine of this process id, no
  // sockets).
  static std::unique_ptr<DebuggerChannel> Open(HWND window, WindowMessage message, pid_t debugger_pid);
  ~DebuggerChannel();  // stops receiving and closes the socket
  DebuggerChannel(const DebuggerChannel&) = delete;
  DebuggerChannel& operator=(const DebuggerChannel&) = delete;

  // The message to the debugger: wParam = this process's id, lParam =
  // `address`. False when it could not be handed over.
  bool Send(uint64_t address);

  pid_t debugger_pid() const { return debugger_pid_; }

 private:
  DebuggerChannel(int socket, int wake, HWND window, WindowMessage message, pid_t debugger_pid);
  void Receive();

  int socket_ = -1;
  int wake_ = -1;  // an eventfd that ends the receiver
  HWND window_ = 0;
  WindowMessage message_{};
  pid_t debugger_pid_ = 0;
  struct Receiver;
  std::unique_ptr<Receiver> receiver_;
};

// The socket name of a side, as above (with the leading NUL); for the
// debugger's side of tests.
std::string DebuggerSocketName(bool engine_side, pid_t pid);

}  // namespace pf
