// saveexist and datasave: numbered saves in the script's save folder, and
// containers known to the script only by the save natives' handles.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/handle_table.h"
#include "core/save_container.h"
#include "script/name_list.h"
#include "tests/uiscript/fe_system_fixture.h"

namespace {

using qn::HandleTable;
using qn::HandleType;

// Owns the containers its tests register. The handle table is global to the process, so an entry
// left behind would outlive the test that made it.
class FeSystemSaves : public qvrtest::FeSystemScript {
 protected:
  void TearDown() override {
    // The table hands back an untyped pointer; removing under the container type is what makes the
    // cast and the delete fit the object.
    for (const uint32_t id : held_)
      delete static_cast<qnSaveContainer*>(HandleTable::Global().Remove(id, HandleType::kSaveContainer));
    FeSystemScript::TearDown();
  }
  // A container with one chunk, registered as the save natives register
  // theirs: its handle.
  uint32_t NewContainer(uint32_t user_value, const std::string& chunk) {
    // Ownership passes to the fixture through held_, and TearDown deletes the container. A test
    // must not delete it as well.
    auto* save = new qnSaveContainer(user_value);
    EXPECT_EQ(save->AppendChunk(1, chunk.data(), static_cast<uint32_t>(chunk.size())), 1);
    const uint32_t id = HandleTable::Global().Add(HandleType::kSaveContainer, save);
    // 0 has to stay free as the word that names no container; a test below relies on that.
    EXPECT_NE(id, 0u);
    held_.push_back(id);
    return id;
  }
  bool SaveExists(const char* name) const { return std::filesystem::exists(save_ + "/" + name); }
  // The chunk of a save file read back; empty when it cannot be read.
  std::string ChunkOf(const char* name) const {
    qnSaveContainer save;
    if (!save.ReadFile(save_.c_str(), name)) return {};
    uint32_t size = 0;
    // The bytes are copied into a string while the local container still exists. A missing chunk
    // also gives an empty string, so the tests store chunks that are not empty.
    const uint8_t* data = save.FindChunk(1, &size);
    return data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
  }

  std::vector<uint32_t> held_;
};

TEST_F(FeSystemSaves, SaveExistFindsANumberedSaveAndChecksItsUserValue) {
  qnSaveContainer save(5);
  ASSERT_EQ(save.AppendChunk(1, "a", 1), 1);
  ASSERT_EQ(save.WriteFile(save_.c_str(), "save0003.dat"), 1);
  // Has the right name for number 4 but no save content, so a check of the file name alone would
  // wrongly answer 1.
  dir_.WriteFile("game/save/save0004.dat", "not a save file at all");
  struct Case {
    const char* line;
    int32_t expected;
  };
  // The optional third word is compared with the user value 5 of the save: 5 matches, 6 does not,
  // and -1 accepts the save as if the word were absent. Number 30 must not be taken for
  // save0003.dat.
  const Case cases[] = {
      {"saveexist 3 1", 1},     {"saveexist 3 1 5", 1}, {"saveexist 3 1 6", 0}, {"saveexist 3 1 -1", 1},
      {"saveexist (1+2) 1", 1}, {"saveexist 2 1", 0},   {"saveexist 4 1", 0},   {"saveexist 30 1", 0},
  };
  for (const Case& c : cases) {
    // 99 is neither answer, so a 0 afterwards was really written by the command.
    SetVar(1, 99);
    EXPECT_EQ(Run(c.line), 0);
    EXPECT_EQ(Var(1), c.expected) << c.line;
  }
  SetVar(1, 99);
  Run("saveexist 3");  // no variable: nothing
  EXPECT_EQ(Var(1), 99);
}

TEST_F(FeSystemSaves, DataSaveWritesTheContainerItsHandleNames) {
  // The handle reaches the script as a plain integer variable, and the command looks it up again
  // from that number.
  SetVar(10, static_cast<int32_t>(NewContainer(9, "game state")));
  ASSERT_EQ(Run("datasave 7 $10"), 0);
  EXPECT_EQ(ChunkOf("save0007.dat"), "game state");
  SetVar(1, 0);
  // Shows that the user value 9 went into the file along with the chunk.
  Run("saveexist 7 1 9");
  EXPECT_EQ(Var(1), 1);
}

TEST_F(FeSystemSaves, DataSaveWithAWordThatIsNoContainerHandleWritesNothing) {
  // Keeps one valid container in the table, so the lookups below fail on the word itself and not
  // because the table is empty.
  const uint32_t live = NewContainer(0, "kept");
  // A handle of another kind of object, and one whose container is gone.
  qnNameList names;
  const uint32_t other = HandleTable::Global().Add(HandleType::kNameList, &names);
  auto* gone = new qnSaveContainer(0);
  const uint32_t stale = HandleTable::Global().Add(HandleType::kSaveContainer, gone);
  delete static_cast<qnSaveContainer*>(HandleTable::Global().Remove(stale, HandleType::kSaveContainer));
  // Held as 64-bit values so that handles, -1 and an address fit in one list; the cast to int32_t
  // below keeps the low 32 bits.
  const int64_t words[] = {
      0, other, stale, live + 1, 12345, -1, static_cast<int64_t>(reinterpret_cast<uintptr_t>(gone))};
  for (const int64_t word : words) {
    SCOPED_TRACE(word);
    SetVar(10, static_cast<int32_t>(word));
    EXPECT_EQ(Run("datasave 8 $10"), 0);
    EXPECT_FALSE(SaveExists("save0008.dat"));
  }
  // The list is a local object, so its entry must leave the global table before the test returns.
  // It is kept out of held_, whose entries TearDown deletes as containers.
  HandleTable::Global().Remove(other, HandleType::kNameList);
}

TEST_F(FeSystemSaves, DataSaveOverAnOldSaveReplacesItWhole) {
  SetVar(10, static_cast<int32_t>(NewContainer(1, "first")));
  Run("datasave 2 $10");
  // The first container stays registered, so only the handle in the variable decides which of the
  // two is written.
  SetVar(10, static_cast<int32_t>(NewContainer(2, "second and longer")));
  Run("datasave 2 $10");
  EXPECT_EQ(ChunkOf("save0002.dat"), "second and longer");
}

}  // namespace
