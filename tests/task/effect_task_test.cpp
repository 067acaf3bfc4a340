// The effect protocol and the effect types without behaviour.
#include <gtest/gtest.h>

#include <vector>

#include "task/effect_task.h"
#include "task/effect_tasks_idle.h"
#include "task/rect_copy.h"
#include "task/task_numbers.h"
#include "tests/support/task_fakes.h"

namespace {

using qvrtest::FakeTaskSettings;
using qvrtest::TaskTreeFixture;

// A minimal timed effect: its setup block is {end time, accept flag}, and it
// records what it draws.
class TinyEffect : public qnEffectTask {
 public:
  using qnEffectTask::qnEffectTask;
  std::vector<int64_t> draws;  // elapsed, or -1 for the final picture
  intptr_t images = 0;

 protected:
  bool IsSetupMessage(qnTaskMessageType type) const override { return type == kTaskMsgEff2DFadeSetup; }
  bool AcceptSetup(qnTaskMessageType, intptr_t block) override {
    const auto* words = TaskParamPtr<const uint32_t>(block);
    if (!words || !words[1]) return false;
    end_ = words[0];
    return true;
  }
  void ReplaceImages(intptr_t block) override { images = block; }
  uint32_t EndTime() const override { return end_; }
  void DrawIntermediate(uint32_t e) override { draws.push_back(e); }
  void DrawFinal() override { draws.push_back(-1); }

