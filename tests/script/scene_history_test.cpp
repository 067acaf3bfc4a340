// qnSceneHistory walking a scene reader's ordered list over scene files kept
// in memory: the window's creation, steps back and forward, pages across
// files and scenes without text, and bounds on damaged values.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "authoring/scene_file_writer.h"
#include "script/scene_history.h"
#include "script/scene_reader.h"

namespace {

using qvrauthor::Line;
using qvrauthor::SceneLines;

// Feeds a history from scene files that live in a shared map, which the loader callback searches
// by name. Each test fills the map, appends entries to the reader's ordered list and only then
// builds the history, because its window is read straight after construction. The tests then step
// the history and compare the window as one line of text, oldest page first. The map and the load
// counter are global to the tests, so the fixture resets both before each one.
std::map<std::string, std::vector<uint8_t>>& HistoryFiles() {
  static std::map<std::string, std::vector<uint8_t>> files;
  return files;
}

int history_loads = 0;

// The count goes up before the lookup, so a request for an unknown name counts as a load too. Such
// a name gives 0 without touching the scene.
int LoadHistoryFile(qnSceneData* scene, const char* name) {
  ++history_loads;
  const auto it = HistoryFiles().find(name);
  if (it == HistoryFiles().end()) return 0;
  return scene->SetFileImage(it->second.data(), it->second.size());
}

// A page: a speaker and a message naming it.
SceneLines Page(const std::string& name) { return {Line(0x21, "Aoi"), Line(0x20, name)}; }

class SceneHistoryWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    HistoryFiles().clear();
    history_loads = 0;
  }
  // Each track's message text, "-" for a track without a page.
  std::string Window(qnSceneHistory& history) {
    std::string out;
    for (int32_t i = 0; i < history.track_count(); ++i) {
      qnSceneHistory::Track* t = history.track(i);
      out += i ? " " : "";
      out += t->has_text ? std::string(t->data.GetLineText(t->scene, 1)) : "-";
    }
    return out;
  }

  std::shared_ptr<qnSceneReader> reader = std::make_shared<qnSceneReader>();
};

TEST_F(SceneHistoryWalk, AnEmptyListHasNoPages) {
  qnSceneHistory history(reader, 2, LoadHistoryFile);
  EXPECT_EQ(Window(history), "- -");
  EXPECT_FALSE(history.Step(false));
  EXPECT_FALSE(history.Step(true));
  EXPECT_EQ(history_loads, 0);
}

TEST_F(SceneHistoryWalk, AWindowOfThreeOverFivePages) {
  HistoryFiles()["story"] = qvrauthor::SceneFile({Page("p1"), Page("p2"), Page("p3"), Page("p4"), Page("p5")});
  // Scene numbers start at 0, so scene 4 is p5, the last page the window may show.
  reader->names.AppendOrdered("story", 4);  // scene 4 is shown now
  qnSceneHistory history(reader, 3, LoadHistoryFile);
  EXPECT_EQ(Window(history), "p3 p4 p5");
  EXPECT_TRUE(history.Step(false));
  EXPECT_EQ(Window(history), "p2 p3 p4");
  EXPECT_TRUE(history.Step(true));
  EXPECT_EQ(Window(history), "p3 p4 p5");
  // The window already ends at the newest page, so the step is refused and has to leave all three
  // tracks as they were.
  EXPECT_FALSE(history.Step(true));
  EXPECT_EQ(Window(history), "p3 p4 p5");
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(history.Step(false));
  EXPECT_EQ(Window(history), "p1 p2 p3");
  EXPECT_FALSE(history.Step(false));
  EXPECT_EQ(Window(history), "p1 p2 p3");
}

TEST_F(SceneHistoryWalk, AWindowOfOneStartsBeforeThePageShownNow) {
  HistoryFiles()["story"] = qvrauthor::SceneFile({Page("p1"), Page("p2"), Page("p3")});
  reader->names.AppendOrdered("story", 2);
  qnSceneHistory history(reader, 1, LoadHistoryFile);
  // With a single track the window does not open on scene 2 (p3) but one page earlier, unlike the
  // window of three, which includes the page shown now.
  EXPECT_EQ(Window(history), "p2");
  EXPECT_FALSE(history.Step(true));  // p3 is on the screen, not in the history
  EXPECT_EQ(Window(history), "p2");
  EXPECT_TRUE(history.Step(false));
  EXPECT_EQ(Window(history), "p1");
  EXPECT_TRUE(history.Step(true));
  EXPECT_EQ(Window(history), "p2");
}

