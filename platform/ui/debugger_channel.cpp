/*
 * Exchanges 16-byte datagrams with one debugger process over an abstract Unix socket. Open binds
 * the socket and starts a thread that runs Receive, which checks each datagram and posts it to the
 * window as a message. Send goes out through the same socket from the caller's thread. The
 * destructor wakes and joins the receiver before it closes the descriptors both share.
 */
#include "platform/ui/debugger_channel.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>

#include "platform/ui/message.h"

namespace pf {

namespace {

bool MakeAddress(const std::string& name, sockaddr_un& address, socklen_t& length) {
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  if (name.size() > sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, name.data(), name.size());
  // The length covers just the name's bytes: an abstract name has no terminator, so every byte
  // counted, even a trailing zero, would be part of it.
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
  return true;
}

// Lowest byte first whatever the host's byte order: 0x0102 is stored as 02 01 and then six zeros.
// GetWord reverses this.
void PutWord(uint8_t* out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t GetWord(const uint8_t* in) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(in[i]) << (8 * i);
  return v;
}

}  // namespace

struct DebuggerChannel::Receiver {
  std::thread thread;
};

std::string DebuggerSocketName(bool engine_side, pid_t pid) {
  return std::string(1, '\0') + (engine_side ? "qvr-main-" : "qvr-debugger-") + std::to_string(pid);
}

std::unique_ptr<DebuggerChannel> DebuggerChannel::Open(HWND window, WindowMessage message, pid_t debugger_pid) {
  if (debugger_pid <= 0 || message == WM_NULL) return nullptr;
  const int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return nullptr;
  sockaddr_un address{};
  socklen_t length = 0;
  const int on = 1;
  if (!MakeAddress(DebuggerSocketName(true, getpid()), address, length) ||
      bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      setsockopt(s, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on)) != 0) {
    close(s);
    return nullptr;
  }
  const int wake = eventfd(0, EFD_CLOEXEC);
  if (wake < 0) {
    close(s);
    return nullptr;
  }
  // From here the channel owns both descriptors; the failures above had to close the socket
  // themselves.
  std::unique_ptr<DebuggerChannel> channel(new DebuggerChannel(s, wake, window, message, debugger_pid));
  channel->receiver_ = std::make_unique<Receiver>();
  channel->receiver_->thread = std::thread([c = channel.get()] { c->Receive(); });
  return channel;
}

DebuggerChannel::DebuggerChannel(int socket, int wake, HWND window, WindowMessage message, pid_t debugger_pid)
    : socket_(socket), wake_(wake), window_(window), message_(message), debugger_pid_(debugger_pid) {}

DebuggerChannel::~DebuggerChannel() {
  if (receiver_ && receiver_->thread.joinable()) {
    // Receive polls without a timeout, so the join would never return on an idle socket without
    // this write.
    const uint64_t one = 1;
    (void)!write(wake_, &one, sizeof(one));
    receiver_->thread.join();
  }
  if (socket_ >= 0) close(socket_);
  if (wake_ >= 0) close(wake_);
}

void DebuggerChannel::Receive() {
  for (;;) {
    pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before the socket, so shutdown wins over datagrams still waiting.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    // One byte larger than a valid datagram: a longer one reads as 17 bytes and fails the size
    // check, where a 16-byte buffer would cut it to a valid size.
    uint8_t data[kDebuggerDatagramSize + 1];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    iovec io{data, sizeof(data)};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    // Not blocking here keeps the thread returning to poll, the one place where the wake event can
    // reach it.
    const ssize_t n = recvmsg(socket_, &msg, MSG_DONTWAIT);
    if (n < 0) continue;
    // Who sent it, as the kernel saw it: a datagram of another process, or
    // of the wrong size, is dropped.
    pid_t sender = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
        ucred cred{};
        std::memcpy(&cred, CMSG_DATA(c), sizeof(cred));
        sender = cred.pid;
      }
    }
    if (n != static_cast<ssize_t>(kDebuggerDatagramSize) || sender != debugger_pid_) continue;
    const uint64_t wparam = GetWord(data);
    const uint64_t lparam = GetWord(data + 8);
    // The process id inside the datagram must also agree with the one the kernel reported.
    if (wparam != static_cast<uint64_t>(sender)) continue;
    PostMessage(window_, message_, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam));
  }
}

bool DebuggerChannel::Send(uint64_t address) {
  sockaddr_un to{};
  socklen_t length = 0;
  if (!MakeAddress(DebuggerSocketName(false, debugger_pid_), to, length)) return false;
  uint8_t data[kDebuggerDatagramSize];
  PutWord(data, static_cast<uint64_t>(getpid()));
  PutWord(data + 8, address);
  // With a full receive queue or no listener, sendto fails at once and the result is false;
  // MSG_NOSIGNAL keeps a broken connection from raising SIGPIPE.
  return sendto(socket_, data, sizeof(data), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), length) ==
         static_cast<ssize_t>(sizeof(data));
}

}  // namespace pf
