// Natives of rectangles, task variables, matrices, effect control and string
// variables, called as a script calls them on a real script task.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/handle_table.h"
#include "graphics/image_handle.h"
#include "platform/gfx/d3dx_math.h"
#include "script/expr_engine.h"
#include "script/script_float.h"
#include "script/script_native_table.h"
#include "script/string_variables.h"
#include "task/task_numbers.h"
#include "tests/support/script_task_fixture.h"

namespace {

using qvrtest::ScriptTaskTree;

// The bytes each effect class reads of the block a message carries (the
// records of the effect classes); 0 for the messages whose class reads none.
uint32_t RecordSize(qnTaskMessageType message, int32_t receiver_type) {
  switch (qvrtest::Wire(message)) {
    case 225:
    case 226: return 20;  // raster
    case 228: return 40;  // rain drops
    case 229: return 12;  // glass break
    case 236: return 56;  // wipe, wipe 2
    case 237: return 44;  // fade
    case 238: return 48;  // alpha wipe
    case 239: return 60;  // wipe 3
    case 240: return 52;  // alpha wipe 3
    case 224: return 64;
    case 222: return receiver_type == kTaskTypeEff2DFade ? 44 : 56;  // laid out like the setup block
    default: return 0;
  }
}

// What an effect task of the test received.
struct Received {
  int32_t target, sender;
  qnTaskMessageType type;
  intptr_t p1;
  const void* p2;
  std::vector<uint8_t> block;  // the record as the receiving class reads it
};
std::vector<Received>* g_received = nullptr;

// Stands for an effect class: the base answers its type (message 12); it
// keeps every effect message with the record its class would read, and
// answers 7 to "running?" (a value no default gives).
class EffectProbe : public qnTaskBase {
 public:
  explicit EffectProbe(const qnTaskCreateArgs& args) : qnTaskBase(args.frame_rate, args.id, args.name) {}
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t,
                         intptr_t* out) override {
    if (type < kTaskMsgEffectStart || qn::TaskMessageNumber(type) > qn::kEffectSetupMessageRange.last) return 1;
    const auto* block = reinterpret_cast<const uint8_t*>(p2);
    const uint32_t size = RecordSize(type, task_type());
    g_received->push_back(
        {id(), sender, type, p1, block, block ? std::vector<uint8_t>(block, block + size) : std::vector<uint8_t>{}});
    if (type == kTaskMsgEffectRunning) *out = 7;
    return 0;
  }
};
qnTaskBase* MakeProbe(const qnTaskCreateArgs& args) { return new EffectProbe(args); }

// Takes every message and answers none, the type query included, as the
// effect classes without behaviour of types 17, 22, 23 and 24 do.
class SilentTask : public qnTaskBase {
 public:
  explicit SilentTask(const qnTaskCreateArgs& args) : qnTaskBase(args.frame_rate, args.id, args.name) {}
  intptr_t HandleMessage(int32_t, qnTaskMessageType type, intptr_t, intptr_t, intptr_t, intptr_t*) override {
    if (type >= kTaskMsgEffectStart) g_received->push_back({id(), 0, type, 0, nullptr, {}});
    return 0;
  }
};
qnTaskBase* MakeSilent(const qnTaskCreateArgs& args) { return new SilentTask(args); }

std::vector<uint8_t> Bytes(const uint8_t* p, size_t n) { return std::vector<uint8_t>(p, p + n); }

class ScriptNatives : public ::testing::Test {
 protected:
  void SetUp() override {
    g_received = &received;
    for (int32_t type = kTaskTypeEffUnderWater; type <= kTaskTypeEff2DWipeAlpha3; ++type) {
      tree.factory.Register(type, MakeProbe);
    }
    tree.AddScript("idle", ".globals 1024\nend\n");
    id = tree.NewScriptTask(0);
    tree.Start(id, "idle");
    tree.Frame();
    task = tree.Script(id);
    ASSERT_NE(task, nullptr);
    vm = task->machine();
    ASSERT_NE(vm, nullptr);
  }
  void TearDown() override { g_received = nullptr; }

