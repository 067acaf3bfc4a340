// The debugger link against a fake debugger in a second process: the child
// holds the command records and buffers in its own memory, answers dumps of
// that memory through a pipe, and keeps the datagrams the engine sends it.
#include "core/debugger_link.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/hook_registry.h"
#include "core/main_window_handler.h"
#include "core/start_script_hooks.h"
#include "core/system_config.h"
#include "platform/ui/debugger_channel.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "tests/support/config_env.h"
#include "tests/support/game_task_manager_fake.h"
#include "tests/support/temp_dir.h"

namespace {

using Request = qnScriptDebugRequest;

// The fake debugger's memory; after the fork the child's copy lies at the
// same addresses as the parent's.
struct PeerMemory {
  // Tests fill these slots before the fork, so the address of a slot in the parent names the
  // child's copy of the same record. SendCommand picks a slot by the letter 'A' + index; 24 slots
  // end at 'X', which keeps them clear of the 'd' that asks for a dump.
  qnDebugCommand commands[24];
  uint8_t record[kDebugRecordSize];
  uint8_t answer[kBreakReportSize];
  qnBreakpoint breakpoint;
  qnBreakpoint unterminated;
  int32_t word;
  // Room for eight datagrams; the child drains further ones from its socket without keeping them.
  uint8_t received[8][pf::kDebuggerDatagramSize];
  int32_t received_count;
};
// Has to be filled before a FakeDebugger is built: the fork takes a snapshot, and later writes in
// the parent do not reach the child.
PeerMemory g_peer;

std::mutex g_link_mutex;
std::vector<std::string> g_link_requests;
// Borrowed from the latest kSetBreakpoints request, so tests can look into the engine's own list;
// nothing here frees it.
qnBreakpointList* g_last_list = nullptr;
// Checked in TearDown, so a request sent without the lock fails whichever test caused it.
int g_unlocked_requests = 0;

class DebugTaskManager : public qvrtest::QuietGameTaskManager {
 public:
  static qnGameTaskManager* Make(pf::HWND, uint32_t, int32_t, int32_t) { return new DebugTaskManager; }
};

// Every request comes with the engine lock held by the sender.
void NoteLock() {
  qnGameLoop* loop = TheApplication().game_loop;
  // The probe runs on a thread of its own so that it competes with the sender for the lock instead
  // of asking as the possible holder. The get() keeps the sender waiting until the answer is in.
  // The result tells that somebody holds the lock, not who.
  const bool locked = std::async(std::launch::async, [loop] {
                        const bool got = loop->TryLock();
                        if (got) loop->Unlock();
                        return !got;
                      }).get();
  if (!locked) ++g_unlocked_requests;
}

void Note(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_link_mutex);
  g_link_requests.push_back(line);
}

// The script task's part: fills or updates the buffers it is handed.
intptr_t DebugRequest(qnGameTaskManager*, Request r, int32_t task, intptr_t p1, intptr_t p2) {
  // Runs on the sender's thread before anything else, so the lock is judged in the state in which
  // the request came.
  NoteLock();
  // LinkReq builds the same text for the expected side; a change of format has to be made in both.
  std::string line = std::to_string(static_cast<int>(r)) + " task=" + std::to_string(task);
  switch (r) {
    case Request::kFillRecord:
    case Request::kFillRecord2:
      // p2 must point to kDebugRecordSize writable bytes. The two requests leave different bytes,
      // so a dump shows which of them filled the record.
      std::memset(reinterpret_cast<void*>(p2), r == Request::kFillRecord ? 0xA4 : 0xA5, kDebugRecordSize);
      line += " p1=" + std::to_string(p1);
      break;
    case Request::kFillBreakReport: std::memset(reinterpret_cast<void*>(p2), 0xA7, kBreakReportSize); break;
    case Request::kUpdateRecord:
      // Adding to the old bytes, not setting them, proves that the engine fetched the record
      // first: 0xA5 from an earlier fill becomes 0xA6 only if it was read from the child.
      for (size_t i = 0; i < kDebugRecordSize; ++i) reinterpret_cast<uint8_t*>(p2)[i] += 1;
      break;
    case Request::kUpdateWord:
      *reinterpret_cast<int32_t*>(p2) *= 2;
      line += " p1=" + std::to_string(p1);
      break;
    case Request::kSetBreakpoints: g_last_list = reinterpret_cast<qnBreakpointList*>(p2); break;
    case Request::kRegisterBreakCallback:
      // The address is turned into words because its value differs between builds and runs and
      // could not stand in an expected string.
      line += p1 == reinterpret_cast<intptr_t>(&qn::OnScriptBreak) ? " OnScriptBreak" : " another callback";
      break;
  }
  Note(line);
  return 0;
}

