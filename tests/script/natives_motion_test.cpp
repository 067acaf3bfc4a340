// The motion natives (294-317, 440, 514, 535, 586), each called by a script
// on a real script task. Sets and saved-form holders are script handles, so
// they outlive the script that made them; the tests look into them through
// their handles.
#include <gtest/gtest.h>

#include <cstring>

#include "core/handle_table.h"
#include "script/motion_saved_form.h"
#include "script/script_object_set.h"
#include "tests/script/library_natives_fixture.h"

namespace {

using qn::FloatBits;

class MotionSetNatives : public qvrtest::LibraryNatives {
 protected:
  MotionSetNatives() {
    qn::ClearMotionScriptCache();
    // Position x += parameter 0 (as a float), y = the first data word, z = the user word.
    tree.AddMotionScript("step", "addset H24.f H152.f\neos\npush H1176\nset H28 *pop\neos\nset H32 H1184");
    // Position y = the local time.
    tree.AddMotionScript("clock", "itof H140.s\npopto H28");
    // Ends at once (no longer active).
    tree.AddMotionScript("ender", "native 38 0");
  }
  ~MotionSetNatives() override {
    for (uint32_t set : sets_) qn::DeleteMotionSet(set);
  }

  uint32_t NewSet() {
    const uint32_t set = static_cast<uint32_t>(Run(294, {}));
    EXPECT_NE(set, 0u);
    sets_.push_back(set);
    return set;
  }
  // 304 with the name placed at G512 and the parameter words at G256.
  int32_t AddMotion(uint32_t set, const std::string& name, const std::vector<int32_t>& params, uint32_t data = 0,
                    int32_t data_size = 0, int32_t group = 0, int32_t count = -2) {
    std::string before;
    for (size_t i = 0; i < params.size(); ++i)
      before += "  set G" + std::to_string(256 + 4 * i) + " s:" + std::to_string(params[i]) + "\n  drop\n";
    const int32_t n = count == -2 ? static_cast<int32_t>(params.size()) : count;
    return Run(
        304,
        {set, 512, 256, static_cast<uint32_t>(n), data, static_cast<uint32_t>(data_size), static_cast<uint32_t>(group)},
        {{512, name}}, before);
  }
  qnScriptObjectSet& Set(uint32_t handle) {
    qnScriptObjectSet* set = qn::FindMotionSet(handle);
    EXPECT_NE(set, nullptr);
    static qnScriptObjectSet none;
    return set ? *set : none;
  }

