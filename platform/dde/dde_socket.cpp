/*
 * Serves named items to other local processes and fetches them from such servers, one packet per
 * request and one per answer. On the server side one thread polls the wake eventfd, the listening
 * socket and the open connections, and calls the handler itself, so a slow handler delays every
 * client. A connection gets item data only after a connect request on it was accepted. Start
 * finishes the socket before the thread runs, and the destructor wakes and joins the thread before
 * closing what it polls. The client side sends a request and waits for the answer up to its
 * time-out.
 */
#include "platform/dde/dde_socket.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/named_objects.h"

namespace pf {

namespace {

// A client accepted beyond this number is closed at once, without an answer.
constexpr size_t kMaxConnections = 16;
// How long an answer may wait for room in a client's queue. A client that
// sends requests and never reads the answers loses its connection after
// this, so it can stall neither the other clients nor the shut-down.
constexpr int kSendWaitMs = 200;

// The path must fit with its terminating NUL: on Linux sun_path holds 108 bytes, so 107 characters
// pass and 108 do not. An empty path is refused too.
bool MakeAddress(const std::string& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The kernel supplies the peer's credentials, so the client cannot choose them in a packet. A
// failed lookup counts as another user.
bool PeerIsOurUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// Sends one answer without blocking: waits at most kSendWaitMs for room,
// and not at all once `wake_fd` says the server is stopping.
bool SendAnswer(int fd, int wake_fd, bool ok, const std::string& data) {
  std::string packet(1, ok ? '\1' : '\0');
  if (ok) packet += data;
  // Fixed once before the loop, so interrupted calls and repeated waits share the same 200 ms
  // instead of starting it anew.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendWaitMs);
  for (;;) {
    const ssize_t sent = send(fd, packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) return sent == static_cast<ssize_t>(packet.size());
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The cast drops fractions, so less than one millisecond left already counts as timed out.
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{fd, POLLOUT, 0}, {wake_fd, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    // Nothing reads the eventfd, so once written it stays readable and ends this wait as well as
    // the serving loop.
    if (fds[1].revents) return false;
  }
}

// Nobody listens at the socket: a connect is refused at once.
bool NobodyListens(const std::string& path) {
  // Only ECONNREFUSED counts as proof. Any other outcome, including a failure to make the probe
  // socket, returns false and so keeps the file. The probe is non-blocking, so a full backlog
  // cannot hold it up.
  sockaddr_un address;
  if (!MakeAddress(path, address)) return false;
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const bool refused =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 && errno == ECONNREFUSED;
  close(fd);
  return refused;
}

// Sockets "<service>.<pid>" of runs that died without removing theirs: the
// process is gone and nothing answers there. Both are asked, so a live
// server between bind and listen, or one whose process this one cannot see,
// keeps its socket.
void RemoveStaleSockets(const std::string& folder, const std::string& service) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = service + ".";
  std::vector<std::pair<std::string, long>> candidates;
  // Bounded: a folder stuffed with names costs one pass over this many.
  for (int n = 0; n < 4096; ++n) {
    const dirent* e = readdir(dir);
    if (!e) break;
    const std::string name = e->d_name;
    // At least one and at most nine characters may follow the prefix: std::stol then has something
    // to convert, and the largest value, 999999999, fits a 32-bit pid_t.
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size() || name.size() > prefix.size() + 9)
      continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    candidates.emplace_back(folder + "/" + name, std::stol(digits));
  }
  closedir(dir);
  // Removal starts only after the folder has been read and closed, so the listing does not change
  // under readdir.
  for (const auto& [path, pid] : candidates) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link with a matching name is left alone. Pid 0
    // is skipped because kill would take it as the caller's own process group.
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || pid <= 0) continue;
    // Signal 0 only tests for existence. EPERM means the process exists under another user, so
    // only ESRCH lets the socket go on to the next test.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    if (NobodyListens(path)) unlink(path.c_str());
  }
}

}  // namespace

// A slash in the service would point outside the folder, so it gives an empty path. Service "svc"
// with pid 42 gives "svc.42" inside the folder.
std::string DdeSocketPath(const std::string& service, long pid) {
  const std::string folder = NamedObjectDirectory();
  if (folder.empty() || service.empty() || service.find('/') != std::string::npos) return {};
  std::string path = folder + "/" + service + "." + std::to_string(pid);
  sockaddr_un address;
  return MakeAddress(path, address) ? path : std::string();
}

// Each early return destroys the half-built server, whose destructor copes with a thread that
// never started and descriptors still at -1.
std::unique_ptr<DdeSocketServer> DdeSocketServer::Start(const std::string& service, Handler handler) {
  std::unique_ptr<DdeSocketServer> server(new DdeSocketServer);
  server->path_ = DdeSocketPath(service, static_cast<long>(getpid()));
  sockaddr_un address;
  if (!MakeAddress(server->path_, address)) return nullptr;
  server->handler_ = std::move(handler);
  server->listen_fd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  server->wake_fd_ = eventfd(0, EFD_CLOEXEC);
  if (server->listen_fd_ < 0 || server->wake_fd_ < 0) return nullptr;
  // bind fails on a name that already exists, so this has to come before it.
  unlink(server->path_.c_str());  // left behind by a process of ours that died with this pid
  RemoveStaleSockets(NamedObjectDirectory(), service);
  if (bind(server->listen_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(server->listen_fd_, 8) != 0) {
    server->path_.clear();  // not ours to remove
    return nullptr;
  }
  // Started last, because Serve reads the descriptors and the handler without a lock. The raw
  // pointer stays valid since the destructor joins the thread.
  server->thread_ = std::thread([s = server.get()] { s->Serve(); });
  return server;
}

DdeSocketServer::~DdeSocketServer() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    (void)!write(wake_fd_, &one, sizeof(one));
    // Waits for a handler call in progress. Closing the descriptors before this would pull them
    // from under the poll in Serve.
    thread_.join();
  }
  if (listen_fd_ >= 0) close(listen_fd_);
  if (wake_fd_ >= 0) close(wake_fd_);
  if (!path_.empty()) unlink(path_.c_str());
}

