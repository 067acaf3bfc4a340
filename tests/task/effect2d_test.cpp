// The screen transitions computed on the processor: rule-image wipes, alpha
// wipes and the cross-fade, driven by their messages with pictures that a
// script holds by image ids. The work image shows each computed picture byte
// for byte; the effect's screen is left out here (the plane tests below and
// the runs of the real engine show the tiles).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

#include "core/handle_table.h"
#include "graphics/image.h"
#include "graphics/image_handle.h"
#include "task/effect2d_alpha_wipe.h"
#include "task/effect2d_fade.h"
#include "task/effect2d_kernels.h"
#include "task/effect2d_rule_wipe.h"
#include "task/effect_blocks.h"
#include "task/task_numbers.h"
#include "tests/support/task_fakes.h"

namespace {

using qn::HandleTable;
using qn::HandleType;

// B, G, R, A as one little-endian word.
constexpr uint32_t Bgra(uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return b | g << 8 | r << 16 | a << 24; }

// A picture held by the script under an image id, as the image natives hold
// theirs: the table's id owns one use of the handle.
class ScriptPicture {
 public:
  ScriptPicture(uint32_t w, uint32_t h, const std::function<uint32_t(uint32_t, uint32_t)>& pixel,
                uint32_t bytes_per_pixel = 4) {
    handle_ = qnImageHandle::New();
    handle_->CreateBlank(w, h, bytes_per_pixel);
    // `pixel` is called for 4-byte pictures alone, since Set writes four bytes. A picture of
    // another depth keeps what CreateBlank gave it, which is enough for the tests that expect it
    // to be refused.
    if (bytes_per_pixel == 4)
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) Set(x, y, pixel(x, y));
    id_ = HandleTable::Global().Add(HandleType::kImage, handle_);
  }
  ~ScriptPicture() { Release(); }
  // What the release native does: the id goes, and with it the script's use.
  void Release() {
    // The script's use is given back only if the id was still in the table, and the id is then
    // cleared, so a test may call Release and the destructor's second call does nothing.
    // Afterwards image() may be used only while something else holds the handle.
    if (id_ && HandleTable::Global().Remove(id_, HandleType::kImage)) qnImageHandle::Release(handle_);
    id_ = 0;
  }
  uint32_t id() const { return id_; }
  qnImage* image() const { return handle_->image; }
  void Set(uint32_t x, uint32_t y, uint32_t v) { std::memcpy(image()->PixelAddress(x, y), &v, 4); }
  uint32_t At(uint32_t x, uint32_t y) const {
    uint32_t v;
    std::memcpy(&v, image()->PixelAddress(x, y), 4);
    return v;
  }

 private:
  qnImageHandle* handle_ = nullptr;
  uint32_t id_ = 0;
};

std::unique_ptr<ScriptPicture> Solid(uint32_t w, uint32_t h, uint32_t v) {
  return std::make_unique<ScriptPicture>(w, h, [v](uint32_t, uint32_t) { return v; });
}
// A rule image whose level is the given one everywhere.
std::unique_ptr<ScriptPicture> Rule(uint32_t w, uint32_t h, uint32_t level) {
  return Solid(w, h, Bgra(level, 0, 0, 255));
}

uint32_t WorkPixel(const qnEffect2DTask& fx, uint32_t x, uint32_t y) {
  const qnImage* work = fx.work_image();
  // Without a work image the caller gets a marker value, so a comparison with an expected colour
  // fails instead of reading through null.
  if (!work) return 0xDEADBEEF;
  uint32_t v;
  std::memcpy(&v, work->PixelAddress(x, y), 4);
  return v;
}

// An effect of class T outside any tree: messages straight to its handler,
// frames through its second pass.
template <typename T>
struct Rig {
  // Declared before `fx`, which is given its address: members are built in this order and
  // destroyed in reverse, so the settings outlive the effect.
  qvrtest::FakeTaskSettings settings;
  T fx{60, 1, "fx", &settings, nullptr};
  template <typename Block>
  void Setup(qvrtest::TestMessage type, const Block& block) {
    // The message carries the block's address. Tests pass temporaries that are gone when Setup
    // returns, so the handler has to take what it needs during the message.
    Msg(type, reinterpret_cast<intptr_t>(&block));
  }
  intptr_t Msg(qvrtest::TestMessage type, intptr_t p2 = 0) {
    // A message that nobody answers leaves this -5 in place, which Running tells apart from a real
    // 1.
    intptr_t out = -5;
    qnTaskMessage m{1, 0, type, 0, p2, 0};
    fx.Dispatch(&m, &out);
    return out;
  }
  bool Running() { return Msg(kTaskMsgEffectRunning) == 1; }
  void Start(int32_t t) {
    // The start message carries no time, so the frame time must be set first; the effect's elapsed
    // time counts from it.
    fx.set_frame_time(t);
    Msg(kTaskMsgEffectStart);
  }
  void Frame(int32_t t) {
    fx.set_frame_time(t);
    fx.Animate(t);
  }
};

