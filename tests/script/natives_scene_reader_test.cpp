// Scene readers (323-338, 608) and scene histories (379-384) called from
// scripts on real script tasks over scene files in a game folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/scene_file_writer.h"
#include "core/handle_table.h"
#include "task/task_numbers.h"
#include "tests/script/scene_file_natives_fixture.h"

namespace {

using qvrauthor::Line;

// Checks scene readers and the histories built from them, both of which scripts hold as handles.
// SetUp writes a file of five scenes. A script creates a reader with 323, stores its handle in a
// word and passes it back as G4, and 379 makes a history from that reader. The history finds its
// pages through the reader's ordered name list, so an entry has to be added before it can show
// anything. Handle counts taken before and after show that deleted objects leave the global table.
class SceneReaderNatives : public qvrtest::SceneFileNatives {
 protected:
  void SetUp() override {
    SceneFileNatives::SetUp();
    std::vector<qvrauthor::SceneLines> pages;
    for (int i = 1; i <= 5; ++i)
      pages.push_back({Line(0x21, "Aoi"), Line(0x20, "Page " + std::to_string(i) + "."),
                       Line(0x30, "se" + std::to_string(i)), Line(0x20, " More."),
                       Line(0x30, "bgm" + std::to_string(i))});
    pages[0].insert(pages[0].begin(), Line(0xF0, "opening"));
    Write("game/five.vls", qvrauthor::SceneFile(pages));
  }
};

TEST_F(SceneReaderNatives, EveryNumberOfTheFamiliesIsBuilt) {
  for (uint32_t n = 323; n <= 338; ++n) EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
  for (uint32_t n = 379; n <= 384; ++n) EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
  EXPECT_FALSE(qn::IsScriptNativeStub(608));
}

TEST_F(SceneReaderNatives, AReaderReadsItsOwnSceneFile) {
  // Taken before the script runs, so that the last check finds a reader left in the table.
  const uint32_t live_before = qn::HandleTable::Global().Count();
  RunBody(Call(323, {}, 4) + Call(608, {"G4"}, 8) + Call(325, {"G4", "s:100"}, 12) + Call(325, {"G4", "s:120"}, 16) +
              Call(608, {"G4"}, 20) + Call(326, {"G4", "0", "s:-1"}, 24) + Call(326, {"G4", "0", "0"}, 28) +
              Call(338, {"G4", "s:1024"}, 32) + Call(327, {"G4", "s:1300", "s:-1", "s:-1"}, 36) +
              Call(327, {"G4", "s:1400", "1", "1"}, 40) + Call(327, {"G4", "0", "1", "1"}, 44) + Call(324, {"G4"}) +
              Call(608, {"G4"}, 48) + Call(326, {"G4", "s:-1", "0"}, 52) + Call(608, {"0"}, 56),
          {{100, "five.vls"}, {120, "none.vls"}});
  EXPECT_NE(Int(4), 0);
  // A live reader with nothing loaded answers -1, while a deleted or zero handle answers 0.
  EXPECT_EQ(Int(8), -1);  // nothing loaded
  EXPECT_EQ(Int(12), 1);
  EXPECT_EQ(Int(16), 0);  // a missing file keeps what was loaded
  EXPECT_EQ(Int(20), 5);
  EXPECT_EQ(Int(24), 6);
  EXPECT_EQ(Int(28), 0xF0);
  EXPECT_EQ(Text(1024), "opening");
  EXPECT_EQ(Int(36), 7);
  EXPECT_EQ(Text(1300), "opening");  // scene -1, line -1: the current line
  EXPECT_EQ(Int(40), 7);
  EXPECT_EQ(Text(1400), "Page 2.");
  EXPECT_EQ(Int(44), 0);  // no destination
  EXPECT_EQ(Int(48), 0);  // deleted: the handle names nothing
  EXPECT_EQ(Int(52), 0);
  EXPECT_EQ(Int(56), 0);
  EXPECT_EQ(qn::HandleTable::Global().Count(), live_before);
}

TEST_F(SceneReaderNatives, NameListsAndReferences) {
  // These natives behave like 223 to 232 with the reader's handle in front. 336 has to run before
  // the second use of the text at 1400: it keeps "dusk" for the reference and leaves the text
  // unexpanded for 337.
  RunBody(Call(323, {}, 4) + Call(328, {"G4", "s:100", "4"}, 8) + Call(332, {"G4", "s:120"}, 12) +
              Call(329, {"G4", "s:140", "1"}) + Call(329, {"G4", "s:160", "2"}) +
              Call(333, {"G4", "s:9", "s:1024", "s:1060"}, 16) + Call(334, {"G4", "1", "5", "3", "s:180"}, 20) +
              Call(335, {"G4", "1", "8", "3", "s:1100"}, 24) + Call(337, {"G4", "1", "8", "s:1200"}) +
              Call(337, {"G4", "0", "8", "s:1300"}) + Call(276, {"3", "s:200"}) +
              Call(336, {"G4", "0", "8", "s:1400"}) + Call(337, {"G4", "0", "9", "s:1400"}) + Call(330, {"G4"}) +
              Call(332, {"G4", "s:100"}, 28) + Call(331, {"G4"}) + Call(333, {"G4", "0", "s:1500", "s:1540"}, 32) +
              Call(328, {"0", "s:100", "1"}, 36),
          {{100, "Aoi"},
           {120, "aoi"},
           {140, "a.vls"},
           {160, "b.vls"},
           {180, "x"},
           {200, "dusk"},
           {1200, "A$str3B"},
           {1300, "A$str3B"},
           {1400, "[$str3]"}});
  EXPECT_EQ(Int(8), 1);
  EXPECT_EQ(Int(12), 4);
  // Index 9 is past the end, so the last entry, index 1, is returned.
  EXPECT_EQ(Int(16), 1);
  EXPECT_EQ(Text(1024), "b.vls");
  EXPECT_EQ(Int(1060), 2);
  EXPECT_EQ(Int(20), 1);
  EXPECT_EQ(Int(24), 1);
  EXPECT_EQ(Text(1100), "x");
  EXPECT_EQ(Text(1200), "AxB");
  EXPECT_EQ(Text(1300), "AB");  // entry 0 has no text for key 3
  EXPECT_EQ(Text(1400), "[dusk]");
  // 330 clears only the names with values; the ordered list is emptied separately by 331, after
  // which 333 gives -1 for both the index and the value.
  EXPECT_EQ(Int(28), -1);
  EXPECT_EQ(Int(32), -1);
  EXPECT_EQ(Int(1540), -1);
  EXPECT_EQ(Int(36), 0);
}

TEST_F(SceneReaderNatives, AHistoryWalksTheReadPages) {
  // The reader's ordered list says scene 4 of five.vls is shown now.
  RunBody(Call(323, {}, 4) + Call(379, {"G4", "3"}, 8) + Call(382, {"G8", "0", "s:1024", "s:1100"}, 12) +
              Call(381, {"G8", "0"}, 16) + Call(329, {"G4", "s:100", "4"}) + Call(379, {"G4", "0"}, 20) +
              Call(379, {"G4", "3"}, 24) + Call(324, {"G4"}) +  // the history keeps the reader
              Call(382, {"G24", "0", "s:1200", "s:1300"}, 28) + Call(382, {"G24", "2", "s:1400", "0"}, 32) +
              Call(384, {"G24", "0", "s:1500", "s:1504"}, 36) + Call(383, {"G24", "0", "s:1600", "1"}, 40) +
              Call(383, {"G24", "0", "s:1700", "2"}, 44) + Call(381, {"G24", "0"}, 48) +
              Call(382, {"G24", "0", "s:1800", "0"}, 52) + Call(381, {"G24", "1"}, 56) + Call(381, {"G24", "1"}, 60) +
              Call(382, {"G24", "3", "s:1900", "0"}, 64) + Call(380, {"G24"}) + Call(381, {"G24", "0"}, 68),
          {{100, "five.vls"}, {1024, "old"}, {1100, "old"}, {1700, "old"}});
  EXPECT_NE(Int(8), 0);
  EXPECT_EQ(Int(12), 0);  // an empty list: no pages
  // With no page to show, 382 leaves the destinations alone. 383 behaves differently: when it
  // finds no such line it empties the text.
  EXPECT_EQ(Text(1024), "old");
  EXPECT_EQ(Int(16), 0);
  EXPECT_EQ(Int(20), 0);  // n = 0 is refused
  // The later calls all use this handle, so the test stops here if it is 0.
  ASSERT_NE(Int(24), 0);
  EXPECT_EQ(Int(28), 1);
  // Scene 2 is "Page 3."; its two 0x20 lines are joined into one text although a 0x30 line stands
  // between them.
  EXPECT_EQ(Text(1200), "Page 3. More.");
  EXPECT_EQ(Text(1300), "Aoi");
  EXPECT_EQ(Int(32), 1);
  EXPECT_EQ(Text(1400), "Page 5. More.");
  EXPECT_EQ(Int(36), 1);
  EXPECT_EQ(Int(1500), 0);
  // Scenes count from 0, so 2 is the scene holding page 3.
  EXPECT_EQ(Int(1504), 2);
  EXPECT_EQ(Int(40), 1);
  // Index 1 selects the second 0x30 line of the page, after "se3". Index 2 finds none.
  EXPECT_EQ(Text(1600), "bgm3");
  EXPECT_EQ(Int(44), 0);
  EXPECT_EQ(Text(1700), "");
  // Direction 0 moves one page back, so track 0 now shows page 2. Direction 1 returns to the
  // newest pages, and a further step is refused.
  EXPECT_EQ(Int(48), 1);
  EXPECT_EQ(Text(1800), "Page 2. More.");
  EXPECT_EQ(Int(56), 1);
  EXPECT_EQ(Int(60), 0);  // already at the newest page
  EXPECT_EQ(Int(64), 0);  // no track 3
  EXPECT_EQ(Int(68), 0);  // deleted
}

TEST_F(SceneReaderNatives, ReadersAndHistoriesGoWithTheirTask) {
  const uint32_t live_before = qn::HandleTable::Global().Count();
  RunBody(Call(323, {}, 4) + Call(329, {"G4", "s:100", "4"}) + Call(379, {"G4", "2"}, 8), {{100, "five.vls"}});
  // One handle for the reader and one for the history; the script deletes neither.
  EXPECT_EQ(qn::HandleTable::Global().Count(), live_before + 2);
  tree.SendFrom(0, task_id, kTaskMsgDelete);
  // The count is checked after a frame has followed the delete message.
  tree.Frame();
  EXPECT_EQ(qn::HandleTable::Global().Count(), live_before);
}

}  // namespace
