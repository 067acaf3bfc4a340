/*
 * Drives the frame timer and the game loop mostly on a fake clock, which makes frame counts and
 * sleeps exact. A factory hands the loop a RecordingTaskManager, whose static log and counters
 * outlive the object the loop destroys. The stepped tests run on the test's own thread:
 * BuildTaskManager, then ReleaseHold if passes are wanted, then Frame with a started timer, then
 * TearDown. The last two tests call Start instead and use the loop's own thread and default clock.
 */
#include "core/game_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/frame_timer.h"

namespace {

// Sleeping advances the time instead of waiting, so a loop that sleeps until the next period ends
// after a known number of calls. Tests add to now directly to imitate a stall.
class FakeClock : public qnFrameClock {
 public:
  explicit FakeClock(uint64_t start) : now(start) {}
  uint64_t NowMs() override { return now; }
  void SleepOneMs() override { now += 1; }
  uint64_t now;
};

// A task manager that records what the game loop asks of it.
class RecordingTaskManager : public qnGameTaskManager {
 public:
  // Static because the loop creates and destroys the instance itself, while the tests set flags
  // before it exists and read results after it is gone. The mutex guards the log when the loop
  // runs on its own thread.
  static inline std::mutex mutex;
  static inline std::vector<std::string> log;
  static inline int destroyed = 0;
  static inline bool has_root = true;
  static inline bool clock_held = false;
  static void Reset() {
    std::lock_guard<std::mutex> lock(mutex);
    log.clear();
    destroyed = 0;
    has_root = true;
    clock_held = false;
  }
  // Returns a copy, so callers can compare or count without holding the lock.
  static std::vector<std::string> Log() {
    std::lock_guard<std::mutex> lock(mutex);
    return log;
  }
  static void Add(std::string s) {
    std::lock_guard<std::mutex> lock(mutex);
    log.push_back(std::move(s));
  }

  ~RecordingTaskManager() override {
    std::lock_guard<std::mutex> lock(mutex);
    ++destroyed;
  }
  bool HasRoot() const override { return has_root; }
  bool IsClockHeld() const override { return clock_held; }
  void MarkWholeScreenDirty() override { Add("dirty"); }
  void RunFrame(uint32_t clock) override { Add("run " + std::to_string(clock)); }
  void Animate(uint32_t clock) override { Add("animate " + std::to_string(clock)); }
  void RenderFrame() override { Add("render"); }
  qnCapturedImage CaptureImage() override {
    Add("capture");
    // A marker value that the thread test reads back through the untyped image pointer.
    return std::make_shared<int>(42);
  }
  void BroadcastDisplayChange() override { Add("display"); }
  void SetFrameArgument(uint32_t argument) override { Add("arg " + std::to_string(argument)); }
  qnGameScreen* Screen() override { return nullptr; }
  void SetSaveFolder(const char*) override {}