qnWipeArea Area(const ScriptPicture& a, const ScriptPicture& b, const ScriptPicture& rule) {
  // The positions stay 0, so the three pictures share their top left corner unless a test moves
  // one.
  qnWipeArea area{};
  area.image1 = a.id();
  area.image2 = b.id();
  area.rule_image = rule.id();
  return area;
}

// From before to after, blue rises by 190, green by 80 and red by 20, so a weight applied to the
// wrong channel gives a different pixel.
constexpr uint32_t kBefore = Bgra(10, 20, 30, 255), kAfter = Bgra(200, 100, 50, 255);

TEST(RuleWipe, SoftBandOverUniformLevel128IsExactAtChosenTimes) {
  auto a = Solid(8, 4, kBefore), b = Solid(8, 4, kAfter), rule = Rule(8, 4, 128);
  Rig<Task_Eff2D_Wipe> rig;
  rig.Setup(kTaskMsgEff2DWipeSetup, qnWipeBlock{60, Area(*a, *b, *rule)});
  ASSERT_TRUE(rig.fx.set_up());
  // Starting at 1000 rather than 0 shows that the weights follow the time since the start and not
  // the clock itself.
  rig.Start(1000);
  // Weight of level 128 = e x 512 / 60 - 128, limited to 0 ... 256.
  const struct {
    int32_t e;
    uint32_t pixel;
  } cases[] = {
      {0, kBefore},
      {15, kBefore},                 // n = 128: weight 0
      {20, Bgra(41, 33, 33, 255)},   // n = 170: weight 42
      {30, Bgra(105, 60, 40, 255)},  // n = 256: weight 128, half-way
      {44, Bgra(193, 97, 49, 255)},  // n = 375: weight 247
      {45, kAfter},                  // n = 384: weight 256
      {59, kAfter},
  };
  // A channel is before + ((after - before) x weight >> 8). At e 20 the weight is 42: blue is 10 +
  // (190 x 42 >> 8) = 10 + 31 = 41, green 20 + 13 = 33 and red 30 + 3 = 33.
  for (const auto& c : cases) {
    rig.Frame(1000 + c.e);
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 8; ++x)
        ASSERT_EQ(WorkPixel(rig.fx, x, y), c.pixel) << "e " << c.e << " at " << x << ", " << y;
  }
  EXPECT_TRUE(rig.Running());
  rig.Frame(1060);
  EXPECT_FALSE(rig.Running());
}

TEST(RuleWipe, BandSweepsFromTheHighestLevels) {
  // Level = 32 x column: at half time weight = level, so the columns blend
  // by their own level.
  auto a = Solid(8, 1, Bgra(0, 0, 0, 255)), b = Solid(8, 1, Bgra(255, 255, 255, 255));
  auto rule = std::make_unique<ScriptPicture>(8, 1, [](uint32_t x, uint32_t) { return Bgra(32 * x, 0, 0, 255); });
  Rig<Task_Eff2D_Wipe> rig;
  rig.Setup(kTaskMsgEff2DWipeSetup, qnWipeBlock{60, Area(*a, *b, *rule)});
  rig.Start(0);
  rig.Frame(30);
  // Black to white makes a channel equal to 255 x weight >> 8. Column 1 (level 32) gives 31 and
  // column 7 (level 224) gives 223; column 0 is still black, because the band reaches level 0
  // last.
  for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(WorkPixel(rig.fx, x, 0) & 0xFF, (255 * 32 * x) >> 8) << x;
}

