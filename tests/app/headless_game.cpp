/*
 * Lays out a small game in a test's temporary folder, runs qvr on it without a display and gathers
 * the outcome. The folder's game, home, frames and log.txt entries are the shared state: the
 * writers fill game, the run fills the log and frames, and CollectRun reads those back with the
 * exit status for ExitedCleanly to judge. The game must be written before the run starts.
 */
#include "tests/app/headless_game.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "authoring/archive_writer.h"
#include "tests/support/qns_assemble_checked.h"

namespace qvrtest {

std::string UniqueInstanceName(const std::string& prefix) {
  // The process id keeps test programs running side by side apart, the counter keeps calls within
  // one program apart: prefix_1234_0, then prefix_1234_1.
  static std::atomic<int> counter{0};
  return prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

XmlKeys SmallGameKeys(const std::string& title, const XmlKeys& extra) {
  XmlKeys keys = {
      {"APP/title", title},
      {"APP/mutex", UniqueInstanceName("qvr_run")},
      {"SCREEN/width", "320"},
      {"SCREEN/height", "240"},
      {"SCREEN/v_width", "320"},
      {"SCREEN/v_height", "240"},
      {"INT/int00/int", "script.int"},
      {"INT/int00/ext", "qns"},
      {"INT/int00/name", "qns"},
      {"SCRIPT/start", "start"},
  };
  // Appended, not merged: a key also named above stands in the list twice, the extra one later.
  keys.insert(keys.end(), extra.begin(), extra.end());
  return keys;
}

XmlKeys TiledScreenKeys() {
  return {{"SCREEN/no_skip", "1"},    {"TEXTURE/size/x", "256"},  {"TEXTURE/size/y", "256"},
          {"TEXTURE/vt/x", "2"},      {"TEXTURE/vt/y", "1"},      {"TEXTURE/area00/sx", "0"},
          {"TEXTURE/area00/sy", "0"}, {"TEXTURE/area00/dx", "2"}, {"TEXTURE/area00/dy", "1"},
          {"TEXTURE/bpp16y", "1000"}};
}

void WriteScriptArchive(const std::string& path, const std::map<std::string, std::string>& scripts,
                        const RawFiles& raw) {
  qvrauthor::ArchiveWriter archive;
  for (const auto& [name, source] : scripts) {
    const std::vector<uint8_t> script = AssembleQns(source);
    // This marks the test failed but does not stop it, so the archive is still written.
    EXPECT_FALSE(script.empty()) << name;
    archive.Add(name, std::string(script.begin(), script.end()));
  }
  for (const auto& [name, bytes] : raw) archive.Add(name, std::string(bytes.begin(), bytes.end()));
  archive.WriteTo(path);
}

void WriteSmallGame(const TempDir& dir, const XmlKeys& keys, const std::map<std::string, std::string>& scripts,
                    const RawFiles& raw) {
  std::filesystem::create_directories(dir.Join("frames"));
  std::filesystem::create_directories(dir.Join("home"));
  dir.WriteFile("game/startup.xml", SettingsXml(keys));
  WriteScriptArchive(dir.Join("game/script.int"), scripts, raw);
}

HeadlessRun CollectRun(const TempDir& dir, int status) {
  HeadlessRun run;
  run.status = status;
  run.log = TempDir::ReadFile(dir.Join("log.txt"));
  // With the error code a missing frames folder yields no frames instead of an exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Join("frames"), error)) {
    // A BMP file's headers take 54 bytes, so a larger dump also holds pixel data.
    EXPECT_GT(std::filesystem::file_size(entry.path()), 54u) << entry.path();
    run.frames.push_back(entry.path().string());
  }
  // Directory order is unspecified; sorting by name lets tests take frames.back() as the last one.
  std::sort(run.frames.begin(), run.frames.end());
  return run;
}

HeadlessRun RunHeadlessQvr(const TempDir& dir, const std::string& env, int timeout_seconds, bool dump_frames,
                           const std::string& binary) {
  std::filesystem::create_directories(dir.Join("frames"));
  std::filesystem::create_directories(dir.Join("home"));
  const std::string frames = dump_frames ? " QVR_FRAME_DIR='" + dir.Join("frames") + "'" : std::string();
  const std::string program = binary.empty() ? std::string(QVR_BINARY_PATH) : binary;
  // The shell applies assignments left to right, so env can override the ones before it, but not
  // the frame folder after it. It is pasted in unquoted, so callers quote values holding
  // characters such as a semicolon. On a timeout the exit code is 124, with a kill five seconds
  // later if qvr lingers.
  const std::string command = "cd '" + dir.Join("game") + "' && HOME='" + dir.Join("home") +
                              "' XDG_CONFIG_HOME= XDG_DATA_HOME= QVR_HEADLESS=1 " + env + frames + " timeout -k 5 " +
                              std::to_string(timeout_seconds) + " '" + program + "' > '" + dir.Join("log.txt") +
                              "' 2>&1";
  return CollectRun(dir, std::system(command.c_str()));
}

// Only describes the run; it creates no folders. The log and frames go where CollectRun looks for
// them.
ChildOptions HeadlessChildOptions(const TempDir& dir, const std::string& msgbox_answer, bool dump_frames) {
  ChildOptions options;
  options.argv = {QVR_BINARY_PATH};
  options.working_dir = dir.Join("game");
  options.output_path = dir.Join("log.txt");
  options.unset_prefixes = {"QVR_", "XDG_"};
  options.set = {{"HOME", dir.Join("home")}, {"QVR_HEADLESS", "1"}, {"QVR_MSGBOX_ANSWER", msgbox_answer}};
  if (dump_frames) options.set.emplace_back("QVR_FRAME_DIR", dir.Join("frames"));
  return options;
}

::testing::AssertionResult ExitedCleanly(const HeadlessRun& run) {
  // Tested first, since -1 & 0x7F is 127 and would read as a signal.
  if (run.status == -1) return ::testing::AssertionFailure() << "qvr could not be started";
  if ((run.status & 0x7F) != 0)
    return ::testing::AssertionFailure() << "qvr ended by signal " << (run.status & 0x7F) << "\n" << run.log;
  // The exit code is the second byte of the wait status: 0x7C00 gives 124.
  if (((run.status >> 8) & 0xFF) != 0)
    return ::testing::AssertionFailure() << "qvr exited with " << ((run.status >> 8) & 0xFF) << "\n" << run.log;
  return ::testing::AssertionSuccess();
}

}  // namespace qvrtest
