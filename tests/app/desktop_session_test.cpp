// The test desktop itself: its X server keeps what one tool did after the
// tool left. A server that started afresh whenever its last client left
// would also drop a client connecting at that moment, such as a game that
// starts while the tests' tools come and go.
#include <gtest/gtest.h>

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

}  // namespace
