// Plane and button natives: the message and record each sends (plane
// descriptions, the piece permutation of 467, the cell-grid blocks of 398
// and 399, {x, y, old z} for 85 and 88), outputs written through checked
// script addresses, the alpha clamp, the task id 0 rule, and the hit mask
// named through the handle table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/handle_table.h"
#include "graphics/image_handle.h"
#include "script/script_float.h"
#include "script/script_native.h"
#include "script/script_native_table.h"
#include "task/input_task.h"
#include "task/task_numbers.h"
#include "tests/support/scene_task_fakes.h"

namespace {

using qvrtest::SceneMessage;
using qvrtest::SceneTaskTree;

using qn::AsFloat;
using qn::FloatBits;

// Calls the plane and button natives on a script host and compares the messages they send, by
// number and by the raw words of their records. The constructor creates one plane and one button
// task, tells the tree how much memory each message's parameters point at, and sets replies for
// the natives that read a plane's state. Tests place input in script memory with Put, call a
// native, then look at the returned message, at tree.seen, or at the script memory the native
// wrote. Because tree.seen keeps growing, it is cleared before messages are counted or indexed.
class PlaneNatives : public ::testing::Test {
 protected:
  PlaneNatives() {
    host = tree.NewHost();
    plane = tree.Create(0, kTaskTypeSimplePlane, "plane");
    button = tree.Create(0, kTaskTypeButton, "button");
    const int32_t p = kTaskTypeSimplePlane;
    tree.Rule(p, 36, {.p2_bytes = 32});
    tree.Rule(p, 37, {.p2_bytes = 32});
    tree.Rule(p, 39, {.p2_bytes = 40});
    for (qvrtest::TestMessage type : {42, 44, 46, 48}) tree.Rule(p, type, {.p2_bytes = 12});
    tree.Rule(p, 50, {.p2_bytes = 64});
    tree.Rule(p, 58, {.p2_bytes = 16});
    for (qvrtest::TestMessage type : {61, 62, 63}) tree.Rule(p, type, {.p2_text = true});
    // Here p1 is the pointer: 12 words of 4 bytes. The plain value travels in p2.
    tree.Rule(p, 64, {.p1_bytes = 48});
    tree.Rule(p, 71, {.p2_bytes = 52});
    tree.Rule(p, 72, {.p2_bytes = 128});
    // The size depends on the message: p1 counts the pieces and each takes 80 bytes, so two pieces
    // give 160 bytes or 40 words.
    tree.Rule(p, 75, {.p2_bytes_per_p1 = 80});
    // Set for the button type alone. A plane also receives a message 76, from native 95, whose p2
    // is a plain number.
    tree.Rule(kTaskTypeButton, 76, {.p2_bytes = 24});
    // The plane's origin and translation, as a plane with geometry answers.
    tree.answers[54] = [](intptr_t, intptr_t p2, intptr_t*) {
      // The three components differ, so a test can tell which were kept and which replaced.
      const float origin[3] = {1.5f, 2.5f, 9.0f};
      std::memcpy(TaskParamPtr<void>(p2), origin, 12);
    };
    tree.answers[55] = [](intptr_t, intptr_t p2, intptr_t*) {
      const float at[3] = {10.f, 20.f, 30.f};
      std::memcpy(TaskParamPtr<void>(p2), at, 12);
    };
    // This message and the next return values through both p1 and p2, each a pointer to be filled.
    tree.answers[67] = [](intptr_t p1, intptr_t p2, intptr_t*) {
      *TaskParamPtr<float>(p1) = 640.f;
      *TaskParamPtr<float>(p2) = 480.f;
    };
    tree.answers[68] = [](intptr_t p1, intptr_t p2, intptr_t*) {
      const float near_corner[3] = {-4.f, -8.f, 0.f}, far_corner[3] = {60.f, 70.f, 0.f};
      std::memcpy(TaskParamPtr<void>(p1), near_corner, 12);
      std::memcpy(TaskParamPtr<void>(p2), far_corner, 12);
    };
  }
  qnScriptVm& vm() { return tree.Vm(host); }
  void Put(uint32_t address, uint32_t word) { vm().WriteRange(address, &word, 4); }
  uint32_t Get(uint32_t address) { return tree.Word(host, address); }
  // For natives expected to send a single message. Natives 85 and 88 send two, so their test uses
  // tree.Call and reads tree.seen.
  SceneMessage One(uint32_t native, std::vector<uint32_t> args) { return tree.CallOne(host, native, std::move(args)); }

