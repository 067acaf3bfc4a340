// The vertex-grid distortions on a real plane manager (software device, 640 x
// 480): the raster wave, the glass break and the rain, driven by their
// messages, their per-frame updates and drawn frames. The hook cases run
// under the sanitizers: a plane must never call back a task that has gone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/random.h"
#include "graphics/image.h"
#include "graphics/plane_manager.h"
#include "graphics/texture_tiles.h"
#include "task/effect_blocks.h"
#include "task/effect_glass_break.h"
#include "task/effect_rain_drop.h"
#include "task/effect_raster.h"
#include "task/plane_hooks.h"
#include "task/task_numbers.h"
#include "tests/graphics/plane_manager_test_util.h"
#include "tests/support/task_fakes.h"

namespace {

// Checks effects that hook into planes in three ways: by reading the task's state, by passing
// single vertices to Displace, and by comparing whole frames drawn on the software device. A test
// puts planes into the manager, sends a setup block and a start message straight to a task, then
// moves time with Tick. A started effect holds its plane's hook until it stops, ends, changes
// target or is destroyed. Tests that tick set the frame time before the start, because elapsed
// time counts from there.
class Distortion : public qvrtest::PlaneManagerTest {
 protected:
  void SetUp() override {
    PlaneManagerTest::SetUp();
    Build(640, 480);
    random_.Seed(7);
  }
  // A textured plane showing a picture of vertical stripes 8 pixels wide.
  void StripedPlane(uint32_t owner, float x, float y, float w, float h) {
    qnImage picture;
    // A failed ASSERT leaves only this helper; the calling test runs on with the failure recorded.
    ASSERT_TRUE(picture.Allocate(uint32_t(w), uint32_t(h), 4));
    for (uint32_t py = 0; py < picture.height; ++py)
      for (uint32_t px = 0; px < picture.width; ++px) {
        // Columns 0 to 7 get 0xFF0000FF, 8 to 15 white, and so on. A vertex moved in x therefore
        // shows in the drawn frame, while a move along the stripes would hardly change it.
        const uint32_t v = (px / 8) % 2 ? 0xFFFFFFFFu : 0xFF0000FFu;
        std::memcpy(picture.PixelAddress(px, py), &v, 4);
      }
    // The picture is uploaded at the plane's own coordinates, so two planes that do not overlap
    // get separate texture areas.
    ASSERT_EQ(manager->Tiles()->UploadImage(int32_t(x), int32_t(y), &picture, 0, 0, int32_t(w), int32_t(h), 0), 1);
    ASSERT_EQ(manager->AddImagePlane(owner, x, y, 0, w, h), 1);
    manager->SetPlaneVisible(owner, 1);
  }
  // Samples every second pixel of every second row, 320 x 240 values in row order, so that two
  // frames compare as plain vectors. Alpha is forced to opaque and cannot make frames differ.
  std::vector<uint32_t> DrawFrame() {
    EXPECT_EQ(device->BeginFrame(), 1);
    device->ClearTarget(0xFF000000u);
    manager->Draw(nullptr, 0, 1e6f);
    device->EndFrame(nullptr);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 480; y += 2)
      for (int x = 0; x < 640; x += 2) pixels.push_back(window->PixelAt(x, y) | 0xFF000000u);
    return pixels;
  }
  // Dispatches directly to the task, without a task tree. The answer starts at -5, so getting -5
  // back means that the task wrote no answer.
  static intptr_t Msg(qnTaskBase& task, qvrtest::TestMessage type, intptr_t p2 = 0, intptr_t* answer = nullptr) {
    intptr_t out = -5;
    qnTaskMessage m{task.id(), 0, type, 0, p2, 0};
    task.Dispatch(&m, &out);
    if (answer) *answer = out;
    return out;
  }
  // Passes the block by address. Callers may hand in a temporary, which lives until the dispatch
  // has returned.
  template <typename Block>
  static void Setup(qnTaskBase& task, qvrtest::TestMessage type, const Block& block) {
    Msg(task, type, reinterpret_cast<intptr_t>(&block));
  }
  // The time is an absolute frame time, not a step; the effect works out the difference itself.
  static void Tick(qnTaskBase& task, int32_t t) { task.Update(t, 0); }

  qvrtest::FakeTaskSettings task_settings;
  qnRandom random_;
};