// Lives as long as the program, so the pointer handed to SetStartScriptHooks stays good through
// every test.
const qnStartScriptHooks kLinkHooks = [] {
  qnStartScriptHooks h;
  h.run_start_script = [](qnGameTaskManager*, int32_t id, int32_t mode) {
    NoteLock();
    Note("run " + std::to_string(id) + " " + std::to_string(mode));
  };
  h.stop_scripts = [](qnGameTaskManager*) {
    NoteLock();
    Note("stop");
  };
  h.debug_request = DebugRequest;
  return h;
}();

// The 9 is the start script task id that SetUp stores. With " p1=5" as the rest, the result is the
// request's number followed by " task=9 p1=5".
std::string LinkReq(Request r, const std::string& rest) {
  return std::to_string(static_cast<int>(r)) + " task=9" + rest;
}

// The fake debugger: a child process.
class FakeDebugger {
 public:
  FakeDebugger() {
    int to_child[2], from_child[2];
    EXPECT_EQ(pipe(to_child), 0);
    EXPECT_EQ(pipe(from_child), 0);
    // The child stays in Run, which never returns, so it cannot fall through into the test body
    // and run it a second time.
    pid_ = fork();
    if (pid_ == 0) {
      close(to_child[1]);
      close(from_child[0]);
      Run(to_child[0], from_child[1]);
    }
    // Without its own copy of the child's write end, the parent's reads end at once if the child
    // dies, where they would otherwise wait forever.
    close(to_child[0]);
    close(from_child[1]);
    to_ = to_child[1];
    from_ = from_child[0];
    // The child sends this byte after binding its socket, so once the constructor returns a
    // datagram from the engine has somewhere to go.
    char ready = 0;
    EXPECT_EQ(read(from_, &ready, 1), 1);
  }
  ~FakeDebugger() { Kill(); }

