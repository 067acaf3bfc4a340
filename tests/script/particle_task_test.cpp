// The particle task in a task tree over the software screen: particle
// scripts assembled here and loaded through the file manager run once per
// particle and frame on the real machine, and the frames are read back from
// the window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "authoring/hg_picture_writer.h"
#include "script/particle_natives.h"
#include "script/particle_task.h"
#include "script/script_float.h"
#include "script/script_holder.h"
#include "script/script_task.h"
#include "script/script_vm.h"
#include "tests/support/qns_assemble_checked.h"
#include "tests/task/plane_task_fixture.h"

namespace {

// A 32-bit opaque HG-3 picture of one colour.
std::vector<uint8_t> SolidPicture(uint32_t w, uint32_t h, uint32_t bgra) {
  std::vector<uint8_t> pixels(uint64_t{w} * h * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) std::memcpy(&pixels[i], &bgra, 4);
  qvrauthor::Hg3Frame frame{0, {qvrauthor::Hg3StdInfo(w, h, 32), qvrauthor::Hg3Stripe(0, 0, h, pixels, w, h, 4)}};
  return qvrauthor::WriteHg3({frame});
}

// Each particle i: x = 64 i + 16, y = (2 x elapsed + 30 i) mod 400, z from
// G40 (set by the test through the machine's globals, 0 by default); the
// first particle's run keeps natives 1 and 2 in G16 and G20, and hides
// particle 1 through native 39 when G24 is set.
constexpr const char* kSnowScript = R"(
.version 2 0
.globals 64
.stack 256
  native 36 0
  popto G0
  eos
  native 1 0
  popto G4
  eos
  push G0
  jnz @moved
  native 1 0
  popto G16
  eos
  native 2 0
  popto G20
  eos
  push G24
  jz @moved
  push 1
  push 0
  native 39 8
moved:
  mul G0 64
  add pop 16
  itof pop
  popto G8
  eos
  mul G4 2
  mul G0 30
  add pop pop
  mod pop 400
  itof pop
  popto G12
  eos
  mul G0 G40
  itof pop
  popto G28
  eos
  push G8
  push G12
  push G28
  native 27 12
  end
)";

class ParticleTaskTest : public planetest::PlaneTaskFixture {
 protected:
  FactoryHook Customise() override {
    return [](qnTaskFactory& f) { qn::RegisterParticleTaskType(f); };
  }
  void SetUp() override {
    PlaneTaskFixture::SetUp();
    qn::SetScriptFileReader(qn::ReadGameScriptFile);
    WriteGameFile("snow.qns", qvrtest::AssembleQns(kSnowScript));
    WriteGameFile("flake.hg3", SolidPicture(16, 16, 0xFFF0F0F0));
  }
  qnTaskParticle* Make(uint32_t count, const char* script = "snow.qns", const char* picture = "flake.hg3",
                       float depth = 100) {
    id_ = tree_->Create(script_, 16, "snow");
    EXPECT_GT(id_, 0);
    auto* task = dynamic_cast<qnTaskParticle*>(tree_->Find(id_));
    qnParticleBlock block{};
    std::strcpy(block.script_name, script);
    std::strcpy(block.picture_name, picture);
    block.count = count;
    block.depth = depth;
    for (uint32_t i = 0; i < 32; ++i) block.user_words[i] = 1000 + i;
    Msg(id_, 265, 0, &block);
    return task;
  }
  void Tick(int32_t t) { tree_->root()->Update(t, 0); }
  uint32_t Global(qnTaskParticle* task, uint32_t address) {
    uint32_t v = 0;
    task->machine()->ReadRange(address, &v, 4);
    return v;
  }
  void SetGlobal(qnTaskParticle* task, uint32_t address, uint32_t v) { task->machine()->WriteRange(address, &v, 4); }
  uint32_t Pixel(int x, int y) { return window_->PixelAt(x, y) & 0xFFFFFFu; }
  int32_t id_ = -1;
};

