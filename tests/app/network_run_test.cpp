// Two copies of the real qvr, headless, meet on 127.0.0.1 through their
// start scripts: one hosts on a port the test picks, the other finds it by
// address and joins; the guest sends a packet, the host's player types a
// chat line into the chat dialog (answered in its place), and both end by
// themselves once they heard each other. What each heard is shown in a
// message box, which a headless run prints.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/archive_writer.h"
#include "tests/app/headless_game.h"
#include "tests/support/qns_assemble_checked.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace {

// Shared by both scripts: G4 the network task, 512 the event record {word,
// code, size}, 524 its data word, G600 a packet's number, 700 a chat line.
constexpr const char* kCommon = R"(
.globals 4096
.stack 512
.string 32 "NET"
.string 64 "127.0.0.1:@PORT@"
.string 128 "game"
  push 14
  push 0
  push 32
  native 66 12
  popto G4
  push G4
  push 64
  native 170 8
)";

// Polls one event into 512 (dropping it from the task); jumps back to
// `label` while there is none.
std::string PollInto(const std::string& label) {
  return "  native 65 0\n  push G4\n  push 512\n  push 524\n  native 186 12\n  jz @" + label +
         "\n  push G4\n  native 187 4\n";
}

std::string HostScript() {
  return std::string(kCommon) + R"(
.string 160 "host got packet %d[G600]"
.string 224 "host saw the guest leave"
  push G4
  push 128
  push 4
  native 171 12
  drop
  push G4
  native 188 4
wait_packet:
)" + PollInto("wait_packet") +
         R"(
  ne G516 77
  jnz @wait_packet
  push G524
  set G600 *pop
  drop
  push 160
  native 445 4
  push G4
  push 1
  native 189 8
wait_leave:
)" + PollInto("wait_leave") +
         R"(
  ne G516 0xFFFF000D
  jnz @wait_leave
  push 224
  native 445 4
  push G4
  native 175 4
  drop
)" + qvrtest::kQuitWithoutAsking;
}

std::string GuestScript() {
  return std::string(kCommon) + R"(
.string 160 "guest got chat %s[G700]"
.string 320 "guest joined"
enumerate:
  push G4
  native 176 4
  drop
wait_found:
)" + PollInto("wait_found") +
         R"(
  eq G516 0x80000008
  jnz @found
  ne G516 0xFFFF0008
  jnz @wait_found
  push G4
  native 175 4
  drop
  jmp @enumerate
found:
  push G4
  native 172 4
wait_joined:
)" + PollInto("wait_joined") +
         R"(
  ne G516 0xFFFF0007
  jnz @wait_joined
  push 320
  native 445 4
  set G600 4242
  drop
  push G4
  push 0
  push 77
  push 600
  push 4
  native 173 20
wait_chat:
)" + PollInto("wait_chat") +
         R"(
  ne G516 0xFFFF000F
  jnz @wait_chat
  push 700
  push G524
  native 13 8
  drop
  push 160
  native 445 4
  push G4
  native 175 4
  drop
)" + qvrtest::kQuitWithoutAsking;
}

// A UDP port free a moment ago.
int FreeUdpPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  if (fd >= 0) close(fd);
  return port;
}

std::string WithPort(std::string script, int port) {
  const std::string mark = "@PORT@";
  script.replace(script.find(mark), mark.size(), std::to_string(port));
  return script;
}

void MakeGame(qvrtest::TempDir& dir, const std::string& name, const std::string& script) {
  dir.WriteFile(name + "/startup.xml", qvrtest::SettingsXml(qvrtest::SmallGameKeys("network run " + name)));
  qvrtest::WriteScriptArchive(dir.Join(name) + "/script.int", {{"START.QNS", script}});
}

std::string RunCommand(qvrtest::TempDir& dir, const std::string& name, const std::string& extra_env) {
  const std::string home = dir.Join(name + "_home");
  std::filesystem::create_directories(home);
  return "(cd '" + dir.Join(name) + "' && HOME='" + home + "' XDG_CONFIG_HOME= QVR_HEADLESS=1 " + extra_env +
         " timeout -k 5 90 '" QVR_BINARY_PATH "' > '" + dir.Join(name + ".log") + "' 2>&1; echo $? > '" +
         dir.Join(name + ".rc") + "')";
}

TEST(NetworkRun, TwoCopiesMeetExchangeAPacketAndAChatLineAndEndByThemselves) {
  qvrtest::TempDir dir;
  const int port = FreeUdpPort();
  ASSERT_NE(port, 0);
  MakeGame(dir, "host", WithPort(HostScript(), port));
  MakeGame(dir, "guest", WithPort(GuestScript(), port));
  const std::string command = RunCommand(dir, "host", "QVR_DIALOG_ANSWER='204:1141=hello guest,1'") + " & " +
                              RunCommand(dir, "guest", "") + "; wait";
  ASSERT_NE(std::system(command.c_str()), -1);
  const std::string host_log = qvrtest::TempDir::ReadFile(dir.Join("host.log"));
  const std::string guest_log = qvrtest::TempDir::ReadFile(dir.Join("guest.log"));
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("host.rc")), "0\n") << host_log;
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("guest.rc")), "0\n") << guest_log;
  EXPECT_NE(guest_log.find("guest joined"), std::string::npos) << guest_log;
  EXPECT_NE(host_log.find("host got packet 4242"), std::string::npos) << host_log;
  EXPECT_NE(guest_log.find("guest got chat hello guest"), std::string::npos) << guest_log;
  EXPECT_NE(host_log.find("host saw the guest leave"), std::string::npos) << host_log;
}

}  // namespace