  std::vector<uint32_t> sets_;
};

TEST_F(MotionSetNatives, EveryNumberOfTheFamilyIsBuilt) {
  for (uint32_t n = 294; n <= 317; ++n) EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
  for (uint32_t n : {440u, 514u, 535u, 586u}) EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
}

TEST_F(MotionSetNatives, AScriptMovesAStateByAMotion) {
  const uint32_t set = NewSet();
  const int32_t id = AddMotion(set, "step", {static_cast<int32_t>(FloatBits(2.5f))});
  ASSERT_GT(id, 0);
  EXPECT_EQ(Run(311, {set}), 1);
  EXPECT_EQ(Run(309, {set, static_cast<uint32_t>(id)}), 1);
  EXPECT_EQ(Run(307, {set, 100, 0}), 1);
  // 302 copies the working state out into the eight addresses.
  RunBody(CallLines(302, {set, 0, 12, 24, 36, 100, 112, 116, 128}));
  EXPECT_EQ(Float(24), 2.5f);
  // 303 makes it the base: the next run adds again.
  Run(303, {set});
  Run(307, {set, 101, 0});
  EXPECT_EQ(Set(set).working_state().position[0], 5.0f);
  // 440: the finish run of every motion.
  EXPECT_EQ(Run(440, {set}), 1);
  EXPECT_EQ(Set(set).working_state().position[0], 5.0f);
}

TEST_F(MotionSetNatives, TheStateGoesInAndOutInEightParts) {
  const uint32_t set = NewSet();
  std::string before;
  for (uint32_t i = 0; i < 35; ++i)
    before += "  set G" + std::to_string(4 * i) + " " + std::to_string(i + 1) + "\n  drop\n";
  // The colour travels by value; the other parts from their addresses.
  RunBody(before + CallLines(299, {set, 0, 12, 24, 36, 100, 0xAABBCCDD, 116, 128}));
  qnMotionState state;
  Set(set).GetBaseState(&state);
  uint32_t words[35];
  std::memcpy(words, &state, sizeof state);
  for (uint32_t i = 0; i < 35; ++i) EXPECT_EQ(words[i], i == 28 ? 0xAABBCCDDu : i + 1) << i;
  // Out again, each part to its own place (the colour as a word at 2000).
  RunBody(CallLines(300, {set, 1000, 1012, 1024, 1036, 1100, 2000, 1116, 1128}));
  EXPECT_EQ(Word(1000), 1u);
  EXPECT_EQ(Word(1036 + 60), 25u);
  EXPECT_EQ(Word(2000), 0xAABBCCDDu);
  EXPECT_EQ(Word(1136), 35u);
  // The working state alone: 301 in, 302 out.
  RunBody(before + CallLines(301, {set, 0, 12, 24, 36, 100, 7, 116, 128}));
  EXPECT_EQ(Set(set).working_state().colour, 7u);
  EXPECT_EQ(Set(set).base_state().colour, 0xAABBCCDDu);
  // A part that does not lie in script memory leaves the state as it was.
  RunBody(CallLines(299, {set, 0, 12, 24, kDataSize - 32, 100, 5, 116, 128}));
  EXPECT_EQ(Set(set).base_state().colour, 0xAABBCCDDu);
}

TEST_F(MotionSetNatives, AddingChecksItsNameParametersAndData) {
  const uint32_t set = NewSet();
  // Data size 0: the data address is not read, whatever it is.
  EXPECT_GT(AddMotion(set, "step", {}, 0xFFFFFFF0u, 0), 0);
  // A data block is copied into the motion's own machine.
  const int32_t with_data = Run(304, {set, 512, 256, 0, 600, 4, 0}, {{512, "step"}}, "  set G600 0x1234\n  drop\n");
  ASSERT_GT(with_data, 0);
  Run(307, {set, 5, 0});
  EXPECT_EQ(Set(set).working_state().position[1], qn::AsFloat(0x1234));
  const size_t before = Set(set).size();
  struct Case {
    const char* what;
    std::string name;
    uint32_t params_at;
    int32_t count;
    uint32_t data_at;
    int32_t data_size;
  };
  const Case refused[] = {
      {"a missing file", "nowhere", 256, 0, 0, 0},
      {"an empty name", "", 256, 0, 0, 0},
      {"a negative count", "step", 256, -1, 0, 0},
      {"parameters outside script memory", "step", kDataSize - 8, 3, 0, 0},
      {"a negative data size", "step", 256, 0, 600, -4},
      {"data outside script memory", "step", 256, 0, kDataSize - 2, 4},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(
        Run(304,
            {set, 512, c.params_at, static_cast<uint32_t>(c.count), c.data_at, static_cast<uint32_t>(c.data_size), 0},
            {{512, c.name}}),
        0)
        << c.what;
    EXPECT_EQ(Set(set).size(), before) << c.what;
  }
  // 300 words are asked for but only 256 are kept, so only 256 are read:
  // the words past them may lie outside script memory.
  EXPECT_GT(Run(304, {set, 512, kDataSize - 1024, 300, 0, 0, 0}, {{512, "step"}}), 0);
  EXPECT_EQ(Set(set).size(), before + 1);
}

TEST_F(MotionSetNatives, ObjectStartsNamesAndUserWords) {
  const uint32_t set = NewSet();
  Run(586, {set, 42});
  // 535: the clock from scaled time 10 on.
  const int32_t id = Run(535, {set, 512, 256, 0, 0, 0, 3, 10}, {{512, "clock"}});
  ASSERT_GT(id, 0);
  Run(305, {set, static_cast<uint32_t>(id), 100});
  Run(307, {set, 105, 0});
  EXPECT_EQ(Set(set).working_state().position[1], 0.0f);
  Run(307, {set, 125, 0});
  EXPECT_EQ(Set(set).working_state().position[1], 15.0f);
  Run(308, {set, FloatBits(2.0f)});
  Run(307, {set, 125, 0});
  EXPECT_EQ(Set(set).working_state().position[1], 40.0f);
  EXPECT_EQ(Run(514, {set, 512}, {{512, "CLOCK"}}), 1);
  EXPECT_EQ(Run(514, {set, 512}, {{512, "step"}}), 0);
  ASSERT_GT(AddMotion(set, "step", {}), 0);
  Run(307, {set, 126, 0});
  EXPECT_EQ(Set(set).working_state().position[2], qn::AsFloat(42));
  // Activity and stops by id, group and set.
  const int32_t ender = AddMotion(set, "ender", {}, 0, 0, 7);
  Run(307, {set, 127, 0});
  EXPECT_EQ(Run(309, {set, static_cast<uint32_t>(ender)}), 0);
  EXPECT_EQ(Run(310, {set, 7}), 0);
  EXPECT_EQ(Run(310, {set, 3}), 1);
  Run(306, {set, static_cast<uint32_t>(ender), 256, 1});
  EXPECT_EQ(Run(310, {set, 7}), 1);
  Run(298, {set, 7});
  Run(297, {set, static_cast<uint32_t>(id)});
  EXPECT_EQ(Set(set).size(), 1u);
  Run(312, {set, 99});
  Run(313, {set, 0});
  Run(314, {set});
  Run(296, {set});
  EXPECT_EQ(Set(set).size(), 0u);
  EXPECT_EQ(Run(311, {set}), 0);
}

TEST_F(MotionSetNatives, HandlesThatNameNoSetDoNothing) {
  const uint32_t set = NewSet();
  ASSERT_GT(AddMotion(set, "step", {}), 0);
  const uint32_t holder = static_cast<uint32_t>(Run(315, {set, 0}));
  ASSERT_NE(holder, 0u);
  // 0, a holder's handle and a word that is no handle all act as 0.
  for (uint32_t wrong : {0u, holder, 12345u}) {
    EXPECT_EQ(AddMotion(wrong, "step", {}), 0) << wrong;
    EXPECT_EQ(Run(307, {wrong, 1, 0}), 0) << wrong;
    EXPECT_EQ(Run(311, {wrong}), 0) << wrong;
    EXPECT_EQ(Run(440, {wrong}), 0) << wrong;
    EXPECT_EQ(Run(315, {wrong, 0}), 0) << wrong;
    Run(295, {wrong});
    Run(296, {wrong});
  }
  EXPECT_EQ(Set(set).size(), 1u);
  EXPECT_EQ(Run(316, {set, 0}), 0);  // a set is not a holder
  Run(317, {holder});
  EXPECT_EQ(Run(316, {holder, 0}), 0);
}

TEST_F(MotionSetNatives, DestroyingOneSetEmptiesTheCacheForAll) {
  const uint32_t a = NewSet();
  const uint32_t b = NewSet();
  ASSERT_GT(AddMotion(a, "step", {}), 0);
  ASSERT_GT(AddMotion(b, "clock", {}), 0);
  EXPECT_EQ(qn::MotionScriptCacheSize(), 2u);
  Run(295, {a});
  EXPECT_EQ(qn::FindMotionSet(a), nullptr);
  EXPECT_EQ(qn::MotionScriptCacheSize(), 0u);
  // The other set keeps its motions; its next add reads the file again.
  EXPECT_EQ(Set(b).size(), 1u);
  EXPECT_EQ(Run(307, {b, 1, 0}), 1);
  ASSERT_GT(AddMotion(b, "clock", {}), 0);
  EXPECT_EQ(qn::MotionScriptCacheSize(), 1u);
}

TEST_F(MotionSetNatives, SavedFormHoldersGrowAndOutliveNothing) {
  const uint32_t set = NewSet();
  ASSERT_GT(AddMotion(set, "step", {}), 0);
  const int32_t second = AddMotion(set, "clock", {});
  ASSERT_GT(second, 0);
  const uint32_t holder = static_cast<uint32_t>(Run(315, {set, 50}));
  ASSERT_NE(holder, 0u);
  const qnMotionSavedForm* form = qn::FindMotionSavedForm(holder);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->set, set);
  EXPECT_EQ(form->buffer.size, 8u + 2 * 1076u);
  const uint8_t* first_block = form->buffer.data;
  // A smaller form is written at the start of the same block; its first word
  // gives its size.
  Run(297, {set, static_cast<uint32_t>(second)});
  EXPECT_EQ(Run(316, {holder, 60}), 1);
  EXPECT_EQ(form->buffer.data, first_block);
  EXPECT_EQ(form->buffer.capacity, 8u + 2 * 1076u);
  EXPECT_EQ(form->buffer.size, 8u + 1076u);
  int32_t total;
  std::memcpy(&total, form->buffer.data, 4);
  EXPECT_EQ(total, 8 + 1076);
  // A larger one takes a larger block.
  ASSERT_GT(AddMotion(set, "clock", {}), 0);
  ASSERT_GT(AddMotion(set, "clock", {}), 0);
  EXPECT_EQ(Run(316, {holder, 70}), 1);
  EXPECT_EQ(form->buffer.size, 8u + 3 * 1076u);
  EXPECT_GE(form->buffer.capacity, form->buffer.size);
  // The set goes; the holder no longer reaches it.
  Run(295, {set});
  EXPECT_EQ(Run(316, {holder, 80}), 0);
  EXPECT_EQ(form->buffer.size, 8u + 3 * 1076u);
  Run(317, {holder});
  EXPECT_EQ(qn::FindMotionSavedForm(holder), nullptr);
}