TEST_F(ParticleTaskTest, LoadBuildsTheQuadsAndThePlaneAndTheVersionChoosesTheTable) {
  qnTaskParticle* task = Make(3);
  ASSERT_NE(task, nullptr);
  ASSERT_NE(task->machine(), nullptr);
  EXPECT_EQ(task->script_version(), 0x20000u);
  EXPECT_EQ(task->count(), 3u);
  EXPECT_TRUE(task->has_texture());
  EXPECT_EQ(task->picture_width(), 16.0f);
  EXPECT_EQ(task->near_depth(), 65000.0f - 100 - 1000);
  const qnTaskParticle::Quad& q = task->quad(2);
  EXPECT_EQ(q.v[3].x, 16.0f);
  EXPECT_EQ(q.v[3].y, 16.0f);
  EXPECT_EQ(q.v[3].u, 1.0f);
  EXPECT_EQ(q.v[1].color, 0xFFFFFFFFu);
  EXPECT_EQ(Visible(uint32_t(id_)), 0);
  intptr_t running = -1;
  Msg(id_, 269, 0, 0, &running);
  EXPECT_EQ(running, 0);

  EXPECT_EQ(qn::ParticleNatives(0x20000).count, 51u);
  EXPECT_EQ(qn::ParticleNatives(0x10000).count, 44u);
  EXPECT_EQ(qn::ParticleNatives(0).count, 44u);

  // Without a picture the quads are 256 x 256 and untextured.
  qnTaskParticle* bare = Make(1, "snow.qns", "");
  EXPECT_FALSE(bare->has_texture());
  EXPECT_EQ(bare->quad(0).v[3].x, 256.0f);
}

TEST_F(ParticleTaskTest, FirstAndSecondUpdatesSeeTheTimesOfTheFrameClock) {
  qnTaskParticle* task = Make(2);
  Msg(id_, 266);
  Tick(100);
  EXPECT_EQ(Global(task, 16), 0u);           // native 1 in the first update
  EXPECT_EQ(int32_t(Global(task, 20)), -1);  // native 2 in the first update
  EXPECT_EQ(Visible(uint32_t(id_)), 1);
  Tick(103);
  EXPECT_EQ(Global(task, 16), 3u);  // three sixtieths at 60 frames per second
  EXPECT_EQ(Global(task, 20), 0u);
  Tick(110);
  EXPECT_EQ(Global(task, 16), 10u);
  EXPECT_EQ(Global(task, 20), 3u);
  // Every particle ran: particle 1's position follows its own index.
  EXPECT_EQ(task->position(1).x, 80.0f);
  EXPECT_EQ(task->position(1).y, float((2 * 10 + 30) % 400));
  // A new load starts the clock again.
  qnParticleBlock block{};
  std::strcpy(block.script_name, "snow.qns");
  block.count = 1;
  Msg(id_, 265, 0, &block);
  Msg(id_, 266);
  Tick(200);
  EXPECT_EQ(int32_t(Global(task, 20)), -1);
}

TEST_F(ParticleTaskTest, ParticlesAreSortedByDepthAndHiddenOnesStillRun) {
  qnTaskParticle* task = Make(4);
  Msg(id_, 266);
  SetGlobal(task, 40, uint32_t(-10));  // z = -10 i: the later the index, the farther back
  Tick(1);
  EXPECT_EQ(task->DrawOrder(), (std::vector<uint32_t>{3, 2, 1, 0}));
  SetGlobal(task, 40, 10);
  Tick(2);
  EXPECT_EQ(task->DrawOrder(), (std::vector<uint32_t>{0, 1, 2, 3}));

  // Particle 0 hides particle 1; its script goes on moving it.
  SetGlobal(task, 40, 0);
  SetGlobal(task, 24, 1);
  Tick(3);
  EXPECT_EQ(task->flag(1), 0u);
  const float y_before = task->position(1).y;
  Tick(5);
  EXPECT_NE(task->position(1).y, y_before);
  screen_->RenderFrame();
  const int y0 = int(task->position(0).y), y1 = int(task->position(1).y), y2 = int(task->position(2).y);
  EXPECT_EQ(Pixel(16 + 8, y0 + 8), 0xF0F0F0u);
  EXPECT_EQ(Pixel(80 + 8, y1 + 8), 0u);  // hidden
  EXPECT_EQ(Pixel(144 + 8, y2 + 8), 0xF0F0F0u);
}