TEST_F(SceneHistoryWalk, MoreTracksThanPagesLeaveTheNewestTracksEmpty) {
  HistoryFiles()["story"] = qvrauthor::SceneFile({Page("p1"), Page("p2")});
  reader->names.AppendOrdered("story", 1);
  qnSceneHistory history(reader, 4, LoadHistoryFile);
  EXPECT_EQ(Window(history), "p1 p2 - -");
  // Both pages are already in view, so there is nothing to move to in either direction, even
  // though two tracks are free.
  EXPECT_FALSE(history.Step(true));
  EXPECT_FALSE(history.Step(false));
  EXPECT_EQ(Window(history), "p1 p2 - -");
}

TEST_F(SceneHistoryWalk, StepsSkipScenesWithoutTextAndCrossFiles) {
  HistoryFiles()["a"] = qvrauthor::SceneFile({Page("a0"), {Line(0x30, "no text")}, Page("a2")});
  HistoryFiles()["b"] = qvrauthor::SceneFile({{}, Page("b1"), Page("b2")});
  // The list now runs a0 to a2, then b0 to b2, with "a" as entry 0 and "b" as entry 1. Only four
  // of these six scenes are pages.
  reader->names.AppendOrdered("a", 2);
  reader->names.AppendOrdered("b", 2);
  qnSceneHistory history(reader, 2, LoadHistoryFile);
  EXPECT_EQ(Window(history), "b1 b2");
  EXPECT_TRUE(history.Step(false));
  EXPECT_EQ(Window(history), "a2 b1");  // b0 has no lines
  EXPECT_TRUE(history.Step(false));
  EXPECT_EQ(Window(history), "a0 a2");  // a1 has no text
  EXPECT_EQ(history.track(0)->entry, 0);
  EXPECT_EQ(history.track(0)->scene, 0);
  EXPECT_FALSE(history.Step(false));
  EXPECT_TRUE(history.Step(true));
  EXPECT_EQ(Window(history), "a2 b1");
  EXPECT_TRUE(history.Step(true));
  EXPECT_EQ(Window(history), "b1 b2");
}

TEST_F(SceneHistoryWalk, ATrackReloadsItsFileOnlyForAnotherEntry) {
  HistoryFiles()["story"] = qvrauthor::SceneFile({Page("p1"), Page("p2"), Page("p3"), Page("p4")});
  reader->names.AppendOrdered("story", 3);
  qnSceneHistory history(reader, 1, LoadHistoryFile);
  // The one track opens on p3 and steps to p2 and p1, all in entry 0, so the file loaded at
  // creation must serve both steps.
  const int after_creation = history_loads;
  EXPECT_TRUE(history.Step(false));
  EXPECT_TRUE(history.Step(false));
  EXPECT_EQ(Window(history), "p1");
  EXPECT_EQ(history_loads, after_creation);
}

TEST_F(SceneHistoryWalk, SceneNumbersFarPastTheFileAreSkippedAtOnce) {
  HistoryFiles()["a"] = qvrauthor::SceneFile({Page("a0"), Page("a1")});
  HistoryFiles()["b"] = qvrauthor::SceneFile({Page("b0")});
  // File "a" holds only scenes 0 and 1, and "b" only scene 0. A walk that tried each number down
  // from these values would take billions of steps, and counting one past INT32_MAX would
  // overflow.
  reader->names.AppendOrdered("a", INT32_MAX);
  reader->names.AppendOrdered("b", 2000000000);
  qnSceneHistory history(reader, 2, LoadHistoryFile);
  EXPECT_EQ(Window(history), "a1 b0");
  EXPECT_TRUE(history.Step(false));
  EXPECT_EQ(Window(history), "a0 a1");
  EXPECT_TRUE(history.Step(true));  // forward through a's missing scenes to b
  EXPECT_EQ(Window(history), "a1 b0");
}

TEST_F(SceneHistoryWalk, AMissingFileHasNoPages) {
  HistoryFiles()["story"] = qvrauthor::SceneFile({Page("p1")});
  reader->names.AppendOrdered("story", 0);
  reader->names.AppendOrdered("gone", 5);
  qnSceneHistory history(reader, 2, LoadHistoryFile);
  // The entry "gone" offers scenes 0 to 5 but its load fails, so it adds no page and the second
  // track stays empty.
  EXPECT_EQ(Window(history), "p1 -");
}

TEST_F(SceneHistoryWalk, AMissingFileIsNotReadAsTheFileBeforeIt) {
  HistoryFiles()["a"] = qvrauthor::SceneFile({Page("a0")});
  HistoryFiles()["b"] = qvrauthor::SceneFile({Page("b0")});
  reader->names.AppendOrdered("a", 0);
  reader->names.AppendOrdered("gone", 0);
  reader->names.AppendOrdered("b", 0);
  qnSceneHistory history(reader, 1, LoadHistoryFile);  // b0 is shown: one step back
  EXPECT_EQ(Window(history), "a0");
  // The text alone could also come from entry 1, if the track still held the bytes of "a" after
  // the load of "gone" failed. The entry number rules that out.
  EXPECT_EQ(history.track(0)->entry, 0);
}

}  // namespace
