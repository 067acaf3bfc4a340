// 3D-view natives 543-556, 559-563, 573-574, 578-581: the message each sends
// to the view and the records byte for byte (the set-up block, the node
// adjustment with its quaternion, the material colour in both directions),
// the texts cut to their buffers, the empty parent sent as null, and the
// colour bytes held to 0..255.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "core/file_manager_config.h"
#include "script/script_native_table.h"
#include "task/task_numbers.h"
#include "task/view3d_messages.h"
#include "tests/support/scene_task_fakes.h"

namespace view3d_natives_test {

using qvrtest::SceneMessage;
using qvrtest::SceneTaskTree;

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// The settings' categories as a game names them: pictures in "IMAGE" as .hg3.
class View3DNativeCategories : public qnFileManagerConfig {
 public:
  std::string GetGameCode() const override { return "VIEWTEST"; }
  int FindResourceCategory(const char* name, const char*) const override {
    return knows_image && name && std::strcmp(name, "image") == 0 ? 0 : -1;
  }
  bool knows_image = true;
  const qnResourceCategory* GetResourceCategory(int index) const override { return index == 0 ? &image_ : nullptr; }

  View3DNativeCategories() {
    std::strcpy(image_.int_, "IMAGE");
    std::strcpy(image_.ext, "hg3");
    std::strcpy(image_.name, "image");
  }

 private:
  qnResourceCategory image_{};
};

class View3DNatives : public ::testing::Test {
 protected:
  static constexpr uint32_t kText = 100, kText2 = 400;

  View3DNatives() {
    host = tree.NewHost(4096);
    view = tree.Create(0, kTaskType3DView, "view");
    // Texts where the messages carry them; the other words are values.
    for (qnTaskMessageType type : {k3DMsgLoad, k3DMsgSetTexture}) tree.Rule(kTaskType3DView, type, {.p2_text = true});
    for (qvrtest::TestMessage type : {k3DMsgLoadUnder, k3DMsgMoveNode, k3DMsgReparentNode, k3DMsgSetParameter})
      tree.Rule(kTaskType3DView, type, {.p2_text = true, .p1_text = true});
    for (qvrtest::TestMessage type : {k3DMsgSetVisible, k3DMsgIsVisible, k3DMsgSelectCamera, k3DMsgPlayAnimation,
                                      k3DMsgIsAnimating, k3DMsgSeekAnimation, k3DMsgAnimationPosition})
      tree.Rule(kTaskType3DView, type, {.p1_text = true});
    tree.Rule(kTaskType3DView, k3DMsgSetup, {.p2_bytes = sizeof(qn3D_ViewSetupRecord)});
    for (qvrtest::TestMessage type : {k3DMsgAdjustNode, k3DMsgUnansweredAdjust})
      tree.Rule(kTaskType3DView, type, {.p2_bytes = sizeof(qn3D_NodeAdjustRecord), .p1_text = true});
    for (qvrtest::TestMessage type : {k3DMsgSetMaterialColor, k3DMsgGetMaterialColor})
      tree.Rule(kTaskType3DView, type, {.p2_bytes = 16, .p1_text = true});
    files.SetConfig(&categories);
  }
  qnScriptVm& vm() { return tree.Vm(host); }
  void Text(uint32_t address, const std::string& text) { ASSERT_TRUE(vm().WriteText(address, text.c_str())); }
  void Floats(uint32_t address, std::vector<float> values) {
    ASSERT_TRUE(vm().WriteRange(address, values.data(), values.size() * sizeof(float)));
  }
  SceneMessage One(uint32_t native, std::vector<uint32_t> args) {
    args.insert(args.begin(), uint32_t(view));
    return tree.CallOne(host, native, std::move(args));
  }

