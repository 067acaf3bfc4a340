// The test desktop itself: its X server keeps what one tool did after the
// tool left. A server that started afresh whenever its last client left
// would also drop a client connecting at that moment, such as a game that
// starts while the tests' tools come and go.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>

#include "tests/support/desktop_session.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(DesktopSession, TheServerKeepsItsStateWhenTheLastClientLeaves) {
  const std::string missing = qvrtest::DesktopSession::MissingTools(false);
  if (!missing.empty()) GTEST_SKIP() << "needs " << missing;
  qvrtest::TempDir dir;
  qvrtest::DesktopOptions options;
  options.width = 640;
  options.height = 480;
  qvrtest::DesktopSession desk(dir.Join("desk"), options);
  ASSERT_TRUE(desk.ok()) << desk.error();
  // Each tool is the server's only client: the pointer it moved stays where
  // it went (a fresh start would put it back in the middle of the screen).
  for (const char* at : {"10", "20"}) {
    ASSERT_TRUE(desk.MoveTo(std::stoi(at), std::stoi(at))) << desk.last_tool_error();
    std::string where;
    ASSERT_TRUE(desk.Xdotool({"getmouselocation", "--shell"}, &where)) << desk.last_tool_error();
    EXPECT_NE(where.find(std::string("X=") + at + "\nY=" + at + "\n"), std::string::npos) << where;
  }
}

// A program that floods its output (as a library repeating one error for
// every request does) must not make every failed assertion that quotes the
// log megabytes long: the log comes as its head and its tail.
TEST(DesktopSession, AFloodedLogIsQuotedByItsHeadAndTail) {
  const std::string missing = qvrtest::DesktopSession::MissingTools(false);
  if (!missing.empty()) GTEST_SKIP() << "needs " << missing;
  qvrtest::TempDir dir;
  const std::string flooder = dir.WriteFile("flood.sh",
                                            "#!/bin/sh\n"
                                            "echo first line\n"
                                            "yes 'the same error again' | head -n 200000\n"
                                            "echo last line\n");
  ASSERT_EQ(chmod(flooder.c_str(), 0755), 0);
  qvrtest::DesktopOptions options;
  options.width = 320;
  options.height = 240;
  qvrtest::DesktopSession desk(dir.Join("desk"), options);
  ASSERT_TRUE(desk.ok()) << desk.error();
  ASSERT_TRUE(desk.StartQvr(flooder, dir.path())) << desk.error();
  ASSERT_TRUE(desk.WaitFor([&] { return !desk.QvrRunning(); }, std::chrono::seconds(60)));
  const std::string log = desk.QvrLog();
  EXPECT_LE(log.size(), qvrtest::DesktopSession::kQvrLogQuoteLimit + 100);
  EXPECT_EQ(log.rfind("first line\n", 0), 0u) << log.substr(0, 200);
  EXPECT_NE(log.find("bytes of qvr's log left out"), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 10), "last line\n");
}

}  // namespace
