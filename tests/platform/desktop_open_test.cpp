#include "platform/os/desktop_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/os/clock.h"
#include "tests/support/temp_dir.h"

namespace {

// The desktop's opener replaced, through PATH, by a script that writes down
// its arguments one per line.
TEST(OpenWithDesktop, HandsTheTargetOverAsOneArgumentWithoutAShell) {
  qvrtest::TempDir dir;
  const std::string log = dir.Join("args.txt");
  dir.WriteFile("bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log + "'; done\n");
  ASSERT_EQ(chmod(dir.Join("bin/xdg-open").c_str(), 0755), 0);
  const char* old_path = std::getenv("PATH");
  const std::string saved = old_path ? old_path : "";
  setenv("PATH", (dir.Join("bin") + ":" + saved).c_str(), 1);

  // Words a shell would split or run stay one argument, as they are.
  const std::string target = "https://example.invalid/a b;$(touch " + dir.Join("ran") + ")";
  const bool started = pf::by_path::OpenWithDesktop(target);
  EXPECT_FALSE(pf::by_path::OpenWithDesktop(""));
  setenv("PATH", saved.c_str(), 1);
  ASSERT_TRUE(started);
  std::string written;
  for (int i = 0; i < 5000 && written.empty(); ++i) {
    pf::SleepMs(1);
    written = qvrtest::TempDir::ReadFile(log);
  }
  EXPECT_EQ(written, target + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Join("ran")));
}

}  // namespace