TEST_F(Distortion, RasterMovesAVertexByTheAmplitudeAndWrapsItsPhase) {
  StripedPlane(1, 0, 0, 640, 480);
  Task_Eff_Raster raster(60, 50, "raster", &task_settings, manager.get());
  // At y = 16 a wave of length 64 is a quarter through, where the sine is 1, so the full amplitude
  // is added: 5 + 8 = 13.
  Setup(raster, kTaskMsgRasterSetup, qnRasterBlock{1, 1, 8.0f, 64.0f, 0.0f});
  pf::Vector4 v{5, 16, 0, 1};
  raster.Displace(&v);
  EXPECT_FLOAT_EQ(v.x, 13.0f);
  EXPECT_FLOAT_EQ(v.y, 16.0f);
  pf::Vector4 across{16, 5, 0, 1};
  Setup(raster, kTaskMsgRasterSetup, qnRasterBlock{1, 0, 8.0f, 64.0f, 0.0f});
  raster.Displace(&across);
  EXPECT_FLOAT_EQ(across.y, 13.0f) << "any other direction moves y by x";

  // The phase counts from this time, so it reaches the wavelength of 64 at frame time 164.
  raster.set_frame_time(100);
  EXPECT_EQ(Msg(raster, kTaskMsgEffectStart), -5);
  EXPECT_EQ(qn::PlaneHookUser(manager.get(), 1), &raster);
  // Sixty-three steps of one bring the phase to 63, the last value before it wraps.
  for (int t = 101; t <= 163; ++t) Tick(raster, t);
  EXPECT_EQ(raster.phase(), 63u);
  Tick(raster, 164);
  EXPECT_EQ(raster.phase(), 0u) << "a whole wavelength later";
  task_settings.effect_speed = 2;  // read anew every frame
  // Ten units at the doubled speed add 20 to the phase of 0.
  Tick(raster, 174);
  EXPECT_EQ(raster.phase(), 20u);

  // Adjusting a running wave keeps its phase.
  Setup(raster, kTaskMsgRasterAdjust, qnRasterBlock{99, 0, 3.0f, 128.0f, 0.0f});
  EXPECT_EQ(raster.phase(), 20u);
  // The adjusting block names plane 99, yet the wave stays on plane 1; only a setup moves it.
  EXPECT_EQ(raster.target(), 1);
  EXPECT_FLOAT_EQ(raster.amplitude(), 3.0f);
  intptr_t running = 0;
  Msg(raster, kTaskMsgEffectRunning, 0, &running);
  EXPECT_EQ(running, 1);
}

TEST_F(Distortion, RasterTimeModePhaseGrowsWithoutWrapping) {
  // No plane is added here. The phase still advances and Displace still works on the vertex it is
  // given.
  Task_Eff_Raster raster(60, 50, "raster", &task_settings, manager.get());
  Setup(raster, kTaskMsgRasterSetup, qnRasterBlock{1, 1 | kRasterTimeMode, 4.0f, 32.0f, 120.0f});
  raster.set_frame_time(0);
  Msg(raster, kTaskMsgEffectStart);
  Tick(raster, 500);
  // 500 is beyond both the wavelength of 32 and the period of 120, so a wrap at either would show.
  EXPECT_EQ(raster.phase(), 500u);
  // The time phase: 530 sixtieths are 4.4167 periods of 120.
  Tick(raster, 530);
  pf::Vector4 v{0, 8, 0, 1};
  const uint32_t phase = raster.phase();
  raster.Displace(&v);
  EXPECT_EQ(phase, 530u);
  // y = 8 is a quarter of the wavelength, 90 degrees, and 0.4167 of a period adds 150. The sine of
  // 240 degrees times 4 gives about -3.46. Leaving out the four whole periods does not change the
  // sine.
  EXPECT_NEAR(v.x, 4.0f * std::sin(2 * 3.1415927f * 0.25f + 2 * 3.1415927f * (530.0f / 120 - 4)), 1e-3);
}

TEST_F(Distortion, RasterRefusesWavesThatGiveNoNumber) {
  Task_Eff_Raster raster(60, 50, "raster", &task_settings, manager.get());
  Setup(raster, kTaskMsgRasterSetup, qnRasterBlock{1, 1, 8.0f, 64.0f, 0.0f});
  // A zero wavelength, or a zero period in time mode, would be a division by zero in the wave.
  // Each bad block also names plane 2, so a target still at 1 shows that the block was refused
  // whole and not taken in part.
  for (const qnRasterBlock& bad :
       {qnRasterBlock{2, 1, 8.0f, 0.0f, 0.0f}, qnRasterBlock{2, 1 | kRasterTimeMode, 8.0f, 64.0f, 0.0f},
        qnRasterBlock{2, 1 | kRasterTimeMode, 8.0f, 0.0f, 60.0f}}) {
    Setup(raster, kTaskMsgRasterSetup, bad);
    Setup(raster, kTaskMsgRasterAdjust, bad);
    EXPECT_EQ(raster.target(), 1);
    pf::Vector4 v{0, 16, 0, 1};
    raster.Displace(&v);
    EXPECT_FLOAT_EQ(v.x, 8.0f);
  }
}