  // Calls native n with the argument words as the machine does; the pushed
  // result, or kNothing when the native pushes none.
  static constexpr int32_t kNothing = -99;
  int32_t Call(uint32_t n, std::vector<uint32_t> args, qnTaskScript* on = nullptr) {
    qnTaskScript* host = on ? on : task;
    args.resize(8, 0);
    uint32_t result = 0;
    const int32_t code = qn::ScriptTaskNatives().entries[n](host->machine(), host, args.data(), &result);
    EXPECT_TRUE(code == qn::kScriptPushContinue || code == qn::kScriptContinue) << n;
    return code == qn::kScriptPushContinue ? static_cast<int32_t>(result) : kNothing;
  }
  void Put(uint32_t address, const void* p, size_t n) { ASSERT_TRUE(vm->WriteRange(address, p, n)); }
  template <typename T>
  T Get(uint32_t address) {
    T value{};
    EXPECT_TRUE(vm->ReadRange(address, &value, sizeof value));
    return value;
  }
  std::string Text(uint32_t address) { return std::string(vm->ReadText(address)); }
  uint32_t Effect(int32_t type) { return static_cast<uint32_t>(tree.Create(id, type)); }
  qnExprContext* Context(qnTaskScript* t) { return static_cast<qnExprContext*>(t->expression_context().object); }
  // Message 153: the string variables' changed flag, cleared by the query.
  int32_t TakeStringsChanged() {
    int32_t changed = -1;
    tree.SendFrom(0, id, 153, 1, TaskParam(&changed));
    return changed;
  }
  // The last address at which n bytes still lie inside the data area.
  uint32_t LastFitting(uint32_t n) const { return vm->data_size() - n; }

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
std::ostream& operator<<(std::ostream& os, const R& r) {
  return os << "(" << r.l << ", " << r.t << ", " << r.r << ", " << r.b << ")";
}

TEST_F(ScriptNatives, EveryNumberOfTheFamilyIsBuiltAndPushesAsItsRowSays) {
  const uint32_t numbers[] = {196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 209, 210, 211,
                              212, 213, 214, 215, 216, 217, 218, 276, 277, 278, 350, 351, 609, 610};
  for (uint32_t n : numbers) {
    EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
    // All-zero arguments: address 0 is the start of the data area, id 0 the root.
    const bool pushed = Call(n, {}) != kNothing;
    EXPECT_EQ(pushed, qn::GetScriptNativeRow(n).pushes_result) << n;
  }
}

TEST_F(ScriptNatives, AScriptCallsTheNativesThroughTheMachine) {
  // Arguments go in push order: native 211 gets (index 3, value 21).
  tree.AddScript("vars", R"(.globals 64
    push 8
    native 209 4
    push 3
    push 21
    native 211 8
    push 3
    native 210 4
    popto G0
    push 16
    native 217 4
    popto G4
    end
  )");
  const int32_t runner = tree.NewScriptTask(0);
  tree.Start(runner, "vars");
  tree.Frame();
  EXPECT_EQ(tree.Word(runner, 0), 21u);
  EXPECT_EQ(tree.Word(runner, 4), 1u);  // the zero rectangle at 16 is empty
}

TEST_F(ScriptNatives, RectangleUnionIntersectionAndEmptiness) {
  struct Case {
    const char* what;
    uint32_t native;
    R a, b, expected;
  };
  const Case cases[] = {
      {"an empty a0 takes a1", 215, {0, 0, 0, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"an empty a1 adds nothing", 215, {1, 2, 3, 4}, {9, 9, 9, 20}, {1, 2, 3, 4}},
      {"two empty ones give zeros", 215, {5, 5, 5, 9}, {7, 1, 2, 3}, {0, 0, 0, 0}},
      {"the bounding box", 215, {0, 2, 3, 4}, {-5, 3, 2, 10}, {-5, 2, 3, 10}},
      {"the common part", 218, {0, 0, 10, 10}, {5, -5, 20, 5}, {5, 0, 10, 5}},
      {"apart: zeros", 218, {0, 0, 10, 10}, {50, 50, 60, 60}, {0, 0, 0, 0}},
      {"edges are exclusive: touching is apart", 218, {0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}},
      {"an empty a0 stays empty, as zeros", 218, {3, 3, 3, 8}, {0, 0, 10, 10}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Put(100, &c.a, 16);
    if (c.native == 215) {
      Put(116, &c.b, 16);
      Call(215, {100, 116});
      EXPECT_EQ(Get<R>(116), c.b) << c.what;
    } else {
      Call(218, {100, static_cast<uint32_t>(c.b.l), static_cast<uint32_t>(c.b.t), static_cast<uint32_t>(c.b.r),
                 static_cast<uint32_t>(c.b.b)});
    }
    EXPECT_EQ(Get<R>(100), c.expected) << c.what;
  }

  const struct {
    R r;
    int32_t empty;
  } emptiness[] = {{{0, 0, 1, 1}, 0}, {{0, 0, 0, 1}, 1}, {{0, 0, 1, 0}, 1}, {{5, 5, 4, 9}, 1}, {{-9, -9, -8, -8}, 0}};
  for (const auto& c : emptiness) {
    Put(100, &c.r, 16);
    EXPECT_EQ(Call(217, {100}), c.empty) << c.r;
  }

  const R box{1, 2, 3, 4};
  const R after{77, 77, 77, 77};
  Put(100, &box, 16);
  Put(116, &after, 16);
  Call(214, {100});
  EXPECT_EQ(Get<R>(100), (R{0, 0, 0, 0}));
  EXPECT_EQ(Get<R>(116), after);  // exactly 16 bytes written
}

TEST_F(ScriptNatives, RectangleUnionWithAnImage) {
  qnImageHandle* image = CreateBlankImageHandle(20, 10);
  ASSERT_NE(image, nullptr);
  const uint32_t handle = qn::HandleTable::Global().Add(qn::HandleType::kImage, image);
  const R box{1, 2, 3, 4};
  Put(100, &box, 16);
  Call(216, {100, handle, 5, 6});
  EXPECT_EQ(Get<R>(100), (R{1, 2, 25, 16}));
  const R empty{};
  Put(100, &empty, 16);
  Call(216, {100, handle, static_cast<uint32_t>(-30), static_cast<uint32_t>(-40)});
  EXPECT_EQ(Get<R>(100), (R{-30, -40, -10, -30}));

  // A null, stale or wrongly typed handle counts as an image of size 0.
  qn::HandleTable::Global().Remove(handle, qn::HandleType::kImage);
  qnImageHandle::Release(image);
  for (uint32_t stale : {0u, handle}) {
    Put(100, &box, 16);
    Call(216, {100, stale, 100, 100});
    EXPECT_EQ(Get<R>(100), box);
  }
}

TEST_F(ScriptNatives, RectangleAddressesThatDoNotHoldAWholeRectangleChangeNothing) {
  const R box{1, 2, 3, 4};
  const uint32_t short_end = LastFitting(16) + 4;  // 12 bytes left
  const R tail{9, 8, 7, 0};
  Put(short_end, &tail, 12);
  Put(100, &box, 16);

  Call(214, {short_end});
  Call(215, {short_end, 100});
  Call(216, {short_end, 0, 0, 0});
  Call(218, {short_end, 0, 0, 100, 100});
  int32_t words[3];
  ASSERT_TRUE(vm->ReadRange(short_end, words, 12));
  EXPECT_EQ(words[0], 9);
  EXPECT_EQ(words[1], 8);
  EXPECT_EQ(words[2], 7);

  Call(215, {100, short_end});
  Call(215, {100, 0x7FFFFFF0u});
  EXPECT_EQ(Get<R>(100), box);
  EXPECT_EQ(Call(217, {short_end}), 0);
  EXPECT_EQ(Call(217, {0x7FFFFFF0u}), 0);

  // The last whole rectangle of the data area is used.
  Call(214, {LastFitting(16)});
  EXPECT_EQ(Get<R>(LastFitting(16)), (R{0, 0, 0, 0}));
}

TEST_F(ScriptNatives, WithoutAContextTheTaskVariableNativesDoNothing) {
  ASSERT_EQ(task->expression_context().object, nullptr);
  const char text[] = "1+1";
  Put(200, text, sizeof text);
  EXPECT_EQ(Call(210, {0}), 0);
  EXPECT_EQ(Call(211, {0, 5}), kNothing);
  EXPECT_EQ(Call(212, {5}), kNothing);
  EXPECT_EQ(Call(213, {200}), 0);
  EXPECT_EQ(Call(609, {}), kNothing);
  EXPECT_EQ(Call(610, {}), kNothing);
  EXPECT_EQ(task->expression_context().object, nullptr);
}

TEST_F(ScriptNatives, TaskVariablesReadWriteAndEvaluate) {
  Call(209, {8});
  qnExprContext* context = Context(task);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->variable_count(), 8);
  Call(209, {100});  // the task has one already
  EXPECT_EQ(Context(task), context);
  EXPECT_EQ(context->variable_count(), 8);

  context->set_changed(false);
  Call(211, {3, 21});
  EXPECT_TRUE(context->changed());
  EXPECT_EQ(Call(210, {3}), 21);
  Call(211, {7, static_cast<uint32_t>(-4)});
  EXPECT_EQ(Call(210, {7}), -4);

  // Indices outside 0 ... count - 1, compared unsigned: reads give 0, writes
  // store nothing but still mark the change.
  for (uint32_t outside : {8u, 0xFFFFFFFFu, 0x80000000u}) {
    EXPECT_EQ(Call(210, {outside}), 0) << outside;
    context->set_changed(false);
    Call(211, {outside, 55});
    EXPECT_TRUE(context->changed()) << outside;
  }
  for (int32_t i = 0; i < 8; ++i) EXPECT_NE(context->GetVariable(i), 55) << i;

  const struct {
    const char* text;
    int32_t value;
  } evaluations[] = {
      {"#3*2%", 42},                  // one trailing "%" is dropped
      {"#3*2", 42},                   // nothing to drop
      {"#3 % 4", 1},                  // a "%" inside stays an operator
      {"100%", 100},       {"%", 0},  // nothing left to evaluate
      {"@ + #3", 31},                 // "@" is the current value set by 212
      {"#7 = @ * 2%", 20},
  };
  Call(212, {10});
  EXPECT_EQ(context->current_value(), 10);
  for (const auto& e : evaluations) {
    Put(200, e.text, std::strlen(e.text) + 1);
    EXPECT_EQ(Call(213, {200}), e.value) << e.text;
  }
  EXPECT_EQ(Call(210, {7}), 20);  // the assignment in the text reached the variable

  // A text cut by the end of the data area is evaluated as far as it goes;
  // an address that resolves to nothing gives 0.
  Put(LastFitting(3), "#3%", 3);
  EXPECT_EQ(Call(213, {LastFitting(3)}), 21);
  EXPECT_EQ(Call(213, {0x7FFFFFF0u}), 0);
}

TEST_F(ScriptNatives, BackupGivesEveryVariableBackItsValue) {
  Call(209, {8});
  for (uint32_t i = 0; i < 8; ++i) Call(211, {i, 100 + i});
  Call(609, {});
  const char change[] = "#0 = #3 = #7 = 99";
  Put(200, change, sizeof change);
  Call(213, {200});
  Call(211, {5, 1234});
  EXPECT_EQ(Call(210, {7}), 99);
  Context(task)->set_changed(false);
  Call(610, {});
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(Call(210, {i}), static_cast<int32_t>(100 + i)) << i;
  EXPECT_TRUE(Context(task)->changed());

  // A second restore without a new backup gives the same values again.
  Call(211, {2, 0});
  Call(610, {});
  EXPECT_EQ(Call(210, {2}), 102);
}

TEST_F(ScriptNatives, AChildBorrowsTheContextWithItsBackup) {
  Call(209, {4});
  tree.AddScript("child", ".globals 64\nend\n");
  const int32_t child_id = tree.NewScriptTask(id);
  tree.Start(child_id, "child");
  tree.Frame();
  qnTaskScript* child = tree.Script(child_id);
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(Context(child), Context(task));
  EXPECT_TRUE(child->expression_context().borrowed);

  Call(209, {50}, child);  // borrowed counts as having one
  EXPECT_EQ(Context(child), Context(task));
  Call(211, {1, 11});
  Call(609, {});              // the parent takes the backup
  Call(211, {1, 22}, child);  // the child changes the shared variable
  EXPECT_EQ(Call(210, {1}), 22);
  Call(610, {}, child);  // and restores the parent's backup
  EXPECT_EQ(Call(210, {1}), 11);

  // The child's end leaves the parent's context alive.
  tree.SendFrom(0, child_id, kTaskMsgDelete);
  tree.Frame();
  tree.Frame();
  EXPECT_EQ(Call(210, {1}), 11);
}

TEST_F(ScriptNatives, AContextTooLargeForAnyGameIsRefused) {
  Call(209, {0x7FFFFFFFu});
  Call(209, {0xFFFFFFFFu});  // a negative count
  EXPECT_EQ(task->expression_context().object, nullptr);
  Call(209, {0});
  ASSERT_NE(Context(task), nullptr);
  EXPECT_EQ(Call(210, {0}), 0);
}

pf::Matrix Sample() {
  pf::Matrix m;
  const float v[16] = {1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 5, 6, 7, 1};
  std::memcpy(m.m, v, sizeof v);
  return m;
}

void ExpectNear(const pf::Matrix& a, const pf::Matrix& b, const char* what) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-4f) << what << " " << i << "," << j;
}