  pid_t pid() const { return pid_; }
  // The child's memory as it is now.
  PeerMemory Dump() {
    PeerMemory m{};
    const char ask = 'd';
    EXPECT_EQ(write(to_, &ask, 1), 1);
    size_t got = 0;
    // A pipe may hand over a large block in pieces, so reading goes on until the whole struct is
    // there. End of file or an error leaves the loop early and fails the size check below.
    while (got < sizeof(m)) {
      const ssize_t n = read(from_, reinterpret_cast<char*>(&m) + got, sizeof(m) - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    EXPECT_EQ(got, sizeof(m));
    return m;
  }
  // The child sends the engine the message with one of its command records.
  void SendCommand(int index) {
    const char ask = static_cast<char>('A' + index);
    EXPECT_EQ(write(to_, &ask, 1), 1);
    // The child answers after its sendto, so the datagram has already been sent when this returns;
    // index 3, for example, travels as 'D'.
    char done = 0;
    EXPECT_EQ(read(from_, &done, 1), 1);
  }
  void Kill() {
    // Makes a second call harmless, as when the destructor follows an explicit Kill. It also stops
    // a failed fork's -1 from reaching kill(), where it would mean every process this one may
    // signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    // Reaps the child, so that on return the process is really gone and not a zombie still holding
    // its pid.
    waitpid(pid_, nullptr, 0);
    close(to_);
    close(from_);
    pid_ = 0;
  }

 private:
  // "\0<prefix><pid>" into `out` without allocating (the child of a
  // process with threads must not); the length.
  static socklen_t SocketAddress(const char* prefix, pid_t pid, sockaddr_un& out) {
    std::memset(&out, 0, sizeof(out));
    out.sun_family = AF_UNIX;
    // Starts at 1 to leave the first byte zero, which on Linux puts the name in the abstract
    // namespace with no file on disk.
    size_t n = 1;
    for (const char* p = prefix; *p; ++p) out.sun_path[n++] = *p;
    char digits[16];
    int d = 0;
    // Digits come out lowest first and are copied back in reverse: 4321 is stored as 1, 2, 3, 4
    // and written as 4321. The d == 0 test gives zero one digit.
    for (unsigned v = static_cast<unsigned>(pid); v != 0 || d == 0; v /= 10)
      digits[d++] = static_cast<char>('0' + v % 10);
    while (d > 0) out.sun_path[n++] = digits[--d];
    // Every byte within the length belongs to an abstract name, zeros too, so it must stop at the
    // last digit. For "qvr-debugger-" and pid 4321, n is 1 + 13 + 4 = 18.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + n);
  }

  [[noreturn]] static void Run(int in, int out) {
    // What differs from the parent's copy shows which memory was read.
    g_peer.commands[0].b = 1;
    const int s = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address;
    const socklen_t length = SocketAddress("qvr-debugger-", getpid(), address);
    bind(s, reinterpret_cast<sockaddr*>(&address), length);
    (void)!write(out, "r", 1);
    for (;;) {
      pollfd fds[2] = {{in, POLLIN, 0}, {s, POLLIN, 0}};
      // Five seconds with neither a request nor a datagram end the child, so a test must not leave
      // it idle that long. _exit skips the exit handlers and buffered output copied from the
      // parent.
      if (poll(fds, 2, 5000) <= 0) _exit(1);
      if (fds[1].revents & POLLIN) {
        // Larger than a datagram, so one that is too long shows in n and is dropped instead of
        // being cut to a size that looks right.
        uint8_t data[64];
        const ssize_t n = recv(s, data, sizeof(data), 0);
        if (n == static_cast<ssize_t>(pf::kDebuggerDatagramSize) && g_peer.received_count < 8) {
          std::memcpy(g_peer.received[g_peer.received_count++], data, pf::kDebuggerDatagramSize);
        }
      }
      if (!(fds[0].revents & POLLIN)) continue;
      char ask = 0;
      if (read(in, &ask, 1) != 1) _exit(0);
      if (ask == 'd') {
        (void)!write(out, &g_peer, sizeof(g_peer));
      } else if (ask >= 'A') {
        sockaddr_un engine;
        // The engine runs in the test process, which is the child's parent, so its socket name
        // carries the parent's pid.
        const socklen_t engine_length = SocketAddress("qvr-main-", getppid(), engine);
        uint8_t data[pf::kDebuggerDatagramSize];
        // First the sender's pid, then the address of a record in the sender's memory; the record
        // itself is not sent, so the receiver has to read it from there.
        const uint64_t words[2] = {static_cast<uint64_t>(getpid()),
                                   reinterpret_cast<uintptr_t>(&g_peer.commands[ask - 'A'])};
        std::memcpy(data, words, sizeof(data));
        sendto(s, data, sizeof(data), 0, reinterpret_cast<sockaddr*>(&engine), engine_length);
        (void)!write(out, "s", 1);
      }
    }
  }

  pid_t pid_ = 0;
  int to_ = -1;
  int from_ = -1;
};

qnDebugCommand Cmd(int32_t command, int32_t a, int32_t b, const void* c) {
  qnDebugCommand r;
  r.command = command;
  r.a = a;
  r.b = b;
  // Held as an integer because it names memory in the other process, or on purpose no memory at
  // all.
  r.c = reinterpret_cast<uintptr_t>(c);
  return r;
}

class DebuggerLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> lock(g_link_mutex);
      g_link_requests.clear();
      g_last_list = nullptr;
      g_unlocked_requests = 0;
    }
    // Clears what the previous test left, which the next fork would otherwise copy into the child.
    g_peer = PeerMemory{};
    CreateSystemConfig(qvrtest::ConfigEnvironmentIn(dir_, dir_.path()));
    TheApplication() = qnApplication{};
    qnApplication& app = TheApplication();
    // Set before the game loop is made, since the task manager is read back from the loop a few
    // lines below.
    qnSetTaskManagerFactory(&DebugTaskManager::Make);
    qn::SetStartScriptHooks(&kLinkHooks);
    app.game_loop = new qnGameLoop(0, 60);
    app.game_loop->Start();
    app.task_manager = app.game_loop->task_manager();
    app.start_script_task_id = 9;
  }
  void TearDown() override {
    EXPECT_EQ(g_unlocked_requests, 0);
    // The link goes first, while the application objects it was given still exist; hooks and
    // factory are taken away last.
    qn::CloseDebuggerLink(&TheApplication());
    TheApplication().breakpoint_list.reset();
    ReleaseApplicationObjects();
    qnSetTaskManagerFactory(nullptr);
    qn::SetStartScriptHooks(nullptr);
  }
  void Configure(pid_t debugger) {
    g_settings->debugger_on = 1;
    // The setting for the debugger's window carries a process id here, the same id the commands
    // give as their sender.
    g_settings->debugger_window = static_cast<uintptr_t>(debugger);
    ASSERT_EQ(RegisterDebuggerMessages(), 1);
  }
  std::vector<std::string> TakeRequests() {
    std::lock_guard<std::mutex> lock(g_link_mutex);
    std::vector<std::string> out;
    // The swap empties the shared list, so each call returns only what came since the one before.
    out.swap(g_link_requests);
    return out;
  }
  qvrtest::TempDir dir_;
};