  SceneTaskTree tree;
  int32_t host = -1;
  int32_t plane = -1;
  int32_t button = -1;
};

TEST_F(PlaneNatives, PlaneDescriptionsAndFiles) {
  const uint32_t p = uint32_t(plane), w = FloatBits(320.f), h = FloatBits(240.f);
  auto m = One(78, {p, w, h});
  EXPECT_EQ(m.type, 36);
  // Eight words, 32 bytes: width and height follow three zeros. 78 supplies the last three words
  // itself, while 79 takes its final word from the script.
  EXPECT_EQ(m.P2As<uint32_t>(), (std::vector<uint32_t>{0, 0, 0, w, h, 32, 1, 0xFFFFFFFFu}));
  m = One(79, {p, w, h, 0x80FF0000u});
  EXPECT_EQ(m.type, 37);
  EXPECT_EQ(m.P2As<uint32_t>(), (std::vector<uint32_t>{0, 0, 0, w, h, 0, 0, 0x80FF0000u}));
  m = One(433, {p, w, h, 3, 2});
  EXPECT_EQ(m.type, 39);
  // Ten words, 40 bytes; the script's 3 and 2 come last, after three zeros.
  EXPECT_EQ(m.P2As<uint32_t>(), (std::vector<uint32_t>{0, 0, 0, w, h, 0, 0, 0, 3, 2}));
  EXPECT_EQ(One(80, {p}).type, 38);
  EXPECT_EQ(One(83, {p}).type, 60);

  // The part in brackets names the address whose word fills the %d: 5 stored at 96 makes "mesh5".
  // The native then adds a folder, kx2 for 81 and 82 and kx3 for 346.
  vm().WriteText(100, "mesh%d[G96]");
  Put(96, 5);
  m = One(81, {p, 100});
  EXPECT_EQ(m.type, 61);
  EXPECT_EQ(m.text, "kx2/mesh5");
  m = One(82, {p, 100});
  EXPECT_EQ(m.type, 62);
  EXPECT_EQ(m.text, "kx2/mesh5");
  m = One(346, {p, 100, 77});
  EXPECT_EQ(m.type, 63);
  EXPECT_EQ(m.p1, 77);
  EXPECT_EQ(m.text, "kx3/mesh5");
}

TEST_F(PlaneNatives, MeshPiecesFollowTheWordPermutation) {
  // Two source records whose words are 100 * record + word.
  for (uint32_t r = 0; r < 2; ++r)
    for (uint32_t w = 0; w < 16; ++w) Put(1024 + r * 64 + w * 4, 100 * r + w);
  // Sixteen source words become a piece of twenty: the record's index, the sixteen words in a new
  // order, and zeros at positions 5, 11 and 17. The second record makes this readable, since its
  // words start at 100: its piece begins 1, 100, 101, 104, 107, 0.
  const auto m = One(467, {uint32_t(plane), 1024, 2});
  EXPECT_EQ(m.type, 75);
  EXPECT_EQ(m.p1, 2);
  const std::vector<uint32_t> expected = {0,   0,   1,   4, 7,   0,   10,  13,  2,   5,   8,   0,  11,  14,
                                          3,   6,   9,   0, 12,  15,  1,   100, 101, 104, 107, 0,  110, 113,
                                          102, 105, 108, 0, 111, 114, 103, 106, 109, 0,   112, 115};
  EXPECT_EQ(m.P2As<uint32_t>(), expected);

  // Counts of 0 or below, and sources that do not lie in script memory
  // (including a count too large for any memory), send nothing.
  tree.seen.clear();
  // 0x04000001 records of 64 bytes come to 0x100000040, which wraps to 64 in 32 bits and would
  // look like a single record that fits. A count of 100 needs 6400 bytes from 1024 on, which must
  // run past the end of the data.
  for (uint32_t count : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x04000001u, 100u})
    tree.Call(host, 467, {uint32_t(plane), 1024, count});
  // One byte too few: 63 remain where a record needs 64.
  tree.Call(host, 467, {uint32_t(plane), vm().data_size() - 63, 1});
  EXPECT_TRUE(tree.seen.empty());
}