TEST_F(ScriptNatives, MatrixProductsInTheirOrder) {
  const pf::Matrix start = Sample();
  pf::Matrix expected, step;

  Put(300, &start, 64);
  Call(204, {300, qn::FloatBits(0.7f), 0, 0});
  pf::MatrixMultiply(&expected, &start, pf::MatrixRotationX(&step, 0.7f));
  ExpectNear(Get<pf::Matrix>(300), expected, "(a, 0, 0) is one rotation about X");

  Put(300, &start, 64);
  Call(204, {300, qn::FloatBits(0.1f), qn::FloatBits(0.2f), qn::FloatBits(0.3f)});
  expected = start;
  pf::MatrixMultiply(&expected, &expected, pf::MatrixRotationX(&step, 0.1f));
  pf::MatrixMultiply(&expected, &expected, pf::MatrixRotationY(&step, 0.2f));
  pf::MatrixMultiply(&expected, &expected, pf::MatrixRotationZ(&step, 0.3f));
  ExpectNear(Get<pf::Matrix>(300), expected, "X, then Y, then Z");

  // A translation multiplied on the right moves the fourth row.
  Put(300, &start, 64);
  Call(205, {300, qn::FloatBits(1), qn::FloatBits(2), qn::FloatBits(3)});
  pf::MatrixMultiply(&expected, &start, pf::MatrixTranslation(&step, 1, 2, 3));
  ExpectNear(Get<pf::Matrix>(300), expected, "translation");
  EXPECT_FLOAT_EQ(Get<pf::Matrix>(300).m[3][0], 6.0f);

  Put(300, &start, 64);
  Call(206, {300, qn::FloatBits(2), qn::FloatBits(3), qn::FloatBits(4)});
  pf::MatrixMultiply(&expected, &start, pf::MatrixScaling(&step, 2, 3, 4));
  ExpectNear(Get<pf::Matrix>(300), expected, "scaling");
  EXPECT_FLOAT_EQ(Get<pf::Matrix>(300).m[3][2], 28.0f);
}