TEST_F(ParticleTaskTest, FramesShowTheFlakesFallingAndTheAlphaScalesThem) {
  qnTaskParticle* task = Make(3);
  Msg(id_, 266);
  Tick(1);
  screen_->RenderFrame();
  const int y_first = int(task->position(2).y);
  EXPECT_EQ(Pixel(144 + 8, y_first + 8), 0xF0F0F0u);
  EXPECT_EQ(Pixel(144 + 8, y_first - 2), 0u);
  Tick(11);
  screen_->RenderFrame();
  const int y_later = int(task->position(2).y);
  EXPECT_EQ(y_later, y_first + 20);
  EXPECT_EQ(Pixel(144 + 8, y_later + 8), 0xF0F0F0u);
  EXPECT_EQ(Pixel(144 + 8, y_first + 2), 0u);

  // 128 halves every particle's alpha; 300 is full; a negative alpha is none.
  struct Case {
    intptr_t alpha;
    uint32_t level;
  } cases[] = {{128, 0x78}, {300, 0xF0}, {255, 0xF0}, {-40, 0}, {0, 0}};
  for (const Case& c : cases) {
    Msg(id_, 271, 0, c.alpha);
    screen_->AddDirtyRect(nullptr);
    screen_->RenderFrame();
    EXPECT_NEAR(double(Pixel(144 + 8, y_later + 8) & 0xFF), c.level, 1.0) << c.alpha;
  }
  EXPECT_EQ(task->alpha(), 0);

  // Stopping hides the plane; the release takes it away.
  Msg(id_, 271, 0, 256);
  Msg(id_, 267);
  screen_->RenderFrame();
  EXPECT_EQ(Visible(uint32_t(id_)), 0);
  Msg(id_, 268);
  EXPECT_EQ(task->machine(), nullptr);
  EXPECT_EQ(Visible(uint32_t(id_)), -1);
}

TEST_F(ParticleTaskTest, CountsAboveTheCapAndMissingScriptsLeaveTheTaskEmpty) {
  struct Case {
    uint32_t count;
    const char* script;
    bool loaded;
  } cases[] = {
      {0, "snow.qns", true},
      {qnTaskParticle::kMaxParticles, "snow.qns", true},
      {qnTaskParticle::kMaxParticles + 1, "snow.qns", false},
      {0xFFFFFFFFu, "snow.qns", false},
      {4, "absent.qns", false},
  };
  for (const Case& c : cases) {
    qnTaskParticle* task = Make(c.count, c.script);
    EXPECT_EQ(task->machine() != nullptr, c.loaded) << c.count << " " << c.script;
    EXPECT_EQ(task->count(), c.loaded ? c.count : 0u);
    Msg(id_, 266);
    Tick(1);  // nothing runs and nothing breaks
    Msg(id_, 3);
    Tick(2);
  }
  // Names that fill their fields are cut, never read past.
  id_ = tree_->Create(script_, 16, "long");
  qnParticleBlock block;
  std::memset(&block, 'a', sizeof block);
  block.count = 1;
  Msg(id_, 265, 0, &block);
  auto* task = dynamic_cast<qnTaskParticle*>(tree_->Find(id_));
  EXPECT_EQ(std::strlen(task->block().script_name), 127u);
  EXPECT_EQ(task->machine(), nullptr);
}

TEST_F(ParticleTaskTest, ScriptsOfTheFirstVersionFindOnlyTheSmallerTable) {
  // Natives 44 and 50 lie past the 44 entries: the calls do nothing and the
  // script goes on.
  constexpr const char* kFirstVersion = R"(
.version 1 0
.globals 16
.stack 64
  native 45 0
  push 3
  native 50 4
  set G4 1
  end
)";
  WriteGameFile("old.qns", qvrtest::AssembleQns(kFirstVersion));
  WriteGameFile("new.qns", qvrtest::AssembleQns(std::string(kFirstVersion).replace(1, 12, ".version 2 0")));
  struct Case {
    const char* script;
    uint32_t version, blend;
  } cases[] = {{"old.qns", 0x10000, 0}, {"new.qns", 0x20000, 3}};
  for (const Case& c : cases) {
    qnTaskParticle* task = Make(1, c.script);
    ASSERT_NE(task->machine(), nullptr) << c.script;
    EXPECT_EQ(task->script_version(), c.version);
    Msg(id_, 266);
    Tick(1);
    EXPECT_EQ(Global(task, 4), 1u) << c.script;
    EXPECT_EQ(task->blend_preset(), c.blend) << c.script;
  }
}

// ---- natives, called one by one on a loaded task

class ParticleNativeTest : public ParticleTaskTest {
 protected:
  void SetUp() override {
    ParticleTaskTest::SetUp();
    task_ = Make(2);
    ASSERT_NE(task_, nullptr);
    vm_ = task_->machine();
    ASSERT_NE(vm_, nullptr);
  }
  struct Result {
    int32_t code;
    uint32_t word;
  };
  Result Call(uint32_t native, std::vector<uint32_t> args, qnTaskParticle* task = nullptr) {
    args.resize(16, 0);
    const qn::ScriptNatives table = qn::ParticleNatives(0x20000);
    Result r{0, 0};
    r.code = table.entries[native](vm_, task ? task : task_, args.data(), &r.word);
    return r;
  }
  float CallFloat(uint32_t native, std::vector<uint32_t> args) { return qn::AsFloat(Call(native, args).word); }
  static uint32_t F(float f) { return qn::FloatBits(f); }
  qnTaskParticle* task_ = nullptr;
  qnScriptVm* vm_ = nullptr;
};