TEST_F(PlaneNatives, PlacementMessagesCarryTheirVectors) {
  const uint32_t p = uint32_t(plane), x = FloatBits(1.f), y = FloatBits(-2.f), z = FloatBits(0.25f);
  struct Case {
    uint32_t native;
    // Includes the task id, unlike the rows given to ExpectMessages.
    std::vector<uint32_t> args;
    int32_t type;
    intptr_t p1, p3;
    std::vector<uint32_t> record;
  };
  // Native 93 passes 2 as its last argument, which separates p1, where that argument goes, from
  // p3, which is 1. The record of 101 has a fourth component of 1.0 after the vector.
  const Case cases[] = {
      {84, {p, x, y, z, 1}, 44, 1, 1, {x, y, z}},
      {90, {p, x, y, z}, 46, 0, 0, {x, y, z}},
      {93, {p, x, y, z, 2}, 48, 2, 1, {x, y, z}},
      {101, {p, x, y, z, 1}, 58, 1, 0, {x, y, z, FloatBits(1.f)}},
  };
  for (const Case& c : cases) {
    const auto m = One(c.native, c.args);
    EXPECT_EQ(m.type, c.type) << c.native;
    EXPECT_EQ(m.p1, c.p1) << c.native;
    EXPECT_EQ(m.p3, c.p3) << c.native;
    EXPECT_EQ(m.P2As<uint32_t>(), c.record) << c.native;
  }
}

TEST_F(PlaneNatives, OriginSettersKeepTheOtherComponents) {
  tree.seen.clear();
  // 85 changes x and y alone. It first asks for the origin with message 54, gets (1.5, 2.5, 9),
  // and sends (7, 8, 9) with message 42. The last argument reaches p1 of both messages, so the
  // value read and the value written belong together.
  tree.Call(host, 85, {uint32_t(plane), FloatBits(7.f), FloatBits(8.f), 1});
  ASSERT_EQ(tree.seen.size(), 2u);
  EXPECT_EQ(tree.seen[0].type, 54);
  EXPECT_EQ(tree.seen[0].p1, 1);
  EXPECT_EQ(tree.seen[1].type, 42);
  EXPECT_EQ(tree.seen[1].p1, 1);
  EXPECT_EQ(tree.seen[1].p3, 1);
  EXPECT_EQ(tree.seen[1].P2As<float>(), (std::vector<float>{7.f, 8.f, 9.f}));

  tree.seen.clear();
  // The reverse case: 88 replaces z and keeps x and y from the reply, giving (1.5, 2.5, -3).
  tree.Call(host, 88, {uint32_t(plane), FloatBits(-3.f)});
  ASSERT_EQ(tree.seen.size(), 2u);
  EXPECT_EQ(tree.seen[1].type, 42);
  EXPECT_EQ(tree.seen[1].P2As<float>(), (std::vector<float>{1.5f, 2.5f, -3.f}));
}

TEST_F(PlaneNatives, ReadsAreWrittenThroughCheckedAddresses) {
  const uint32_t p = uint32_t(plane), outside = 0x7FFFFFF0u;
  // The plane answers with three components, but 86 stores two; z is what 89 pushes.
  tree.Call(host, 86, {p, 200, 204, 0});
  EXPECT_EQ(AsFloat(Get(200)), 1.5f);
  EXPECT_EQ(AsFloat(Get(204)), 2.5f);
  // One address outside script memory: the others are still written.
  tree.Call(host, 87, {p, 300, outside, 308, 1});
  EXPECT_EQ(AsFloat(Get(300)), 10.f);
  EXPECT_EQ(AsFloat(Get(308)), 30.f);
  // The last argument of 87 is handed on in p1 of the query.
  EXPECT_EQ(tree.Of(55).back().p1, 1);
  tree.Call(host, 343, {p, 400, 404});
  EXPECT_EQ(AsFloat(Get(400)), 640.f);
  EXPECT_EQ(AsFloat(Get(404)), 480.f);
  // Two corners of three components each come back, and the script receives x and y of both, four
  // words in all.
  tree.Call(host, 345, {p, 500, 504, 508, 512});
  EXPECT_EQ(AsFloat(Get(500)), -4.f);
  EXPECT_EQ(AsFloat(Get(504)), -8.f);
  EXPECT_EQ(AsFloat(Get(508)), 60.f);
  EXPECT_EQ(AsFloat(Get(512)), 70.f);

  auto r = tree.Call(host, 89, {p});
  EXPECT_EQ(r.run_code, qn::kScriptPushContinue);
  // The pushed word is the bit pattern of the float, not a rounded integer.
  EXPECT_EQ(AsFloat(r.result), 9.f);

  // A plane that does not answer leaves the script's values as they were.
  const int32_t silent = tree.Create(0, kTaskTypeBase, "no plane");
  // Values other than zero, so that storing an unfilled result would be noticed.
  Put(600, FloatBits(5.f));
  Put(604, FloatBits(6.f));
  tree.Call(host, 86, {uint32_t(silent), 600, 604, 0});
  EXPECT_EQ(AsFloat(Get(600)), 5.f);
  EXPECT_EQ(AsFloat(Get(604)), 6.f);
  // This native has to push something, so without an answer it pushes 0.
  EXPECT_EQ(tree.Call(host, 89, {uint32_t(silent)}).result, 0u);
}