TEST_F(ScriptNatives, MatrixIdentityInverseAndCopy) {
  const pf::Matrix start = Sample();
  pf::Matrix identity;
  pf::MatrixIdentity(&identity);

  Put(300, &start, 64);
  Call(350, {300});
  pf::Matrix product;
  const pf::Matrix inverse = Get<pf::Matrix>(300);
  pf::MatrixMultiply(&product, &start, &inverse);
  ExpectNear(product, identity, "m x inverse(m)");
  const pf::Matrix zero{};
  Put(300, &zero, 64);
  Call(350, {300});
  ExpectNear(Get<pf::Matrix>(300), zero, "a singular matrix stays");

  Put(300, &start, 64);
  Call(351, {400, 300});
  ExpectNear(Get<pf::Matrix>(400), start, "copy");
  Call(351, {332, 300});  // overlapping ranges copy the source as it was
  ExpectNear(Get<pf::Matrix>(332), start, "overlapping copy");
  Call(207, {400});
  ExpectNear(Get<pf::Matrix>(400), identity, "identity");
}

TEST_F(ScriptNatives, MatrixAddressesThatDoNotHoldAWholeMatrixChangeNothing) {
  const uint32_t short_end = LastFitting(64) + 4;  // 60 bytes left
  std::vector<uint8_t> pattern(60, 0xAB);
  Put(short_end, pattern.data(), pattern.size());
  const pf::Matrix start = Sample();
  Put(300, &start, 64);

  Call(204, {short_end, qn::FloatBits(1), qn::FloatBits(1), qn::FloatBits(1)});
  Call(205, {short_end, qn::FloatBits(1), qn::FloatBits(1), qn::FloatBits(1)});
  Call(206, {short_end, qn::FloatBits(2), qn::FloatBits(2), qn::FloatBits(2)});
  Call(207, {short_end});
  Call(350, {short_end});
  Call(351, {short_end, 300});
  std::vector<uint8_t> after(60);
  ASSERT_TRUE(vm->ReadRange(short_end, after.data(), after.size()));
  EXPECT_EQ(after, pattern);

  Call(351, {300, short_end});  // a source that is not whole copies nothing
  Call(351, {300, 0x7FFFFFF0u});
  ExpectNear(Get<pf::Matrix>(300), start, "destination untouched");
}

