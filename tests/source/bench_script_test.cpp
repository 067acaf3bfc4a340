// scripts/bench.sh's help is read before anything is installed or built:
// the programs it would run first are stand-ins here that note being run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace qvrtest {
namespace {

TEST(BenchScript, HelpPrintsItsUsageAndNeitherInstallsNorBuilds) {
  TempDir dir;
  const std::string ran = dir.Join("ran.txt");
  for (const char* program : {"cmake", "ninja", "dpkg-query", "apt-get", "sudo", "nproc"}) {
    const std::string stand_in = "stand_ins/" + std::string(program);
    dir.WriteFile(stand_in, "#!/bin/sh\necho " + std::string(program) + " >> '" + ran + "'\nexit 1\n");
    ASSERT_EQ(chmod(dir.Join(stand_in).c_str(), 0755), 0);
  }
  // The last case puts help behind another option, so looking at the first argument alone is not
  // enough.
  for (const char* asked : {"--help", "-h", "--benchmark_filter=Blit --help"}) {
    SCOPED_TRACE(asked);
    const std::string log = dir.Join("log.txt");
    // The rest of the PATH stays, as bash itself must still be found.
    const std::string command = "PATH='" + dir.Join("stand_ins") +
                                "':\"$PATH\" bash '" QVR_SOURCE_DIR "/scripts/bench.sh' " + asked + " > '" + log +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << TempDir::ReadFile(log);
    EXPECT_TRUE(TempDir::ReadFile(log).starts_with("Usage: bash scripts/bench.sh")) << TempDir::ReadFile(log);
  }
  EXPECT_NE(access(ran.c_str(), F_OK), 0) << TempDir::ReadFile(ran);
}

}  // namespace
}  // namespace qvrtest