TEST_F(DebuggerLinkTest, TheCommandTableReadsAndAnswersInTheDebuggersMemory) {
  g_peer.word = 21;
  std::memset(g_peer.record, 0x10, sizeof(g_peer.record));
  std::strcpy(g_peer.breakpoint.name, "Start.qns");
  g_peer.breakpoint.line = 12;
  g_peer.commands[0] = Cmd(0, 0, 0, nullptr);  // the child makes b = 1: run
  g_peer.commands[1] = Cmd(0, 0, 0, nullptr);  // stop
  g_peer.commands[2] = Cmd(2, 0, 0, nullptr);
  g_peer.commands[3] = Cmd(3, 0, 0, nullptr);
  g_peer.commands[4] = Cmd(4, 5, 0, g_peer.record);
  g_peer.commands[5] = Cmd(5, 6, 0, g_peer.record);
  g_peer.commands[6] = Cmd(7, 0, 0, g_peer.answer);
  // Works on the record that command 5 left behind, so the cases below must run in this order.
  g_peer.commands[7] = Cmd(9, 0, 0, g_peer.record);
  g_peer.commands[8] = Cmd(10, 4, 0, &g_peer.word);
  g_peer.commands[9] = Cmd(1, 0, 0, nullptr);
  g_peer.commands[10] = Cmd(8, 0, 0, nullptr);
  g_peer.commands[11] = Cmd(11, 0, 0, nullptr);
  g_peer.commands[12] = Cmd(4, 5, 0, reinterpret_cast<void*>(16));  // an answer nobody can take
  // Address 16 lies in the unmapped first page. This command still reaches the task, because the
  // task fills a buffer of the engine's and only the copy to the child fails; the next one has to
  // read the record first, so no request is made.
  g_peer.commands[13] = Cmd(9, 0, 0, reinterpret_cast<void*>(16));  // a record that cannot be read
  FakeDebugger peer;
  Configure(peer.pid());
  qnApplication& app = TheApplication();
  struct Case {
    int index;
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      {0, {"run 9 1"}},
      {1, {"stop"}},
      {2, {"run 9 2"}},
      {3, {"run 9 3"}},
      {4, {LinkReq(Request::kFillRecord, " p1=5")}},
      {5, {LinkReq(Request::kFillRecord2, " p1=6")}},
      {6, {LinkReq(Request::kFillBreakReport, "")}},
      {7, {LinkReq(Request::kUpdateRecord, "")}},
      {8, {LinkReq(Request::kUpdateWord, " p1=4")}},
      {9, {}},
      {10, {}},
      {11, {}},
      {12, {LinkReq(Request::kFillRecord, " p1=5")}},
      {13, {}},
  };
  for (const Case& c : cases) {
    // The address is the parent's, but the engine reads it in the process named by the first
    // argument, where the child's copy lies.
    qn::DebuggerCommand(&app, static_cast<pf::WPARAM>(peer.pid()),
                        reinterpret_cast<pf::LPARAM>(&g_peer.commands[c.index]));
    EXPECT_EQ(TakeRequests(), c.requests) << c.index;
    // What the engine wrote back, checked where the command leaves it.
    const PeerMemory m = peer.Dump();
    if (c.index == 4) {
      EXPECT_EQ(m.record[0], 0xA4);
    }
    if (c.index == 5) {
      EXPECT_EQ(m.record[155], 0xA5);
    }
    if (c.index == 6) {
      EXPECT_EQ(m.answer[263], 0xA7);
    }
    if (c.index == 7) {
      EXPECT_EQ(m.record[0], 0xA6);  // read, updated, written back
    }
    if (c.index == 8) {
      EXPECT_EQ(m.word, 42);
    }
  }
  // The parent's own copy was never touched: the child's memory was.
  EXPECT_EQ(g_peer.word, 21);
  EXPECT_EQ(g_peer.record[0], 0x10);
}