TEST_F(Distortion, RasterBendsTheDrawnPlaneUntilItStops) {
  StripedPlane(1, 0, 0, 640, 480);
  const std::vector<uint32_t> flat = DrawFrame();
  Task_Eff_Raster raster(60, 50, "raster", &task_settings, manager.get());
  Setup(raster, kTaskMsgRasterSetup, qnRasterBlock{1, 1, 6.0f, 96.0f, 0.0f});
  Msg(raster, kTaskMsgEffectStart);
  // No tick is needed: even at phase 0 the sine is zero only at multiples of 48 rows, half the
  // wavelength.
  EXPECT_NE(DrawFrame(), flat);
  Msg(raster, kTaskMsgEffectStop);
  EXPECT_EQ(qn::PlaneHookUser(manager.get(), 1), nullptr);
  EXPECT_EQ(DrawFrame(), flat);
}

// A running wave given a new target takes its hook along; whatever it leaves
// or is destroyed from calls it no more.
TEST_F(Distortion, RasterRetargetAndDestructionLeaveNoHookBehind) {
  StripedPlane(1, 0, 0, 320, 240);
  StripedPlane(2, 320, 240, 320, 240);
  auto raster = std::make_unique<Task_Eff_Raster>(60, 50, "raster", &task_settings, manager.get());
  Setup(*raster, kTaskMsgRasterSetup, qnRasterBlock{1, 1, 6.0f, 64.0f, 0.0f});
  Msg(*raster, kTaskMsgEffectStart);
  // The wave is already running, so this setup must move the hook itself; no second start follows.
  Setup(*raster, kTaskMsgRasterSetup, qnRasterBlock{2, 1, 6.0f, 64.0f, 0.0f});
  EXPECT_EQ(qn::PlaneHookUser(manager.get(), 1), nullptr);
  EXPECT_EQ(qn::PlaneHookUser(manager.get(), 2), raster.get());
  // Another effect hooks plane 1; the raster must leave that hook alone.
  Task_Eff_Raster other(60, 51, "other", &task_settings, manager.get());
  Setup(other, kTaskMsgRasterSetup, qnRasterBlock{1, 1, 6.0f, 64.0f, 0.0f});
  Msg(other, kTaskMsgEffectStart);
  // Plane 1 was this task's first target but is now hooked by the other one. The destructor may
  // only take away a hook that is still its own.
  raster.reset();
  EXPECT_EQ(qn::PlaneHookUser(manager.get(), 2), nullptr);
  EXPECT_EQ(qn::PlaneHookUser(manager.get(), 1), &other);
  // With the raster freed, a hook left on plane 2 would be called in this frame and the sanitizers
  // would report it.
  DrawFrame();
}

TEST_F(Distortion, WithoutAPlaneManagerEveryMessageGoesToTheBase) {
  Task_Eff_Raster raster(60, 50, "raster", &task_settings, nullptr);
  Task_Eff_RainDrop rain(60, 51, "rain", nullptr);
  Task_Eff_GlassBreak glass(60, 52, "glass", nullptr);
  for (qnTaskBase* task :
       {static_cast<qnTaskBase*>(&raster), static_cast<qnTaskBase*>(&rain), static_cast<qnTaskBase*>(&glass)}) {
    EXPECT_EQ(task->HandleMessage(0, kTaskMsgEffectStart, 0, 0, 0, nullptr), 1);
    // The untouched -5 differs from the 0 of an effect that is merely stopped.
    EXPECT_EQ(Msg(*task, kTaskMsgEffectRunning), -5);
    EXPECT_EQ(Msg(*task, kTaskMsgQueryType), 0) << "the base answers the type";
  }
}

