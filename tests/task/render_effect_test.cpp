// The render post effects on the software device: each pass of a frame
// driven with chosen records and the device calls it makes recorded in order,
// and whole frames of the real renderer read back from the window.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/handle_table.h"
#include "graphics/d3d_device.h"
#include "graphics/image_handle.h"
#include "graphics/render_target.h"
#include "task/render_blur_task.h"
#include "task/render_capture_task.h"
#include "task/render_mosaic_task.h"
#include "task/render_shade_task.h"
#include "tests/task/plane_task_fixture.h"

namespace {

class RenderEffectTest : public planetest::PlaneTaskFixture {
 protected:
  void SetUp() override {
    PlaneTaskFixture::SetUp();
    ASSERT_EQ(screen_->GetRenderer(&renderer_), 1);
    device_ = renderer_->Device();
    raw_ = device_->GetDevice();
  }
  template <typename Task>
  Task* Make(int32_t type, int32_t* id_out = nullptr) {
    const int32_t id = tree_->Create(script_, type, "render");
    EXPECT_GT(id, 0);
    if (id_out) *id_out = id;
    return dynamic_cast<Task*>(tree_->Find(id));
  }
  // A solid rectangle at a depth, shown; it moves by its translation.
  void Rect(uint32_t owner, uint32_t argb, float x, float y, float w, float h, float depth) {
    ASSERT_EQ(screen_->AddColorPlane(argb, owner, x, y, w, h, 0), 1);
    screen_->SetPlaneOrigin(owner, 0, 0, depth, 0);
    screen_->SetPlaneVisible(owner, 1);
  }
  std::string SurfaceName(pf::Surface8* s) {
    pf::Surface8* back = nullptr;
    raw_->GetBackBuffer(0, 0, &back);
    const bool is_back = s == back;
    ReleaseInterface(back);
    if (is_back) return "B";
    const qnRenderTargetPool* pool = device_->RenderTargetPool();
    for (size_t i = 0; pool && i < pool->textures.size(); ++i) {
      pf::Surface8* level = nullptr;
      pool->textures[i]->GetSurfaceLevel(0, &level);
      const bool same = level == s;
      ReleaseInterface(level);
      if (same) return "P" + std::to_string(i);
    }
    return "?";
  }
  std::string TextureName(pf::Texture8* t) {
    if (!t) return "none";
    const qnRenderTargetPool* pool = device_->RenderTargetPool();
    for (size_t i = 0; pool && i < pool->textures.size(); ++i)
      if (pool->textures[i] == t) return "P" + std::to_string(i);
    return "own";
  }
  // The recorded calls as words: T<target>, C<colour hex>/<t|z|tz>, D<prims>@<texture>.
  std::string Calls() {
    std::string out;
    for (const pf::Device8::CallRecord& r : raw_->TakeCallRecords()) {
      if (!out.empty()) out += ' ';
      char buf[48];
      switch (r.kind) {
        case pf::Device8::CallRecord::kTarget: out += "T" + SurfaceName(r.target); break;
        case pf::Device8::CallRecord::kClear:
          if (r.clear_flags & pf::Clear::Target) {
            std::snprintf(buf, sizeof buf, "C%08X", r.color);
            out += buf;
          } else {
            out += "Z";
          }
          break;
        case pf::Device8::CallRecord::kDraw:
          out += "D" + std::to_string(r.primitive_type) + "x" + std::to_string(r.primitive_count) + "@" +
                 TextureName(r.texture);
          break;
      }
    }
    return out;
  }
  struct PassStep {
    int pass;
    uint32_t iteration;
    int32_t answer;
    float lower, upper;  // the range the pass leaves in the record
    const char* calls;
  };
  void ExpectPasses(qnTaskRenderEffect* task, const std::vector<PassStep>& steps, uint32_t offscreen = 0) {
    raw_->RecordCalls(true);
    for (const PassStep& s : steps) {
      qnFramePassInfo info;
      info.lower = 0;
      info.upper = qn::kRenderDepthEnd;
      info.iteration = s.iteration;
      info.offscreen = offscreen;
      EXPECT_EQ(task->FramePass(s.pass, &info), s.answer) << "pass " << s.pass << "." << s.iteration;
      EXPECT_EQ(info.lower, s.lower) << "pass " << s.pass << "." << s.iteration;
      EXPECT_EQ(info.upper, s.upper) << "pass " << s.pass << "." << s.iteration;
      EXPECT_EQ(Calls(), s.calls) << "pass " << s.pass << "." << s.iteration;
    }
    raw_->RecordCalls(false);
  }
  void Frame60(int32_t t) {
    tree_->root()->Animate(t);
    tree_->root()->Update(t, 0);
  }
  uint32_t Pixel(int x, int y) { return window_->PixelAt(x, y) & 0xFFFFFFu; }