TEST_F(ScriptNatives, EffectSetupSendsTheTypesMessageWithACopyOfItsRecord) {
  uint8_t block[64];
  for (int i = 0; i < 64; ++i) block[i] = static_cast<uint8_t>(i + 1);
  Put(500, block, sizeof block);
  const struct {
    int32_t type;
    qvrtest::TestMessage message;
  } cases[] = {{17, 227}, {18, 225}, {19, 228}, {20, 229}, {21, 230}, {22, 231}, {23, 232}, {24, 233},
               {25, 234}, {26, 236}, {27, 237}, {28, 238}, {29, 236}, {30, 239}, {31, 240}};
  for (const auto& c : cases) {
    received.clear();
    const uint32_t effect = Effect(c.type);
    Call(196, {effect, 500});
    ASSERT_EQ(received.size(), 1u) << c.type;
    const Received& r = received[0];
    EXPECT_EQ(r.type, c.message) << c.type;
    EXPECT_EQ(r.target, static_cast<int32_t>(effect));
    EXPECT_EQ(r.sender, id);
    EXPECT_EQ(r.p1, 0);
    ASSERT_NE(r.p2, nullptr) << c.type;
    EXPECT_EQ(vm->MakeAddress(r.p2), qn::kScriptNoAddress) << "a copy, not script memory: " << c.type;
    EXPECT_EQ(r.block, Bytes(block, RecordSize(c.message, c.type))) << c.type;
  }
}

