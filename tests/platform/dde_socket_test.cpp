// The local information socket against clients that misbehave, and the
// sockets that runs which died left behind.
#include "platform/dde/dde_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dde/dde_wire.h"
#include "tests/support/dde_raw_peer.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kService[] = "QVR_TEST_SERVICE";
constexpr char kTopic[] = "QVR_TEST_TOPIC";

class DdeSocket : public testing::Test {
 protected:
  void SetUp() override { env_.Set("HOME", dir_.path()); }

  static std::unique_ptr<pf::DdeSocketServer> Serve(size_t answer_size) {
    pf::DdeSocketServer::Handler handler;
    handler.connect = [](const std::string& service, const std::string& topic) {
      return service == kService && topic == kTopic;
    };
    handler.request = [answer_size](const std::string&, const std::string&, std::string& data) {
      data.assign(answer_size, 'a');
      return true;
    };
    return pf::DdeSocketServer::Start(kService, handler);
  }
  qvrtest::TempDir dir_;
  qvrtest::ScopedEnv env_;
};

// A client that asks and asks and never reads its answers fills its queue;
// the server must go on answering others and must stop without waiting for it.
TEST_F(DdeSocket, AClientThatNeverReadsStallsNeitherOthersNorTheShutDown) {
  auto server = Serve(60000);
  ASSERT_NE(server, nullptr);
  const int stuck = qvrtest::ConnectDdeSocket(server->path());
  ASSERT_GE(stuck, 0);
  ASSERT_TRUE(qvrtest::SendDdeRequest(stuck, pf::DdeRequestKind::kConnect, kService, kTopic));
  int sent = 0;
  while (sent < 200 && qvrtest::SendDdeRequest(stuck, pf::DdeRequestKind::kRequest, kTopic, "item")) ++sent;
  EXPECT_GT(sent, 20) << "enough answers to fill the client's queue";

  auto client = pf::DdeSocketClient::ConnectPath(server->path(), kService, kTopic, 5000);
  std::string data;
  const bool answered = client && client->Request("item", data);
  EXPECT_TRUE(answered) << "another client is still served";
  EXPECT_EQ(data.size(), 60000u);
  // Without the bound the serving thread would wait in a send for ever; let
  // the test fail rather than hang then.
  if (!answered) close(stuck);
  server.reset();  // returns although the stuck client is still connected
  if (answered) close(stuck);
}

// A pid that is certainly gone: a child that has ended and been reaped.
long DeadPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  if (child > 0) waitpid(child, nullptr, 0);
  return child;
}

// A socket bound at `path`, listening or not; its descriptor.
int BindAt(const std::string& path, bool listening) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      (listening && listen(fd, 1) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sockets "<service>.<pid>" left by runs that died are removed when a server
// of the service starts: only where the process is gone and nobody listens.
TEST_F(DdeSocket, SocketsOfDeadRunsAreRemovedAtStart) {
  enum Kind { kSocket, kListening, kFile };
  struct Case {
    const char* what;
    long pid;
    Kind kind;
    bool removed;
  } cases[] = {
      {"dead run, nobody listens", DeadPid(), kSocket, true},
      {"dead pid, but someone listens", DeadPid(), kListening, false},
      {"live process", static_cast<long>(getppid()), kSocket, false},
      {"not a socket", DeadPid(), kFile, false},
  };
  std::vector<int> open_fds;
  for (const Case& c : cases) {
    ASSERT_GT(c.pid, 0) << c.what;
    const std::string path = pf::DdeSocketPath(kService, c.pid);
    ASSERT_FALSE(path.empty()) << c.what;
    if (c.kind == kFile) {
      std::ofstream(path) << "not a socket";
      continue;
    }
    const int fd = BindAt(path, c.kind == kListening);
    ASSERT_GE(fd, 0) << c.what;
    if (c.kind == kListening) {
      open_fds.push_back(fd);
    } else {
      close(fd);  // the file stays, as after a kill
    }
  }
  auto server = Serve(4);
  ASSERT_NE(server, nullptr);
  for (const Case& c : cases) {
    EXPECT_EQ(std::filesystem::exists(pf::DdeSocketPath(kService, c.pid)), !c.removed) << c.what;
  }
  EXPECT_TRUE(std::filesystem::exists(server->path()));
  for (int fd : open_fds) close(fd);
}

}  // namespace
