// Natives of rectangles, task variables, matrices, effect control and string
// variables, called as a script calls them on a real script task.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/handle_table.h"
#include "graphics/image_handle.h"
#include "platform/gfx/d3dx_math.h"
#include "script/expr_engine.h"
#include "script/natives_rect_taskvar.h"
#include "script/script_native_table.h"
#include "script/string_variables.h"
#include "task/task_numbers.h"
#include "tests/support/script_task_fixture.h"

namespace {

using qvrtest::ScriptTaskTree;

// What an effect task of the test received: the message and the bytes of its block.
struct Received {
  int32_t type;
  std::vector<uint8_t> block;
};
std::vector<Received>* g_received = nullptr;

// Stands for an effect class: answers its type and keeps each block it gets.
class BlockKeepingTask : public qnTaskBase {
 public:
  explicit BlockKeepingTask(const qnTaskCreateArgs& args) : qnTaskBase(args.frame_rate, args.id, args.name) {}
  intptr_t HandleMessage(int32_t, int32_t type, intptr_t, intptr_t p2, intptr_t, intptr_t* out) override {
    if (type < kTaskMsgEffectStart || type > kTaskMsgEffectSetupLast) return 1;
    const auto* block = reinterpret_cast<const uint8_t*>(p2);
    const uint32_t size = type == kTaskMsgEffectImages ? 64 : qn::EffectBlockSize(type);
    g_received->push_back({type, block ? std::vector<uint8_t>(block, block + size) : std::vector<uint8_t>{}});
    if (type == kTaskMsgEffectRunning) *out = 1;
    return 0;
  }
};
qnTaskBase* MakeBlockKeeping(const qnTaskCreateArgs& args) { return new BlockKeepingTask(args); }

class ScriptNatives : public ::testing::Test {
 protected:
  void SetUp() override {
    g_received = &received;
    for (int32_t type = kTaskTypeEffUnderWater; type <= kTaskTypeEff2DWipeAlpha3; ++type) {
      tree.factory.Register(type, MakeBlockKeeping);
    }
    tree.AddScript("idle", ".globals 1024\ntop:\neos\njmp @top\n");
    id = tree.NewScriptTask(0);
    tree.Start(id, "idle");
    tree.Frame();
    task = tree.Script(id);
    ASSERT_NE(task, nullptr);
    vm = task->machine();
    ASSERT_NE(vm, nullptr);
  }
  void TearDown() override { g_received = nullptr; }

  // Calls native n with the argument words; the pushed result, or -99 when none.
  int32_t Call(uint32_t n, std::vector<uint32_t> args) {
    args.resize(8, 0);
    uint32_t result = 0;
    const int32_t code = qn::ScriptTaskNatives().entries[n](vm, task, args.data(), &result);
    return code == qn::kScriptPushContinue ? static_cast<int32_t>(result) : -99;
  }
  void Put(uint32_t address, const void* p, size_t n) { ASSERT_TRUE(vm->WriteRange(address, p, n)); }
  template <typename T>
  T Get(uint32_t address) {
    T value{};
    EXPECT_TRUE(vm->ReadRange(address, &value, sizeof value));
    return value;
  }
  static uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  }

  ScriptTaskTree tree;
  std::vector<Received> received;
  int32_t id = 0;
  qnTaskScript* task = nullptr;
  qnScriptVm* vm = nullptr;
};

struct R {
  int32_t l, t, r, b;
  bool operator==(const R&) const = default;
};

TEST_F(ScriptNatives, EveryNumberOfTheFamilyIsInItsRow) {
  for (uint32_t n : {196u, 197u, 198u, 199u, 200u, 201u, 202u, 203u, 204u, 205u, 206u, 207u, 209u, 210u, 211u,
                     212u, 213u, 214u, 215u, 216u, 217u, 218u, 276u, 277u, 278u, 350u, 351u, 609u, 610u}) {
    EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
  }
}