  View3DNativeCategories categories;
  qnFileManager files;
  SceneTaskTree tree;
  int32_t host = -1;
  int32_t view = -1;
};

TEST_F(View3DNatives, EveryNumberOfTheFamilyIsBuilt) {
  std::vector<uint32_t> numbers;
  for (uint32_t n = 543; n <= 556; ++n) numbers.push_back(n);
  for (uint32_t n = 559; n <= 563; ++n) numbers.push_back(n);
  for (uint32_t n : {573u, 574u, 578u, 579u, 580u, 581u}) numbers.push_back(n);
  for (uint32_t n : numbers) EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
}

TEST_F(View3DNatives, OpenSendsTheSetUpBlockThenLoadsTheScene) {
  Text(kText, "room");
  tree.seen.clear();
  const auto call = tree.Call(host, 543, {uint32_t(view), kText, Bits(2.5f)});
  EXPECT_EQ(call.run_code, qn::kScriptContinue);
  ASSERT_EQ(tree.seen.size(), 2u);
  const SceneMessage& setup = tree.seen[0];
  EXPECT_EQ(setup.type, k3DMsgSetup);
  std::vector<uint8_t> expected(sizeof(qn3D_ViewSetupRecord), 0);
  std::memcpy(expected.data(), "IMAGE", 5);
  std::memcpy(expected.data() + offsetof(qn3D_ViewSetupRecord, extension), "hg3", 3);
  const uint32_t depth = Bits(2.5f);
  std::memcpy(expected.data() + offsetof(qn3D_ViewSetupRecord, depth), &depth, 4);
  EXPECT_EQ(setup.p2_bytes, expected);
  const SceneMessage& load = tree.seen[1];
  EXPECT_EQ(load.type, k3DMsgLoad);
  EXPECT_EQ(load.p1, 0);
  EXPECT_EQ(load.text, "kxs/room");

  // Without the picture category the two names are empty; the load still goes.
  categories.knows_image = false;
  tree.seen.clear();
  tree.Call(host, 543, {uint32_t(view), kText, Bits(1.0f)});
  ASSERT_EQ(tree.seen.size(), 2u);
  std::vector<uint8_t> bare(sizeof(qn3D_ViewSetupRecord), 0);
  const uint32_t one = Bits(1.0f);
  std::memcpy(bare.data() + offsetof(qn3D_ViewSetupRecord, depth), &one, 4);
  EXPECT_EQ(tree.seen[0].p2_bytes, bare);
  EXPECT_EQ(tree.seen[1].text, "kxs/room");
}

TEST_F(View3DNatives, LoadUnderANodeSendsTheModelPathAndTheNodeName) {
  Text(kText, "arm");
  Text(kText2, "hand");
  const auto m = One(544, {9, kText, kText2});
  EXPECT_EQ(m.type, k3DMsgLoadUnder);
  EXPECT_EQ(m.p1_text, "kx3/hand");
  EXPECT_EQ(m.text, "arm");
}

TEST_F(View3DNatives, ValueMessagesCarryTheirWords) {
  const uint32_t v = uint32_t(view);
  tree.ExpectMessages(
      host, view,
      {{545, {7}, k3DMsgRemoveNode, 7, 0},
       {546, {5}, k3DMsgUnansweredValue, 0, 5},
       {548, {0}, k3DMsgSetDrawEnabled, 0, 0},
       {548, {1}, k3DMsgSetDrawEnabled, 0, 1},
       {573, {0}, k3DMsgClearTexture, 0, 0},
       {581, {}, k3DMsgUpdateNow},
       // Near keeps its low 16 bits; far is shifted into the high ones.
       {578, {0x80FF4020u, 0x12345u, 900}, k3DMsgSetFog, intptr_t((900 << 16) | 0x2345), int32_t(0x80FF4020u)},
       {578, {0, 40, 0x1FFFFu}, k3DMsgSetFog, int32_t(0xFFFF0028u), 0}});
  tree.answers[k3DMsgDrawEnabled] = [](intptr_t, intptr_t, intptr_t* out) { *out = 1; };
  EXPECT_EQ(tree.Call(host, 549, {v}).result, 1u);
}

TEST_F(View3DNatives, NodeMessagesCarryTheExpandedReference) {
  Text(kText, "car.dae:wheel");
  struct Case {
    uint32_t native;
    std::vector<uint32_t> more;  // after the text
    qvrtest::TestMessage type;
    intptr_t p2;
  } cases[] = {{547, {}, k3DMsgSelectCamera, 0},       {550, {1}, k3DMsgSetVisible, 1},
               {553, {120}, k3DMsgPlayAnimation, 120}, {556, {30}, k3DMsgSeekAnimation, 30},
               {551, {}, k3DMsgIsVisible, 0},          {554, {}, k3DMsgIsAnimating, 0},
               {555, {}, k3DMsgAnimationPosition, 0}};
  for (const Case& c : cases) {
    std::vector<uint32_t> args{uint32_t(view), kText};
    args.insert(args.end(), c.more.begin(), c.more.end());
    tree.seen.clear();
    tree.Call(host, c.native, args);
    ASSERT_EQ(tree.seen.size(), 1u) << c.native;
    EXPECT_EQ(tree.seen[0].type, c.type) << c.native;
    EXPECT_EQ(tree.seen[0].p1_text, "car.dae:wheel") << c.native;
    EXPECT_EQ(tree.seen[0].p2, c.p2) << c.native;
  }
}

TEST_F(View3DNatives, QuestionsPushTheViewsAnswerAndZeroWithoutOne) {
  Text(kText, "wheel");
  const uint32_t v = uint32_t(view);
  for (uint32_t native : {551u, 554u, 555u}) EXPECT_EQ(tree.Call(host, native, {v, kText}).result, 0u) << native;
  tree.answers[k3DMsgIsVisible] = [](intptr_t, intptr_t, intptr_t* out) { *out = 1; };
  tree.answers[k3DMsgIsAnimating] = [](intptr_t, intptr_t, intptr_t* out) { *out = 1; };
  tree.answers[k3DMsgAnimationPosition] = [](intptr_t, intptr_t, intptr_t* out) { *out = 77; };
  EXPECT_EQ(tree.Call(host, 551, {v, kText}).result, 1u);
  EXPECT_EQ(tree.Call(host, 554, {v, kText}).result, 1u);
  EXPECT_EQ(tree.Call(host, 555, {v, kText}).result, 77u);
}

TEST_F(View3DNatives, TwoTextsGoInBuffersOfTheirSizesAndAnEmptyParentAsNull) {
  const std::string long_text(100, 'n');
  Text(kText, long_text);
  Text(kText2, "");
  struct Case {
    uint32_t native;
    qvrtest::TestMessage type;
    size_t first, second;  // characters kept of each text
    bool empty_second_is_null;
  } cases[] = {{552, k3DMsgMoveNode, 63, 63, true},
               {559, k3DMsgMoveNode, 31, 31, true},
               {562, k3DMsgReparentNode, 31, 63, false}};
  for (const Case& c : cases) {
    Text(kText2, "");
    auto m = One(c.native, {kText, kText2});
    EXPECT_EQ(m.type, c.type) << c.native;
    EXPECT_EQ(m.p1_text, long_text.substr(0, c.first)) << c.native;
    if (c.empty_second_is_null) {
      EXPECT_EQ(m.p2, 0) << c.native << ": an empty parent text goes as null";
    } else {
      EXPECT_NE(m.p2, 0) << c.native;
      EXPECT_EQ(m.text, "") << c.native;
    }
    Text(kText2, long_text);
    m = One(c.native, {kText, kText2});
    EXPECT_EQ(m.text, long_text.substr(0, c.second)) << c.native;
  }
}

TEST_F(View3DNatives, NodeAdjustCopiesBothVectorsAndTurnsTheMatrixIntoItsQuaternion) {
  Text(kText, std::string(40, 'w'));
  Floats(600, {1, 2, 3, 9});
  Floats(616, {4, 5, 6, 8});
  const float h = std::sqrt(0.5f);
  struct Case {
    std::vector<float> matrix;  // rows, as scripts keep them (row vectors)
    float q[4];
  } cases[] = {
      // A quarter turn about z.
      {{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, h, h}},
      // A third of a turn about (1, 1, 1): x to y, y to z, z to x.
      {{0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f}},
      {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0, 1}},
  };
  for (uint32_t native : {560u, 561u}) {
    for (const Case& c : cases) {
      Floats(640, c.matrix);
      const auto m = One(native, {kText, 600, 616, 640});
      EXPECT_EQ(m.type, native == 560 ? k3DMsgAdjustNode : k3DMsgUnansweredAdjust);
      EXPECT_EQ(m.p1_text, std::string(31, 'w'));
      const auto words = m.P2As<float>();
      ASSERT_EQ(words.size(), 12u);
      const std::vector<float> vectors(words.begin(), words.begin() + 8);
      EXPECT_EQ(vectors, (std::vector<float>{1, 2, 3, 9, 4, 5, 6, 8})) << "the 16 bytes at each address";
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(words[8 + i], c.q[i], 1e-6f) << native << " component " << i;
    }
  }
}