TEST_F(MotionSetNatives, AHolderMadeFromSavedBytesRestoresItsSet) {
  const uint32_t set = NewSet();
  ASSERT_GT(AddMotion(set, "clock", {}), 0);
  Run(305, {set, 0, 100});
  const uint32_t holder = static_cast<uint32_t>(Run(315, {set, 130}));
  const qnMotionSavedForm* form = qn::FindMotionSavedForm(holder);
  ASSERT_NE(form, nullptr);
  const std::vector<uint8_t> saved(form->buffer.data, form->buffer.data + form->buffer.size);
  Run(317, {holder});

  const uint32_t target = NewSet();
  const uint32_t restored =
      qn::NewMotionSavedFormFromBytes(target, saved.data(), static_cast<uint32_t>(saved.size()), 1030);
  ASSERT_NE(restored, 0u);
  EXPECT_EQ(Set(target).size(), 1u);
  Run(307, {target, 1040, 0});
  EXPECT_EQ(Set(target).working_state().position[1], 40.0f);
  qn::DeleteMotionSavedForm(restored);
  // A corrupt copy is refused and the set kept.
  std::vector<uint8_t> corrupt = saved;
  corrupt[0] = 0xFF;
  EXPECT_EQ(qn::NewMotionSavedFormFromBytes(target, corrupt.data(), static_cast<uint32_t>(corrupt.size()), 0), 0u);
  EXPECT_EQ(Set(target).size(), 1u);
  // Without a set the holder only keeps the bytes.
  const uint32_t kept = qn::NewMotionSavedFormFromBytes(0, corrupt.data(), static_cast<uint32_t>(corrupt.size()), 0);
  ASSERT_NE(kept, 0u);
  EXPECT_EQ(qn::FindMotionSavedForm(kept)->buffer.size, corrupt.size());
  qn::DeleteMotionSavedForm(kept);
}

}  // namespace
