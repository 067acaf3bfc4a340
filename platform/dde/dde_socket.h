// The item link between local programs: a server that publishes a service
// on a SOCK_SEQPACKET socket "<NamedObjectDirectory()>/<service>.<pid>" (a
// folder only the user can reach; peers of another user are refused) and a
// client that connects to another process's service. Requests are answered
// on a thread of the server; the handler must be safe to call from it. The
// server never blocks on a client: an answer that finds no room in the
// client's queue for a fraction of a second ends that client's connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/dde/dde_wire.h"

namespace pf {

class DdeSocketServer {
 public:
  // Connect: accepted or not. Request: true with the item's bytes, false for no data.
  struct Handler {
    std::function<bool(const std::string& service, const std::string& topic)> connect;
    std::function<bool(const std::string& topic, const std::string& item, std::string& data)> request;
  };

  // Null when the socket cannot be made (no lock folder, a name too long).
  // Sockets of the service that runs which died left behind are removed.
  static std::unique_ptr<DdeSocketServer> Start(const std::string& service, Handler handler);
  ~DdeSocketServer();  // stops answering and removes the socket
  DdeSocketServer(const DdeSocketServer&) = delete;
  DdeSocketServer& operator=(const DdeSocketServer&) = delete;

  const std::string& path() const { return path_; }

 private:
  DdeSocketServer() = default;
  void Serve();
  // One packet of a connection; false ends the connection.
  bool Answer(int fd, bool& connected);

  std::string path_;
  Handler handler_;
  int listen_fd_ = -1;
  int wake_fd_ = -1;  // an eventfd that ends the serving loop
  std::thread thread_;
};

// The socket path a process would serve `service` at; empty when there is no
// lock folder or the path is too long.
std::string DdeSocketPath(const std::string& service, long pid);

class DdeSocketClient {
 public:
  // Connects to the first other process serving `service` and opens the
  // topic; null when none answers or the topic is refused.
  static std::unique_ptr<DdeSocketClient> Connect(const std::string& service, const std::string& topic, int timeout_ms);
  // Connects to the socket at `path` (tests, and the search above).
  static std::unique_ptr<DdeSocketClient> ConnectPath(const std::string& path, const std::string& service,
                                                      const std::string& topic, int timeout_ms);
  ~DdeSocketClient();

  // True with the item's bytes; false for no data, a refusal or a time-out.
  bool Request(const std::string& item, std::string& data);

 private:
  DdeSocketClient() = default;
  bool Exchange(const DdeRequest& request, std::string& answer);

  int fd_ = -1;
  std::string topic_;
  int timeout_ms_ = 1000;
};

}  // namespace pf
