/*
 * Speaks the item link's packets over a Unix socket, one step per function; the caller owns and
 * closes the descriptor.
 */
#include "tests/support/dde_raw_peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace qvrtest {

int ConnectDdeSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its closing zero too.
  if (path.size() >= sizeof(address.sun_path)) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

bool SendDdeRequest(int fd, pf::DdeRequestKind kind, const std::string& first, const std::string& second) {
  std::string packet;
  // MSG_NOSIGNAL turns a vanished server into false instead of a SIGPIPE that ends the test.
  return pf::EncodeDdeRequest({kind, first, second}, packet) &&
         send(fd, packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(packet.size());
}

int NextDdeAnswerStatus(int fd, int limit_ms) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, limit_ms) != 1) return -1;
  std::vector<char> answer(pf::kDdeMaxAnswer + 1);
  const ssize_t n = recv(fd, answer.data(), answer.size(), 0);
  // A closed connection (0 bytes) counts as no answer; the unsigned cast keeps status bytes apart
  // from -1.
  return n < 1 ? -1 : static_cast<unsigned char>(answer[0]);
}

}  // namespace qvrtest