TEST_F(ScriptNatives, EffectRecordsMustLieWholeInScriptMemory) {
  // Placed so that exactly the record fits before the end of the data area
  // it is sent; one byte further it is not.
  const struct {
    int32_t type;
    uint32_t native;
    uint32_t size;
  } cases[] = {{kTaskTypeEffRaster, 196, 20},    {kTaskTypeEffRainDrop, 196, 40}, {kTaskTypeEffGlassBreak, 196, 12},
               {kTaskTypeEff2DWipe, 196, 56},    {kTaskTypeEff2DFade, 196, 44},   {kTaskTypeEff2DWipeAlpha, 196, 48},
               {kTaskTypeEff2DWipe2, 196, 56},   {kTaskTypeEff2DWipe3, 196, 60},  {kTaskTypeEff2DWipeAlpha3, 196, 52},
               {kTaskTypeEffRaster, 201, 20},    {kTaskTypeEff2DWipe, 202, 56},   {kTaskTypeEff2DFade, 202, 44},
               {kTaskTypeEffUnderWater, 199, 64}};
  for (const auto& c : cases) {
    const uint32_t effect = Effect(c.type);
    std::vector<uint8_t> tail(c.size);
    for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<uint8_t>(0xF0 - i);
    Put(LastFitting(c.size), tail.data(), tail.size());
    auto call = [&](uint32_t address) {
      if (c.native == 201) return Call(201, {effect, 0, address});
      return Call(c.native, {effect, address});
    };
    received.clear();
    call(LastFitting(c.size) + 1);
    call(0x7FFFFFF0u);
    EXPECT_TRUE(received.empty()) << c.native << " type " << c.type;
    call(LastFitting(c.size));
    ASSERT_EQ(received.size(), 1u) << c.native << " type " << c.type;
    EXPECT_EQ(received[0].block, tail) << c.native << " type " << c.type;
  }

  // The classes that read no record still need an address that resolves.
  const uint32_t hydro = Effect(kTaskTypeEffHydro);
  received.clear();
  Call(196, {hydro, 0x7FFFFFF0u});
  Call(201, {hydro, 0, 0x7FFFFFF0u});
  EXPECT_TRUE(received.empty());
  Call(196, {hydro, LastFitting(1)});
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].type, 234);
}