  qnD3DRenderer* renderer_ = nullptr;
  qnD3DDevice* device_ = nullptr;
  pf::Device8* raw_ = nullptr;
};

constexpr float E = qn::kRenderDepthEnd;

TEST_F(RenderEffectTest, EveryEffectTakesThePoolAndTheCallbackAndGivesThemBackWhenDeleted) {
  struct Case {
    int32_t type;
    int pool;
  } cases[] = {{35, 2}, {36, 2}, {37, 1}, {38, 1}};
  for (const Case& c : cases) {
    int32_t id = 0;
    auto* task = Make<qnTaskRenderEffect>(c.type, &id);
    ASSERT_NE(task, nullptr) << c.type;
    EXPECT_TRUE(task->pool_granted());
    EXPECT_EQ(device_->RenderTargetPool()->count, c.pool) << c.type;
    EXPECT_EQ(renderer_->FrameCallbackUser(), task);
    intptr_t out = -1;
    Msg(id, 302, 0, 0, &out);
    EXPECT_EQ(out, 0);
    Msg(id, 3);
    tree_->root()->Update(++clock_, 0);
    EXPECT_EQ(renderer_->FrameCallbackUser(), nullptr) << c.type;
    EXPECT_EQ(device_->RenderTargetPool(), nullptr) << c.type;
  }
}

TEST_F(RenderEffectTest, DeletingOneEffectLeavesAnotherItsPoolAndCallback) {
  int32_t blur_id = 0, mosaic_id = 0;
  Make<qnTaskRenderBlur>(35, &blur_id);
  auto* mosaic = Make<qnTaskRenderMosaic>(36, &mosaic_id);
  ASSERT_NE(mosaic, nullptr);
  EXPECT_EQ(renderer_->FrameCallbackUser(), mosaic);
  Msg(blur_id, 3);
  tree_->root()->Update(++clock_, 0);
  // The blur never held the callback at the end, and the pool still has a user.
  EXPECT_EQ(renderer_->FrameCallbackUser(), mosaic);
  ASSERT_NE(device_->RenderTargetPool(), nullptr);
  EXPECT_EQ(device_->SelectRenderTarget(2), 1);
  Msg(mosaic_id, 3);
  tree_->root()->Update(++clock_, 0);
  EXPECT_EQ(device_->RenderTargetPool(), nullptr);
}

TEST_F(RenderEffectTest, MosaicPassesSelectClearAndDrawInOrder) {
  int32_t id = 0;
  auto* mosaic = Make<qnTaskRenderMosaic>(36, &id);
  ASSERT_NE(mosaic, nullptr);
  // Inactive until it has a block and is enabled.
  ExpectPasses(mosaic, {{0, 0, 0, 0, E, ""}});
  qnMosaicBlock block{10, 20, 100, 50, 4, 2, 100, 200, 0xFFFFFFFF};
  Msg(id, 305, 0, &block);
  Msg(id, 306, 0, 1);
  ExpectPasses(mosaic, {
                           {0, 0, 1, 0, E, ""},
                           {1, 0, 0, 0, E, ""},
                           {2, 0, 1, 0, 100, "TB"},
                           {3, 0, 0, 0, E, ""},
                           {2, 1, 1, 100, 200, "TP0 C00000000"},
                           {3, 1, 0, 0, E, "TP1 C00000000 D5x2@P0 TB Z D5x2@P1"},
                           {2, 2, 0, 200, E, "TB Z"},
                           {3, 2, 0, 0, E, ""},
                           {4, 0, 0, 0, E, ""},
                           {5, 0, 0, 0, E, ""},
                       });
  // Unchanged since the last pass 5 and nothing dirty: not redrawn.
  ExpectPasses(mosaic, {{0, 0, 0, 0, E, ""}});
  block.cell_width = 8;
  Msg(id, 305, 0, &block);
  ExpectPasses(mosaic, {{0, 0, 1, 0, E, ""}});
  // An off-screen render (a capture) sees no effect at all.
  ExpectPasses(mosaic, {{0, 0, 0, 0, E, ""}, {2, 1, 0, 0, E, ""}, {3, 1, 0, 0, E, ""}}, 1);
  Msg(id, 306, 0, 0);
  ExpectPasses(mosaic, {{0, 0, 0, 0, E, ""}, {2, 0, 0, 0, E, ""}});
}

TEST_F(RenderEffectTest, ShadeAndBlurPassesSelectClearAndDrawInOrder) {
  int32_t shade_id = 0;
  auto* shade = Make<qnTaskRenderShade>(37, &shade_id);
  ASSERT_NE(shade, nullptr);
  qnShadeBlock sb{3, 10, 20};
  Msg(shade_id, 307, 0, &sb);
  Msg(shade_id, 308, 0, 1);
  ExpectPasses(shade, {
                          {0, 0, 1, 0, E, ""},
                          {2, 0, 1, 0, 10, "TB"},
                          {2, 1, 1, 10, 20, "TP0 CFF000000"},
                          {3, 1, 0, 0, E, "TB Z D4x98@P0"},
                          {2, 2, 0, 20, E, "TB Z"},
                          {5, 0, 0, 0, E, ""},
                      });
  ExpectPasses(shade, {{0, 0, 0, 0, E, ""}}, 1);
  Msg(shade_id, 3);
  tree_->root()->Update(++clock_, 0);

  int32_t id = 0;
  auto* blur = Make<qnTaskRenderBlur>(35, &id);
  ASSERT_NE(blur, nullptr);
  qnBlurBlock bb{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 0, 0, 0, 0x80FFFFFF, 5, 50};
  Msg(id, 303, 0, &bb);
  Msg(id, 304, 0, 1);
  // The first composite after enabling skips the trail; turns alternate the textures.
  ExpectPasses(blur, {
                         {0, 0, 1, 0, E, ""},
                         {2, 0, 1, 0, 5, "TB"},
                         {2, 1, 1, 5, 50, "TP0 C00000000"},
                         {3, 1, 0, 0, E, "TB Z D5x2@P0"},
                         {2, 2, 0, 50, E, "TB Z"},
                         {5, 0, 0, 0, E, ""},
                     });
  ExpectPasses(blur, {
                         {2, 1, 1, 5, 50, "TP1 C00000000"},
                         {3, 1, 0, 0, E, "Z D5x2@P0 TB Z D5x2@P1"},
                         {5, 0, 0, 0, E, ""},
                     });
  ExpectPasses(blur, {{3, 1, 0, 0, E, "Z D5x2@P1 TB Z D5x2@P0"}});
  ExpectPasses(blur, {{0, 0, 0, 0, E, ""}, {3, 1, 0, 0, E, ""}}, 1);
}

TEST_F(RenderEffectTest, DrawAndWipePassesCoverTheLowerBandWithThePicture) {
  device_->CreateRenderTargetPool(1);
  int32_t id = 0;
  auto* draw = Make<qnTaskRenderDraw>(38, &id);
  ASSERT_NE(draw, nullptr);
  qnRenderDrawBlock db{0, 300, 60};
  Msg(id, 309, 0, &db);
  ExpectPasses(draw, {
                         {0, 0, 1, 0, E, ""},
                         {2, 0, 1, 0, 300, "TB CFF000000"},
                         {2, 1, 1, -1, -1, ""},
                         {3, 1, 0, 0, E, "TB Z D5x2@P0"},
                         {2, 2, 0, 300, E, "TB Z"},
                         {5, 0, 0, 0, E, ""},
                     });
  ExpectPasses(draw, {{0, 0, 0, 0, E, ""}, {2, 0, 0, 0, E, ""}}, 1);

  int32_t wipe_id = 0;
  auto* wipe = Make<qnTaskRenderWipe>(39, &wipe_id);
  ASSERT_NE(wipe, nullptr);
  ASSERT_NE(wipe->picture(), nullptr);
  qnRenderWipeBlock wb{0, 40, 60, 0};
  Msg(wipe_id, 312, 0, &wb);
  ExpectPasses(wipe, {
                         {2, 0, 1, 0, 40, "TB CFF000000"},
                         {3, 1, 0, 0, E, "TB Z D5x2@own"},
                     });
}

TEST_F(RenderEffectTest, MosaicOfCellOneReproducesTheBand) {
  // Stripes of four colours in the band over a blue ground below it.
  Rect(900, 0xFF0000C0, 0, 0, 640, 480, 10);
  const uint32_t colours[4] = {0xFFE01010, 0xFF10E010, 0xFFF0F0F0, 0xFF808000};
  for (uint32_t i = 0; i < 12; ++i) Rect(901 + i, colours[i % 4], 100 + 7.0f * i, 60 + 3.0f * i, 7, 90, 100);
  screen_->RenderFrame();
  std::vector<uint32_t> plain;
  for (int y = 40; y < 200; ++y)
    for (int x = 80; x < 220; ++x) plain.push_back(Pixel(x, y));

  int32_t id = 0;
  Make<qnTaskRenderMosaic>(36, &id);
  qnMosaicBlock block{64, 32, 192, 192, 1, 1, 50, 500, 0xFFFFFFFF};
  Msg(id, 305, 0, &block);
  Msg(id, 306, 0, 1);
  screen_->RenderFrame();
  size_t at = 0, differ = 0;
  for (int y = 40; y < 200; ++y)
    for (int x = 80; x < 220; ++x) differ += Pixel(x, y) != plain[at++];
  EXPECT_EQ(differ, 0u);

  // Cells of 8 x 8: each cell of the area is one colour.
  block.cell_width = block.cell_height = 8;
  Msg(id, 305, 0, &block);
  screen_->RenderFrame();
  int uneven = 0;
  for (int cy = 64; cy < 200; cy += 8)
    for (int cx = 64; cx < 248; cx += 8)
      for (int k = 1; k < 8; ++k)
        uneven += Pixel(cx + k, cy + k) != Pixel(cx, cy) || Pixel(cx, cy + k) != Pixel(cx, cy);
  EXPECT_EQ(uneven, 0);
  EXPECT_NE(Pixel(100, 100), 0u);
}

TEST_F(RenderEffectTest, ShadeCopyAlphasFallWithDistanceToNothingFromFour) {
  int32_t id = 0;
  auto* shade = Make<qnTaskRenderShade>(37, &id);
  ASSERT_NE(shade, nullptr);
  ASSERT_EQ(shade->copies().size(), 49u * 6);
  for (const qnTexturedScreenVertex& v : shade->copies()) ASSERT_EQ(v.color, 0xFFFFFFFFu);
  // Copies in rings: 0 the centre, 1 .. 8 ring 1 from (-1, -1) clockwise, 9 starts ring 2.
  const int want[][2] = {{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-2, -2}};
  for (int q = 0; q < 10; ++q) {
    int x, y;
    qnTaskRenderShade::CopyOffset(q, &x, &y);
    EXPECT_EQ(x, want[q][0]) << q;
    EXPECT_EQ(y, want[q][1]) << q;
  }
  int x, y;
  qnTaskRenderShade::CopyOffset(48, &x, &y);
  EXPECT_EQ(x, -3);
  EXPECT_EQ(y, -2);
  // Alpha = trunc((r - min(d, r)) x 255 / r), d the distance of the copy's
  // first vertex (offset - 0.5 on each axis) from the origin.
  struct Case {
    int32_t radius;
    int copy;
    uint32_t alpha;
  } cases[] = {
      {4, 0, 209},  // d = 0.7071
      {9, 0, 209},  // 5 and above act as 4
      {4, 1, 119},  // (-1, -1): d = 2.1213
      {4, 40, 92},  // (0, 3): d = 2.5495
      {4, 25, 0},   // (-3, -3): d = 4.9497, beyond the radius
      {4, 48, 0},   // (-3, -2): d = 4.3012
      {2, 0, 164},  // (2 - 0.7071) x 255 / 2
      {0, 0, 0},    // no radius: every copy transparent
      {-3, 0, 0},
  };
  for (const Case& c : cases) {
    qnShadeBlock b{c.radius, 0, 100};
    Msg(id, 307, 0, &b);
    const qnTexturedScreenVertex* six = &shade->copies()[size_t(c.copy) * 6];
    EXPECT_EQ(six[0].color, c.alpha << 24 | 0xFFFFFFu) << c.radius << " " << c.copy;
    for (int k = 1; k < 6; ++k) EXPECT_EQ(six[k].color, six[0].color) << c.copy;
  }
}

TEST_F(RenderEffectTest, BlurLeavesATrailOfTheColoursAlphaAndSkipsItAfterReenabling) {
  int32_t id = 0;
  auto* blur = Make<qnTaskRenderBlur>(35, &id);
  ASSERT_NE(blur, nullptr);
  qnBlurBlock bb{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 0, 0, 0, 0x80FFFFFF, 50, 500};
  Msg(id, 303, 0, &bb);
  Msg(id, 304, 0, 1);
  // A white square in the band that moves right by 40 pixels each frame.
  Rect(950, 0xFFFFFFFF, 100, 100, 30, 30, 100);
  screen_->RenderFrame();
  EXPECT_EQ(Pixel(110, 110), 0xFFFFFFu);
  screen_->SetPlaneTranslation(950, 40, 0, 0, 0);
  screen_->RenderFrame();
  EXPECT_EQ(Pixel(150, 110), 0xFFFFFFu);
  // Where the square was: last frame's picture at the colour's alpha, laid
  // over a transparent band and then over black.
  const uint32_t trail = Pixel(110, 110);
  EXPECT_EQ(trail & 0xFF, trail >> 16);
  const uint32_t level = trail & 0xFF;
  EXPECT_GE(level, 20u);
  EXPECT_LE(level, 40u);  // 255 x (128/255) x (64/255) = 32
  EXPECT_EQ(Pixel(20, 20), 0u);

  // Off and on again: the first frame shows the band alone.
  Msg(id, 304, 0, 0);
  screen_->RenderFrame();
  Msg(id, 304, 0, 1);
  EXPECT_TRUE(blur->skips_trail());
  screen_->SetPlaneTranslation(950, 80, 0, 0, 0);
  screen_->RenderFrame();
  EXPECT_FALSE(blur->skips_trail());
  EXPECT_EQ(Pixel(150, 110), 0u);
  EXPECT_EQ(Pixel(190, 110), 0xFFFFFFu);
  screen_->SetPlaneTranslation(950, 120, 0, 0, 0);
  screen_->RenderFrame();
  EXPECT_EQ(Pixel(190, 110), trail);
}

TEST_F(RenderEffectTest, BlurWithoutABlockShowsTheBandAndNoTrail) {
  int32_t id = 0;
  Make<qnTaskRenderBlur>(35, &id);
  Msg(id, 304, 0, 1);
  Rect(950, 0xFFFFFFFF, 100, 100, 30, 30, 100);
  screen_->RenderFrame();
  screen_->SetPlaneTranslation(950, 40, 0, 0, 0);
  screen_->RenderFrame();
  EXPECT_EQ(Pixel(150, 110), 0xFFFFFFu);
  EXPECT_EQ(Pixel(110, 110), 0u);
}

TEST_F(RenderEffectTest, DrawFadesTheCapturedPictureOverItsDuration) {
  // The capture: a red picture of the planes below depth 50, into pool texture 0.
  Rect(960, 0xFFFF0000, 0, 0, 640, 480, 10);
  ASSERT_EQ(device_->CreateRenderTargetPool(1), 1);
  screen_->RenderToTarget(0, 50);
  screen_->SetPlaneVisible(960, 0);
  Rect(961, 0xFF0000FF, 0, 0, 640, 480, 20);  // what the picture hides, then uncovers

  tree_->root()->Update(1000, 0);
  int32_t id = 0;
  auto* draw = Make<qnTaskRenderDraw>(38, &id);
  ASSERT_NE(draw, nullptr);
  qnRenderDrawBlock block{0, 30, 60};
  Msg(id, 309, 0, &block);
  screen_->RenderFrame();
  // Before the start the picture covers the planes below the split.
  EXPECT_EQ(Pixel(5, 5), 0xFF0000u);
  EXPECT_EQ(draw->quad().v[0].color, 0xFFFFFFFFu);

  Msg(id, 310, 0, 1);
  EXPECT_EQ(draw->start_time(), 1000u);
  EXPECT_EQ(draw->end_time(), 1060u);
  struct Step {
    int32_t time;
    uint32_t alpha;
    int32_t enabled_after;
  } steps[] = {{1000, 255, 1}, {1030, 128, 1}, {1059, 5, 1}, {1060, 0, 0}};
  for (const Step& s : steps) {
    tree_->root()->Update(s.time, 0);
    screen_->RenderFrame();
    EXPECT_EQ(draw->quad().v[0].color >> 24, s.alpha) << s.time;
    EXPECT_EQ(draw->enabled(), s.enabled_after) << s.time;
    const uint32_t p = Pixel(5, 5);
    EXPECT_NEAR(double(p >> 16), s.alpha, 1.0) << s.time;
    EXPECT_NEAR(double(p & 0xFF), 255 - s.alpha, 1.0) << s.time;
  }
  // Stopping half-way freezes the picture.
  Msg(id, 310, 0, 1);
  tree_->root()->Update(1090, 0);
  screen_->RenderFrame();
  Msg(id, 310, 0, 0);
  tree_->root()->Update(1200, 0);
  screen_->RenderFrame();
  EXPECT_EQ(draw->quad().v[0].color >> 24, 128u);
  // A duration of 0 or less counts as 1: the end follows the start.
  block.duration = -5;
  Msg(id, 309, 0, &block);
  Msg(id, 310, 0, 1);
  EXPECT_EQ(draw->end_time(), draw->start_time() + 1);
}

// An opaque rule picture of one level everywhere, held by the script under an
// image id.
struct RulePicture {
  qnImageHandle* handle = qnImageHandle::New();
  uint32_t id = 0;
  RulePicture(uint32_t w, uint32_t h, uint8_t level) {
    handle->CreateBlank(w, h, 4);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        uint8_t* p = handle->GetPixelAddress(int32_t(x), int32_t(y));
        p[0] = level;  // blue: the rule level
        p[3] = 255;
      }
    id = qn::HandleTable::Global().Add(qn::HandleType::kImage, handle);
  }
  ~RulePicture() {
    if (qn::HandleTable::Global().Remove(id, qn::HandleType::kImage)) qnImageHandle::Release(handle);
  }
};

