// Text-plane natives: the 1,128-byte setup record with its character codes,
// the message each native sends with its values and records, the answers
// they push, and the glyph-sheet reference read through script memory and
// the handle table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/handle_table.h"
#include "graphics/image_handle.h"
#include "script/script_native.h"
#include "task/task_numbers.h"
#include "tests/support/scene_task_fakes.h"

namespace {

using qvrtest::SceneTaskTree;

// Each test calls text-plane natives on a host script machine and compares what reaches the
// string-plane task with the expected message. The constructor creates both tasks and then sets
// rules by message number, which decide whether p2 is kept as bytes, as text or as character
// codes. Calls add to the tree's list of seen messages, so a test either indexes past earlier ones
// or clears the list. Answers come from functions put in the answers table before the call.
class TextPlaneNatives : public ::testing::Test {
 protected:
  TextPlaneNatives() {
    host = tree.NewHost();
    plane = tree.Create(0, kTaskTypeStringPlane, "text");
    // 1128 is 96 bytes of settings plus two text blocks of 516, each a 4-byte count and room for
    // 256 codes of 2 bytes.
    tree.Rule(kTaskTypeStringPlane, 85, {.p2_bytes = 1128});
    tree.Rule(kTaskTypeStringPlane, 87, {.p2_text = true});
    tree.Rule(kTaskTypeStringPlane, 98, {.p2_codes = true});
    tree.Rule(kTaskTypeStringPlane, 101, {.p2_bytes = 20});
    tree.Rule(kTaskTypeStringPlane, 107, {.p2_bytes = 20});
  }
  qnScriptVm& vm() { return tree.Vm(host); }
  void Put(uint32_t address, uint32_t word) { vm().WriteRange(address, &word, 4); }

  SceneTaskTree tree;
  int32_t host = -1;
  int32_t plane = -1;
};

// The record as the plane must receive it, built byte by byte.
std::vector<uint8_t> ExpectedSetup(const std::vector<uint8_t>& settings, const std::vector<int16_t>& first,
                                   const std::vector<int16_t>& second) {
  // Zero filling matters: code slots behind a short text, and a second text that was not given,
  // must arrive as zeros.
  std::vector<uint8_t> record(1128, 0);
  std::memcpy(record.data(), settings.data(), 96);
  auto put_text = [&](size_t count_at, const std::vector<int16_t>& codes) {
    const int32_t count = static_cast<int32_t>(codes.size());
    std::memcpy(&record[count_at], &count, 4);
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!codes.empty()) std::memcpy(&record[count_at + 4], codes.data(), codes.size() * 2);
  };
  put_text(96, first);
  put_text(612, second);
  return record;
}

TEST_F(TextPlaneNatives, SetupRecordCarriesSettingsAndCharacterCodes) {
  std::vector<uint8_t> settings(96);
  for (int i = 0; i < 96; ++i) settings[size_t(i)] = uint8_t(0xA0 + i);
  vm().WriteRange(256, settings.data(), 96);
  // A, B, a double-byte character, a single high byte (sign-extended), then
  // a lead byte at the very end of the text, which counts as one byte.
  vm().WriteText(512, "AB\x82\xA0\xB1\x82");
  vm().WriteText(640,
                 "\x88\x9F"
                 "z");

  auto r = tree.Call(host, 123, {uint32_t(plane), 256, 512});
  EXPECT_EQ(r.run_code, qn::kScriptContinue);
  auto m = tree.Of(85);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].task, plane);
  EXPECT_EQ(m[0].sender, host);
  EXPECT_EQ(m[0].p1, 0);
  // A pair is joined lead byte first, so 0x82 and 0xA0 become 0x82A0, while the lone 0xB1 widens
  // as a signed byte to 0xFFB1.
  const std::vector<int16_t> first = {0x41, 0x42, int16_t(0x82A0), int16_t(0xFFB1), int16_t(0xFF82)};
  EXPECT_EQ(m[0].p2_bytes, ExpectedSetup(settings, first, {}));

  tree.Call(host, 418, {uint32_t(plane), 256, 512, 640});
  m = tree.Of(85);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1].p2_bytes, ExpectedSetup(settings, first, {int16_t(0x889F), 0x7A}));
}

