// The real qvr program run headless on a tiny game made here: a settings file
// and an archive holding a start script that creates a task and keeps
// waiting. The window server ends the run after a few presented frames; the
// program must leave with 0 and the frames must have been written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/archive_writer.h"
#include "tests/support/qns_assembler.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kStartScript = R"(
  .string 32 "CHILD"
  push 0        ; a plain task
  push 0        ; under the root
  push 32       ; named CHILD
  native 66 12
  popto G4
top:
  native 65 0
  jmp @top
)";

TEST(QvrRun, HeadlessGamePresentsFramesAndQuitsCleanly) {
  qvrtest::TempDir dir;
  const std::string game = dir.Join("game");
  const std::string frames = dir.Join("frames");
  const std::string home = dir.Join("home");
  std::filesystem::create_directories(frames);
  std::filesystem::create_directories(home);
  dir.WriteFile("game/startup.xml", qvrtest::SettingsXml({
                                        {"APP/title", "run test"},
                                        {"APP/mutex", "qvr_run_test_" + std::to_string(std::rand())},
                                        {"SCREEN/v_width", "320"},
                                        {"SCREEN/v_height", "240"},
                                        {"INT/int00/int", "script.int"},
                                        {"INT/int00/ext", "qns"},
                                        {"SCRIPT/start", "start"},
                                    }));
  std::vector<uint8_t> script = qvrtest::AssembleQns(kStartScript);
  ASSERT_FALSE(script.empty());
  qvrtest::ArchiveWriter archive;
  archive.Add("START.QNS", std::string(script.begin(), script.end()));
  archive.WriteTo(game + "/script.int");

  const std::string command = "cd '" + game + "' && HOME='" + home +
                              "' XDG_CONFIG_HOME= QVR_HEADLESS=1 QVR_QUIT_AFTER_FRAMES=3 QVR_FRAME_EVERY=1 "
                              "QVR_FRAME_DIR='" + frames + "' timeout 120 '" QVR_BINARY_PATH "' > '" +
                              dir.Join("log.txt") + "' 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_NE(status, -1);
  // A wait status: the low seven bits are the signal (0 for a normal exit),
  // the next byte the exit code.
  const std::string log = qvrtest::TempDir::ReadFile(dir.Join("log.txt"));
  EXPECT_EQ(status & 0x7F, 0) << log;
  EXPECT_EQ((status >> 8) & 0xFF, 0) << log;
  int written = 0;
  for (const auto& entry : std::filesystem::directory_iterator(frames)) {
    EXPECT_GT(std::filesystem::file_size(entry.path()), 54u) << entry.path();
    ++written;
  }
  EXPECT_GE(written, 3);
}

}  // namespace