 private:
  uint32_t end_ = 0;
};

struct EffectRig {
  FakeTaskSettings settings;
  TinyEffect fx{60, 1, "fx", &settings};
  intptr_t Msg(qvrtest::TestMessage type, intptr_t p2 = 0) {
    intptr_t out = -5;
    qnTaskMessage m{1, 0, type, 0, p2, 0};
    fx.Dispatch(&m, &out);
    return out;
  }
  void Frame(int32_t t) {
    fx.set_frame_time(t);
    fx.Animate(t);
  }
};

TEST(EffectTask, SpeedFactorAndScaledElapsedTime) {
  EXPECT_EQ(EffectSpeedFactor(0), 1.0f);
  EXPECT_EQ(EffectSpeedFactor(1), 1.5f);
  EXPECT_EQ(EffectSpeedFactor(2), 2.0f);
  EXPECT_EQ(EffectSpeedFactor(7), 1.0f);
  EXPECT_EQ(EffectSpeedFactor(-1), 1.0f);
  EXPECT_EQ(EffectElapsed(140, 100, 1.5f), 60u);
  // The difference is unsigned: a clock that wrapped still counts forward.
  EXPECT_EQ(EffectElapsed(10, 0xFFFFFFF6u, 1.0f), 20u);
  // A scaled time beyond 32 bits keeps its low word.
  EXPECT_EQ(EffectElapsed(0xF0000000u, 0, 2.0f), 0xE0000000u);
}

TEST(EffectTask, DurationEndsEarlierWithAFasterSetting) {
  struct Case {
    int32_t speed;
    int32_t ends_after;
  } cases[] = {{2, 30}, {1, 40}, {0, 60}, {7, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    EffectRig r;
    r.settings.effect_speed = c.speed;
    uint32_t block[2] = {60, 1};
    r.Frame(1000);
    r.Msg(kTaskMsgEff2DFadeSetup, TaskParam(block));
    r.Msg(kTaskMsgEffectStart);
    int32_t t = 1000;
    while (r.Msg(kTaskMsgEffectRunning) == 1 && t < 1200) r.Frame(++t);
    EXPECT_EQ(t - 1000, c.ends_after);
    EXPECT_EQ(r.fx.draws.back(), -1);
  }
}

TEST(EffectTask, ProtocolFollowsSetupStartStopAndFinish) {
  EffectRig r;
  uint32_t block[2] = {10, 1};
  // Start before setup does nothing.
  r.Msg(kTaskMsgEffectStart);
  EXPECT_EQ(r.Msg(kTaskMsgEffectRunning), 0);
  // 222 on an effect never set up only stores the images.
  r.Msg(kTaskMsgEffectImages, 4242);
  EXPECT_EQ(r.fx.images, 4242);
  EXPECT_TRUE(r.fx.draws.empty());

  r.Msg(kTaskMsgEff2DFadeSetup, TaskParam(block));
  EXPECT_TRUE(r.fx.set_up());
  // Finish when not running draws nothing; stop when set up draws the end.
  r.Msg(kTaskMsgEffectFinish);
  EXPECT_TRUE(r.fx.draws.empty());
  r.Msg(kTaskMsgEffectStop);
  EXPECT_EQ(r.fx.draws, std::vector<int64_t>{-1});
  r.fx.draws.clear();

  r.Frame(100);
  r.Msg(kTaskMsgEffectStart);
  EXPECT_EQ(r.Msg(kTaskMsgEffectRunning), 1);
  r.Frame(103);
  r.Frame(105);
  // The speed is fixed for the run: a change now affects the next start.
  r.settings.effect_speed = 2;
  r.Frame(107);
  EXPECT_EQ(r.fx.draws, (std::vector<int64_t>{3, 5, 7}));
  r.Msg(kTaskMsgEffectFinish);
  EXPECT_EQ(r.fx.draws.back(), -1);
  EXPECT_EQ(r.Msg(kTaskMsgEffectRunning), 0);
  // Started again, it runs from the beginning at the new speed.
  r.fx.draws.clear();
  r.Msg(kTaskMsgEffectStart);
  r.Frame(109);
  EXPECT_EQ(r.fx.draws, std::vector<int64_t>{4});
}

TEST(EffectTask, RefusedSetupDuringARunEndsItWithoutDrawing) {
  EffectRig r;
  uint32_t good[2] = {100, 1};
  uint32_t bad[2] = {100, 0};
  r.Msg(kTaskMsgEff2DFadeSetup, TaskParam(good));
  r.Msg(kTaskMsgEffectStart);
  r.Frame(1);
  r.fx.draws.clear();
  r.Msg(kTaskMsgEff2DFadeSetup, TaskParam(bad));
  EXPECT_FALSE(r.fx.set_up());
  EXPECT_EQ(r.Msg(kTaskMsgEffectRunning), 0);
  r.Frame(2);
  r.Msg(kTaskMsgEffectStop);
  r.Msg(kTaskMsgEffectFinish);
  EXPECT_TRUE(r.fx.draws.empty());
}

TEST(EffectTask, EffectTypesWithoutBehaviourAreDeletedOnRequestAndAnswerTheirType) {
  TaskTreeFixture t;
  for (int32_t type : {17, 21, 22, 23, 24, 25}) {
    SCOPED_TRACE(type);
    const int32_t id = t.Create(0, type);
    ASSERT_GT(id, 0);
    intptr_t out = -5;
    t.SendFrom(0, id, kTaskMsgQueryType, 0, 0, 0, &out);
    EXPECT_EQ(out, type);
    // Setup and common effect messages change nothing and answer nothing.
    uint32_t block[64] = {};
    out = -5;
    t.SendFrom(0, id, *EffectSetupMessageForType(type), 0, TaskParam(block), 0, &out);
    t.SendFrom(0, id, kTaskMsgEffectStart, 0, 0, 0, &out);
    t.SendFrom(0, id, kTaskMsgEffectRunning, 0, 0, 0, &out);
    EXPECT_EQ(out, -5);
    t.SendFrom(0, id, kTaskMsgDelete);
    t.manager->RunFrame(1);
    EXPECT_EQ(t.Find(id), nullptr);
    t.manager->RunFrame(2);
  }
  // The wipe keeps the screen's plane manager.
  const int32_t wipe = t.Create(0, kTaskTypeEffWipe);
  auto* task = dynamic_cast<Task_Eff_Wipe*>(t.Find(wipe));
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->plane_manager(), t.manager->screen()->GetPlaneManager());
}

TEST(EffectTask, SetupMessageNumbersFollowTheType) {
  const int32_t expect[] = {227, 225, 228, 229, 230, 231, 232, 233, 234, 236, 237, 238, 236, 239, 240};
  for (int32_t type = 17; type <= 31; ++type) EXPECT_EQ(EffectSetupMessageForType(type), expect[type - 17]) << type;
  EXPECT_EQ(EffectSetupMessageForType(16), std::nullopt);
  EXPECT_EQ(EffectSetupMessageForType(32), std::nullopt);
}

TEST(RectCopy, CopiesIntoBothAndReturnsTheFirst) {
  int32_t rect[4] = {1, -2, 300, 400};
  int32_t a[4] = {}, b[4] = {};
  EXPECT_EQ(CopyRectToBoth(rect, a, b), a);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a[i], rect[i]);
    EXPECT_EQ(b[i], rect[i]);
  }
  // The source may be one of the destinations.
  int32_t c[4] = {};
  CopyRectToBoth(a, c, a);
  EXPECT_EQ(c[2], 300);
}

}  // namespace