TEST_F(TextPlaneNatives, LongTextsAreCutAt255CodesAndBadSettingsSendNothing) {
  vm().WriteText(1024, std::string(300, 'x'));
  tree.Call(host, 418, {uint32_t(plane), 0, 1024, 1024});
  auto m = tree.Of(85);
  ASSERT_EQ(m.size(), 1u);
  const std::vector<int16_t> cut(255, 'x');
  EXPECT_EQ(m[0].p2_bytes, ExpectedSetup(std::vector<uint8_t>(96, 0), cut, cut));

  // Settings that run past script memory (or a text that does not exist).
  tree.seen.clear();
  // The 96 bytes of settings would end one byte past the data area, which is enough to hold back
  // the whole message.
  tree.Call(host, 123, {uint32_t(plane), vm().data_size() - 95, 1024});
  tree.Call(host, 418, {uint32_t(plane), 0x7FFFFF00u, 1024, 1024});
  EXPECT_TRUE(tree.seen.empty());
  // A bad text address, unlike bad settings, still sends the record, with both counts at 0.
  tree.Call(host, 123, {uint32_t(plane), 0, 0x7FFFFF00u});
  ASSERT_EQ(tree.Of(85).size(), 1u);
  EXPECT_EQ(tree.Of(85)[0].p2_bytes, ExpectedSetup(std::vector<uint8_t>(96, 0), {}, {}));
}

TEST_F(TextPlaneNatives, EachNativeSendsItsMessage) {
  // A row holds the native, its arguments after the plane, the message, then p1 and p2. A single
  // argument travels in p2, a pair fills both. Arguments are unsigned words, so -2u is 0xFFFFFFFE
  // and must arrive as -2.
  tree.ExpectMessages(host, plane,
                      {
                          {125, {}, 88},
                          {126, {3, 40}, 90, 3, 40},
                          {127, {-2u}, 91, 0, -2},
                          {128, {1}, 89, 0, 1},
                          {130, {}, 93},
                          {131, {28}, 94, 0, 28},
                          {132, {}, 96},
                          {133, {-1u}, 97, 0, -1},
                          {135, {6}, 99, 0, 6},
                          {138, {10, 20}, 102, 10, 20},
                          {139, {2}, 95, 0, 2},
                          {456, {1}, 104, 0, 1},
                          {557, {0xFF000000u}, 105, 0, int32_t(0xFF000000u)},
                          {585, {0xFFFFFFFFu}, 106, 0, -1},
                      });
}

