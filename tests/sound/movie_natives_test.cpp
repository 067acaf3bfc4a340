// The movie natives on a real screen and a real player: a script task opens
// a movie of the game folder, plays it, polls for its end (which the owner
// window's hook learns from message 1134) and ends it; input, the screen and
// the cursor go to the movie and come back, also when opening fails or the
// task goes with a movie open; the volume native measured in the mix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/hook_registry.h"
#include "core/system_config.h"
#include "platform/audio/mixer_device.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "sound/movie_natives.h"
#include "sound/movie_player.h"
#include "task/input_messages.h"
#include "task/task_numbers.h"
#include "tests/platform/movie/movie_test_sources.h"
#include "tests/script/screen_script_fixture.h"
#include "tests/support/looping_thread.h"
#include "tests/support/movie_writer.h"
#include "tests/support/ui_windows.h"
#include "tests/support/wire_window_message.h"

namespace {

using qvrtest::MovieFixture;

// Movie names resolve as they are.
int32_t ResolveMovies(const char* name, const char* category, char* destination, size_t capacity) {
  if (std::strcmp(category, "movie") != 0 || std::strlen(name) + 1 > capacity) return 0;
  std::memcpy(destination, name, std::strlen(name) + 1);
  return 1;
}

pf::LRESULT HookedProc(pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam) {
  if (pf::LRESULT r = qnHookRegistry::Dispatch(hwnd, message, wParam, lParam)) return r;
  return pf::DefWindowProc(hwnd, message, wParam, lParam);
}

class MovieNatives : public cache_test::GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    qnHookRegistry::CreateInstance();
    window_ = qvrtest::MakeTestWindow("MovieNativesWindow", HookedProc, pf::RECT{0, 0, 640, 480});
    qvrtest::ApplyTileGridSettings(settings_, 640, 480, 640, 480);
    screen_ = std::make_unique<qnScreen>(window_, 1, 0, &settings_, &input_, &present_);
    tree_ = std::make_unique<qvrtest::SceneTaskTree>();
    tree_->manager.reset();
    tree_->manager = std::make_unique<qnTaskManager>(
        60, nullptr, std::make_unique<qvrtest::FakeScreenPort>(true, nullptr, screen_.get()), &tree_->factory,
        &tree_->settings);
    qn::SetScriptResourceResolver(ResolveMovies);
    qn::RegisterMovieNatives();
    host_ = tree_->NewHost();
    previous_settings_ = g_settings;
    g_settings = &game_settings_;
    mixer_.SetCapture(true);
    pf::MoviePlayer::Outputs outputs;
    outputs.video = &sink_;
    outputs.mixer = &mixer_;
    outputs.clock = &clock_;
    outputs.pace = time_.pace();
    qnMoviePlayer::SetOutputsForTesting(&outputs);
  }
  void TearDown() override {
    tree_.reset();
    qnMoviePlayer::SetOutputsForTesting(nullptr);
    g_settings = previous_settings_;
    qn::SetScriptResourceResolver(nullptr);
    screen_.reset();
    pf::DestroyWindow(window_);
    qnHookRegistry::DestroyInstance();
    GameFolderTest::TearDown();
  }

  void WriteMovie(const std::string& name, MovieFixture kind) {
    const std::vector<uint8_t> bytes = qvrtest::WriteMovieFixture(kind);
    dir_.WriteFile(name, std::string(bytes.begin(), bytes.end()));
  }
  uint32_t Call(uint32_t native, std::vector<uint32_t> args = {}) {
    return tree_->Call(host_, native, std::move(args)).result;
  }
  // Native 265 on a name written into the script's memory.
  uint32_t Open(const char* name) {
    tree_->Vm(host_).WriteText(100, name);
    return Call(265, {100});
  }
  // The input switches sent so far (p2 of each message 126), in order.
  std::vector<intptr_t> InputSwitches() const {
    std::vector<intptr_t> on;
    for (const qvrtest::SceneMessage& m : tree_->Of(kInputMsgInputSwitch)) {
      EXPECT_EQ(m.task, tree_->root()->input_task_id());
      on.push_back(m.p2);
    }
    return on;
  }
  // The window's messages, as its thread's loop would take them.
  void PumpWindow() {
    pf::MSG msg;
    while (pf::PeekMessage(msg, pf::PM_REMOVE)) pf::DispatchMessage(msg);
  }
  // Moves the movie's time on in 10 ms steps (the mixer renders), each once
  // the player caught up, until 269 answers 0 or six seconds of it passed.
  bool PlayToTheEnd() {
    for (int i = 0; i < 600; ++i) {
      // The player has posted the end, if it came, before it caught up.
      if (!time_.CatchUp()) return false;
      PumpWindow();
      if (Call(269) == 0) return true;
      if (!time_.Step()) return false;
    }
    return false;
  }

  qnSettings settings_;
  qnSettings game_settings_{};
  qnSettings* previous_settings_ = nullptr;
  qnInputDevices input_{0};
  pf::MemoryWindow present_{640, 480};
  pf::HWND window_ = 0;
  std::unique_ptr<qnScreen> screen_;
  std::unique_ptr<qvrtest::SceneTaskTree> tree_;
  int32_t host_ = -1;
  qvrtest::RecordingVideoSink sink_{64, 48};
  pf::MixerDevice mixer_;
  qvrtest::ManualMovieClock clock_;
  qvrtest::HandMovedMovieTime time_{&mixer_, &clock_};
};