TEST_F(DebuggerLinkTest, CommandsFromAnyoneButTheDebuggerOrAtBadAddressesAreIgnored) {
  g_peer.commands[0] = Cmd(2, 0, 0, nullptr);
  FakeDebugger peer;
  qnApplication& app = TheApplication();
  // The link is off without the flag.
  g_settings->debugger_window = static_cast<uintptr_t>(peer.pid());
  qn::DebuggerCommand(&app, static_cast<pf::WPARAM>(peer.pid()), reinterpret_cast<pf::LPARAM>(&g_peer.commands[0]));
  EXPECT_TRUE(TakeRequests().empty());
  Configure(peer.pid());
  struct Case {
    pid_t pid;
    uintptr_t address;
  };
  // The first case pairs a good address with the wrong sender; the others have the right sender
  // and an address that holds no record. At UINTPTR_MAX - 4 the record's first bytes lie below the
  // top and its end would wrap to zero.
  const Case cases[] = {
      {getpid(), reinterpret_cast<uintptr_t>(&g_peer.commands[0])},  // another process than the debugger
      {peer.pid(), 0},
      {peer.pid(), 16},
      {peer.pid(), UINTPTR_MAX - 4},  // wraps the address space
  };
  for (const Case& c : cases) {
    qn::DebuggerCommand(&app, static_cast<pf::WPARAM>(c.pid), static_cast<pf::LPARAM>(c.address));
    EXPECT_TRUE(TakeRequests().empty()) << c.pid << " " << c.address;
  }
  // The same record from the right sender does run, so the refusals above were not due to a link
  // that was dead altogether.
  qn::DebuggerCommand(&app, static_cast<pf::WPARAM>(peer.pid()), reinterpret_cast<pf::LPARAM>(&g_peer.commands[0]));
  EXPECT_EQ(TakeRequests(), std::vector<std::string>{"run 9 2"});
  // Stage 1038's registration hands the task the engine's callback.
  qn::RegisterBreakCallback(&app);
  EXPECT_EQ(TakeRequests(), std::vector<std::string>{LinkReq(Request::kRegisterBreakCallback, " OnScriptBreak")});
}