  // Checks the fixed arguments the loop passes whenever it builds a task manager. The loop takes
  // ownership of the new object, which the destroyed counter verifies.
  static qnGameTaskManager* Make(pf::HWND, uint32_t, int32_t mode, int32_t value) {
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(value, 3);
    return new RecordingTaskManager;
  }
};

TEST(FrameTimer, ClockStepsPerFrameRate) {
  struct Case {
    int64_t fps;
    uint64_t stall_ms;  // time passing before the wait
    uint64_t ms_per_frame;
    uint32_t step;  // total after one wait
  };
  // The period is 1000 / fps in whole milliseconds and the step is 60 / fps in whole units: 30 fps
  // gives 33 ms and 2, 50 fps gives 20 ms and 1. In the stall case the clock goes from 48000 to
  // 48100, from period 3000 to period 3006 of 16 ms, hence 6.
  const Case cases[] = {
      {60, 0, 16, 1},    {30, 0, 33, 2},   {50, 0, 20, 1}, {60, 100, 16, 6},  // a stall skips the periods it missed
      {0, 0, 1000, 60},                                                       // out of range: clamped to 1
      {-5, 0, 1000, 60}, {1000, 0, 16, 1},                                    // clamped to 60
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    FakeClock clock(48000);  // a multiple of every period above
    qnFrameTimer timer(clock);
    timer.Start(c.fps);
    EXPECT_EQ(timer.ms_per_frame(), c.ms_per_frame);
    clock.now += c.stall_ms;
    EXPECT_EQ(timer.WaitNextFrame(false), c.step);
  }
}

TEST(FrameTimer, HeldClockStaysAndSleepsAreCounted) {
  FakeClock clock(1600);
  qnFrameTimer timer(clock);
  timer.Start(60);
  EXPECT_EQ(timer.WaitNextFrame(false), 1u);
  EXPECT_EQ(timer.sleep_count, 15u);  // 16 sleeps, the last found the new period
  // A held wait hands back the old total of 1, and the next free wait continues with 2, so held
  // time is not made up later.
  EXPECT_EQ(timer.WaitNextFrame(true), 1u);
  EXPECT_EQ(timer.WaitNextFrame(false), 2u);
  // A clock time past 2^32 ms goes on counting (no 32-bit wrap).
  FakeClock late((1ull << 32) - 8);
  qnFrameTimer t2(late);
  t2.Start(60);
  // 2^32 is a multiple of 16, so the next period starts 8 ms after the timer does, exactly where a
  // 32-bit millisecond count would fall back to 0.
  EXPECT_EQ(t2.WaitNextFrame(false), 1u);
}

class GameLoopFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingTaskManager::Reset();
    // Has to be in place before BuildTaskManager or Start, which obtain the task manager through
    // it.
    qnSetTaskManagerFactory(&RecordingTaskManager::Make);
  }
  void TearDown() override { qnSetTaskManagerFactory(nullptr); }
  // 1600 is 100 periods of 16 ms, so a first frame begins on a boundary and counts 15 idle sleeps.
  // The loop and the test's timer must share this clock.
  FakeClock clock_{1600};
};

TEST_F(GameLoopFrames, HeldLoopRunsNoPassesButPacesAndServes) {
  // A new loop is held until ReleaseHold is called, which this test never does.
  qnGameLoop loop(0, 60, clock_);
  loop.BuildTaskManager();
  ASSERT_NE(loop.task_manager(), nullptr);
  EXPECT_EQ(loop.frame_clock(), 1u);
  qnFrameTimer timer(clock_);
  timer.Start(60);
  loop.SetDisplayChanged();
  ASSERT_TRUE(loop.Frame(timer));
  // No pass and no present while held; the display change is still served and
  // the frame argument handed over (15 idle sleeps: 1 + 15 / 4).
  EXPECT_EQ(RecordingTaskManager::Log(), (std::vector<std::string>{"display", "arg 4"}));
  // The request shows in the return value: the next Frame gives false, the signal to stop calling
  // it.
  loop.RequestEnd();
  EXPECT_FALSE(loop.Frame(timer));
  loop.TearDown();
  EXPECT_EQ(RecordingTaskManager::destroyed, 1);  // torn down once, while held
  EXPECT_EQ(loop.task_manager(), nullptr);
}

TEST_F(GameLoopFrames, RunningLoopRunsThePassesAndRedrawsEveryFiveSeconds) {
  qnGameLoop loop(0, 60, clock_);
  loop.BuildTaskManager();
  loop.ReleaseHold();
  qnFrameTimer timer(clock_);
  timer.Start(60);
  ASSERT_TRUE(loop.Frame(timer));
  // The passes run in this order with the frame clock's first value, 1, and the frame argument
  // follows once they are done.
  EXPECT_EQ(RecordingTaskManager::Log(), (std::vector<std::string>{"run 1", "animate 1", "render", "arg 4"}));
  int dirty = 0;
  // One frame has already run, so 599 more make 600. At 60 frames a second, five seconds are 300
  // frames.
  for (int i = 1; i < 600; ++i) loop.Frame(timer);
  for (const std::string& s : RecordingTaskManager::Log()) dirty += s == "dirty";
  EXPECT_EQ(dirty, 2);  // frames 300 and 600
  loop.TearDown();
}