TEST_F(TextPlaneNatives, TextsCodeListsAndRecords) {
  vm().WriteText(100, "n=%d[G96]");
  Put(96, 42);
  tree.Call(host, 124, {uint32_t(plane), 100});
  vm().WriteText(200, "A\x82\xA0");
  tree.Call(host, 134, {uint32_t(plane), 9, 200});
  // 0x12345 is wider than a character code, and only its low 16 bits, 0x2345, may arrive.
  tree.Call(host, 137, {uint32_t(plane), 0x12345, 1, 2, 3, 4});
  tree.Call(host, 599, {uint32_t(plane), 10, 11, 12, 13, 14});

  ASSERT_EQ(tree.seen.size(), 4u);
  EXPECT_EQ(tree.seen[0].type, 87);
  EXPECT_EQ(tree.seen[0].text, "n=42");
  EXPECT_EQ(tree.seen[1].type, 98);
  EXPECT_EQ(tree.seen[1].p1, 9);
  EXPECT_EQ(tree.seen[1].P2As<int16_t>(), (std::vector<int16_t>{0x41, int16_t(0x82A0), 0}));
  EXPECT_EQ(tree.seen[2].type, 101);
  // The code as 16 bits, two bytes left at 0, then x, y, width, height.
  const std::vector<uint8_t> glyph = {0x45, 0x23, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
  EXPECT_EQ(tree.seen[2].p2_bytes, glyph);
  EXPECT_EQ(tree.seen[3].type, 107);
  EXPECT_EQ(tree.seen[3].P2As<int32_t>(), (std::vector<int32_t>{10, 11, 12, 13, 14}));
}

TEST_F(TextPlaneNatives, AnswersArePushedWithDefaultsWithoutAPlane) {
  // 92 answers through the out pointer, 103 through an int32_t whose address the native passes in
  // p2. The 0 given here differs from the 1 a missing plane yields, so the two cases can be told
  // apart.
  tree.answers[92] = [](intptr_t, intptr_t, intptr_t* out) { *out = 0; };
  tree.answers[103] = [](intptr_t, intptr_t p2, intptr_t*) { *TaskParamPtr<int32_t>(p2) = 0x00300007; };
  auto r = tree.Call(host, 129, {uint32_t(plane)});
  EXPECT_EQ(r.run_code, qn::kScriptPushContinue);
  EXPECT_EQ(r.result, 0u);  // still revealing
  r = tree.Call(host, 391, {uint32_t(plane)});
  EXPECT_EQ(r.run_code, qn::kScriptPushContinue);
  EXPECT_EQ(r.result, 0x00300007u);
  // No such plane: nothing is being revealed, and there is no text image.
  EXPECT_EQ(tree.Call(host, 129, {999}).result, 1u);
  EXPECT_EQ(tree.Call(host, 391, {999}).result, 0u);
}

TEST_F(TextPlaneNatives, GlyphSheetReferenceIsReadFromScriptMemoryAndNamedByHandle) {
  qnImageHandle* picture = CreateBlankImageHandle(4, 4);
  ASSERT_NE(picture, nullptr);
  const uint32_t id = qn::HandleTable::Global().Add(qn::HandleType::kImage, picture);
  ASSERT_NE(id, 0u);
  // Native 136 gets the address of a word in script memory, not the id itself: address 64 leads to
  // the id, and the id to the picture.
  Put(64, id);
  Put(68, id + 1);  // an id that names nothing

  tree.Call(host, 136, {uint32_t(plane), 64});
  tree.Call(host, 136, {uint32_t(plane), 68});
  tree.Call(host, 136, {uint32_t(plane), 0});                     // no reference
  tree.Call(host, 136, {uint32_t(plane), 0x7FFFFFF0u});           // outside script memory
  tree.Call(host, 136, {uint32_t(plane), vm().data_size() - 2});  // runs past the data area
  auto m = tree.Of(100);
  // An id that names nothing still sends the message, with p2 at 0, while an address that is 0 or
  // cannot be read in full sends none.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].p2, TaskParam(picture->image));
  EXPECT_EQ(m[1].p2, 0);

  // The table is global, so an entry left here would stay visible to later tests in the same
  // process.
  qn::HandleTable::Global().Remove(id, qn::HandleType::kImage);
  qnImageHandle::Release(picture);
}

TEST_F(TextPlaneNatives, NativesRunFromACompiledScript) {
  tree.answers[92] = [](intptr_t, intptr_t, intptr_t* out) { *out = 1; };
  tree.AddScript("reveal", R"(
    .globals 64
    .string 16 "hi"
    push G0
    push 16
    native 124 8
    push G0
    native 129 4
    popto G4
    set G8 1
    eos
    end
  )");
  const int32_t id = tree.NewScriptTask();
  tree.Start(id, "reveal");
  // The plane's id exists only at run time, so it goes into G0 after Start has given the task its
  // machine and before Frame runs the first slice.
  tree.Vm(id).WriteRange(0, &plane, 4);
  tree.Frame();
  EXPECT_EQ(tree.Word(id, 4), 1u);
  EXPECT_EQ(tree.Word(id, 8), 1u);
  ASSERT_EQ(tree.Of(87).size(), 1u);
  EXPECT_EQ(tree.Of(87)[0].text, "hi");
}

}  // namespace