TEST_F(ScriptNatives, Rectangles) {
  const R empty{0, 0, 0, 0};
  const R box{1, 2, 3, 4};
  Put(100, &empty, 16);
  Put(116, &box, 16);
  Call(215, {100, 116});
  EXPECT_EQ(Get<R>(100), box);  // an empty rectangle adds nothing
  const R other{-5, 3, 2, 10};
  Put(116, &other, 16);
  Call(215, {100, 116});
  EXPECT_EQ(Get<R>(100), (R{-5, 2, 3, 10}));

  Call(218, {100, 0, 0, 1, 1});
  EXPECT_EQ(Get<R>(100), (R{0, 2, 1, 10}));
  Call(218, {100, 50, 50, 60, 60});  // they do not meet
  EXPECT_EQ(Get<R>(100), empty);
  EXPECT_EQ(Call(217, {100}), 1);

  const struct {
    R r;
    int32_t empty;
  } emptiness[] = {{{0, 0, 1, 1}, 0}, {{0, 0, 0, 1}, 1}, {{0, 0, 1, 0}, 1}, {{5, 5, 4, 9}, 1}};
  for (const auto& c : emptiness) {
    Put(100, &c.r, 16);
    EXPECT_EQ(Call(217, {100}), c.empty);
  }
  Put(100, &box, 16);
  Call(214, {100});
  EXPECT_EQ(Get<R>(100), empty);

  // An image handle's rectangle placed at (x, y); a stale handle adds nothing.
  qnImageHandle* image = CreateBlankImageHandle(20, 10);
  ASSERT_NE(image, nullptr);
  const uint32_t handle = qn::HandleTable::Global().Add(qn::HandleType::kImage, image);
  Put(100, &box, 16);
  Call(216, {100, handle, 5, 6});
  EXPECT_EQ(Get<R>(100), (R{1, 2, 25, 16}));
  qn::HandleTable::Global().Remove(handle, qn::HandleType::kImage);
  qnImageHandle::Release(image);
  Call(216, {100, handle, 100, 100});
  EXPECT_EQ(Get<R>(100), (R{1, 2, 25, 16}));

  // Addresses that do not hold a whole rectangle leave everything alone.
  const uint32_t last = vm->data_size() - 8;
  Call(214, {last});
  Call(215, {100, last});
  EXPECT_EQ(Get<R>(100), (R{1, 2, 25, 16}));
  EXPECT_EQ(Call(217, {0x7FFFFFF0u}), 0);
}

TEST_F(ScriptNatives, TaskVariablesAndTheirBackup) {
  // Without a context: nothing happens, and the reads give 0.
  EXPECT_EQ(Call(210, {0}), 0);
  Call(211, {0, 5});
  Call(609, {});
  EXPECT_EQ(Call(213, {0}), 0);

  Call(209, {8});
  auto* context = static_cast<qnExprContext*>(task->expression_context().object);
  ASSERT_NE(context, nullptr);
  Call(209, {100});  // a second creation keeps the first context
  EXPECT_EQ(task->expression_context().object, context);
  EXPECT_EQ(context->variable_count(), 8);

  Call(211, {3, 21});
  EXPECT_EQ(Call(210, {3}), 21);
  EXPECT_EQ(Call(210, {0xFFFFFFFFu}), 0);  // -1 is far outside when compared unsigned
  EXPECT_EQ(Call(210, {8}), 0);
  Call(211, {0xFFFFFFFFu, 5});  // ignored

  const char text[] = "#3*2%";
  Put(200, text, sizeof text);
  EXPECT_EQ(Call(213, {200}), 42);
  Call(212, {10});
  const char with_current[] = "@ + #3";
  Put(200, with_current, sizeof with_current);
  EXPECT_EQ(Call(213, {200}), 31);
  EXPECT_EQ(Call(213, {0x7FFFFFF0u}), 0);

  Call(609, {});
  const char change[] = "#0 = #3 = #7 = 99";
  Put(200, change, sizeof change);
  Call(213, {200});
  EXPECT_EQ(Call(210, {7}), 99);
  Call(610, {});
  EXPECT_EQ(Call(210, {0}), 0);
  EXPECT_EQ(Call(210, {3}), 21);
  EXPECT_EQ(Call(210, {7}), 0);
}

TEST_F(ScriptNatives, AContextTooLargeForAnyGameIsRefused) {
  Call(209, {0x7FFFFFFFu});
  EXPECT_EQ(task->expression_context().object, nullptr);
}

