// The fuzz runner on a target with an input that never finishes: the hang
// must fail the run within seconds, not after libFuzzer's default 20 minutes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// Stands for a libFuzzer target stuck on one input: it waits as long as the
// per-input timeout lets it (libFuzzer's default is 1200 s), then reports
// the timeout and fails as libFuzzer does.
constexpr char kHangingTarget[] = R"(#!/bin/sh
limit=1200
for arg in "$@"; do
  case $arg in -timeout=*) limit=${arg#-timeout=} ;; esac
done
sleep "$limit"
echo "ALARM: working on the last Unit for $limit seconds"
exit 70
)";

TEST(FuzzRunner, AnInputThatHangsFailsTheRunWithinSeconds) {
  qvrtest::TempDir build;
  const std::string target = build.WriteFile("fuzz/fuzz_hang", kHangingTarget);
  ASSERT_EQ(chmod(target.c_str(), 0755), 0);
  // One second of fuzzing; the outer limit stands far above the per-input
  // timeout and far below the default.
  const std::string command = "timeout -k 5 120 bash '" QVR_SOURCE_DIR "/scripts/run-fuzz.sh' 1 '" + build.path() +
                              "' > '" + build.Join("log.txt") + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = qvrtest::TempDir::ReadFile(build.Join("log.txt"));
  ASSERT_TRUE(WIFEXITED(status)) << log;
  EXPECT_NE(WEXITSTATUS(status), 124) << "the hang was never reported:\n" << log;
  EXPECT_EQ(WEXITSTATUS(status), 1) << log;
  EXPECT_NE(log.find("fuzz target hang failed"), std::string::npos) << log;
  EXPECT_NE(log.find("ALARM"), std::string::npos) << log;
}

}  // namespace