TEST_F(View3DNatives, NodeAdjustSendsNothingUnlessAllThreeBlocksAreInScriptMemory) {
  Text(kText, "wheel");
  // Nowhere, and a matrix that starts in the data but runs past its end.
  const uint32_t data_size = vm().Resolve(0).size;
  ASSERT_GT(data_size, 704u);
  const uint32_t v = uint32_t(view), nowhere = 0x7FFFFFF0u, straddling = data_size - 8;
  const std::vector<std::vector<uint32_t>> addresses = {
      {nowhere, 616, 640}, {600, nowhere, 640}, {600, 616, nowhere}, {600, 616, straddling}, {0xFFFFFFF8u, 616, 640}};
  for (uint32_t native : {560u, 561u}) {
    for (const auto& a : addresses) {
      tree.seen.clear();
      tree.Call(host, native, {v, kText, a[0], a[1], a[2]});
      EXPECT_TRUE(tree.seen.empty()) << native << " " << a[0] << " " << a[1] << " " << a[2];
    }
  }
}

TEST_F(View3DNatives, TextureAndParameterTexts) {
  Text(kText, std::string(50, 't'));
  auto m = One(563, {0, kText});
  EXPECT_EQ(m.type, k3DMsgSetTexture);
  EXPECT_EQ(m.p1, 0);
  EXPECT_EQ(m.text, std::string(31, 't'));

  Text(kText, std::string(80, 'p'));
  Text(kText2, "Chrome");
  m = One(574, {kText, kText2});
  EXPECT_EQ(m.type, k3DMsgSetParameter);
  EXPECT_EQ(m.p1_text, std::string(63, 'p'));
  EXPECT_EQ(m.text, "Chrome");
}