TEST_F(ParticleNativeTest, MathsAndTimeNativesFollowTheirTable) {
  struct Case {
    uint32_t native;
    std::vector<uint32_t> args;
    uint32_t result;
  } cases[] = {
      {3, {1}, 1},
      {3, {60}, 60},
      {3, {uint32_t(-5)}, uint32_t(-5)},
      {4, {}, 60},
      {21, {uint32_t(-5)}, 5},
      {21, {0x80000000u}, 0x80000000u},
      {40, {}, 1},
      {42, {F(2.5f)}, 3},
      {42, {F(-2.5f)}, uint32_t(-2)},
      {42, {F(NAN)}, 0},
      {36, {}, 0},
      {46, {}, uint32_t(-1)},
      {47, {}, 0},
      {17, {F(9.0f)}, F(3.0f)},
      {19, {F(180.0f)}, F(3.1415927f)},
      {14, {F(-2.0f)}, F(2.0f)},
      {18, {F(2.0f), F(10.0f)}, F(1024.0f)},
  };
  for (const Case& c : cases) {
    const Result r = Call(c.native, c.args);
    EXPECT_EQ(r.code, qn::kScriptPushContinue) << c.native;
    EXPECT_EQ(r.word, c.result) << c.native;
  }
  struct FloatCase {
    uint32_t native;
    std::vector<float> args;
    float result;
  } floats[] = {
      {43, {1, 4}, 1},
      {43, {2, 4}, 0},
      {43, {3, 4}, -1},
      {43, {-1, 4}, 1},
      {41, {10, 20, 5, 9, 2}, 10},
      {41, {10, 20, 5, 9, 12}, 20},
      {41, {20, 10, 5, 9, 7}, 15},
      {41, {20, 10, 5, 9, 5}, 20},
      {37, {0, 0, 0, 3, 4, 0}, 5},
  };
  for (const FloatCase& c : floats) {
    std::vector<uint32_t> words;
    for (float a : c.args) words.push_back(F(a));
    EXPECT_FLOAT_EQ(CallFloat(c.native, words), c.result) << c.native;
  }
  // At 30 frames per second: n = 1 gives 1 (0.5 raised to 1), 60 gives 30.
  qnTaskParticle slow(30, 9999, "slow", screen_.get());
  EXPECT_EQ(Call(3, {1}, &slow).word, 1u);
  EXPECT_EQ(Call(3, {60}, &slow).word, 30u);
  EXPECT_EQ(Call(3, {7}, &slow).word, 3u);
}

TEST_F(ParticleNativeTest, NativesWithAddressesTouchNothingUnlessTheWholeObjectFits) {
  // The script's data area is 64 globals bytes and a 256-byte stack: 320 bytes.
  const uint32_t end = vm_->data_size();
  ASSERT_GE(end, 320u);
  std::vector<uint8_t> before(vm_->data(), vm_->data() + end);
  auto unchanged = [&]() { return std::memcmp(before.data(), vm_->data(), end) == 0; };
  struct Case {
    uint32_t native;
    std::vector<uint32_t> args;
  } refused[] = {
      {5, {end - 2, end + 4}},
      {22, {end - 100, F(1.0f)}},
      {23, {end - 111, F(1.0f)}},
      {24, {0xFFFFFFF0u, F(1.0f)}},
      {25, {end - 4, F(1), F(1), F(1)}},
      {26, {end, F(2), F(2), F(2)}},
      {28, {end, end + 8, 0x7FFFFFF0u}},
      {30, {end - 111}},
      {35, {end - 127}},
      {38, {F(0), end, end, end, end}},
      {48, {end - 3, end}},
      {49, {end, end - 1, end - 2}},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(Call(c.native, c.args).code, qn::kScriptContinue) << c.native;
    EXPECT_TRUE(unchanged()) << c.native;
  }
  const qnTaskParticle::Quad quad = task_->quad(0);
  Call(31, {end - 100});
  EXPECT_EQ(std::memcmp(&task_->quad(0), &quad, sizeof quad), 0);

  // In range they act: the quad out, translated, scaled and back in.
  const uint32_t at = end - 112;
  Call(30, {at});
  Call(25, {at, F(5), F(6), F(7)});
  Call(26, {at, F(2), F(1), F(1)});
  Call(31, {at});
  EXPECT_EQ(task_->quad(0).v[3].x, (16.0f + 5) * 2);
  EXPECT_EQ(task_->quad(0).v[3].y, 16.0f + 6);
  EXPECT_EQ(task_->quad(0).v[3].z, 7.0f);
  EXPECT_EQ(task_->quad(0).v[3].rhw, 1.0f);
  Call(35, {end - 128});
  uint32_t first_word = 0;
  vm_->ReadRange(end - 128, &first_word, 4);
  EXPECT_EQ(first_word, 1000u);
  Call(5, {0, 4});
  EXPECT_EQ(vm_->data()[0] | vm_->data()[1] << 8, 640);
}