TEST_F(PlaneNatives, AppearanceMatrixAndValues) {
  const uint32_t p = uint32_t(plane);
  for (uint32_t i = 0; i < 16; ++i) Put(700 + i * 4, FloatBits(float(i)));
  auto m = One(344, {p, 700, 1});
  EXPECT_EQ(m.type, 50);
  EXPECT_EQ(m.p1, 1);
  EXPECT_EQ(m.p3, 1);
  std::vector<float> matrix(16);
  for (int i = 0; i < 16; ++i) matrix[size_t(i)] = float(i);
  EXPECT_EQ(m.P2As<float>(), matrix);
  tree.seen.clear();
  // A matrix takes 64 bytes and 60 remain, so the message is dropped whole and no partial matrix
  // is sent.
  tree.Call(host, 344, {p, vm().data_size() - 60, 0});
  EXPECT_TRUE(tree.seen.empty());

  // 94 clamps to 0 through 255: 300 becomes 255 and -5 becomes 0. 402 does not clamp to the
  // nearest value: 3 passes, while 6 and -1 both become 0. In 100 the script's second argument
  // lands in p1 and the colour word in p2.
  tree.ExpectMessages(host, plane,
                      {
                          {92, {1}, 40, 0, 1, 1},
                          {94, {128}, 56, 0, 128, 1},
                          {94, {300}, 56, 0, 255, 1},
                          {94, {-5u}, 56, 0, 0, 1},
                          {100, {0xFF102030u, 1}, 52, 1, int32_t(0xFF102030u)},
                          {402, {3}, 73, 0, 3},
                          {402, {6}, 73, 0, 0},
                          {402, {-1u}, 73, 0, 0},
                          {466, {2}, 74, 0, 2},
                          {91, {}, 47},
                      });
}