TEST_F(MovieNatives, AScriptOpensPlaysWaitsForTheEndAndGetsTheGameBack) {
  WriteMovie("op.mpg", MovieFixture::kMpg);
  screen_->SetCursor(3);
  EXPECT_EQ(Call(269), 0u);
  ASSERT_EQ(Open("op.mpg"), 1u);
  EXPECT_EQ(InputSwitches(), std::vector<intptr_t>{0});
  EXPECT_EQ(screen_->IsActive(), 0);
  EXPECT_EQ(Call(269), 0u);  // opened, not yet playing
  ASSERT_EQ(Call(266), 1u);
  EXPECT_EQ(Call(269), 1u);
  EXPECT_EQ(Call(266), 0u);  // already playing
  ASSERT_TRUE(PlayToTheEnd());
  EXPECT_EQ(sink_.shown().size(), static_cast<size_t>(qvrtest::kMovieFixtureRate));
  // The end already stopped it.
  EXPECT_EQ(Call(267), 0u);
  EXPECT_EQ(Call(268), 1u);
  EXPECT_EQ(InputSwitches(), (std::vector<intptr_t>{0, 1}));
  EXPECT_EQ(screen_->IsActive(), 1);
  EXPECT_EQ(screen_->GetCursor(), 1);
  EXPECT_EQ(Call(268), 0u);
  EXPECT_EQ(Call(269), 0u);
}

TEST_F(MovieNatives, StopHoldsTheMovieUntilItPlaysAgain) {
  WriteMovie("op.mpg", MovieFixture::kMpg);
  ASSERT_EQ(Open("op.mpg"), 1u);
  EXPECT_EQ(Call(267), 0u);  // not playing
  ASSERT_EQ(Call(266), 1u);
  for (int i = 0; i < 300 && sink_.shown().size() < 3; ++i) ASSERT_TRUE(time_.Step());
  // With the clock held, 270 shows the current picture once more.
  ASSERT_TRUE(time_.CatchUp());
  const std::vector<qvrtest::ShownPicture> before = sink_.shown();
  ASSERT_FALSE(before.empty());
  Call(270);
  const std::vector<qvrtest::ShownPicture> after = sink_.shown();
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after.back().centre_bgra, before.back().centre_bgra);
  EXPECT_EQ(Call(267), 1u);
  EXPECT_EQ(Call(269), 0u);
  ASSERT_EQ(Call(266), 1u);
  EXPECT_TRUE(PlayToTheEnd());
  EXPECT_EQ(Call(268), 1u);
}

TEST_F(MovieNatives, AMovieThatDoesNotOpenLeavesInputScreenAndCursorAsTheyWere) {
  dir_.WriteFile("clip.wmv", "not a movie we play");
  dir_.WriteFile("junk.mpg", std::string(5000, 'x'));
  screen_->SetCursor(3);
  for (const char* name : {"missing.mpg", "clip.wmv", "junk.mpg"}) {
    tree_->seen.clear();
    EXPECT_EQ(Open(name), 0u) << name;
    const std::vector<intptr_t> switches = InputSwitches();
    ASSERT_FALSE(switches.empty()) << name;
    EXPECT_EQ(switches.back(), 1) << name;
    EXPECT_EQ(screen_->IsActive(), 1) << name;
    EXPECT_EQ(screen_->GetCursor(), 3) << name;
    // No player is left behind.
    EXPECT_EQ(tree_->Script(host_)->movie_player().object, nullptr) << name;
    EXPECT_EQ(Call(266), 0u);
    EXPECT_EQ(Call(269), 0u);
  }
}