TEST_F(ParticleNativeTest, ParticleStateNativesActOnTheCurrentOneOrTheNamedIndex) {
  Call(27, {F(3), F(4), F(5)});
  EXPECT_EQ(task_->position(0).x, 3.0f);
  EXPECT_EQ(task_->position(0).z, 5.0f);
  Call(28, {0, 4, 8});
  float xyz[3];
  vm_->ReadRange(0, xyz, 12);
  EXPECT_EQ(xyz[1], 4.0f);
  // 29: both coordinates from words 0 and 2 over the picture's size.
  Call(29, {F(4.5f), F(99), F(12.5f), F(99)});
  EXPECT_EQ(task_->quad(0).v[0].u, 4.0f / 16);
  EXPECT_EQ(task_->quad(0).v[3].v, 12.0f / 16);
  EXPECT_EQ(task_->quad(0).v[1].v, 4.0f / 16);
  // 39: an index at or beyond N is ignored.
  Call(39, {1, 0});
  EXPECT_EQ(task_->flag(1), 0u);
  Call(39, {2, 0});
  Call(39, {0xFFFFFFFFu, 0});
  EXPECT_EQ(task_->flag(0), 1u);
  // 44 / 45: quads from and to their saved copies.
  task_->quad(1).v[0].x = 77;
  Call(44, {});
  EXPECT_EQ(task_->quad(1).v[0].x, 0.0f);
  task_->quad(1).v[0].x = 77;
  Call(45, {});
  task_->quad(1).v[0].x = 1;
  Call(44, {});
  EXPECT_EQ(task_->quad(1).v[0].x, 77.0f);
  // 50: 1 to 5, else 0.
  Call(50, {3});
  EXPECT_EQ(task_->blend_preset(), 3u);
  Call(50, {7});
  EXPECT_EQ(task_->blend_preset(), 0u);
  // 38 at z 0: the whole logical screen; at z 500: the middle half.
  Call(38, {F(0), 0, 4, 8, 12});
  float rect[4];
  vm_->ReadRange(0, rect, 16);
  EXPECT_NEAR(rect[0], 0, 1e-3);
  EXPECT_NEAR(rect[3], 480, 1e-3);
  Call(38, {F(500), 0, 4, 8, 12});
  vm_->ReadRange(0, rect, 16);
  EXPECT_NEAR(rect[0], 160, 1e-3);
  EXPECT_NEAR(rect[2], 480, 1e-3);
  // 46 - 49 with a target plane: its id, visibility, origin and translation.
  const int32_t plane = ImagePlane(0, 0, 10, 10);
  Vec(plane, 44, 120, 90, 0);
  Msg(plane, 40, 0, 1);
  Msg(id_, 272, 0, plane);
  EXPECT_EQ(int32_t(Call(46, {}).word), plane);
  EXPECT_EQ(Call(47, {}).word, 1u);
  Call(49, {0, 4, 8});
  vm_->ReadRange(0, xyz, 12);
  EXPECT_EQ(xyz[0], 120.0f);
  EXPECT_EQ(xyz[1], 90.0f);
  Msg(id_, 272, 0, 0);
  EXPECT_EQ(task_->target_plane(), -1);
  Call(48, {0, 4});
  vm_->ReadRange(0, xyz, 8);
  EXPECT_EQ(xyz[0], 0.0f);
  // 32 stops the effect and yields.
  Msg(id_, 266);
  EXPECT_EQ(Call(32, {}).code, qn::kScriptWait);
  EXPECT_FALSE(task_->running());
}

}  // namespace