TEST_F(PlaneNatives, CellGridBlocks) {
  const uint32_t p = uint32_t(plane);
  // Every argument has its own value, so a field put in the wrong place shows in the comparison.
  const uint32_t f3 = FloatBits(3.f), f4 = FloatBits(4.f), f5 = FloatBits(5.f), f7 = FloatBits(7.f),
                 f8 = FloatBits(8.f), f9 = FloatBits(9.f);
  auto m = One(398, {p, 1, 2, f3, f4, f5, 6, f7, f8, f9, 10, 11});
  EXPECT_EQ(m.type, 71);
  EXPECT_EQ(m.p1, 1);
  // The order differs from the argument order: 6 and the floats 7 to 9 come before the floats 3 to
  // 5, and words 6 and 10 stay zero. Thirteen words make the 52 bytes of the rule.
  EXPECT_EQ(m.P2As<uint32_t>(), (std::vector<uint32_t>{1, 2, 6, f7, f8, f9, 0, f3, f4, f5, 0, 10, 11}));
  // a1 = 0 removes the grid whatever else is set.
  m = One(398, {p, 0, 2, f3, f4, f5, 6, f7, f8, f9, 10, 11});
  // Removal sends the message without a block: p2 is 0 even though the other arguments are filled
  // in.
  EXPECT_EQ(m.p1, 0);
  EXPECT_EQ(m.p2, 0);

  // 399: three vectors, 64 bytes, a5, a6.
  for (uint32_t i = 0; i < 3; ++i) {
    Put(1000 + i * 4, 100 + i);
    Put(1100 + i * 4, 200 + i);
    Put(1200 + i * 4, 300 + i);
  }
  for (uint32_t i = 0; i < 16; ++i) Put(1300 + i * 4, 400 + i);
  m = One(399, {p, 1000, 1100, 1200, 1300, 55, 66});
  EXPECT_EQ(m.type, 72);
  // 32 words for 128 bytes. The vectors start at words 3, 7 and 11, which leaves a zero word after
  // each of them; the 64 bytes fill words 15 to 30. The last two arguments end up far apart, 66 in
  // word 2 and 55 in word 31.
  std::vector<uint32_t> block(32, 0);
  block[2] = 66;
  for (uint32_t i = 0; i < 3; ++i) {
    block[3 + i] = 100 + i;
    block[7 + i] = 200 + i;
    block[11 + i] = 300 + i;
  }
  for (uint32_t i = 0; i < 16; ++i) block[15 + i] = 400 + i;
  block[31] = 55;
  EXPECT_EQ(m.P2As<uint32_t>(), block);
  tree.seen.clear();
  // The three vectors are readable, but 32 bytes remain where 64 are needed. One source out of
  // range is enough to stop the message.
  tree.Call(host, 399, {p, 1000, 1100, 1200, vm().data_size() - 32, 55, 66});
  EXPECT_TRUE(tree.seen.empty());
}

TEST_F(PlaneNatives, ButtonsOfPlanesAndButtonTasks) {
  const uint32_t p = uint32_t(plane), b = uint32_t(button);
  std::vector<int32_t> states(12);
  // Runs from -5 to 28, so negative states are covered too.
  for (int i = 0; i < 12; ++i) states[size_t(i)] = i * 3 - 5;
  vm().WriteRange(800, states.data(), 48);
  auto m = One(96, {p, 17, 800});
  EXPECT_EQ(m.type, 64);
  EXPECT_EQ(m.p2, 17);
  std::vector<uint8_t> state_bytes(48);
  std::memcpy(state_bytes.data(), states.data(), 48);
  EXPECT_EQ(m.p1_bytes, state_bytes);

  // The script gives position and size, the record holds edges: 10 + 100 = 110 and 20 + 50 = 70.
  // The last two values pass unchanged.
  m = One(104, {b, 10, 20, 100, 50, 7, 8});
  EXPECT_EQ(m.task, button);
  EXPECT_EQ(m.type, 76);
  EXPECT_EQ(m.P2As<int32_t>(), (std::vector<int32_t>{10, 20, 110, 70, 7, 8}));

  // 95 puts the id of the calling script task in p1. 97 uses a value with the top bit set, which
  // must arrive with its bits intact.
  tree.ExpectMessages(host, plane,
                      {
                          {95, {4}, 76, host, 4},
                          {99, {}, 77},
                          {97, {0x80000002u}, 65, 0, int32_t(0x80000002u)},
                          {102, {9}, 69, 0, 9},
                          {103, {1}, 70, 0, 1},
                      });
  tree.ExpectMessages(host, button,
                      {
                          {105, {0}, 79, 0, 0},
                          {106, {1}, 80, 0, 1},
                          {108, {1}, 81, 0, 1},
                          {110, {12}, 83, 0, 12},
                      });

  // The reply is a negative number once widened to a pointer-sized integer; the script must still
  // see the 32-bit word 0x80000003.
  tree.answers[66] = [](intptr_t, intptr_t, intptr_t* out) { *out = int32_t(0x80000003u); };
  tree.answers[82] = [](intptr_t, intptr_t, intptr_t* out) { *out = 2; };
  EXPECT_EQ(tree.Call(host, 98, {p}).result, 0x80000003u);
  EXPECT_EQ(tree.Call(host, 109, {b}).result, 2u);
  EXPECT_EQ(tree.Call(host, 109, {999}).result, 0u);
}