// A redraw asked for without the engine lock (the window's paint) is done
// by the first frame that runs its passes, once, and not while held.
TEST_F(GameLoopFrames, RequestedRedrawMarksTheFirstRunningFrameOnce) {
  qnGameLoop loop(0, 60, clock_);
  loop.BuildTaskManager();
  qnFrameTimer timer(clock_);
  timer.Start(60);
  // Counts over the whole log, which is not cleared in between, so an unchanged total means no
  // further mark.
  const auto dirty_marks = [] {
    const std::vector<std::string> log = RecordingTaskManager::Log();
    return std::count(log.begin(), log.end(), "dirty");
  };
  loop.Lock();  // whoever holds the engine, the request does not wait for it
  loop.RequestWholeScreenRedraw();
  loop.Unlock();
  // The held frame must leave the request pending; dropping it here would lose the redraw for
  // good.
  ASSERT_TRUE(loop.Frame(timer));
  EXPECT_EQ(dirty_marks(), 0) << "held";
  loop.ReleaseHold();
  ASSERT_TRUE(loop.Frame(timer));
  EXPECT_EQ(dirty_marks(), 1);
  // Twelve frames in all stay far below 300, so the periodic redraw cannot add a mark of its own.
  for (int i = 0; i < 10; ++i) loop.Frame(timer);
  EXPECT_EQ(dirty_marks(), 1);
  loop.TearDown();
}

TEST_F(GameLoopFrames, NoSkipAdvancesOneFrameDespiteAStallAndTheClockHoldFreezesIt) {
  for (bool no_skip : {false, true}) {
    SCOPED_TRACE(no_skip);
    // Needed on each pass: the first one ends with clock_held set, which would freeze the clock in
    // the second.
    RecordingTaskManager::Reset();
    FakeClock clock(1600);
    qnGameLoop loop(0, 60, clock);
    loop.SetNoSkip(no_skip);
    loop.BuildTaskManager();
    loop.ReleaseHold();
    qnFrameTimer timer(clock);
    timer.Start(60);
    loop.Frame(timer);
    const uint32_t before = loop.frame_clock();
    // The first frame ended at 1616, period 101. Adding 100 gives 1716, period 107, so the clock
    // moves by 6 unless skipping is off, when it moves by 1.
    clock.now += 100;
    loop.Frame(timer);
    EXPECT_EQ(loop.frame_clock() - before, no_skip ? 1u : 6u);
    // This hold comes from the task manager, not the loop: the loop stays released, yet two more
    // frames leave its clock unchanged.
    RecordingTaskManager::clock_held = true;
    const uint32_t held_at = loop.frame_clock();
    loop.Frame(timer);
    loop.Frame(timer);
    EXPECT_EQ(loop.frame_clock(), held_at);
    loop.TearDown();
  }
}

TEST_F(GameLoopFrames, WithoutARootTheTaskManagerIsDroppedAtOnce) {
  // Must be set before the build, which asks HasRoot and destroys a task manager that has none.
  // The next SetUp restores the flag.
  RecordingTaskManager::has_root = false;
  qnGameLoop loop(0, 60, clock_);
  loop.BuildTaskManager();
  EXPECT_EQ(loop.task_manager(), nullptr);
  EXPECT_EQ(RecordingTaskManager::destroyed, 1);
}

TEST_F(GameLoopFrames, ThreadStartsCapturesAndEndsOnDestruction) {
  {
    // The inner scope ends the loop before the destroyed counter is read; no TearDown is called,
    // so the destructor has to do that work.
    qnGameLoop loop(0, 60);
    loop.Start();
    // Start returns with the task manager already built, so it can be checked without waiting.
    ASSERT_NE(loop.task_manager(), nullptr);
    loop.ReleaseHold();
    qnCapturedImage image = loop.RequestCapture();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(*static_cast<int*>(image.get()), 42);
    loop.Lock();  // the engine lock can be taken between frames
    loop.Unlock();
  }
  EXPECT_EQ(RecordingTaskManager::destroyed, 1);
}

TEST(GameLoop, WithoutATaskManagerStartReturnsAndTheThreadEnds) {
  // This test does not use the fixture, so it clears the factory itself.
  qnSetTaskManagerFactory(nullptr);
  qnGameLoop loop(0, 60);
  // No task manager will ever appear, so neither Start nor the capture request below may wait for
  // one; both must come back, the capture with null.
  loop.Start();
  EXPECT_EQ(loop.task_manager(), nullptr);
  EXPECT_EQ(loop.RequestCapture(), nullptr);
}

}  // namespace
