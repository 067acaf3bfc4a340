// The real qvr, headless, started by a player without a usable home: HOME
// unset or relative (and the password database's home missing), a home
// that cannot be written, or one that cannot be made. A game that keeps
// itself to one running copy (APP/mutex) plays all the same, told in a box
// that nothing is saved; its lock lies in the session's runtime folder, or
// in a folder of the player's own in /tmp, where a second copy still finds
// it.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/app/headless_game.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr char kIdleScript[] = R"(
top:
  native 65 0
  jmp @top
)";

enum class Home { kUnset, kRelative, kReadOnly, kBelowAFile };

struct NoHomeCase {
  const char* name;
  Home home;
  bool runtime_folder;  // XDG_RUNTIME_DIR names a folder of the player's own; else it is unset
};

void PrintTo(const NoHomeCase& c, std::ostream* out) { *out << c.name; }

const NoHomeCase kNoHomeCases[] = {
    {"home_unset", Home::kUnset, true},
    {"home_relative", Home::kRelative, true},
    {"home_read_only", Home::kReadOnly, true},
    {"home_below_a_file", Home::kBelowAFile, true},
    {"home_unset_without_a_runtime_folder", Home::kUnset, false},
    {"home_read_only_without_a_runtime_folder", Home::kReadOnly, false},
};

// The player: run by the superuser, the test starts qvr as "nobody", whose
// home in the password database is a folder that does not exist; run by
// another user, as that user, whose own home stands in for an unset or
// relative HOME, so those cases need the superuser.
struct Player {
  int uid = -1;
  int gid = -1;
};

bool FindPlayer(Player& player, std::string& why_not) {
  if (geteuid() != 0) {
    player.uid = static_cast<int>(getuid());
    player.gid = static_cast<int>(getgid());
    return true;
  }
  const passwd* nobody = getpwnam("nobody");
  if (!nobody || !nobody->pw_dir || access(nobody->pw_dir, F_OK) == 0) {
    why_not = "needs a user \"nobody\" whose home does not exist";
    return false;
  }
  player.uid = static_cast<int>(nobody->pw_uid);
  player.gid = static_cast<int>(nobody->pw_gid);
  return true;
}

class NoHomeRun : public ::testing::TestWithParam<NoHomeCase> {
 protected:
  void SetUp() override {
    const NoHomeCase& c = GetParam();
    std::string why_not;
    if (!FindPlayer(player_, why_not)) GTEST_SKIP() << why_not;
    if (geteuid() != 0 && (c.home == Home::kUnset || c.home == Home::kRelative))
      GTEST_SKIP() << "this user's own home is usable: starting qvr as a user without one needs the superuser";
    // Another user reaches the test's folder only through folders open to all.
    for (fs::path above = fs::path(dir_.path()).parent_path(); geteuid() == 0 && above != above.root_path();
         above = above.parent_path()) {
      if ((fs::status(above).permissions() & fs::perms::others_exec) == fs::perms::none)
        GTEST_SKIP() << "the temporary folder " << dir_.path() << " lies where another user cannot reach it";
    }
    // The player reads the game and writes nothing into the test's folder
    // but the runtime folder.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(dir_.Join("runtime"));
    fs::permissions(dir_.Join("runtime"), fs::perms::owner_all);
    if (geteuid() == 0) {
      ASSERT_EQ(chown(dir_.Join("runtime").c_str(), player_.uid, player_.gid), 0);
    }
  }

  // qvr in dir/game as the player starts it, with its output in `log`.
  qvrtest::ChildOptions Options(const std::string& log) const {
    const NoHomeCase& c = GetParam();
    qvrtest::ChildOptions options = qvrtest::HeadlessChildOptions(dir_, "ok", false);
    options.output_path = dir_.Join(log);
    options.uid = player_.uid;
    options.gid = player_.gid;
    std::string home;
    switch (c.home) {
      case Home::kUnset: break;
      case Home::kRelative: home = "home"; break;
      case Home::kReadOnly: home = dir_.Join("home"); break;
      case Home::kBelowAFile: home = dir_.Join("file/home"); break;
    }
    std::erase_if(options.set, [](const auto& entry) { return entry.first == "HOME"; });
    if (home.empty()) {
      options.unset_prefixes.push_back("HOME=");
    } else {
      options.set.emplace_back("HOME", home);
    }
    if (c.runtime_folder) options.set.emplace_back("XDG_RUNTIME_DIR", dir_.Join("runtime"));
    return options;
  }