void DdeSocketServer::Serve() {
  struct Connection {
    int fd;
    bool connected;
  };
  std::vector<Connection> connections;
  for (;;) {
    // Rebuilt each round: slot 0 is the wake descriptor, slot 1 the listener, and connection i
    // sits in slot i + 2.
    std::vector<pollfd> fds{{wake_fd_, POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    for (const Connection& c : connections) fds.push_back({c.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;
    // Runs backwards so that erasing entry i shifts only entries already handled, and i + 2 still
    // finds the right slot for the rest.
    for (size_t i = connections.size(); i-- > 0;) {
      if (!fds[i + 2].revents) continue;
      if (!Answer(connections[i].fd, connections[i].connected)) {
        close(connections[i].fd);
        connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    // Accepting comes after the connections are served, because a new one has no slot in this
    // round's fds.
    if (fds[1].revents & POLLIN) {
      const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        if (connections.size() >= kMaxConnections || !PeerIsOurUser(fd)) {
          close(fd);
        } else {
          connections.push_back({fd, false});
        }
      }
    }
  }
  for (const Connection& c : connections) close(c.fd);
}

bool DdeSocketServer::Answer(int fd, bool& connected) {
  // The largest valid request is 1 + 2 * 256 = 513 bytes; the buffer has one more. MSG_TRUNC makes
  // recv return the packet's real length, so an oversized one is noticed rather than parsed cut
  // short.
  uint8_t packet[1 + 2 * (1 + kDdeMaxName) + 1];
  const ssize_t n = recv(fd, packet, sizeof(packet), MSG_TRUNC);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
  // Zero means the client closed its end.
  if (n <= 0) return false;
  DdeRequest request;
  // A malformed packet is answered with a refusal, and the connection stays open if that answer
  // could be sent.
  if (static_cast<size_t>(n) > sizeof(packet) - 1 || !ParseDdeRequest(packet, static_cast<size_t>(n), request))
    return SendAnswer(fd, wake_fd_, false, {});
  if (request.kind == DdeRequestKind::kConnect) {
    // A later connect on the same connection replaces the earlier result, so a refused one also
    // stops further requests.
    connected = handler_.connect && handler_.connect(request.first, request.second);
    return SendAnswer(fd, wake_fd_, connected, {});
  }
  std::string data;
  // An empty item counts as no data. The strict limit leaves room for the status byte: 1048575
  // bytes of data make a packet of 1048576.
  const bool ok = connected && handler_.request && handler_.request(request.first, request.second, data) &&
                  !data.empty() && data.size() < kDdeMaxAnswer;
  return SendAnswer(fd, wake_fd_, ok, data);
}

std::unique_ptr<DdeSocketClient> DdeSocketClient::ConnectPath(const std::string& path, const std::string& service,
                                                              const std::string& topic, int timeout_ms) {
  sockaddr_un address;
  if (!MakeAddress(path, address)) return nullptr;
  std::unique_ptr<DdeSocketClient> client(new DdeSocketClient);
  client->fd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  client->topic_ = topic;
  client->timeout_ms_ = timeout_ms;
  if (client->fd_ < 0 || connect(client->fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    return nullptr;
  std::string answer;
  // The time-out must be set before this call, which uses it. Only the status matters here; an
  // accepted connect carries no data.
  if (!client->Exchange({DdeRequestKind::kConnect, service, topic}, answer)) return nullptr;
  return client;
}

// Candidates are tried in the order readdir gives them, and the time-out applies to each one's
// answer separately. The process's own socket is skipped.
std::unique_ptr<DdeSocketClient> DdeSocketClient::Connect(const std::string& service, const std::string& topic,
                                                          int timeout_ms) {
  const std::string folder = NamedObjectDirectory();
  DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (!dir) return nullptr;
  const std::string prefix = service + ".";
  const std::string own = prefix + std::to_string(static_cast<long>(getpid()));
  std::vector<std::string> candidates;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) == 0 && name != own) candidates.push_back(folder + "/" + name);
  }
  closedir(dir);
  for (const std::string& path : candidates) {
    if (auto client = ConnectPath(path, service, topic, timeout_ms)) return client;
  }
  return nullptr;
}

DdeSocketClient::~DdeSocketClient() {
  if (fd_ >= 0) close(fd_);
}

// Clearing first means the caller finds an empty string after a failure, since Exchange fills it
// only on success.
bool DdeSocketClient::Request(const std::string& item, std::string& data) {
  data.clear();
  return Exchange({DdeRequestKind::kRequest, topic_, item}, data);
}

bool DdeSocketClient::Exchange(const DdeRequest& request, std::string& answer) {
  std::string packet;
  if (!EncodeDdeRequest(request, packet)) return false;
  if (send(fd_, packet.data(), packet.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(packet.size())) return false;
  pollfd p{fd_, POLLIN, 0};
  // Also returns 1 when the server has closed the connection; recv then yields no byte and the
  // exchange fails below.
  if (poll(&p, 1, timeout_ms_) != 1) return false;
  std::string buffer(kDdeMaxAnswer + 1, '\0');
  const ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
  if (n < 1 || buffer[0] != '\1') return false;
  answer.assign(buffer, 1, static_cast<size_t>(n) - 1);
  return true;
}

}  // namespace pf