TEST_F(DebuggerLinkTest, BreakpointsAreAddedTwiceRemovedOnceAndTheirNamesEnd) {
  std::strcpy(g_peer.breakpoint.name, "Start.qns");
  g_peer.breakpoint.line = 12;
  // Fills the whole field and leaves no terminator; the engine has to supply one.
  std::memset(g_peer.unterminated.name, 'x', sizeof(g_peer.unterminated.name));
  g_peer.unterminated.line = 1;
  qnBreakpoint upper{};
  std::strcpy(upper.name, "START.QNS");
  upper.line = 12;
  // For command 6, a = 1 adds the breakpoint and a = 0 removes it.
  g_peer.commands[0] = Cmd(6, 1, 0, &g_peer.breakpoint);
  g_peer.commands[1] = Cmd(6, 0, 0, &g_peer.breakpoint);
  g_peer.commands[2] = Cmd(6, 1, 0, &g_peer.unterminated);
  FakeDebugger peer;
  Configure(peer.pid());
  qnApplication& app = TheApplication();
  // Before any hello: the list is made when first needed.
  qn::DebuggerCommand(&app, static_cast<pf::WPARAM>(peer.pid()), reinterpret_cast<pf::LPARAM>(&g_peer.commands[0]));
  qn::DebuggerCommand(&app, static_cast<pf::WPARAM>(peer.pid()), reinterpret_cast<pf::LPARAM>(&g_peer.commands[0]));
  ASSERT_NE(g_last_list, nullptr);
  EXPECT_EQ(g_last_list->entries.size(), 2u);
  EXPECT_EQ(TakeRequests().size(), 2u);  // every addition tells the script tasks
  qn::RemoveBreakpoint(&app, upper);     // the same name in other case
  // Two equal entries were stored, and one removal takes away just one of them.
  EXPECT_EQ(g_last_list->entries.size(), 1u);
  qn::DebuggerCommand(&app, static_cast<pf::WPARAM>(peer.pid()), reinterpret_cast<pf::LPARAM>(&g_peer.commands[1]));
  EXPECT_TRUE(g_last_list->entries.empty());
  qnBreakpoint other_line = upper;
  other_line.line = 13;
  // The list is empty by now, so this removal finds no match and must leave it so.
  qn::RemoveBreakpoint(&app, other_line);
  qn::DebuggerCommand(&app, static_cast<pf::WPARAM>(peer.pid()), reinterpret_cast<pf::LPARAM>(&g_peer.commands[2]));
  ASSERT_EQ(g_last_list->entries.size(), 1u);
  // The last x gave way to the terminator, so strlen stays within the field.
  EXPECT_EQ(std::strlen(g_last_list->entries[0].name), 259u);
}