TEST_F(MovieNatives, TheSettingsMovieSwitchKeepsMoviesOff) {
  WriteMovie("op.mpg", MovieFixture::kMpg);
  game_settings_.etc_disablemovie = 1;
  EXPECT_EQ(Open("op.mpg"), 0u);
  EXPECT_TRUE(InputSwitches().empty());
  EXPECT_EQ(screen_->IsActive(), 1);
  EXPECT_EQ(tree_->Script(host_)->movie_player().object, nullptr);
}

TEST_F(MovieNatives, EndingWithoutAMovieAnswersZeroAndLeavesInputAlone) {
  EXPECT_EQ(Call(268), 0u);
  EXPECT_EQ(Call(267), 0u);
  EXPECT_TRUE(InputSwitches().empty());
}

TEST_F(MovieNatives, ATaskDeletedWithAMovieOpenGivesInputAndScreenBack) {
  WriteMovie("op.mpg", MovieFixture::kMpg);
  ASSERT_EQ(Open("op.mpg"), 1u);
  ASSERT_EQ(Call(266), 1u);
  screen_->SetCursor(3);  // refused while the screen is inactive
  tree_->SendFrom(0, host_, kTaskMsgDelete);
  tree_->Frame();
  ASSERT_EQ(tree_->Script(host_), nullptr);
  EXPECT_EQ(InputSwitches(), (std::vector<intptr_t>{0, 1}));
  EXPECT_EQ(screen_->IsActive(), 1);
  EXPECT_EQ(screen_->GetCursor(), 1);
}

TEST_F(MovieNatives, VolumeHundredIsFullScaleAndZeroOrLessIsSilence) {
  WriteMovie("tone.wav", MovieFixture::kWav);
  const struct {
    int32_t percent;
    int peak_low, peak_high;
  } kCases[] = {{100, 16000, 16800}, {250, 16000, 16800}, {50, 4900, 5500}, {0, 0, 0}, {-30, 0, 0}};
  for (const auto& c : kCases) {
    mixer_.TakeCaptured();
    ASSERT_EQ(Open("tone.wav"), 1u);
    Call(417, {static_cast<uint32_t>(c.percent)});
    ASSERT_EQ(Call(266), 1u);
    ASSERT_TRUE(PlayToTheEnd()) << c.percent;
    int peak = 0;
    for (int16_t s : mixer_.TakeCaptured()) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GE(peak, c.peak_low) << c.percent;
    EXPECT_LE(peak, c.peak_high) << c.percent;
    EXPECT_EQ(Call(268), 1u);
  }
}

// The user-interface thread dispatches message 1134 over and over while the
// game thread opens, plays and ends movies: the hook never runs on a player
// that is going or gone. The movies go on until the window thread has
// dispatched many times meanwhile.
TEST_F(MovieNatives, EndingWhileTheHookRunsOnTheWindowThread) {
  WriteMovie("op.mpg", MovieFixture::kMpg);
  const size_t hooks_before = qnHookRegistry::Instance()->CountFor(window_);
  qvrtest::LoopingThread window_thread([&] {
    qnHookRegistry::Dispatch(window_, kMovieNotifyMessage, 0, 0);
    qnHookRegistry::Dispatch(window_, qvrtest::WireWindowMessage(0x0005) /* size */, 0, 0);
  });
  qvrtest::RaceGoal goal;
  goal.own_steps = 8;
  goal.shares = {window_thread.Share("dispatches", 50)};
  goal.other_side_trouble = [&] { return window_thread.trouble(); };
  int16_t out[441 * 2];
  int round = 0;
  const qvrtest::RaceResult race = qvrtest::RaceUntil(goal, [&] {
    ASSERT_EQ(Open("op.mpg"), 1u) << round;
    ASSERT_EQ(Call(266), 1u) << round;
    for (int i = 0; i < round % 8 * 3; ++i) mixer_.Render(out, 441);
    EXPECT_EQ(Call(268), 1u) << round;
    ++round;
  });
  window_thread.Stop();
  EXPECT_TRUE(race.reached) << race;
  // The players' hooks are gone; the screen's own stays.
  EXPECT_EQ(qnHookRegistry::Instance()->CountFor(window_), hooks_before);
}

}  // namespace