  // Where the lock is kept, as the console says it.
  std::string LockFolder() const {
    return GetParam().runtime_folder ? dir_.Join("runtime/qvr") : "/tmp/qvr-" + std::to_string(player_.uid);
  }

  void WriteGame(const char* script) const {
    qvrtest::WriteSmallGame(dir_, qvrtest::SmallGameKeys("no home", {{"APP/mutex", mutex_}}), {{"START.QNS", script}});
    // A home that cannot be written: the superuser's folder for another
    // user, and without write bits for this one.
    fs::permissions(dir_.Join("home"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    dir_.WriteFile("file", "a file where the home's folder would be");
  }

  qvrtest::TempDir dir_;
  Player player_;
  const std::string mutex_ = qvrtest::UniqueInstanceName("qvr_no_home");
};

// The line the start prints for a box: its caption, text and answer.
bool ToldInABox(const std::string& log, const std::string& caption, const std::string& words) {
  const std::string head = "qvr: message box \"" + caption + "\": ";
  for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
    const std::string line = log.substr(at, log.find(" -> ", at) - at);
    if (line.find(words) != std::string::npos) return true;
  }
  return false;
}

TEST_P(NoHomeRun, TheGamePlaysToItsEndAndSaysNothingIsSaved) {
  WriteGame(qvrtest::kQuitWithoutAsking);
  qvrtest::ChildProcess qvr;
  std::string error;
  ASSERT_TRUE(qvr.Start(Options("log.txt"), &error)) << error;
  for (int i = 0; i < 6000 && qvr.Running(); ++i) usleep(10000);
  qvr.Stop(SIGKILL);
  int status = -1;
  qvr.Running(&status);
  const qvrtest::HeadlessRun run = qvrtest::CollectRun(dir_, status);

  EXPECT_TRUE(qvrtest::ExitedCleanly(run));
  EXPECT_TRUE(ToldInABox(run.log, "注意", "このプレイでは設定とセーブデータは保存されません。")) << run.log;
  EXPECT_EQ(run.log.find("二重起動"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("qvr: the home folder has no room for the single-instance lock: it is kept in " +
                         LockFolder() + "\n"),
            std::string::npos)
      << run.log;
  EXPECT_FALSE(fs::exists(dir_.Join("home/.local"))) << "the read-only home stays as it was";
}

// The lock kept outside the home is as good as one below it: a second copy
// of the game started meanwhile ends at once, silently, and the first plays on.
TEST_P(NoHomeRun, ASecondCopyFindsTheLockAndEnds) {
  WriteGame(kIdleScript);
  qvrtest::ChildProcess first;
  std::string error;
  ASSERT_TRUE(first.Start(Options("log.txt"), &error)) << error;
  const std::string placed = "it is kept in " + LockFolder() + "\n";
  std::string log;
  for (int i = 0; i < 6000 && first.Running(); ++i) {
    log = qvrtest::TempDir::ReadFile(dir_.Join("log.txt"));
    if (log.find(placed) != std::string::npos) break;
    usleep(10000);
  }
  ASSERT_NE(log.find(placed), std::string::npos) << log;

  qvrtest::ChildProcess second;
  ASSERT_TRUE(second.Start(Options("second.txt"), &error)) << error;
  for (int i = 0; i < 6000 && second.Running(); ++i) usleep(10000);
  int status = -1;
  EXPECT_FALSE(second.Running(&status)) << "the second copy did not end";
  second.Stop(SIGKILL);
  const std::string second_log = qvrtest::TempDir::ReadFile(dir_.Join("second.txt"));
  EXPECT_TRUE(qvrtest::ExitedCleanly(qvrtest::HeadlessRun{status, second_log, {}}));
  EXPECT_EQ(second_log.find("message box"), std::string::npos) << second_log;
  EXPECT_TRUE(first.Running()) << qvrtest::TempDir::ReadFile(dir_.Join("log.txt"));
  first.Stop(SIGTERM, 10000);
}

INSTANTIATE_TEST_SUITE_P(Players, NoHomeRun, ::testing::ValuesIn(kNoHomeCases),
                         [](const ::testing::TestParamInfo<NoHomeCase>& info) { return std::string(info.param.name); });

}  // namespace
