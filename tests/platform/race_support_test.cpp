// The race helpers the tests lean on: the other side of a race that can do no
// more says so within the race's own limit, and the race stops and reports
// it; a folder flipper whose step fails leaves the folder where it found it,
// and one that flips in one step never leaves the folder's name empty.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "tests/support/folder_link_flipper.h"
#include "tests/support/looping_thread.h"
#include "tests/support/race_until.h"
#include "tests/support/temp_dir.h"

namespace race_support_test {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Short enough for a test, and the same one limit for the race and for the
// thread that serves it.
constexpr milliseconds kShortRace{2000};

struct TroubleCase {
  const char* what;
  // The thread's step; `release` ends a step that would wait for ever.
  void (*step)(const std::atomic<bool>& release);
  const char* trouble;
};

void WaitForRelease(const std::atomic<bool>& release) {
  // Bounded as well: a test that fails early must not leave it waiting.
  qvrtest::WaitUntil([&] { return release.load(); }, 10 * kShortRace);
}

void RestAMoment(const std::atomic<bool>&) { std::this_thread::sleep_for(milliseconds(1)); }

// A thread that never finishes a step (stuck on a lock, say), and one that
// steps but never often enough: in both the race ends on the other side's
// trouble, not on its own limit.
TEST(RaceOtherSide, ItsTroubleStopsTheRaceWithinTheRacesLimit) {
  const TroubleCase cases[] = {
      {"a thread that never steps", WaitForRelease, "its step has not come back in"},
      {"a thread that runs out of time", RestAMoment, "looped for its whole time"},
  };
  for (const TroubleCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<bool> release{false};
    qvrtest::LoopingThread other([&] { c.step(release); }, kShortRace);
    qvrtest::RaceGoal goal;
    goal.limit = kShortRace;
    goal.shares = {other.Share("steps", int64_t{1} << 40)};
    goal.other_side_trouble = [&] { return other.trouble(); };
    const qvrtest::RaceResult race = qvrtest::RaceUntil(goal, [] { std::this_thread::sleep_for(milliseconds(1)); });
    release.store(true);
    other.Stop();
    EXPECT_FALSE(race.reached);
    EXPECT_NE(race.counts.find(std::string("the other side stopped: ") + c.trouble), std::string::npos) << race;
  }
}

// Each step of a flip failing in turn: the flips stop, the trouble names the
// step, and the real folder stands at its own name with what it held, with
// no link left in its place and nothing left parked.
TEST(FolderLinkFlipperFailure, AFailedStepPutsTheFolderBack) {
  struct Case {
    qvrtest::FlipStep step;
    const char* trouble;
  };
  const Case cases[] = {{qvrtest::FlipStep::kMoveAside, "moving the folder aside"},
                        {qvrtest::FlipStep::kMakeLink, "making the link"},
                        {qvrtest::FlipStep::kTakeLinkAway, "taking the link away"},
                        {qvrtest::FlipStep::kMoveBack, "moving the folder back"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trouble);
    qvrtest::TempDir dir;
    dir.WriteFile("game/race/r.txt", "inside");
    dir.WriteFile("outside/r.txt", "outside");
    const std::string race = dir.Join("game/race"), parked = dir.Join("game/parked");
    std::string trouble;
    {
      // The step fails on the second flip, once a whole flip has been made.
      std::atomic<int> seen{0};
      qvrtest::FolderLinkFlipper flipper(race, parked, dir.Join("outside"), [&](qvrtest::FlipStep step) {
        if (step == c.step && ++seen == 2) return std::make_error_code(std::errc::io_error);
        return std::error_code();
      });
      ASSERT_TRUE(qvrtest::WaitUntil([&] { return !flipper.trouble().empty(); }));
      trouble = flipper.trouble();
      flipper.Stop();
    }
    EXPECT_EQ(trouble.rfind(c.trouble, 0), 0u) << trouble;
    EXPECT_EQ(fs::symlink_status(race).type(), fs::file_type::directory) << trouble;
    EXPECT_EQ(qvrtest::TempDir::ReadFile(race + "/r.txt"), "inside");
    EXPECT_FALSE(fs::exists(fs::symlink_status(parked)));
    EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("outside/r.txt")), "outside");
  }
}

// Flipping in one step, the folder's name always holds the folder or the
// link, each met many times over, and once stopped the folder stands at its
// own name with what it held, with nothing left parked.
TEST(FolderLinkFlipperInOneStep, TheNameNeverStandsEmpty) {
  qvrtest::TempDir dir;
  dir.WriteFile("game/race/r.txt", "inside");
  dir.WriteFile("outside/r.txt", "outside");
  const std::string race = dir.Join("game/race"), parked = dir.Join("game/parked");
  int empty = 0, links = 0, folders = 0;
  {
    qvrtest::FolderLinkFlipper flipper(race, parked, dir.Join("outside"), qvrtest::FlipWay::kInOneStep);
    const qvrtest::RaceResult result = qvrtest::RaceUntil(flipper.Goal(200, qvrtest::kFlipsToMeet), [&] {
      flipper.Look();
      std::error_code ec;
      const fs::file_type type = fs::symlink_status(race, ec).type();
      if (type == fs::file_type::symlink)
        ++links;
      else if (type == fs::file_type::directory)
        ++folders;
      else
        ++empty;
    });
    flipper.Stop();
    EXPECT_TRUE(result.reached) << result;
    EXPECT_EQ(flipper.trouble(), "");
  }
  EXPECT_EQ(empty, 0);
  EXPECT_GT(links, 0);
  EXPECT_GT(folders, 0);
  EXPECT_EQ(fs::symlink_status(race).type(), fs::file_type::directory);
  EXPECT_EQ(qvrtest::TempDir::ReadFile(race + "/r.txt"), "inside");
  EXPECT_FALSE(fs::exists(fs::symlink_status(parked)));
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("outside/r.txt")), "outside");
}

}  // namespace race_support_test