TEST_F(ScriptNatives, EffectControlMessages) {
  uint8_t block[64];
  for (int i = 0; i < 64; ++i) block[i] = static_cast<uint8_t>(200 - i);
  Put(500, block, sizeof block);
  const uint32_t raster = Effect(kTaskTypeEffRaster);
  const uint32_t hydro = Effect(kTaskTypeEffHydro);
  const uint32_t wipe = Effect(kTaskTypeEff2DWipe);
  const uint32_t fade = Effect(kTaskTypeEff2DFade);
  const uint32_t alpha = Effect(kTaskTypeEff2DWipeAlpha);
  const uint32_t wipe2 = Effect(kTaskTypeEff2DWipe2);

  EXPECT_EQ(Call(197, {wipe}), kNothing);
  EXPECT_EQ(Call(198, {wipe}), kNothing);
  EXPECT_EQ(Call(203, {wipe}), kNothing);
  EXPECT_EQ(Call(200, {wipe}), 7);  // the task's answer
  Call(199, {alpha, 500});
  Call(201, {raster, 0, 500});
  Call(201, {hydro, 0, 500});
  Call(201, {raster, 1, 500});  // other selectors: nothing
  Call(201, {hydro, 2, 500});
  Call(201, {wipe, 0, 500});  // other types: nothing
  Call(202, {wipe, 500});
  Call(202, {fade, 500});
  Call(202, {alpha, 500});  // only wipes and fades take new images
  Call(202, {wipe2, 500});
  Call(202, {raster, 500});

  const struct {
    uint32_t target;
    int32_t message;
    uint32_t record;
  } expected[] = {{wipe, 219, 0},    {wipe, 220, 0},  {wipe, 223, 0},  {wipe, 221, 0}, {alpha, 224, 64},
                  {raster, 226, 20}, {hydro, 235, 0}, {wipe, 222, 56}, {fade, 222, 44}};
  ASSERT_EQ(received.size(), std::size(expected));
  for (size_t i = 0; i < received.size(); ++i) {
    const Received& r = received[i];
    EXPECT_EQ(r.target, static_cast<int32_t>(expected[i].target)) << i;
    EXPECT_EQ(r.type, expected[i].message) << i;
    EXPECT_EQ(r.sender, id) << i;
    EXPECT_EQ(r.p1, 0) << i;
    EXPECT_EQ(r.block, Bytes(block, expected[i].record)) << i;
    if (expected[i].record > 0) {
      EXPECT_EQ(vm->MakeAddress(r.p2), qn::kScriptNoAddress) << i;
    }
  }
}

TEST_F(ScriptNatives, EffectNativesOnTasksThatAreNoEffects) {
  uint8_t block[64] = {1, 2, 3};
  Put(500, block, sizeof block);
  // No task with the id, the root (id 0, a task that is no effect) and a plain task.
  const uint32_t plain = static_cast<uint32_t>(tree.Create(id, 0));
  for (uint32_t target : {9999u, 0u, plain, static_cast<uint32_t>(id)}) {
    received.clear();
    Call(196, {target, 500});
    Call(201, {target, 0, 500});
    Call(202, {target, 500});
    EXPECT_TRUE(received.empty()) << target;
    EXPECT_EQ(Call(200, {target}), 0) << target;
  }
  // A task that takes the type query without answering is of no type.
  tree.factory.Register(kTaskTypeEffWeather, MakeSilent);
  const uint32_t silent = Effect(kTaskTypeEffWeather);
  received.clear();
  Call(196, {silent, 500});
  Call(201, {silent, 0, 500});
  Call(202, {silent, 500});
  EXPECT_TRUE(received.empty());
  Call(197, {silent});  // the plain messages still go out
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].type, 219);
}