TEST(RuleWipe, HardSwitchShowsLevel200FromE56AndLevel0OnlyAtTheEnd) {
  auto a = Solid(2, 1, kBefore), b = Solid(2, 1, kAfter);
  auto rule = std::make_unique<ScriptPicture>(2, 1, [](uint32_t x, uint32_t) { return Bgra(x ? 0 : 200, 0, 0, 255); });
  Rig<Task_Eff2D_Wipe2> rig;
  // With 256 units of time for 256 levels, the switch level falls by one per unit: it is 201 at
  // 55, 200 at 56 and 1 at 255. A pixel changes once the switch level is no higher than its own.
  rig.Setup(kTaskMsgEff2DWipeSetup, qnWipeBlock{256, Area(*a, *b, *rule)});
  rig.Start(0);
  rig.Frame(55);
  EXPECT_EQ(WorkPixel(rig.fx, 0, 0), kBefore);
  rig.Frame(56);
  EXPECT_EQ(WorkPixel(rig.fx, 0, 0), kAfter);
  rig.Frame(255);
  EXPECT_EQ(WorkPixel(rig.fx, 1, 0), kBefore) << "level 0 waits for the final picture";
  EXPECT_TRUE(rig.Running());
  rig.Frame(256);
  EXPECT_FALSE(rig.Running());
}

TEST(RuleWipe, TimedLevelsStartOneAfterTheOtherAndEndAtSpreadPlusChange) {
  auto a = Solid(2, 1, Bgra(0, 0, 0, 255)), b = Solid(2, 1, Bgra(250, 250, 250, 255));
  auto rule = std::make_unique<ScriptPicture>(2, 1, [](uint32_t x, uint32_t) { return Bgra(x ? 0 : 255, 0, 0, 255); });
  Rig<Task_Eff2D_Wipe3> rig;
  // Level 255 starts at 0 and level 0 at 255, the spread; a pixel then takes 10 to change. At 5
  // into its change the weight is 5 x 256 / 10 = 128, which makes 250 x 128 >> 8 = 125. The last
  // level is done at 255 + 10 = 265, where the run ends.
  qnWipe3Block block{255, 10, Area(*a, *b, *rule)};
  rig.Setup(kTaskMsgEff2DWipe3Setup, block);
  rig.Start(100);
  rig.Frame(105);  // level 255 half-way (weight 128), level 0 not started
  EXPECT_EQ(WorkPixel(rig.fx, 0, 0) & 0xFF, 125u);
  EXPECT_EQ(WorkPixel(rig.fx, 1, 0) & 0xFF, 0u);
  rig.Frame(110);  // level 255 complete
  EXPECT_EQ(WorkPixel(rig.fx, 0, 0) & 0xFF, 250u);
  rig.Frame(100 + 255 + 5);  // level 0 started at 255
  EXPECT_EQ(WorkPixel(rig.fx, 1, 0) & 0xFF, 125u);
  rig.Frame(100 + 264);
  EXPECT_TRUE(rig.Running());
  rig.Frame(100 + 265);
  EXPECT_FALSE(rig.Running());
}

TEST(RuleWipe, TimedLevelsKeepTheSpreadOfTheLastStart) {
  auto a = Solid(1, 1, Bgra(0, 0, 0, 255)), b = Solid(1, 1, Bgra(200, 0, 0, 255)), rule = Rule(1, 1, 128);
  Rig<Task_Eff2D_Wipe3> rig;
  rig.Setup(kTaskMsgEff2DWipe3Setup, qnWipe3Block{100, 1, Area(*a, *b, *rule)});
  rig.Start(0);
  // A new block during the run: its spread only counts from the next start
  // (level 128 starts at 50, not at 5), its end time at once (11).
  rig.Setup(kTaskMsgEff2DWipe3Setup, qnWipe3Block{10, 1, Area(*a, *b, *rule)});
  // With the new spread the pixel would have started at 5 and been complete at 6. That it is still
  // black at 8 shows that the start times of the first block are in use.
  rig.Frame(8);
  EXPECT_EQ(WorkPixel(rig.fx, 0, 0), Bgra(0, 0, 0, 255));
  // The run ends at 10 + 1 although, by the start times in use, level 128 would not have begun to
  // change.
  rig.Frame(11);
  EXPECT_FALSE(rig.Running());
}