TEST_F(PlaneNatives, PointerOverAsksTheInputTask) {
  // Says yes for the button's id alone, so the native passes only if it hands over the id it was
  // given; the same call for the plane gives 0.
  tree.answers[117] = [this](intptr_t p1, intptr_t, intptr_t* out) { *out = p1 == button ? 1 : 0; };
  tree.seen.clear();
  auto r = tree.Call(host, 107, {uint32_t(button)});
  EXPECT_EQ(r.run_code, qn::kScriptPushContinue);
  EXPECT_EQ(r.result, 1u);
  ASSERT_EQ(tree.seen.size(), 1u);
  // The question goes to the input task of the root, not to the button itself.
  EXPECT_EQ(tree.seen[0].task, tree.root()->input_task_id());
  EXPECT_EQ(tree.seen[0].type, 117);
  EXPECT_EQ(tree.Call(host, 107, {uint32_t(plane)}).result, 0u);
}

TEST_F(PlaneNatives, HitMaskIsAViewOfTheHandlesPicture) {
  const uint32_t b = uint32_t(button);
  qnImageHandle* picture = CreateBlankImageHandle(5, 3);
  ASSERT_NE(picture, nullptr);
  // The script never holds the picture itself, just this id. The native's argument is the address
  // of the word that holds the id, which is why it is stored at 900.
  const uint32_t id = qn::HandleTable::Global().Add(qn::HandleType::kImage, picture);
  Put(900, id);
  Put(904, id ^ 0x100000u);  // another generation: stale
  // Filled while the message is handled, since the view p2 points at need not exist after the
  // call.
  qnInputImageView seen_view{};
  tree.answers[84] = [&](intptr_t, intptr_t p2, intptr_t*) {
    if (p2) seen_view = *TaskParamPtr<qnInputImageView>(p2);
  };

  auto m = One(394, {b, 900});
  EXPECT_EQ(m.type, 84);
  EXPECT_NE(m.p2, 0);
  EXPECT_EQ(seen_view.pixels, picture->GetPixels());
  EXPECT_EQ(seen_view.width, 5);
  EXPECT_EQ(seen_view.height, 3);
  // The view describes the picture's own pixels, so its pitch must match the stride.
  EXPECT_EQ(uint32_t(seen_view.pitch), picture->GetStride());
  // Address 0, a stale id and an address outside script memory still produce the message, with p2
  // = 0 in place of a view.
  for (uint32_t address : {0u, 904u, 0x7FFFFFF0u}) EXPECT_EQ(One(394, {b, address}).p2, 0) << address;

  // The table is global and outlives this test, so the id goes first: no entry may be left naming
  // a released picture.
  qn::HandleTable::Global().Remove(id, qn::HandleType::kImage);
  qnImageHandle::Release(picture);
}

TEST_F(PlaneNatives, TaskIdZeroSendsNothingExceptWhereTheProtocolSaysSo) {
  vm().WriteText(100, "mesh");
  const std::vector<uint32_t> plane_natives = {78,  79,  80,  433, 81, 82, 346, 83,  467, 84, 85,
                                               88,  86,  87,  90,  91, 93, 101, 344, 92,  94, 100,
                                               466, 343, 345, 398, 96, 95, 99,  97,  102, 103};
  for (uint32_t native : plane_natives) {
    tree.seen.clear();
    // Twelve arguments, as many as 398 takes, the longest list used in these tests. The filler 100
    // serves both as a number and as the address of a readable text, so it is the task id 0 that
    // has to stop the natives that read a name.
    const auto r = tree.Call(host, native, {0, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100});
    EXPECT_EQ(r.run_code, qn::kScriptContinue) << native;
    EXPECT_TRUE(tree.seen.empty()) << native;
  }
  // 89 and 98 push a result, so with id 0 they must still push 0 and send nothing.
  auto r = tree.Call(host, 89, {0});
  EXPECT_EQ(r.run_code, qn::kScriptPushContinue);
  EXPECT_EQ(r.result, 0u);
  r = tree.Call(host, 98, {0});
  EXPECT_EQ(r.result, 0u);
  EXPECT_TRUE(tree.seen.empty());
  // The button task natives send to the given id whatever it is: id 0 is the
  // root, which answers none of them.
  EXPECT_EQ(tree.Call(host, 109, {0}).result, 0u);
}

}  // namespace