TEST_F(Distortion, GlassBreakFliesApartAndIsWholeAgainAtItsEnd) {
  StripedPlane(1, 100, 100, 200, 100);
  const std::vector<uint32_t> whole = DrawFrame();
  Task_Eff_GlassBreak glass(60, 50, "glass", manager.get());
  Setup(glass, kTaskMsgGlassBreakSetup, qnGlassBreakBlock{1, 2.0f, 120});
  // Started at 1000 with a duration of 120, the break ends at 1120.
  glass.set_frame_time(1000);
  EXPECT_EQ(glass.HandleMessage(0, kTaskMsgEffectStart, 0, 0, 0, nullptr), 1) << "answers 1 to everything";
  // The plane breaks into two triangles, with one fragment for each.
  ASSERT_EQ(glass.fragments().size(), 2u);
  EXPECT_EQ(qn::PlaneHookUser(manager.get(), 1), &glass);
  // At the start each fragment sits where its triangle was.
  pf::Vector4 v{3, 4, 0, 1};
  glass.Displace(&v, 0);
  EXPECT_NEAR(v.x, 3, 1e-4);
  EXPECT_NEAR(v.y, 4, 1e-4);
  for (const auto& f : glass.fragments())
    for (float spin : f.spin) EXPECT_LE(std::fabs(spin), 0.0872665f + 1e-6f);
  // The last tick of this loop is 1110, ten short of the end, so the effect must still be running.
  for (int t = 1010; t < 1120; t += 10) Tick(glass, t);
  EXPECT_TRUE(glass.running());
  EXPECT_NE(DrawFrame(), whole);
  // A vertex of a triangle the break never saw stays where it is.
  pf::Vector4 stranger{3, 4, 0, 1};
  // With two fragments only 0 and 1 are valid. 2 is the first number past the end and -1 lies
  // below the start; neither may be used as an index.
  glass.Displace(&stranger, 2);
  glass.Displace(&stranger, -1);
  EXPECT_FLOAT_EQ(stranger.x, 3);
  EXPECT_FLOAT_EQ(stranger.y, 4);
  Tick(glass, 1120);
  EXPECT_FALSE(glass.running());
  intptr_t running = -1;
  Msg(glass, kTaskMsgEffectRunning, 0, &running);
  EXPECT_EQ(running, 0);
  EXPECT_EQ(qn::PlaneHookUser(manager.get(), 1), nullptr);
  // The hook is gone, so the plane is drawn from its own vertices and matches the first frame
  // exactly.
  EXPECT_EQ(DrawFrame(), whole);
}

TEST_F(Distortion, GlassBreakWithoutATargetPlaneIsDeadAndANewTargetEndsTheRun) {
  StripedPlane(1, 0, 0, 100, 100);
  StripedPlane(2, 200, 0, 100, 100);
  Task_Eff_GlassBreak glass(60, 50, "glass", manager.get());
  Setup(glass, kTaskMsgGlassBreakSetup, qnGlassBreakBlock{1, 1.0f, 600});
  Msg(glass, kTaskMsgEffectStart);
  ASSERT_TRUE(glass.running());
  // Unlike the raster, a running break does not move to the new plane: it stops and gives up its
  // hook.
  Setup(glass, kTaskMsgGlassBreakSetup, qnGlassBreakBlock{2, 1.0f, 600});
  EXPECT_FALSE(glass.running());
  EXPECT_EQ(qn::PlaneHookUser(manager.get(), 1), nullptr);
  DrawFrame();

  Task_Eff_GlassBreak lost(60, 51, "lost", manager.get());
  // No plane has owner 9, so the start finds nothing to break and the task goes dead.
  Setup(lost, kTaskMsgGlassBreakSetup, qnGlassBreakBlock{9, 1.0f, 600});
  Msg(lost, kTaskMsgEffectStart);
  EXPECT_TRUE(lost.dead());
  Setup(lost, kTaskMsgGlassBreakSetup, qnGlassBreakBlock{1, 1.0f, 600});
  // Dead is final: even a valid target and a new start neither run the effect nor hook the plane.
  Msg(lost, kTaskMsgEffectStart);
  EXPECT_FALSE(lost.running());
  EXPECT_EQ(qn::PlaneHookUser(manager.get(), 1), nullptr);
}

// The count is how many drops are asked for, the capacity how many there is room for. The 480 is
// the bottom edge past which drops start again.
qnRainBlock RainBlock(int32_t count, int32_t capacity, float speed = 4.0f, uint32_t color = 0xFF80C0FFu) {
  return qnRainBlock{640.0f, 100.0f, 480.0f, 0, 40.0f, 10.0f, speed, count, capacity, color};
}