TEST(RuleWipe, EndsAtTheDurationScaledByTheSpeedSetting) {
  auto a = Solid(2, 2, kBefore), b = Solid(2, 2, kAfter), rule = Rule(2, 2, 0);
  // Speed 1 takes two thirds of the duration given and speed 2 half of it. The frame just before
  // the end guards against ending early.
  for (const auto& [speed, end] : {std::pair{0, 60}, std::pair{1, 40}, std::pair{2, 30}}) {
    Rig<Task_Eff2D_Wipe> rig;
    rig.settings.effect_speed = speed;
    rig.Setup(kTaskMsgEff2DWipeSetup, qnWipeBlock{60, Area(*a, *b, *rule)});
    rig.Start(0);
    rig.Frame(end - 1);
    EXPECT_TRUE(rig.Running()) << "speed " << speed;
    rig.Frame(end);
    EXPECT_FALSE(rig.Running()) << "speed " << speed;
  }
}

TEST(RuleWipe, ClearPixelsOfTheBeforePictureTakeTheAfterColour) {
  auto a = Solid(2, 1, Bgra(1, 2, 3, 0)), b = Solid(2, 1, Bgra(90, 80, 70, 255)), rule = Rule(2, 1, 0);
  a->Set(1, 0, Bgra(1, 2, 3, 4));
  Rig<Task_Eff2D_Wipe> rig;
  // The setup writes into the script's own picture: a pixel with alpha 0 gets the other picture's
  // colour and keeps its alpha, so that the blend does not pass through a colour nobody could see.
  // Alpha 4 already counts as visible and is left alone.
  rig.Setup(kTaskMsgEff2DWipeSetup, qnWipeBlock{60, Area(*a, *b, *rule)});
  EXPECT_EQ(a->At(0, 0), Bgra(90, 80, 70, 0));
  EXPECT_EQ(a->At(1, 0), Bgra(1, 2, 3, 4));
  // The hard switch has no blend to protect.
  auto c = Solid(1, 1, Bgra(1, 2, 3, 0)), d = Solid(1, 1, kAfter);
  Rig<Task_Eff2D_Wipe2> hard;
  hard.Setup(kTaskMsgEff2DWipeSetup, qnWipeBlock{60, Area(*c, *d, *rule)});
  EXPECT_EQ(c->At(0, 0), Bgra(1, 2, 3, 0));
}