TEST_F(ScriptNatives, StringVariablesSetAndGet) {
  ASSERT_NE(task->string_table().object, nullptr);  // every script task starts with one
  TakeStringsChanged();
  const char name[] = "Alice $str1";
  Put(600, name, sizeof name);
  EXPECT_EQ(Call(276, {3, 600}), kNothing);
  auto* table = static_cast<qnStrVarTable*>(task->string_table().object);
  EXPECT_STREQ(table->Get(3, nullptr), "Alice $str1");  // taken literally
  EXPECT_EQ(TakeStringsChanged(), 1);
  EXPECT_EQ(TakeStringsChanged(), 0);

  // The copy is the text and one NUL: the byte after it stays.
  Put(700, "zzzzzzzzzzzzzzzz", 16);
  EXPECT_EQ(Call(277, {3, 700}), 1);
  EXPECT_EQ(Text(700), "Alice $str1");
  EXPECT_EQ(Get<char>(712), 'z');
  EXPECT_EQ(Call(277, {4, 700}), 0);  // never set: an empty text
  EXPECT_EQ(Get<char>(700), '\0');
  EXPECT_EQ(Get<char>(701), 'l');

  // A destination at the end of the data area gets what fits, on a whole
  // character; an address that resolves to nothing gets nothing.
  const char sjis[] = "ab\x82\xA0";  // "ab" and one double-byte character
  Put(600, sjis, sizeof sjis);
  Call(276, {5, 600});
  Put(LastFitting(4), "yyyy", 4);
  EXPECT_EQ(Call(277, {5, LastFitting(4)}), 1);
  EXPECT_EQ(Text(LastFitting(4)), "ab");
  EXPECT_EQ(Call(277, {5, 0x7FFFFFF0u}), 1);

  // A text address that resolves to nothing sets nothing.
  Call(276, {6, 0x7FFFFFF0u});
  EXPECT_EQ(table->Get(6, nullptr), nullptr);
  EXPECT_EQ(TakeStringsChanged(), 1);  // from variable 5
  EXPECT_EQ(TakeStringsChanged(), 0);
}

TEST_F(ScriptNatives, StringVariablesExpandedInPlace) {
  const char alice[] = "Alice";
  Put(600, alice, sizeof alice);
  Call(276, {3, 600});
  const char nested[] = "$str3!";
  Put(600, nested, sizeof nested);
  Call(276, {9, 600});

  const char text[] = "Hi $str3, $str4! $str 0x$str03 $str9";
  Put(800, text, sizeof text);
  Call(278, {800});
  const std::string expanded = "Hi Alice, ! $str 0xAlice $str3!";  // one level deep
  EXPECT_EQ(Text(800), expanded);
  EXPECT_EQ(Get<char>(800 + static_cast<uint32_t>(expanded.size()) + 1), '\0');  // two NULs

  // The rebuilt text is cut to the space it lies in.
  Put(LastFitting(6), "$str3", 6);
  Call(278, {LastFitting(6)});
  EXPECT_EQ(Text(LastFitting(6)), "Alic");

  // Without a table: 277 gives 0 and 278 leaves the text; 276 makes a table.
  task->string_table().Reset();
  EXPECT_EQ(Call(277, {3, 700}), 0);
  Put(800, text, sizeof text);
  Call(278, {800});
  EXPECT_EQ(Text(800), text);
  Put(600, alice, sizeof alice);
  Call(276, {5, 600});
  ASSERT_NE(task->string_table().object, nullptr);
  EXPECT_EQ(Call(277, {5, 700}), 1);
  EXPECT_EQ(Text(700), "Alice");
}

}  // namespace
