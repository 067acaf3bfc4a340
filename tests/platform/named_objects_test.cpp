#include "platform/os/named_objects.h"

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/clock.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using Result = pf::NamedMutex::Result;

// Each test gets its own home folder and names unique to this process, so
// runs in parallel never meet. XDG_RUNTIME_DIR names another folder, which
// the lock folder must not depend on.
class NamedObjects : public testing::Test {
 protected:
  void SetUp() override {
    env_.Set("HOME", dir_.Join("home"));
    env_.Set("XDG_RUNTIME_DIR", dir_.Join("runtime"));
    std::filesystem::create_directories(dir_.Join("home"));
    std::filesystem::create_directories(dir_.Join("runtime"));
  }
  std::string Unique(const std::string& stem) const {
    return stem + "." + std::to_string(getpid()) + "." + testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  std::string LockFolder() const { return dir_.Join("home/.local/state/qvr/run"); }

  qvrtest::TempDir dir_;
  qvrtest::ScopedEnv env_;
};

// A pipe that carries one byte at a time between parent and child.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    close(fds[0]);
    close(fds[1]);
  }
  void Send(char c) const {
    ssize_t n = write(fds[1], &c, 1);
    (void)n;
  }
  char Receive() const {
    char c = 0;
    return read(fds[0], &c, 1) == 1 ? c : 0;
  }
};

// A forked child that is killed and reaped whatever way the test leaves, so no
// stray process outlives it (and holds the test runner's output open).
class Child {
 public:
  Child() : pid_(fork()) {}
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool failed() const { return pid_ < 0; }
  bool is_child() const { return pid_ == 0; }
  // Waits for the child's end; its status.
  int Reap() {
    int status = 0;
    EXPECT_EQ(waitpid(pid_, &status, 0), pid_);
    pid_ = -1;
    return status;
  }
  void Kill() const { kill(pid_, SIGKILL); }

 private:
  pid_t pid_;
};