TEST_F(RenderEffectTest, WipeWithAUniformRuleGoesAllAtOnceBetweenItsThresholds) {
  Rect(960, 0xFF00FF00, 0, 0, 640, 480, 10);
  ASSERT_EQ(device_->CreateRenderTargetPool(1), 1);
  screen_->RenderToTarget(0, 50);
  screen_->SetPlaneVisible(960, 0);
  int32_t id = 0;
  auto* wipe = Make<qnTaskRenderWipe>(39, &id);
  ASSERT_NE(wipe, nullptr);
  ASSERT_NE(wipe->picture(), nullptr);
  // The wipe gave its use of the pool back; the capture's own stays.
  EXPECT_EQ(device_->RenderTargetPoolUsers(), 0);
  // A rule of a quarter of the screen's size is scaled up to it.
  RulePicture rule(160, 120, 200);
  tree_->root()->Update(0, 0);
  qnRenderWipeBlock block{0, 30, 512, rule.id};
  Msg(id, 312, 0, &block);
  ASSERT_NE(wipe->scaled_rule(), nullptr);
  Msg(id, 313, 0, 1);
  auto alpha_at = [&](uint32_t x, uint32_t y) {
    int32_t pitch = 0;
    uint8_t* p = LockTexture(wipe->picture(), nullptr, &pitch);
    const uint8_t a = p[int64_t(y) * pitch + x * 4 + 3];
    UnlockTexture(wipe->picture());
    return uint32_t(a);
  };
  // With duration 512 the step is the elapsed time: level 200 starts to go
  // after step 56 and is gone from 311.
  struct Step {
    int32_t time;
    uint32_t alpha;
  } steps[] = {{0, 255}, {56, 255}, {57, 254}, {200, 111}, {310, 1}, {311, 0}, {600, 0}};
  for (const Step& s : steps) {
    tree_->root()->Update(s.time, 0);
    screen_->RenderFrame();
    EXPECT_EQ(alpha_at(0, 0), s.alpha) << s.time;
    EXPECT_EQ(alpha_at(639, 479), s.alpha) << s.time;
    EXPECT_NEAR(double(Pixel(320, 240) >> 8 & 0xFF), s.alpha, 1.0) << s.time;
  }
  EXPECT_EQ(wipe->enabled(), 0);
}