pf::Matrix Sample() {
  pf::Matrix m;
  const float v[16] = {1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 5, 6, 7, 1};
  std::memcpy(m.m, v, sizeof v);
  return m;
}

void ExpectNear(const pf::Matrix& a, const pf::Matrix& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-4f) << i << "," << j;
}

TEST_F(ScriptNatives, Matrices) {
  const pf::Matrix start = Sample();
  pf::Matrix expected, step;

  Put(300, &start, 64);
  Call(204, {300, Bits(0.7f), 0, 0});  // (a, 0, 0) is a single rotation about X
  pf::MatrixMultiply(&expected, &start, pf::MatrixRotationX(&step, 0.7f));
  ExpectNear(Get<pf::Matrix>(300), expected);

  Put(300, &start, 64);
  Call(204, {300, Bits(0.1f), Bits(0.2f), Bits(0.3f)});
  expected = start;
  pf::MatrixMultiply(&expected, &expected, pf::MatrixRotationX(&step, 0.1f));
  pf::MatrixMultiply(&expected, &expected, pf::MatrixRotationY(&step, 0.2f));
  pf::MatrixMultiply(&expected, &expected, pf::MatrixRotationZ(&step, 0.3f));
  ExpectNear(Get<pf::Matrix>(300), expected);

  Put(300, &start, 64);
  Call(205, {300, Bits(1), Bits(2), Bits(3)});
  pf::MatrixMultiply(&expected, &start, pf::MatrixTranslation(&step, 1, 2, 3));
  ExpectNear(Get<pf::Matrix>(300), expected);

  Put(300, &start, 64);
  Call(206, {300, Bits(2), Bits(3), Bits(4)});
  pf::MatrixMultiply(&expected, &start, pf::MatrixScaling(&step, 2, 3, 4));
  ExpectNear(Get<pf::Matrix>(300), expected);

  // Inverse: m x inverse(m) is the identity; a singular matrix stays as it was.
  Put(300, &start, 64);
  Call(350, {300});
  pf::Matrix product, identity;
  const pf::Matrix inverse = Get<pf::Matrix>(300);
  pf::MatrixMultiply(&product, &start, &inverse);
  ExpectNear(product, *pf::MatrixIdentity(&identity));
  const pf::Matrix zero{};
  Put(300, &zero, 64);
  Call(350, {300});
  ExpectNear(Get<pf::Matrix>(300), zero);

  Put(300, &start, 64);
  Call(351, {400, 300});
  ExpectNear(Get<pf::Matrix>(400), start);
  Call(207, {400});
  ExpectNear(Get<pf::Matrix>(400), identity);
  Call(351, {400, vm->data_size() - 32});  // a source that is not whole copies nothing
  ExpectNear(Get<pf::Matrix>(400), identity);
}

TEST_F(ScriptNatives, EffectSetupSendsACopyOfTheBlockByType) {
  uint8_t block[64];
  for (int i = 0; i < 64; ++i) block[i] = static_cast<uint8_t>(i + 1);
  Put(500, block, sizeof block);
  const struct {
    int32_t type;
    int32_t message;
  } cases[] = {{17, 227}, {18, 225}, {19, 228}, {20, 229}, {21, 230}, {22, 231}, {23, 232}, {24, 233},
               {25, 234}, {26, 236}, {27, 237}, {28, 238}, {29, 236}, {30, 239}, {31, 240}};
  for (const auto& c : cases) {
    received.clear();
    const int32_t effect = tree.Create(id, c.type);
    ASSERT_GT(effect, 0) << c.type;
    Call(196, {static_cast<uint32_t>(effect), 500});
    ASSERT_EQ(received.size(), 1u) << c.type;
    EXPECT_EQ(received[0].type, c.message);
    EXPECT_EQ(received[0].block, std::vector<uint8_t>(block, block + qn::EffectBlockSize(c.message)));
  }

  // Not an effect, no task at all, and a block that does not fit: nothing is sent.
  received.clear();
  const int32_t plain = tree.Create(id, 0);
  Call(196, {static_cast<uint32_t>(plain), 500});
  Call(196, {9999, 500});
  const int32_t wipe = tree.Create(id, kTaskTypeEff2DWipe);
  Call(196, {static_cast<uint32_t>(wipe), vm->data_size() - 40});  // 56 bytes are needed
  EXPECT_TRUE(received.empty());
}