TEST_F(View3DNatives, MaterialColourGoesAsFourFractionsLowestByteFirst) {
  Text(kText, "paint");
  const auto m = One(579, {kText, 0x80FF0000u});
  EXPECT_EQ(m.type, k3DMsgSetMaterialColor);
  EXPECT_EQ(m.p1_text, "paint");
  const auto f = m.P2As<float>();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_EQ(f[1], 0.0f);
  EXPECT_EQ(f[2], 1.0f);
  EXPECT_NEAR(f[3], 0.502f, 0.001f);
}

TEST_F(View3DNatives, MaterialColourComesBackAsBytesHeldToTheirRange) {
  Text(kText, "paint");
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float colour[4];
    uint32_t packed;
  } cases[] = {
      {{0.0f, 1.0f, 0.5f, 0.999f}, 0xFE7FFF00u},
      {{-0.5f, 2.0f, 1.0f, 0.2f}, 0x33FFFF00u},
      {{nan, inf, -inf, 1e30f}, 0xFF00FF00u},
  };
  for (const Case& c : cases) {
    tree.answers[k3DMsgGetMaterialColor] = [&c](intptr_t, intptr_t p2, intptr_t*) {
      std::memcpy(TaskParamPtr<void>(p2), c.colour, 16);
    };
    tree.seen.clear();
    const auto call = tree.Call(host, 580, {uint32_t(view), kText});
    EXPECT_EQ(call.run_code, qn::kScriptPushContinue);
    EXPECT_EQ(call.result, c.packed) << std::hex << c.packed;
    ASSERT_EQ(tree.seen.size(), 1u);
    EXPECT_EQ(tree.seen[0].p1_text, "paint");
    EXPECT_EQ(tree.seen[0].P2As<float>(), (std::vector<float>{0, 0, 0, 0})) << "the view gets zeros to fill";
  }
  tree.answers.erase(k3DMsgGetMaterialColor);
  EXPECT_EQ(tree.Call(host, 580, {uint32_t(view), kText}).result, 0u) << "no answer: the zeros";
}

}  // namespace view3d_natives_test