TEST(WipeAlphas, SixteenBitPictureKeepsRedAndTakesTheHighNibble) {
  EXPECT_EQ(qn::WipePictureFormat(qnD3DFormat::R5G6B5), qnD3DFormat::A4R4G4B4);
  EXPECT_EQ(qn::WipePictureFormat(qnD3DFormat::X1R5G5B5), qnD3DFormat::A4R4G4B4);
  EXPECT_EQ(qn::WipePictureFormat(qnD3DFormat::A1R5G5B5), qnD3DFormat::A4R4G4B4);
  EXPECT_EQ(qn::WipePictureFormat(qnD3DFormat::A4R4G4B4), qnD3DFormat::A4R4G4B4);
  EXPECT_EQ(qn::WipePictureFormat(qnD3DFormat::X8R8G8B8), qnD3DFormat::A8R8G8B8);
  EXPECT_EQ(qn::WipePictureFormat(qnD3DFormat::A8R8G8B8), qnD3DFormat::A8R8G8B8);

  // Two pixels of 16 bits (A4R4G4B4 0xFABC, 0x1234) on a row of a larger pitch,
  // rule levels 0 and 255 at step 256: alphas 255 and 0.
  uint8_t picture[2][8] = {{0xBC, 0xFA, 0x34, 0x12, 0xEE, 0xEE, 0xEE, 0xEE}, {0xBC, 0xFA, 0x34, 0x12, 0, 0, 0, 0}};
  const uint8_t rule[2][8] = {{0, 0, 0, 0, 255, 0, 0, 0}, {100, 0, 0, 0, 200, 0, 0, 0}};
  qn::ApplyWipeAlphas(&picture[0][0], 8, qnD3DFormat::A4R4G4B4, 2, 2, &rule[0][0], 8, 256);
  EXPECT_EQ(picture[0][1], 0xFA);  // level 0: 255 & 0xF0, red nibble kept
  EXPECT_EQ(picture[0][3], 0x02);  // level 255: alpha 0
  EXPECT_EQ(picture[0][0], 0xBC);
  EXPECT_EQ(picture[0][4], 0xEE);  // past the width: untouched
  EXPECT_EQ(picture[1][1], 0x9A);  // level 100: 155 -> 0x90
  EXPECT_EQ(picture[1][3], 0x32);  // level 200: 55 -> 0x30

  uint8_t wide[4] = {1, 2, 3, 4};
  const uint8_t level[4] = {100, 0, 0, 0};
  qn::ApplyWipeAlphas(wide, 4, qnD3DFormat::A8R8G8B8, 1, 1, level, 4, 256);
  EXPECT_EQ(wide[3], 155);
  EXPECT_EQ(wide[2], 3);

  struct Case {
    uint32_t elapsed;
    int32_t duration;
    uint32_t step;
  } cases[] = {{0, 60, 0}, {30, 60, 256}, {60, 60, 512}, {59, 60, 503}, {900, 60, 512}, {5, 0, 512}, {5, -7, 512}};
  for (const Case& c : cases) EXPECT_EQ(qn::WipeStep(c.elapsed, c.duration), c.step) << c.elapsed << " " << c.duration;
}

}  // namespace