TEST_F(DebuggerLinkTest, MessagesTravelBothWaysAndAVanishedDebuggerHoldsNothing) {
  g_peer.commands[3] = Cmd(3, 0, 0, nullptr);
  // Held by pointer so that the child can be ended in the middle of the test.
  auto peer = std::make_unique<FakeDebugger>();
  Configure(peer->pid());
  qnApplication& app = TheApplication();
  // Static, so the window procedure can reach it without a capture; it is cleared because it
  // outlives one run of the test.
  static std::vector<pf::MSG> seen;
  seen.clear();
  pf::WindowClass cls;
  cls.name = "DebuggerLinkTest";
  cls.procedure = [](pf::HWND hwnd, pf::WindowMessage m, pf::WPARAM w, pf::LPARAM l) -> pf::LRESULT {
    pf::MSG msg;
    msg.hwnd = hwnd;
    msg.message = m;
    msg.wParam = w;
    msg.lParam = l;
    seen.push_back(msg);
    return 0;
  };
  pf::RegisterClass(cls);
  pf::CreateWindowParams params;
  params.class_name = "DebuggerLinkTest";
  const pf::HWND window = pf::CreateWindow(params);
  ASSERT_EQ(qn::OpenDebuggerLink(&app, window), 1);

  // The debugger's message arrives as the registered message.
  peer->SendCommand(3);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool arrived = false;
  while (!arrived && std::chrono::steady_clock::now() < deadline) {
    pf::MSG msg;
    if (!pf::PeekMessage(msg, pf::PM_REMOVE)) {
      usleep(1000);
      continue;
    }
    pf::DispatchMessage(msg);
    // Other messages may come first and are dispatched as well; only the registered id ends the
    // wait. That makes the last entry of seen the debugger's message.
    arrived = msg.message == app.debugger_message_id;
  }
  ASSERT_TRUE(arrived);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().wParam, static_cast<pf::WPARAM>(peer->pid()));
  EXPECT_EQ(seen.back().lParam, reinterpret_cast<pf::LPARAM>(&g_peer.commands[3]));

  // The engine's start and stop reach the debugger with records in the
  // engine's memory.
  qn::AnnounceToDebugger(&app);
  // The script task calls it inside the frame, with the engine lock held.
  app.game_loop->Lock();
  EXPECT_EQ(qn::OnScriptBreak(&app, 4), 1);
  app.game_loop->Unlock();
  // The break came from task 4, which replaces the 9 from SetUp; the report is then asked of task
  // 4.
  EXPECT_EQ(app.start_script_task_id, 4u);
  EXPECT_EQ(TakeRequests(),
            std::vector<std::string>{std::to_string(static_cast<int>(Request::kFillBreakReport)) + " task=4"});
  PeerMemory m{};
  // The datagrams arrive on their own time, and the child takes at most one per turn before it
  // answers a dump, so the first dump may show fewer than two.
  for (int tries = 0; tries < 500 && m.received_count < 2; ++tries) {
    m = peer->Dump();
    if (m.received_count < 2) usleep(2000);
  }
  ASSERT_EQ(m.received_count, 2);
  uint64_t words[2];
  std::memcpy(words, m.received[0], sizeof(words));
  EXPECT_EQ(words[0], static_cast<uint64_t>(getpid()));
  // The engine shares this process, so the address it sent can be followed directly.
  EXPECT_EQ(reinterpret_cast<const qnDebugCommand*>(words[1])->command, 11);
  std::memcpy(words, m.received[1], sizeof(words));
  const auto* stopped = reinterpret_cast<const qnDebugCommand*>(words[1]);
  EXPECT_EQ(stopped->command, 8);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(stopped->c)[0], 0xA7);  // the report, kept until the next stop

  // The debugger goes away: reads fail quietly and a stop does not wait.
  const pid_t gone = peer->pid();
  peer.reset();
  qn::DebuggerCommand(&app, static_cast<pf::WPARAM>(gone), reinterpret_cast<pf::LPARAM>(&g_peer.commands[3]));
  EXPECT_TRUE(TakeRequests().empty());
  app.game_loop->Lock();
  EXPECT_EQ(qn::OnScriptBreak(&app, 4), 1);
  app.game_loop->Unlock();
  // The report is still asked of the script task although nobody is left to receive it.
  EXPECT_EQ(TakeRequests().size(), 1u);
  // Closed while its window still exists; TearDown closes the link once more, so a second close
  // has to be harmless.
  qn::CloseDebuggerLink(&app);
  pf::DestroyWindow(window);
}

}  // namespace
