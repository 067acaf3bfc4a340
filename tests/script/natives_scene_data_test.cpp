// The script task's scene data and name-list natives (219-237, 322, 432,
// 539), called from scripts on real script tasks over scene files in a game
// folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/scene_file_writer.h"
#include "script/name_list.h"
#include "tests/script/scene_file_natives_fixture.h"

namespace {

using qvrauthor::Line;

// Runs scripts that call the scene data and name-list natives, then checks the words and texts
// they leave in script memory. SetUp writes one scene file. The tests that run a script join their
// native calls into one body and place the texts it needs at fixed addresses. Later calls in a
// body see the state left by earlier ones, so their order is part of the test. Native 219 must run
// before lines or names can be found, and some bodies call it late or leave it out to check the
// answers without it.
class SceneDataNatives : public qvrtest::SceneFileNatives {
 protected:
  void SetUp() override {
    SceneFileNatives::SetUp();
    // Scene 0 has four lines and scene 1 has one, and the tests below depend on these counts and
    // positions. Scripts name the file as scene\story.vls, without the game folder.
    Write(
        "game/scene/story.vls",
        qvrauthor::SceneFile({{Line(0xF0, "prologue"), Line(0x21, "Aoi"), Line(0x20, "Good evening."), Line(0xF1, "7")},
                              {Line(0x20, "Second scene.")}}));
  }
};

TEST_F(SceneDataNatives, EveryNumberOfTheFamilyIsBuilt) {
  for (uint32_t n = 219; n <= 237; ++n) EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
  for (uint32_t n : {322u, 432u, 539u}) EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
}

TEST_F(SceneDataNatives, LinesAreReadAfterTheSceneDataIsMade) {
  // Here -1 asks for a count: scene -1 gives the number of scenes (2), and scene 0 with line -1
  // gives its number of lines (4). The same call is made at three stages: before 219 it gives 0,
  // after 219 with nothing loaded -1, and after the load 2.
  RunBody(Call(221, {"s:-1", "0"}, 0) +                                                // no scene data yet
              Call(220, {"s:100"}, 4) + Call(219, {}) + Call(221, {"s:-1", "0"}, 8) +  // made, nothing loaded
              Call(220, {"s:120"}, 12) + Call(220, {"s:100"}, 16) + Call(221, {"s:-1", "0"}, 20) +
              Call(221, {"0", "s:-1"}, 24) + Call(221, {"0", "1"}, 28) + Call(222, {"s:1024", "0", "2"}, 32) +
              Call(222, {"s:1100", "0", "9"}, 36) + Call(221, {"0", "0"}, 40) + Call(221, {"0", "3"}, 44) +
              Call(235, {"s:1200"}, 48) + Call(222, {"s:1300", "s:-1", "s:-1"}, 52),
          {{100, "scene\\story.vls"}, {120, "scene\\missing.vls"}, {1100, "stale"}});
  EXPECT_EQ(Int(0), 0);
  EXPECT_EQ(Int(4), 0);
  EXPECT_EQ(Int(8), -1);
  EXPECT_EQ(Int(12), 0);
  EXPECT_EQ(Int(16), 1);
  EXPECT_EQ(Int(20), 2);
  EXPECT_EQ(Int(24), 4);
  EXPECT_EQ(Int(28), 0x21);
  EXPECT_EQ(Int(32), 13);
  EXPECT_EQ(Text(1024), "Good evening.");
  EXPECT_EQ(Int(36), 0);  // no such line: an empty text
  EXPECT_EQ(Text(1100), "");
  EXPECT_EQ(Int(40), 0xF0);
  EXPECT_EQ(Int(44), 0xF1);
  // The 7 matches the text of the 0xF1 line; it is not the length of "prologue", which is 8.
  EXPECT_EQ(Int(48), 7);
  EXPECT_EQ(Text(1200), "prologue");
  EXPECT_EQ(Text(1300), "prologue");  // the current line: scene 0, line 0
}

TEST_F(SceneDataNatives, ALineTextIsCutToTheSpaceOfItsAddress) {
  // The last bytes of the data area: the text is cut, nothing is written past it.
  const std::string at = std::to_string(kDataSize - 6);
  // Six bytes are left at this address. "Good" and its terminator take five of them, and the
  // result is the cut length 4, not the full 13.
  RunBody(Call(219, {}) + Call(220, {"s:100"}) + Call(222, {"s:" + at, "0", "2"}, 0), {{100, "scene\\story.vls"}});
  EXPECT_EQ(Int(0), 4);
  EXPECT_EQ(Text(kDataSize - 6), "Good");
}

TEST_F(SceneDataNatives, OrderedNamesMergeRepeatsInARow) {
  // The 100 given first to 228 is an index, not the address of "A". It lies past the end of the
  // list, so the last entry is returned along with its own index.
  RunBody(Call(224, {"s:100", "3"}, 0) +  // no name list yet
              Call(219, {}) + Call(224, {"s:100", "3"}, 4) + Call(224, {"s:100", "7"}, 8) +
              Call(228, {"s:100", "s:1024", "s:1060"}, 12) + Call(224, {"s:120", "1"}) + Call(224, {"s:100", "2"}) +
              Call(228, {"s:100", "s:1100", "s:1140"}, 16) + Call(224, {"s:140", "5"}, 20) +
              Call(228, {"s:100", "s:1200", "s:1240"}, 24),
          {{100, "A"}, {120, "B"}, {140, ""}});
  EXPECT_EQ(Int(0), 0);
  EXPECT_EQ(Int(4), 1);
  // The second "A" directly follows the first, so it replaces the value 3 with 7 instead of adding
  // an entry. The later "A" comes after "B" and becomes entry 2.
  EXPECT_EQ(Int(12), 0);  // one entry, value 7
  EXPECT_EQ(Text(1024), "A");
  EXPECT_EQ(Int(1060), 7);
  EXPECT_EQ(Int(16), 2);  // A, B, A
  EXPECT_EQ(Int(1140), 2);
  EXPECT_EQ(Int(20), 1);  // an empty name is not stored
  EXPECT_EQ(Int(24), 2);
}

TEST_F(SceneDataNatives, KeyedNamesAndTexts) {
  // Texts belong to an ordered entry, a position and a key. The text stored at position 10 is
  // found from position 15 but not from 5, where the destination is emptied.
  RunBody(Call(219, {}) + Call(223, {"s:100", "5"}) + Call(223, {"s:120", "3"}) + Call(227, {"s:120"}, 0) +
              Call(227, {"s:140"}, 4) + Call(225, {}) + Call(227, {"s:100"}, 8) +
              Call(229, {"0", "10", "1", "s:160"}, 12) + Call(224, {"s:100", "0"}) +
              Call(229, {"0", "10", "1", "s:160"}, 16) + Call(230, {"0", "15", "1", "s:1024"}, 20) +
              Call(230, {"0", "5", "1", "s:1100"}, 24) + Call(226, {}) + Call(230, {"0", "15", "1", "s:1200"}, 28),
          {{100, "Aoi"}, {120, "AOI"}, {140, "Ren"}, {160, "%d stays literal"}, {1100, "old"}, {1200, "old"}});
  // "AOI" finds the value stored for "Aoi", so case is ignored, and storing 3 under the second
  // spelling has not replaced the 5.
  EXPECT_EQ(Int(0), 5);
  EXPECT_EQ(Int(4), -1);
  EXPECT_EQ(Int(8), -1);  // cleared
  EXPECT_EQ(Int(12), 0);  // no ordered entry to hold it
  EXPECT_EQ(Int(16), 1);
  EXPECT_EQ(Int(20), 1);
  EXPECT_EQ(Text(1024), "%d stays literal");
  EXPECT_EQ(Int(24), 0);
  EXPECT_EQ(Text(1100), "");
  // 226 removed the ordered entry, and the text it held went with it.
  EXPECT_EQ(Int(28), 0);
}

TEST_F(SceneDataNatives, SnapshotsExpandReferencesAtLaterPositions) {
  // $str1 is "night" at position 2 and "dawn" at 6; $str2 is never kept.
  RunBody(Call(219, {}) + Call(224, {"s:100", "0"}) + Call(276, {"1", "s:120"}) + Call(231, {"0", "2", "s:140"}) +
              Call(276, {"1", "s:130"}) + Call(231, {"0", "6", "s:140"}) + Call(232, {"0", "4", "s:1024"}) +
              Call(232, {"0", "9", "s:1100"}) + Call(232, {"0", "1", "s:1200"}) + Call(232, {"0", "4", "s:1300"}),
          {{100, "story"},
           {120, "night"},
           {130, "dawn"},
           {140, "$str1 and $str2"},
           {1024, "It was $str1$str2!"},
           {1100, "It was $str1!"},
           {1200, "$str1"},
           {1300, "$st $strx $ 100%"}});
  // Position 4 lies between the snapshots at 2 and 6, so the earlier one answers. $str2 has no
  // kept text and is removed.
  EXPECT_EQ(Text(1024), "It was night!");
  EXPECT_EQ(Text(1100), "It was dawn!");
  EXPECT_EQ(Text(1200), "");  // before any snapshot: removed
  // Without a digit after $str there is no reference, so the text stays as it is.
  EXPECT_EQ(Text(1300), "$st $strx $ 100%");
}

TEST_F(SceneDataNatives, ExpansionFromAnotherTaskKeepsWhatItCannotResolve) {
  const int32_t other = tree.NewScriptTask(0);
  ASSERT_GT(other, 0);
  // The list is built directly rather than by a script: entry 0 holds "kept" for key 4 from
  // position 3, so a lookup at position 5 finds it. Own receives a void pointer, so the deleter
  // has to cast back to the real type.
  auto* names = new qnNameList();
  names->AppendOrdered("story", 0);
  names->SetText(0, 3, 4, "kept");
  tree.Script(other)->name_list().Own(names, [](void* p) { delete static_cast<qnNameList*>(p); });
  const std::string o = "s:" + std::to_string(other);
  RunBody(Call(233, {o, "0", "5", "s:1024"}) +  // no own list: nothing
              Call(219, {}) + Call(233, {o, "0", "5", "s:1100"}) + Call(233, {"s:99999", "0", "5", "s:1200"}) +
              Call(232, {"0", "5", "s:1300"}) + Call(234, {"s:99999"}, 0) + Call(234, {o}, 4) +
              Call(232, {"0", "5", "s:1400"}),
          {{1024, "$str4"}, {1100, "$str4 or $str1"}, {1200, "$str4 $str1"}, {1300, "$str1"}, {1400, "$str4!"}});
  EXPECT_EQ(Text(1024), "$str4");
  // 233 leaves an unresolved reference in the text, whereas 232 removes it, as the empty text at
  // 1300 shows.
  EXPECT_EQ(Text(1100), "kept or $str1");
  EXPECT_EQ(Text(1200), "$str4 $str1");  // a task without a list resolves nothing
  EXPECT_EQ(Text(1300), "");
  EXPECT_EQ(Int(0), 0);
  EXPECT_EQ(Int(4), 1);
  EXPECT_EQ(Text(1400), "kept!");  // the lists were copied
}

TEST_F(SceneDataNatives, SceneFilesAreFoundByName) {
  // 219 is not called here: 322 looks for the file without any scene data.
  RunBody(Call(322, {"s:100"}, 0) + Call(322, {"s:120"}, 4) + Call(236, {}, 8) + Call(432, {}, 12),
          {{100, "scene\\story.vls"}, {120, "scene\\none.vls"}});
  EXPECT_EQ(Int(0), 1);
  EXPECT_EQ(Int(4), 0);
  EXPECT_EQ(Int(8), 0);
  EXPECT_EQ(Int(12), 0);
}

TEST_F(SceneDataNatives, FreeingAHeapBlock) {
  // The block's handle is stored at address 0, and G0 reads it back as the argument of 237.
  StartBody(Call(27, {"64"}, 0) + Call(237, {"G0"}));
  ASSERT_NE(vm, nullptr);
  EXPECT_EQ(vm->HeapBlockCount(), 0u);
}

// 539: the array holds 4 words at 1024; 8 more words follow it as a guard.
TEST_F(SceneDataNatives, IndexSpecsFillTheArray) {
  // The expected values also give the expected count, since 539 returns how many words it wrote. A
  // descending range such as [5-2] gives none, and [3-3] gives one.
  const struct {
    const char* spec;
    int32_t capacity;
    std::vector<int32_t> values;
  } cases[] = {
      {"[2-5]", 3, {2, 3, 4}},
      {"[1,#3+1]", 4, {1, 5}},
      {"[1,2,3,4,5]", 2, {1, 2}},
      {"#3*2", 4, {8}},
      {"7", 0, {}},
      {"[5-2]", 4, {}},
      {"[3-3]", 4, {3}},
      {"[0-100]", 1000, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},  // cut to the room up to the data area's end
      {"[1-4]", -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    // The array starts 48 bytes before the end of the data area, which leaves room for 12 words
    // however large the capacity is.
    const std::string array = "s:" + std::to_string(kDataSize - 48);
    // 209 and 211 prepare the expression context and set variable 3 to 4, so #3+1 gives 5 and #3*2
    // gives 8.
    RunBody(Call(209, {"8"}) + Call(211, {"3", "4"}) + Call(539, {"s:100", array, std::to_string(c.capacity)}, 0),
            {{100, c.spec}});
    EXPECT_EQ(Int(0), int32_t(c.values.size()));
    // All 12 words are compared, and those after the count must be 0, so a write beyond the
    // capacity makes the test fail.
    for (size_t i = 0; i < 12; ++i)
      EXPECT_EQ(Int(kDataSize - 48 + 4 * uint32_t(i)), i < c.values.size() ? c.values[i] : 0) << i;
  }
}

TEST_F(SceneDataNatives, AnIndexSpecWithoutAnExpressionContextGivesZero) {
  // 209 is left out, so even a spec without variables writes nothing.
  RunBody(Call(539, {"s:100", "s:1024", "4"}, 0), {{100, "[1-3]"}});
  EXPECT_EQ(Int(0), 0);
  EXPECT_EQ(Int(1024), 0);
}

}  // namespace