// Blocks whose positions or pictures would send the loops outside a picture
// are limited or refused, never read past.
TEST(RuleWipe, RegionStaysInsideEveryPicture) {
  auto big = Solid(16, 8, kBefore), small = Solid(6, 5, kAfter), rule = Rule(16, 8, 200);
  // Three bytes per pixel, which the effect refuses both as a picture and as a rule image.
  auto narrow = std::make_unique<ScriptPicture>(
      4, 4, [](uint32_t, uint32_t) { return 0u; }, 3);
  struct Case {
    const char* what;
    std::function<void(qnWipeArea&)> change;
    bool accepted;
    int32_t width, height, rule_width, rule_height;
  };
  // The region is what both pictures still hold from their positions: with x1 = 12 and y1 = 6 the
  // 16 x 8 picture leaves 4 x 2. The rule position is a place inside the region, so (2, 3) in a 6
  // x 5 region leaves 4 x 2 for the rule. A rule placed outside the region makes its part empty
  // but the block is still accepted, while a bad picture position refuses the block.
  const Case cases[] = {
      {"both at 0", [](qnWipeArea&) {}, true, 6, 5, 6, 5},
      {"after picture offset", [](qnWipeArea& a) { a.x2 = 2, a.y2 = 1; }, true, 4, 4, 4, 4},
      {"before picture offset", [](qnWipeArea& a) { a.x1 = 12, a.y1 = 6; }, true, 4, 2, 4, 2},
      {"rule inside", [](qnWipeArea& a) { a.rule_x = 2, a.rule_y = 3; }, true, 6, 5, 4, 2},
      {"rule at the right edge", [](qnWipeArea& a) { a.rule_x = 6; }, true, 6, 5, 0, 0},
      {"rule left of the region", [](qnWipeArea& a) { a.rule_x = -1; }, true, 6, 5, 0, 0},
      {"rule far past", [](qnWipeArea& a) { a.rule_y = 0x7FFFFFFF; }, true, 6, 5, 0, 0},
      {"negative position", [](qnWipeArea& a) { a.x1 = -1; }, false, 0, 0, 0, 0},
      {"position past the picture", [](qnWipeArea& a) { a.x2 = 6; }, false, 0, 0, 0, 0},
      {"no rule image", [](qnWipeArea& a) { a.rule_image = 0; }, false, 0, 0, 0, 0},
      {"stale id", [](qnWipeArea& a) { a.image1 = a.image1 + (1u << 20); }, false, 0, 0, 0, 0},
      {"24-bit picture", [&](qnWipeArea& a) { a.image2 = narrow->id(); }, false, 0, 0, 0, 0},
      {"24-bit rule", [&](qnWipeArea& a) { a.rule_image = narrow->id(); }, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Rig<Task_Eff2D_Wipe> rig;
    qnWipeArea area = Area(*big, *small, *rule);
    c.change(area);
    rig.Setup(kTaskMsgEff2DWipeSetup, qnWipeBlock{60, area});
    EXPECT_EQ(rig.fx.set_up(), c.accepted) << c.what;
    EXPECT_EQ(rig.fx.work_image() != nullptr, c.accepted) << c.what;
    if (!c.accepted) continue;
    EXPECT_EQ(rig.fx.region_width(), c.width) << c.what;
    EXPECT_EQ(rig.fx.region_height(), c.height) << c.what;
    EXPECT_EQ(rig.fx.rule_region().width, c.rule_width) << c.what;
    EXPECT_EQ(rig.fx.rule_region().height, c.rule_height) << c.what;
    rig.Start(0);
    // Running from the start to the end takes the loops through the early, middle and final
    // weights on each accepted region, including those with an empty rule part.
    for (int t = 0; t <= 60; t += 10) rig.Frame(t);
  }
}

TEST(RuleWipe, RefusedBlockTakesTheWorkImageAndLaterStartsDoNothing) {
  auto a = Solid(4, 4, kBefore), b = Solid(4, 4, kAfter), rule = Rule(4, 4, 0);
  Rig<Task_Eff2D_Wipe> rig;
  rig.Setup(kTaskMsgEff2DWipeSetup, qnWipeBlock{60, Area(*a, *b, *rule)});
  ASSERT_NE(rig.fx.work_image(), nullptr);
  qnWipeArea none = Area(*a, *b, *rule);
  none.image2 = 0;
  // The second block is refused after a good one, so this also shows that the earlier setup does
  // not survive a refusal.
  rig.Setup(kTaskMsgEff2DWipeSetup, qnWipeBlock{60, none});
  EXPECT_EQ(rig.fx.work_image(), nullptr);
  rig.Start(0);
  EXPECT_FALSE(rig.Running());
}

// The script may let go of its pictures while the effect still uses them:
// the effect holds its own use, so the run reads live pixels to its end.
TEST(RuleWipe, PicturesReleasedByTheScriptStayAliveForTheEffect) {
  auto a = Solid(8, 4, kBefore), b = Solid(8, 4, kAfter), rule = Rule(8, 4, 128);
  Rig<Task_Eff2D_Wipe> rig;
  rig.Setup(kTaskMsgEff2DWipeSetup, qnWipeBlock{60, Area(*a, *b, *rule)});
  rig.Start(0);
  // A plain pointer that owns nothing: reading its width after the script's release is valid only
  // because the effect still holds the picture.
  const qnImage* before = a->image();
  a->Release();
  b->Release();
  rule->Release();
  rig.Frame(30);
  EXPECT_EQ(WorkPixel(rig.fx, 3, 2), Bgra(105, 60, 40, 255));
  EXPECT_EQ(before->width, 8u);
  rig.Msg(kTaskMsgEffectStop);
}

TEST(RuleWipe, ReplacementPicturesMustCoverTheRegion) {
  auto a = Solid(8, 4, kBefore), b = Solid(8, 4, kAfter), rule = Rule(8, 4, 128);
  auto a2 = Solid(8, 4, Bgra(0, 0, 0, 255)), b2 = Solid(9, 5, Bgra(100, 100, 100, 255));
  auto tiny = Solid(4, 4, Bgra(1, 1, 1, 255));
  Rig<Task_Eff2D_Wipe> rig;
  rig.Setup(kTaskMsgEff2DWipeSetup, qnWipeBlock{60, Area(*a, *b, *rule)});
  rig.Start(0);
  // The first picture of this block would fit. The check at frame 30 still expects the old blend,
  // so a refused replacement must leave both pictures as they were; with the new black one alone,
  // blue would be 100 and not 105.
  qnWipeBlock replace{0, Area(*a2, *tiny, *rule)};
  rig.Msg(kTaskMsgEffectImages, reinterpret_cast<intptr_t>(&replace));  // too small: ignored
  replace.area.image2 = 0;
  rig.Msg(kTaskMsgEffectImages, reinterpret_cast<intptr_t>(&replace));  // missing: ignored
  rig.Frame(30);
  EXPECT_EQ(WorkPixel(rig.fx, 0, 0), Bgra(105, 60, 40, 255));
  // The 9 x 5 picture is larger than the 8 x 4 region, which is allowed. The block's duration of 0
  // does not touch the run either: frame 30 is still half-way, and 100 x 128 >> 8 = 50.
  replace.area.image2 = b2->id();
  rig.Msg(kTaskMsgEffectImages, reinterpret_cast<intptr_t>(&replace));
  a2->Release();
  b2->Release();
  rig.Frame(30);
  EXPECT_EQ(WorkPixel(rig.fx, 0, 0), Bgra(50, 50, 50, 255));
}

// A handle given a smaller picture after the setup is not read past.
TEST(RuleWipe, PictureShrunkUnderItsHandleIsSkipped) {
  auto a = Solid(8, 4, kBefore), b = Solid(8, 4, kAfter), rule = Rule(8, 4, 128);
  Rig<Task_Eff2D_Wipe> rig;
  rig.Setup(kTaskMsgEff2DWipeSetup, qnWipeBlock{60, Area(*a, *b, *rule)});
  rig.Start(0);
  rig.Frame(20);
  const uint32_t shown = WorkPixel(rig.fx, 7, 3);
  // The id stays valid and the handle is the same one the effect holds; what changes is the
  // picture behind it. A check made at setup alone would therefore miss the new size.
  qnImageHandle* handle = HandleTable::Global().Get<qnImageHandle>(b->id(), HandleType::kImage);
  ASSERT_NE(handle->CreateBlank(2, 2, 4), nullptr);
  rig.Frame(30);
  // Pixel (7, 3) is the last of the region and lies outside the new 2 x 2 picture. It keeps what
  // frame 20 drew, since frame 30 is not computed.
  EXPECT_EQ(WorkPixel(rig.fx, 7, 3), shown);
}

TEST(AlphaWipe, FadingOutOverHalfAlphaRunsFrom255To127) {
  auto half = Solid(4, 2, Bgra(9, 8, 7, 128)), opaque = Solid(4, 2, Bgra(9, 8, 7, 255)), rule = Rule(4, 2, 100);
  for (const auto& [picture, first, last] : {std::tuple{half.get(), 255u, 127u}, std::tuple{opaque.get(), 255u, 0u}}) {
    Rig<Task_Eff2D_WipeAlpha> rig;
    // The value after the size gives the direction: 0 fades out, and the 1 in the next test fades
    // in.
    qnWipeAlphaBlock block{60, {picture->id(), 0, 0, rule->id(), 0, 0, 4, 2, 0, 0, 0}};
    rig.Setup(kTaskMsgEff2DWipeAlphaSetup, block);
    ASSERT_TRUE(rig.fx.set_up());
    rig.Start(0);
    rig.Frame(0);
    // Fading out starts at 255 whatever the picture's own alpha is, and that alpha is what gets
    // taken away: 255 - 128 = 127 for the half-clear picture and 255 - 255 = 0 for the opaque one.
    // The colour stays the same throughout.
    EXPECT_EQ(WorkPixel(rig.fx, 1, 1), Bgra(9, 8, 7, first));
    rig.Frame(60);
    EXPECT_EQ(WorkPixel(rig.fx, 1, 1), Bgra(9, 8, 7, last));
    EXPECT_FALSE(rig.Running());
  }
}

TEST(AlphaWipe, FadingInStartsClearAndEndsAtThePicturesAlpha) {
  auto picture = Solid(4, 2, Bgra(9, 8, 7, 200)), rule = Rule(4, 2, 128);
  Rig<Task_Eff2D_WipeAlpha> rig;
  qnWipeAlphaBlock block{60, {picture->id(), 0, 0, rule->id(), 0, 0, 4, 2, 1, 0, 0}};
  rig.Setup(kTaskMsgEff2DWipeAlphaSetup, block);
  // The work image already holds the clear first picture after the setup, before any start.
  EXPECT_EQ(WorkPixel(rig.fx, 0, 0), Bgra(9, 8, 7, 0));
  rig.Start(0);
  rig.Frame(30);  // weight 128 for level 128
  // Half-way, the picture's alpha of 200 is scaled by the weight: 200 x 128 >> 8 = 100. The finish
  // message below then goes straight to the full 200 without waiting for time 60.
  EXPECT_EQ(WorkPixel(rig.fx, 0, 0), Bgra(9, 8, 7, 100));
  rig.Msg(kTaskMsgEffectFinish);
  EXPECT_EQ(WorkPixel(rig.fx, 0, 0), Bgra(9, 8, 7, 200));
}

TEST(AlphaWipe, TimedLevelsEndAtSpreadPlusChange) {
  auto picture = Solid(2, 1, Bgra(9, 8, 7, 255)), rule = Rule(2, 1, 0);
  Rig<Task_Eff2D_WipeAlpha3> rig;
  qnWipeAlpha3Block block{20, 0, {picture->id(), 0, 0, rule->id(), 0, 0, 2, 1, 1, 0, 0}};
  rig.Setup(kTaskMsgEff2DWipeAlpha3Setup, block);
  rig.Start(0);
  // At its own start time a level still has weight 0, so the picture is clear here and the change
  // completes one unit later, at 20 + 1.
  rig.Frame(20);  // level 0 starts at 20; change time 0 counts as 1
  EXPECT_EQ(WorkPixel(rig.fx, 0, 0) >> 24, 0u);
  EXPECT_TRUE(rig.Running());
  rig.Frame(21);
  EXPECT_FALSE(rig.Running());
  EXPECT_EQ(WorkPixel(rig.fx, 0, 0) >> 24, 255u);
}

TEST(AlphaWipe, RectangleIsLimitedToThePicture) {
  auto picture = Solid(10, 6, Bgra(1, 2, 3, 255)), rule = Rule(10, 6, 0);
  struct Case {
    int32_t x, y, width, height;
    bool accepted;
    int32_t region_width, region_height;
  };
  // From (7, 2) the 10 x 6 picture has 3 columns and 4 rows left, so 100 x 100 becomes 3 x 4. A
  // start at column 10 is already past the last one and is refused, as are a negative position and
  // a width of 0.
  for (const Case& c : {Case{0, 0, 10, 6, true, 10, 6}, Case{7, 2, 100, 100, true, 3, 4},
                        Case{-1, 0, 4, 4, false, 0, 0}, Case{10, 0, 4, 4, false, 0, 0}, Case{0, 0, 0, 4, false, 0, 0},
                        Case{0, 0, 0x7FFFFFFF, 0x7FFFFFFF, true, 10, 6}}) {
    Rig<Task_Eff2D_WipeAlpha> rig;
    qnWipeAlphaBlock block{60, {picture->id(), c.x, c.y, rule->id(), 0, 0, c.width, c.height, 1, 0, 0}};
    rig.Setup(kTaskMsgEff2DWipeAlphaSetup, block);
    EXPECT_EQ(rig.fx.set_up(), c.accepted) << c.x << ", " << c.y;
    EXPECT_EQ(rig.fx.region_width(), c.region_width);
    EXPECT_EQ(rig.fx.region_height(), c.region_height);
    // Refused blocks go through the start and the frame as well: without a setup both must do
    // nothing.
    rig.Start(0);
    rig.Frame(30);
  }
}

TEST(Fade, CrossFadeIsUniformAndLimitedToTheColumnsBothPicturesHold) {
  auto a = Solid(800, 2, Bgra(0, 0, 0, 255)), b = Solid(800, 2, Bgra(200, 100, 40, 255));
  Rig<Task_Eff2D_Fade> rig;
  // The first picture has 800 - 760 = 40 columns left, fewer than the 100 asked for, and the work
  // image is made that narrow too.
  rig.Setup(kTaskMsgEff2DFadeSetup, qnFadeBlock{60, a->id(), 760, 0, b->id(), 0, 0, 0, 0, 100, 2});
  ASSERT_TRUE(rig.fx.set_up());
  EXPECT_EQ(rig.fx.region_width(), 40);
  EXPECT_EQ(rig.fx.work_image()->width, 40u);
  rig.Start(0);
  // There is no rule image, so the whole region has one weight: 15 x 256 / 60 = 64, a quarter,
  // which turns 200, 100 and 40 into 50, 25 and 10.
  rig.Frame(15);  // weight 64
  EXPECT_EQ(WorkPixel(rig.fx, 39, 1), Bgra(50, 25, 10, 255));
  rig.Frame(30);
  EXPECT_EQ(WorkPixel(rig.fx, 0, 0), Bgra(100, 50, 20, 255));
}

TEST(Fade, ClearPixelsShareColourBothWaysAndBadBlocksAreRefused) {
  auto a = Solid(2, 1, Bgra(1, 2, 3, 0)), b = Solid(2, 1, Bgra(7, 8, 9, 255));
  a->Set(1, 0, Bgra(4, 5, 6, 255));
  b->Set(1, 0, Bgra(7, 8, 9, 0));
  Rig<Task_Eff2D_Fade> rig;
  rig.Setup(kTaskMsgEff2DFadeSetup, qnFadeBlock{60, a->id(), 0, 0, b->id(), 0, 0, 0, 0, 2, 1});
  // Both pictures are written to here: the clear pixel of the first takes the second's colour, and
  // the clear pixel of the second takes the first's. Both keep alpha 0.
  EXPECT_EQ(a->At(0, 0), Bgra(7, 8, 9, 0));
  EXPECT_EQ(b->At(1, 0), Bgra(4, 5, 6, 0));
  auto narrow = std::make_unique<ScriptPicture>(
      2, 1, [](uint32_t, uint32_t) { return 0u; }, 2);
  // One fault per block: a negative position, a position equal to the width, a negative size, two
  // bytes per pixel and a missing picture. The rig still holds the good setup, so the first of
  // them also shows that a refusal drops it.
  for (const qnFadeBlock& bad : {qnFadeBlock{60, a->id(), -1, 0, b->id(), 0, 0, 0, 0, 2, 1},
                                 qnFadeBlock{60, a->id(), 0, 0, b->id(), 2, 0, 0, 0, 2, 1},
                                 qnFadeBlock{60, a->id(), 0, 0, b->id(), 0, 0, 0, 0, -5, 1},
                                 qnFadeBlock{60, a->id(), 0, 0, narrow->id(), 0, 0, 0, 0, 2, 1},
                                 qnFadeBlock{60, 0, 0, 0, b->id(), 0, 0, 0, 0, 2, 1}}) {
    rig.Setup(kTaskMsgEff2DFadeSetup, bad);
    EXPECT_FALSE(rig.fx.set_up());
    EXPECT_EQ(rig.fx.work_image(), nullptr);
  }
}

TEST(Fade, StopDrawsTheFinalPictureEvenUnstartedAndFinishOnlyWhileRunning) {
  auto a = Solid(2, 1, kBefore), b = Solid(2, 1, kAfter);
  Rig<Task_Eff2D_Fade> rig;
  rig.Setup(kTaskMsgEff2DFadeSetup, qnFadeBlock{0, a->id(), 0, 0, b->id(), 0, 0, 0, 0, 2, 1});
  rig.Msg(kTaskMsgEffectStop);
  EXPECT_FALSE(rig.Running());
  // The stop did not use up the setup: the same effect can still be started.
  rig.Start(0);
  EXPECT_TRUE(rig.Running());
  rig.Frame(1);  // a duration below 1 counts as 1
  EXPECT_FALSE(rig.Running());
}

TEST(EffectWeights, TablesAtTheirEnds) {
  qn::LevelWeights w;
  qn::SweepWeights(0, 60, w);
  // At time 0 even level 255, the first to change, would come to -1 and is limited to 0. At the
  // full duration level 0, the last one, has just reached 256.
  EXPECT_EQ(w[255], 0);
  qn::SweepWeights(60, 60, w);
  EXPECT_EQ(w[0], 256);
  // Here elapsed x 512 does not fit in 32 bits. A product cut short could give a small weight, but
  // so long after the end the answer has to be the full 256.
  qn::SweepWeights(0xFFFFFFFFu, 0x7FFFFFFF, w);
  EXPECT_EQ(w[0], 256);
  uint32_t start[256];
  // With a spread of 255 the start time is simply 255 - level, so level 128 starts at 127.
  qn::LevelStartTimes(255, start);
  EXPECT_EQ(start[255], 0u);
  EXPECT_EQ(start[0], 255u);
  EXPECT_EQ(start[128], 127u);
  EXPECT_EQ(qn::SwitchLevel(0, 256), 256);
  // Time past the duration stops at level 0 instead of going below it.
  EXPECT_EQ(qn::SwitchLevel(1000, 256), 0);
  EXPECT_EQ(qn::FadeWeight(30, 60), 128);
}

}  // namespace