TEST_F(ScriptNatives, EffectControlMessages) {
  uint8_t block[64];
  for (int i = 0; i < 64; ++i) block[i] = static_cast<uint8_t>(200 - i);
  Put(500, block, sizeof block);
  const uint32_t raster = static_cast<uint32_t>(tree.Create(id, kTaskTypeEffRaster));
  const uint32_t hydro = static_cast<uint32_t>(tree.Create(id, kTaskTypeEffHydro));
  const uint32_t wipe = static_cast<uint32_t>(tree.Create(id, kTaskTypeEff2DWipe));
  const uint32_t fade = static_cast<uint32_t>(tree.Create(id, kTaskTypeEff2DFade));
  const uint32_t alpha = static_cast<uint32_t>(tree.Create(id, kTaskTypeEff2DWipeAlpha));

  Call(197, {wipe});
  Call(198, {wipe});
  Call(203, {wipe});
  EXPECT_EQ(Call(200, {wipe}), 1);
  EXPECT_EQ(Call(200, {9999}), 0);
  Call(199, {wipe, 500});
  Call(201, {raster, 0, 500});
  Call(201, {hydro, 0, 500});
  Call(201, {raster, 1, 500});  // other selectors: nothing
  Call(201, {wipe, 0, 500});    // other types: nothing
  Call(202, {wipe, 500});
  Call(202, {fade, 500});
  Call(202, {alpha, 500});  // not a wipe or a fade: nothing

  std::vector<int32_t> types;
  for (const Received& r : received) types.push_back(r.type);
  EXPECT_EQ(types, (std::vector<int32_t>{219, 220, 223, 221, 224, 226, 235, 222, 222}));
  EXPECT_EQ(received[4].block, std::vector<uint8_t>(block, block + 64));
  EXPECT_EQ(std::vector<uint8_t>(received[5].block.begin(), received[5].block.end()),
            std::vector<uint8_t>(block, block + 20));
  // 222 carries the bytes of the class's setup block, the rest of the copy zero.
  EXPECT_EQ(std::vector<uint8_t>(received[7].block.begin(), received[7].block.begin() + 56),
            std::vector<uint8_t>(block, block + 56));
  EXPECT_EQ(received[7].block[56], 0);
  EXPECT_EQ(received[8].block[44], 0);
}

TEST_F(ScriptNatives, StringVariables) {
  ASSERT_NE(task->string_table().object, nullptr);  // every script task starts with one
  const char name[] = "Alice";
  Put(600, name, sizeof name);
  Call(276, {3, 600});
  auto* table = static_cast<qnStrVarTable*>(task->string_table().object);
  EXPECT_STREQ(table->Get(3, nullptr), "Alice");

  Put(700, "zzzzzzzz", 8);
  EXPECT_EQ(Call(277, {3, 700}), 1);
  EXPECT_EQ(std::string(vm->ReadText(700)), "Alice");
  EXPECT_EQ(Call(277, {4, 700}), 0);
  EXPECT_EQ(std::string(vm->ReadText(700)), "");

  const char text[] = "Hi $str3, $str4!";
  Put(800, text, sizeof text);
  Call(278, {800});
  EXPECT_EQ(std::string(vm->ReadText(800)), "Hi Alice, !");

  // The rebuilt text is cut to the space it lies in.
  const uint32_t near_end = vm->data_size() - 6;
  Put(near_end, "$str3", 6);
  Call(278, {near_end});
  EXPECT_EQ(std::string(vm->ReadText(near_end)), "Alic");

  // Without a table: 277 gives 0 and 278 leaves the text.
  task->string_table().Reset();
  EXPECT_EQ(Call(277, {3, 700}), 0);
  Put(800, text, sizeof text);
  Call(278, {800});
  EXPECT_EQ(std::string(vm->ReadText(800)), text);
  Call(276, {5, 600});  // makes a table again
  ASSERT_NE(task->string_table().object, nullptr);
  EXPECT_EQ(Call(277, {5, 700}), 1);
}

}  // namespace