TEST_F(Distortion, RainAboveCapacitySimulatesAndDrawsOnlyCapacityDrops) {
  Task_Eff_RainDrop rain(60, 50, "rain", manager.get());
  Setup(rain, kTaskMsgRainDropSetup, RainBlock(10, 4));
  // The rain brings its own plane, made by the setup and owned under the task's id, 50.
  ASSERT_NE(manager->FindEntry(50), nullptr);
  EXPECT_EQ(manager->FindEntry(50)->visible, 0) << "hidden until started";
  // A drop is a line of two vertices, top at the even index and bottom at the odd one, so four
  // drops need eight. The ten asked for are cut to the capacity of four.
  ASSERT_EQ(rain.drops().size(), 8u);
  EXPECT_EQ(rain.ActiveDrops(), 4u);
  for (size_t i = 0; i < 8; i += 2) {
    EXPECT_LE(rain.drops()[i].y, rain.drops()[i + 1].y) << "top above bottom";
    EXPECT_EQ(rain.drops()[i].color, 0xFF80C0FFu);
  }
  rain.set_frame_time(0);
  Msg(rain, kTaskMsgEffectStart);
  EXPECT_EQ(manager->FindEntry(50)->visible, 1);
  const float before = rain.drops()[1].y;
  // Two units of time at a speed of 4 move each end down by 8.
  Tick(rain, 2);
  EXPECT_FLOAT_EQ(rain.drops()[1].y, before + 8.0f);

  // A later block with a larger capacity changes the fall, not the buffers.
  Setup(rain, kTaskMsgRainDropSetup, RainBlock(1000, 1000, 1.0f));
  EXPECT_EQ(rain.drops().size(), 8u);
  // The new count of 1000 is held to the four drops the first setup made room for.
  EXPECT_EQ(rain.ActiveDrops(), 4u);
  const float now = rain.drops()[1].y;
  Tick(rain, 3);
  EXPECT_FLOAT_EQ(rain.drops()[1].y, now + 1.0f);
  // Drops that fall past the bottom start again above the screen.
  for (int t = 4; t < 2000; t += 50) {
    // Steps of 50 at speed 1 cover about four screen heights in all, so drops restart repeatedly,
    // also when a single step carries them well past the bottom.
    Tick(rain, t);
    for (size_t i = 0; i < 8; i += 2) ASSERT_LE(rain.drops()[i].y, 480.0f) << "at " << t;
  }

  // Drawn as four lines, every vertex in the streak colour.
  const std::vector<uint32_t> frame = DrawFrame();
  std::vector<qnColorScreenVertex> lines(8);
  // The vertices are read back from the task, not from the pixels; eight of them make the four
  // lines.
  std::memcpy(lines.data(), rain.drawn_lines().data(), sizeof(qnColorScreenVertex) * 8);
  for (const auto& v : lines) EXPECT_EQ(v.color, 0xFF80C0FFu);
  Msg(rain, kTaskMsgEffectStop);
  EXPECT_EQ(manager->FindEntry(50)->visible, 0);
  EXPECT_EQ(qn::PlaneHookUser(manager.get(), 50), nullptr);
}

TEST_F(Distortion, RainRefusesCapacitiesItCannotHoldAndRemovesItsPlaneAtTheEnd) {
  auto rain = std::make_unique<Task_Eff_RainDrop>(60, 50, "rain", manager.get());
  // 0x7FFFFFFF also covers overflow, since two vertices for each drop would not fit in a signed
  // 32-bit count. A refusal makes no plane and leaves the task usable, as the valid setup below
  // shows.
  for (int32_t capacity : {0, -1, Task_Eff_RainDrop::kMaxDrops + 1, 0x7FFFFFFF}) {
    Setup(*rain, kTaskMsgRainDropSetup, RainBlock(10, capacity));
    EXPECT_EQ(manager->FindEntry(50), nullptr) << capacity;
    EXPECT_FALSE(rain->dead());
  }
  // A negative count is taken as no drops, while the valid capacity still creates the plane.
  // Starting and drawing must cope with nothing to draw.
  Setup(*rain, kTaskMsgRainDropSetup, RainBlock(-3, 16));
  EXPECT_EQ(rain->ActiveDrops(), 0u);
  Msg(*rain, kTaskMsgEffectStart);
  DrawFrame();
  // The rain is destroyed while running, so its plane and hook must go with it before the next
  // frame is drawn.
  rain.reset();
  EXPECT_EQ(manager->FindEntry(50), nullptr);
  DrawFrame();
}

}  // namespace