TEST(ObjectName, IsConvertedFromCp932AndEscaped) {
  struct Case {
    std::string sjis;
    bool ok;
    std::string escaped;
  };
  const Case cases[] = {
      {"Marrowline2", true, "Marrowline2"},
      {"a/b\\c%d", true, "a%2Fb%5Cc%25d"},
      {"\x83\x5C\x95\x5C", true, "ソ表"},  // 0x5C trail bytes are part of the characters, not separators
      {"Local\\Marrowline2", true, "Marrowline2"},
      {"Global\\x/y", true, "x%2Fy"},
      {"tab\there", true, "tab%09here"},
      {"", false, ""},
      {"Local\\", false, ""},
      {"\x83", false, ""},  // a lead byte with no trail byte
      {std::string(300, 'x'), false, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(pf::EscapeObjectName(c.sjis, out), c.ok) << c.sjis;
    EXPECT_EQ(out, c.escaped) << c.sjis;
  }
}

// Runs with and without XDG_RUNTIME_DIR must all find one another's locks.
TEST_F(NamedObjects, EveryRunOfTheUserUsesOneLockFolderWhateverTheEnvironment) {
  const std::string name = Unique("place");
  EXPECT_EQ(pf::NamedObjectDirectory(), LockFolder());
  pf::NamedMutex first(name);
  ASSERT_EQ(first.result(), Result::kCreated);
  EXPECT_EQ(first.lock_path().rfind(LockFolder() + "/", 0), 0u) << first.lock_path();
  struct stat st {};
  ASSERT_EQ(lstat(LockFolder().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);

  env_.Unset("XDG_RUNTIME_DIR");
  EXPECT_EQ(pf::NamedObjectDirectory(), LockFolder());
  EXPECT_EQ(pf::NamedMutex(name).result(), Result::kAlreadyExists);
  env_.Set("XDG_RUNTIME_DIR", dir_.Join("elsewhere"));
  EXPECT_EQ(pf::NamedMutex(name).result(), Result::kAlreadyExists);
}

// A lock folder that is a link, lets others in, or belongs to someone else
// is not used: the instance check then fails rather than trusting it.
TEST_F(NamedObjects, ALockFolderNotPrivatelyOursIsRefused) {
  namespace fs = std::filesystem;
  fs::create_directories(dir_.Join("home/.local/state/qvr"));
  fs::create_directories(dir_.Join("decoy"));
  fs::create_directory_symlink(dir_.Join("decoy"), LockFolder());
  EXPECT_EQ(pf::NamedObjectDirectory(), "");
  EXPECT_EQ(pf::NamedMutex(Unique("link")).result(), Result::kNoPlace);
  fs::remove(LockFolder());

  fs::create_directory(LockFolder());
  fs::permissions(LockFolder(), fs::perms::all);
  EXPECT_EQ(pf::NamedObjectDirectory(), "");
  fs::permissions(LockFolder(), fs::perms::owner_all);
  EXPECT_EQ(pf::NamedObjectDirectory(), LockFolder());
  if (geteuid() == 0) {
    ASSERT_EQ(chown(LockFolder().c_str(), 65534, 65534), 0);
    EXPECT_EQ(pf::NamedObjectDirectory(), "");
    ASSERT_EQ(chown(LockFolder().c_str(), 0, 0), 0);
  }
}

// A player without a usable home still has a lock folder: the session's
// runtime folder, else one of the user's own in the shared temporary folder.
// Each is used only when it is privately the user's; a home lock folder that
// is there but not ours ends the search instead of moving the locks.
TEST(NamedObjectFolder, IsFoundBelowTheHomeElseInTheSessionsFolderElseInTheSharedOne) {
  namespace fs = std::filesystem;
  using Place = pf::NamedObjectPlace;
  const bool root = geteuid() == 0;
  const std::string own = "/qvr-" + std::to_string(getuid());
  struct Case {
    const char* name;
    const char* home;     // below the case's folder; "" none, "~" a relative name
    const char* runtime;  // the same
    void (*arrange)(const qvrtest::TempDir& dir, const std::string& own);
    Place place;
    const char* path;  // below the case's folder; "" none
  };
  const auto nothing = [](const qvrtest::TempDir&, const std::string&) {};
  const auto file_in_the_homes_place = [](const qvrtest::TempDir& dir, const std::string&) {
    dir.WriteFile("file", "a file where a folder would be");
  };
  const Case cases[] = {
      {"usable home", "home", "runtime", nothing, Place::kHome, "home/.local/state/qvr/run"},
      {"home below a file", "file/home", "runtime", file_in_the_homes_place, Place::kRuntime, "runtime/qvr"},
      {"no home", "", "runtime", nothing, Place::kRuntime, "runtime/qvr"},
      {"relative home", "~", "runtime", nothing, Place::kRuntime, "runtime/qvr"},
      {"no home, no runtime folder", "", "", nothing, Place::kSharedTemp, "temp@"},
      {"relative runtime folder", "", "~", nothing, Place::kSharedTemp, "temp@"},
      {"runtime folder missing", "", "gone", nothing, Place::kSharedTemp, "temp@"},
      {"runtime folder a link", "", "link",
       [](const qvrtest::TempDir& dir, const std::string&) {
         fs::create_directory_symlink(dir.Join("runtime"), dir.Join("link"));
       },
       Place::kSharedTemp, "temp@"},
      {"runtime folder open to others", "", "runtime",
       [](const qvrtest::TempDir& dir, const std::string&) {
         fs::permissions(dir.Join("runtime"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
       },
       Place::kSharedTemp, "temp@"},
      {"shared folder planted as a link", "", "",
       [](const qvrtest::TempDir& dir, const std::string& own) {
         fs::create_directory_symlink(dir.Join("runtime"), dir.Join("temp" + own));
       },
       Place::kNone, ""},
      {"shared folder open to others", "", "",
       [](const qvrtest::TempDir& dir, const std::string& own) {
         fs::create_directory(dir.Join("temp" + own));
         fs::permissions(dir.Join("temp" + own), fs::perms::all);
       },
       Place::kNone, ""},
      {"shared folder a file", "", "",
       [](const qvrtest::TempDir& dir, const std::string& own) { dir.WriteFile("temp" + own, "planted"); },
       Place::kNone, ""},
      {"home's lock folder a link", "home", "runtime",
       [](const qvrtest::TempDir& dir, const std::string&) {
         fs::create_directories(dir.Join("home/.local/state/qvr"));
         fs::create_directory_symlink(dir.Join("runtime"), dir.Join("home/.local/state/qvr/run"));
       },
       Place::kNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvrtest::TempDir dir;
    for (const char* folder : {"home", "runtime", "temp"}) fs::create_directory(dir.Join(folder));
    fs::permissions(dir.Join("runtime"), fs::perms::owner_all);
    c.arrange(dir, own);
    const auto root_of = [&](const char* given) -> std::string {
      if (*given == '\0') return "";
      return std::string(given) == "~" ? "home" : dir.Join(given);
    };
    const pf::NamedObjectFolder found =
        pf::FindNamedObjectFolder({root_of(c.home), root_of(c.runtime), dir.Join("temp")});
    std::string want = *c.path == '\0' ? "" : dir.Join(c.path);
    if (want == dir.Join("temp@")) want = dir.Join("temp") + own;
    EXPECT_EQ(found.path, want);
    EXPECT_EQ(found.place, want.empty() ? Place::kNone : c.place);
    struct stat st {};
    if (!want.empty()) {
      ASSERT_EQ(lstat(want.c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
  }
  // Another user's folder in the shared one, and a home the user may not
  // write in (the superuser writes everywhere).
  qvrtest::TempDir dir;
  for (const char* folder : {"home", "temp"}) fs::create_directory(dir.Join(folder));
  if (root) {
    fs::create_directory(dir.Join("temp" + own));
    fs::permissions(dir.Join("temp" + own), fs::perms::owner_all);
    ASSERT_EQ(chown(dir.Join("temp" + own).c_str(), 65534, 65534), 0);
    EXPECT_EQ(pf::FindNamedObjectFolder({"", "", dir.Join("temp")}).place, Place::kNone);
  } else {
    fs::create_directories(dir.Join("home/.local/state/qvr/run"));
    fs::permissions(dir.Join("home/.local/state/qvr/run"), fs::perms::owner_read | fs::perms::owner_exec);
    const pf::NamedObjectFolder found = pf::FindNamedObjectFolder({dir.Join("home"), "", dir.Join("temp")});
    EXPECT_EQ(found.place, Place::kSharedTemp);
    EXPECT_EQ(found.path, dir.Join("temp") + own);
  }
}

// Lock files of runs that were killed are removed once nobody holds them;
// held ones stay.
TEST_F(NamedObjects, StaleLockFilesOfDeadRunsAreRemoved) {
  const std::string held_name = Unique("held");
  pf::NamedMutex held(held_name);
  ASSERT_EQ(held.result(), Result::kCreated);
  const std::string stale = LockFolder() + "/" + Unique("killed") + ".lock";
  { std::ofstream(stale) << ""; }
  ASSERT_TRUE(std::filesystem::exists(stale));

  pf::NamedMutex other(Unique("other"));
  ASSERT_EQ(other.result(), Result::kCreated);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(held.lock_path()));
  EXPECT_EQ(pf::NamedMutex(held_name).result(), Result::kAlreadyExists);
}

TEST_F(NamedObjects, MutexIsOneHolderAtATimeAndAnEmptyNameChecksNothing) {
  std::string name = Unique("single");
  {
    pf::NamedMutex first(name);
    EXPECT_EQ(first.result(), Result::kCreated);
    EXPECT_TRUE(first.owned());
    pf::NamedMutex second(name);  // another open in the same process also sees the holder
    EXPECT_EQ(second.result(), Result::kAlreadyExists);
    EXPECT_FALSE(second.owned());
    pf::NamedMutex other(Unique("other"));
    EXPECT_EQ(other.result(), Result::kCreated);
  }
  pf::NamedMutex after(name);
  EXPECT_EQ(after.result(), Result::kCreated);

  pf::NamedMutex unnamed1(""), unnamed2("");
  EXPECT_EQ(unnamed1.result(), Result::kCreated);
  EXPECT_EQ(unnamed2.result(), Result::kCreated);
}

TEST_F(NamedObjects, MutexHeldByAnotherProcessIsReleasedWhenThatProcessDies) {
  std::string name = Unique("Marrowline2");
  Pipe to_parent;
  Child child;
  ASSERT_FALSE(child.failed());
  if (child.is_child()) {
    pf::NamedMutex mutex(name);
    to_parent.Send(mutex.result() == Result::kCreated ? 'y' : 'n');
    for (;;) pause();  // killed by the parent: no clean-up of its own runs
  }
  ASSERT_EQ(to_parent.Receive(), 'y');
  {
    pf::NamedMutex seen(name);
    EXPECT_EQ(seen.result(), Result::kAlreadyExists);
    EXPECT_FALSE(seen.owned());
  }
  child.Kill();
  ASSERT_TRUE(WIFSIGNALED(child.Reap()));

  pf::NamedMutex mine(name);
  EXPECT_EQ(mine.result(), Result::kCreated);
  EXPECT_TRUE(mine.owned());
}

TEST_F(NamedObjects, EventPostedSeveralTimesByAnotherProcessWakesOnce) {
  std::string name = Unique("ConfigEvent");
  Pipe to_child;
  Child child;  // forked before the watcher thread exists: the child is single-threaded
  ASSERT_FALSE(child.failed());
  if (child.is_child()) {
    bool ok = to_child.Receive() == 'g';
    for (int i = 0; i < 3; ++i) ok = pf::NamedEvent::Post(name) && ok;
    _exit(ok ? 0 : 1);
  }
  auto event = pf::NamedEvent::Create(name);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(pf::WaitForOne(*event, 0), pf::kWaitTimeout);
  to_child.Send('g');
  int status = child.Reap();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int i = 0; i < 10000 && event->posts_seen() < 3; ++i) pf::SleepMs(1);
  ASSERT_EQ(event->posts_seen(), 3u);

  EXPECT_EQ(pf::WaitForOne(*event, 5000), pf::kWaitObject0);
  EXPECT_EQ(pf::WaitForOne(*event, 150), pf::kWaitTimeout);  // the other posts folded into that one
}

TEST_F(NamedObjects, PostsSpreadOverTimeWakeOncePerWait) {
  std::string name = Unique("Spread");
  auto event = pf::NamedEvent::Create(name);
  ASSERT_NE(event, nullptr);
  pf::Event other(false);
  std::vector<pf::Waitable*> list = {&other, event.get()};
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(pf::NamedEvent::Post(name));
    EXPECT_EQ(pf::WaitForMany(list, false, 5000), pf::kWaitObject0 + 1) << round;  // one waitable among others
    EXPECT_EQ(pf::WaitForMany(list, false, 30), pf::kWaitTimeout) << round;
  }
  event->Set();  // the process's own set goes the same way
  EXPECT_EQ(pf::WaitForOne(*event, 5000), pf::kWaitObject0);
  EXPECT_EQ(event->posts_seen(), 4u);
}

TEST_F(NamedObjects, EventIgnoresPostsLeftFromAnEarlierRunAndIsGoneAfterwards) {
  std::string name = Unique("Stale");
  std::string sem_name = "/qvr." + name;
  sem_t* stale = sem_open(sem_name.c_str(), O_CREAT, 0600, 0);
  ASSERT_NE(stale, SEM_FAILED);
  sem_post(stale);
  sem_post(stale);
  sem_close(stale);
  {
    auto event = pf::NamedEvent::Create(name);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(pf::WaitForOne(*event, 150), pf::kWaitTimeout);
    EXPECT_EQ(event->posts_seen(), 0u);
  }
  EXPECT_FALSE(pf::NamedEvent::Post(name));  // no one listens any more
  EXPECT_EQ(pf::NamedEvent::Create(""), nullptr);
}

}  // namespace
