// Motion chains: each motion script sees the state the one before it left,
// runs from its start at each frame with its local time, and is read once
// per process.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "authoring/qns_assembler.h"
#include "script/natives_resource_path.h"
#include "script/script_holder.h"
#include "script/script_object_set.h"

namespace {

// Assembles tiny motion scripts into a map of files and runs them in chains, reading the results
// from the set's working state. A run starts from the base state and passes it through the objects
// in the order they were added, each script changing fields through its host block. Files arrive
// through a process-wide reader that counts its calls, and loaded scripts stay in a cache shared
// by all sets until one of them is destroyed. The last tests save a set to bytes, restore it at
// another time and feed damaged forms to the restore.
std::map<std::string, std::vector<uint8_t>>& Files() {
  static std::map<std::string, std::vector<uint8_t>> files;
  return files;
}
int g_reads = 0;

// Counts each call, also one for a missing file, so the totals below include failed lookups.
bool ReadFile(const char* name, std::vector<uint8_t>* out) {
  ++g_reads;
  const auto it = Files().find(name);
  if (it == Files().end()) return false;
  *out = it->second;
  return true;
}

// A source that does not assemble fails the test but does not stop it, and whatever the builder
// holds is still returned.
std::vector<uint8_t> Motion(const char* source) {
  qvrauthor::QnsBuilder builder;
  std::string error;
  EXPECT_TRUE(builder.Assemble(source, &error)) << error;
  return builder.File();
}

class MotionSet : public ::testing::Test {
 protected:
  // In the host block, H24, H28 and H32 are the position and H36 is the first matrix word. H140 is
  // the local time, H148 the finish request, and H152 the first of 256 parameters, so parameter 3
  // is at 152 + 12 = 164 and parameter 255 at 152 + 1020 = 1172.
  void SetUp() override {
    Files()["mot/add.mot"] = Motion("addset H24.f f:10.0");
    Files()["mot/double.mot"] = Motion("mulset H24.f f:2.0");
    // position y = the local time; position z = parameter 0; matrix[0] = the finish request.
    Files()["mot/time.mot"] = Motion("itof H140.s\npopto H28\neos\nset H32 H152\neos\nset H36 H148");
    Files()["mot/loop.mot"] = Motion("top:\njmp @top");
    // Three bytes are too few for a script header, so the file can be read but gives no machine.
    Files()["mot/broken.mot"] = {1, 2, 3};
    // Position x = parameter 0, y = parameter 3, z = parameter 255 (raw words).
    Files()["mot/params.mot"] = Motion("set H24 H152\neos\nset H28 H164\neos\nset H32 H1172");
    // Ends its motion at once: the object is no longer active.
    Files()["mot/ender.mot"] = Motion("native 38 0\nset H24 99");
    // Position x = the user word; y = the first word of the data block; z = its size.
    Files()["mot/data.mot"] = Motion("set H24 H1184\neos\npush H1176\nset H28 *pop\neos\nset H32 H1180");
    g_reads = 0;
    qn::SetScriptFileReader(ReadFile);
  }
  void TearDown() override {
    // Destroying the set also empties the shared script cache. Without this the next test would
    // find its files cached and its read counts would be off.
    set_.Destroy();
    qn::SetScriptFileReader(nullptr);
    qn::SetScriptResourceResolver(nullptr);
  }
  // Adds without a data block and in group 0. A start of 0 leaves the start time open until the
  // first Advance.
  int32_t Add(const char* name, int32_t start = 0, uint32_t object_start = 0, std::vector<int32_t> params = {}) {
    return set_.Add(params.data(), nullptr, name, static_cast<int32_t>(params.size()), 0, 0, start, object_start);
  }

  qnScriptObjectSet set_;
};

// The scripts copy raw words into float fields, so the tests compare against the float with the
// same bits, not the converted number. This works for small integers but would fail for a NaN
// pattern, which never equals itself.
float Bits(int32_t word) {
  float f;
  std::memcpy(&f, &word, sizeof f);
  return f;
}

TEST_F(MotionSet, AnEmptySetPassesTheBaseStateThrough) {
  qnMotionState base{};
  base.position[0] = 3.0f;
  set_.SetBaseState(base);
  EXPECT_EQ(set_.Advance(10, 0), 0);
  EXPECT_EQ(set_.working_state().position[0], 3.0f);
}

TEST_F(MotionSet, EachScriptSeesTheStateTheOneBeforeLeft) {
  qnMotionState base{};
  base.position[0] = 1.0f;
  set_.SetBaseState(base);
  ASSERT_NE(Add("mot/add.mot"), 0);
  ASSERT_NE(Add("mot/double.mot"), 0);
  EXPECT_EQ(set_.Advance(5, 0), 1);
  // (1 + 10) x 2 = 22. In the other order it would be 1 x 2 + 10 = 12.
  EXPECT_EQ(set_.working_state().position[0], 22.0f);
  // Every run starts again from the base state.
  EXPECT_EQ(set_.Advance(6, 0), 1);
  EXPECT_EQ(set_.working_state().position[0], 22.0f);
  EXPECT_EQ(set_.base_state().position[0], 1.0f);
}

TEST_F(MotionSet, LocalTimeStartTimesAndTheTimeFactor) {
  ASSERT_NE(Add("mot/time.mot"), 0);
  // The object was added with start 0, so this first run takes 50 as its start time and the local
  // time is 0. At 80 it is then 30.
  ASSERT_EQ(set_.Advance(50, 0), 1);
  EXPECT_EQ(set_.working_state().position[1], 0.0f);
  set_.Advance(80, 0);
  EXPECT_EQ(set_.working_state().position[1], 30.0f);
  set_.SetTimeFactor(2.0f);
  set_.Advance(80, 0);
  EXPECT_EQ(set_.working_state().position[1], 60.0f);
  set_.SetTimeFactor(0.25f);
  // The added half turns the cut to a whole number into rounding: 1.5 alone would give 1.
  set_.Advance(56, 0);  // 6 x 0.25 + 0.5 = 2.0
  EXPECT_EQ(set_.working_state().position[1], 2.0f);

  // An object that starts at 100 does not run before, but the chain goes on.
  qnScriptObjectSet late;
  // Here the start time is given as 1000, and the last argument holds the object back until 100
  // past it. At 1030 only 30 have passed, so it is skipped. At 1130 its local time is 130 - 100 =
  // 30.
  ASSERT_NE(late.Add(nullptr, nullptr, "mot/time.mot", 0, 0, 0, 1000, 100), 0);
  ASSERT_NE(late.Add(nullptr, nullptr, "mot/add.mot", 0, 0, 0, 1000, 0), 0);
  late.Advance(1030, 0);
  EXPECT_EQ(late.working_state().position[1], 0.0f);
  EXPECT_EQ(late.working_state().position[0], 10.0f);
  late.Advance(1130, 0);
  EXPECT_EQ(late.working_state().position[1], 30.0f);
}

TEST_F(MotionSet, AStartedOnlyRunLeavesFreshEntriesAlone) {
  ASSERT_NE(Add("mot/add.mot"), 0);
  // The second argument limits the run to entries that already have a start time. This one still
  // has start 0, so nothing runs and the result is 0.
  EXPECT_EQ(set_.Advance(10, 1), 0);
  EXPECT_EQ(set_.working_state().position[0], 0.0f);
  EXPECT_EQ(set_.Advance(10, 0), 1);
  EXPECT_EQ(set_.working_state().position[0], 10.0f);
}

TEST_F(MotionSet, ParametersActiveFlagsAndFinishRequests) {
  ASSERT_NE(Add("mot/time.mot", 0, 0, {77}), 0);
  EXPECT_EQ(set_.IsAnyActive(), 1);
  set_.Advance(1, 0);
  EXPECT_EQ(set_.working_state().position[2], Bits(77));
  EXPECT_EQ(set_.working_state().matrix[0], Bits(0));
  // A stop is only a request: the object stays in the set, and its script sees the request word as
  // 1 on its next run. It takes Clear to remove it.
  set_.StopAll();
  set_.Advance(2, 0);
  EXPECT_EQ(set_.working_state().matrix[0], Bits(1));
  EXPECT_EQ(set_.Clear(), 1);
  EXPECT_EQ(set_.IsAnyActive(), 0);
  EXPECT_EQ(set_.size(), 0u);
}

TEST_F(MotionSet, FilesAreReadOnceUntilASetIsDestroyed) {
  ASSERT_NE(Add("mot/add.mot"), 0);
  ASSERT_NE(Add("MOT/ADD.MOT"), 0);
  EXPECT_EQ(g_reads, 1);
  EXPECT_EQ(qn::MotionScriptCacheSize(), 1u);
  // This failed lookup is the second read. The empty and the null name are turned down without
  // asking the reader, which is why the total at the end is 3 and not more.
  EXPECT_EQ(Add("mot/missing.mot"), 0);
  EXPECT_EQ(Add(""), 0);
  EXPECT_EQ(set_.Add(nullptr, nullptr, nullptr, 0, 0, 0, 0, 0), 0);
  qnScriptObjectSet other;
  // Destroying an unrelated, empty set clears the cache for every set, so the next Add of the same
  // file reads it again.
  other.Destroy();
  EXPECT_EQ(qn::MotionScriptCacheSize(), 0u);
  ASSERT_NE(Add("mot/add.mot"), 0);
  EXPECT_EQ(g_reads, 3);
}

// The cache keys a file as the lookup reads its name: every spelling of one
// file is read once, and names that differ only in a second byte that is the
// byte of '\' (ソ is 83 5C, 表 is 95 5C) are two files.
TEST_F(MotionSet, EverySpellingOfOneFileIsReadOnce) {
  Files()["mot/\x83\x5C.mot"] = Motion("addset H24.f f:1.0");
  Files()["mot/\x95\x5C.mot"] = Motion("addset H24.f f:2.0");
  ASSERT_NE(Add("mot/add.mot"), 0);
  for (const char* spelling :
       {"mot\\add.mot", "MOT\\Add.Mot", "mot/add.mot.", ".\\mot\\add.mot", "x\\..\\mot/add.mot"}) {
    EXPECT_NE(Add(spelling), 0) << spelling;
  }
  EXPECT_EQ(g_reads, 1);
  EXPECT_EQ(qn::MotionScriptCacheSize(), 1u);
  ASSERT_NE(Add("mot/\x83\x5C.mot"), 0);
  ASSERT_NE(Add("mot/\x95\x5C.mot"), 0);
  // One read for all six spellings of add.mot and one for each of the two new names. Treating the
  // 5C byte as a separator would break those names apart.
  EXPECT_EQ(g_reads, 3);
  EXPECT_EQ(qn::MotionScriptCacheSize(), 3u);
  EXPECT_EQ(set_.HasName("other\\\x83\x5C.MOT"), 1);
  EXPECT_EQ(set_.HasName("\x83\x5C.mot."), 1);
  // Here a real backslash follows the two-byte character, so the file name part is only ".mot",
  // which no entry has.
  EXPECT_EQ(set_.HasName("\x83\x5C\\.mot"), 0);
}

TEST_F(MotionSet, AScriptThatDoesNotLoadPassesTheStateThrough) {
  // Unlike a missing file, a file that can be read but not loaded still gets an id. Its object has
  // no machine, counts as active and leaves the state alone, so the result is just 0 + 10.
  ASSERT_NE(Add("mot/broken.mot"), 0);
  ASSERT_NE(Add("mot/add.mot"), 0);
  EXPECT_EQ(set_.Advance(1, 0), 1);
  EXPECT_EQ(set_.working_state().position[0], 10.0f);
  EXPECT_EQ(set_.IsAnyActive(), 1);
}

TEST_F(MotionSet, AScriptThatNeverEndsStopsAtItsBudget) {
  ASSERT_NE(Add("mot/loop.mot"), 0);
  ASSERT_NE(Add("mot/add.mot"), 0);
  // The jump to itself is cut off by the run's instruction budget, and the chain still goes on to
  // the next object.
  EXPECT_EQ(set_.Advance(1, 0), 1);
  EXPECT_EQ(set_.working_state().position[0], 10.0f);
}

TEST_F(MotionSet, RemovingTheFirstObjectChangesTheSecondsInput) {
  qnMotionState base{};
  base.position[0] = 1.0f;
  set_.SetBaseState(base);
  const int32_t first = Add("mot/add.mot");
  ASSERT_NE(Add("mot/double.mot"), 0);
  EXPECT_EQ(set_.Remove(0), 0);
  EXPECT_EQ(set_.Remove(first + 100), 0);
  EXPECT_EQ(set_.Remove(first), 1);
  set_.Advance(1, 0);
  // Only the doubling is left: 1 x 2 = 2, where both scripts would give 22.
  EXPECT_EQ(set_.working_state().position[0], 2.0f);
  EXPECT_EQ(set_.Remove(first), 0);
}

TEST_F(MotionSet, SettingParametersKeepsTheFirst256AndZeroesTheRest) {
  std::vector<int32_t> many(300);
  for (int i = 0; i < 300; ++i) many[i] = i + 1;
  const int32_t id = Add("mot/params.mot", 0, 0, {5, 6, 7, 8});
  // Parameter i is i + 1, so parameter 255 is 256. The 44 values after it are dropped, and the
  // call still answers 1.
  EXPECT_EQ(set_.SetParams(id, 300, many.data()), 1);
  set_.Advance(1, 0);
  EXPECT_EQ(set_.working_state().position[0], Bits(1));
  EXPECT_EQ(set_.working_state().position[2], Bits(256));
  const int32_t three[] = {9, 10, 11};
  // Parameters 3 and 255 held 4 and 256 from the call before. They must read 0 now, since a
  // shorter list replaces the whole array.
  EXPECT_EQ(set_.SetParams(id, 3, three), 1);
  set_.Advance(2, 0);
  EXPECT_EQ(set_.working_state().position[0], Bits(9));
  EXPECT_EQ(set_.working_state().position[1], Bits(0));
  EXPECT_EQ(set_.working_state().position[2], Bits(0));
  EXPECT_EQ(set_.SetParams(0, 3, three), 0);
  EXPECT_EQ(set_.SetParams(id + 1, 3, three), 0);
}

TEST_F(MotionSet, NativeThirtyEightEndsTheMotionUntilNewParametersArrive) {
  const int32_t id = Add("mot/ender.mot");
  EXPECT_EQ(set_.IsActive(id), 1);
  set_.Advance(1, 0);
  EXPECT_EQ(set_.IsActive(id), 0);
  EXPECT_EQ(set_.IsAnyActive(), 0);
  // The run stopped at the native: nothing after it ran.
  EXPECT_EQ(set_.working_state().position[0], 0.0f);
  const int32_t one = 1;
  // New parameters make an ended motion active again, without removing and adding it.
  set_.SetParams(id, 1, &one);
  EXPECT_EQ(set_.IsActive(id), 1);
}

TEST_F(MotionSet, GroupsStopAndGoTogether) {
  const int32_t a = set_.Add(nullptr, nullptr, "mot/time.mot", 0, 0, 1, 0, 0);
  const int32_t b = set_.Add(nullptr, nullptr, "mot/ender.mot", 0, 0, 2, 0, 0);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  set_.Advance(1, 0);
  EXPECT_EQ(set_.IsGroupActive(1), 1);
  // Group 2 holds only the ender, which native 38 made inactive in the run above. Group 3 has no
  // members and gives the same answer.
  EXPECT_EQ(set_.IsGroupActive(2), 0);
  EXPECT_EQ(set_.IsGroupActive(3), 0);
  EXPECT_EQ(set_.IsActive(0), 0);
  EXPECT_EQ(set_.StopGroup(2), 1);
  set_.Advance(2, 0);
  EXPECT_EQ(set_.working_state().matrix[0], Bits(0));  // group 1 was not asked to stop
  EXPECT_EQ(set_.Stop(a), 1);
  EXPECT_EQ(set_.Stop(b + 1), 0);
  set_.Advance(3, 0);
  EXPECT_EQ(set_.working_state().matrix[0], Bits(1));
  EXPECT_EQ(set_.RemoveGroup(1), 1);
  EXPECT_EQ(set_.size(), 1u);
  EXPECT_EQ(set_.IsActive(a), 0);
}

TEST_F(MotionSet, StartTimesOfOneEntryOrOfAll) {
  const int32_t a = Add("mot/time.mot");
  ASSERT_NE(Add("mot/add.mot"), 0);
  EXPECT_EQ(set_.SetStartTime(a, 40), 1);
  set_.Advance(50, 0);
  EXPECT_EQ(set_.working_state().position[1], 10.0f);
  // Id 0 stands for all entries here, while Remove and SetParams refuse it. The local time becomes
  // 50 - 45 = 5.
  EXPECT_EQ(set_.SetStartTime(0, 45), 1);
  set_.Advance(50, 0);
  EXPECT_EQ(set_.working_state().position[1], 5.0f);
  EXPECT_EQ(set_.SetStartTime(a + 5, 1), 0);
}

TEST_F(MotionSet, TheFinishRunSeesMinusOneAndAFinishRequest) {
  qnMotionState base{};
  base.position[0] = 1.0f;
  set_.SetBaseState(base);
  ASSERT_NE(Add("mot/time.mot"), 0);
  const int32_t ender = Add("mot/ender.mot");
  ASSERT_NE(Add("mot/add.mot"), 0);
  EXPECT_EQ(set_.FinishAll(), 1);
  // The finish run hands each script a local time of -1 and a finish request of 1. The ender stops
  // at its native without changing x, so x is 1 + 10 = 11.
  EXPECT_EQ(set_.working_state().position[1], -1.0f);
  EXPECT_EQ(set_.working_state().matrix[0], Bits(1));
  EXPECT_EQ(set_.working_state().position[0], 11.0f);
  // The finish run leaves the flags as they were: still active, no stop asked.
  EXPECT_EQ(set_.IsActive(ender), 1);
  // The start time was still open after the finish run, so this Advance sets it to 7 and the local
  // time is 0.
  set_.Advance(7, 0);
  EXPECT_EQ(set_.working_state().matrix[0], Bits(0));
  EXPECT_EQ(set_.working_state().position[1], 0.0f);

  qnScriptObjectSet empty;
  empty.SetBaseState(base);
  EXPECT_EQ(empty.FinishAll(), 0);
  EXPECT_EQ(empty.working_state().position[0], 1.0f);
}

TEST_F(MotionSet, AnObjectsFinishRunSaysWhetherItYielded) {
  const std::vector<uint8_t> ends = Motion("set H24 1");
  const std::vector<uint8_t> yields = Motion("native 38 0\nset H24 1");
  qnScriptObject ending(ends.data(), ends.size());
  qnScriptObject yielding(yields.data(), yields.size());
  qnScriptObject none(nullptr, 0);
  // The result is 1 only when native 38 broke off the run. Reaching the end of the script gives 0,
  // and so does an object without a machine.
  EXPECT_EQ(ending.RunFromStart(), 0);
  EXPECT_EQ(yielding.RunFromStart(), 1);
  EXPECT_EQ(none.RunFromStart(), 0);
  EXPECT_FALSE(none.HasMachine());
}

TEST_F(MotionSet, NamesAreFoundByTheirFileNamePart) {
  ASSERT_NE(Add("mot/add.mot"), 0);
  EXPECT_EQ(set_.HasName("other\\ADD.Mot"), 1);
  EXPECT_EQ(set_.HasName("add.mot"), 1);
  EXPECT_EQ(set_.HasName("mot/add.mo"), 0);
  EXPECT_EQ(set_.HasName(nullptr), 0);
  // The saved form keeps 31 characters of a name: a longer one is refused.
  const std::string fits = "mot/" + std::string(27, 'a') + ".mot";
  // 27 letters and ".mot" make 31 characters, and 28 make 32, which leaves no room for the NUL in
  // the 32-byte name field. The folder does not count.
  const std::string too_long = "mot/" + std::string(28, 'a') + ".mot";
  Files()[fits] = Files()["mot/add.mot"];
  Files()[too_long] = Files()["mot/add.mot"];
  EXPECT_NE(Add(fits.c_str()), 0);
  EXPECT_EQ(Add(too_long.c_str()), 0);
}

TEST_F(MotionSet, UserWordsAndDataBlocksReachTheScript) {
  const int32_t before = Add("mot/data.mot");
  set_.SetUserWord(77);
  const uint8_t data[8] = {0x34, 0x12, 0, 0, 9, 9, 9, 9};
  // The user word goes to the entry added after it was set. The one added before keeps 0, as the
  // last check shows once this entry is removed.
  ASSERT_NE(set_.Add(nullptr, data, "mot/data.mot", 0, 8, 0, 0, 0), 0);
  set_.Advance(1, 0);
  EXPECT_EQ(set_.working_state().position[0], Bits(77));
  // The script reads the block's first four bytes, 34 12 00 00, as a little-endian word.
  EXPECT_EQ(set_.working_state().position[1], Bits(0x1234));
  EXPECT_EQ(set_.working_state().position[2], Bits(8));
  set_.Remove(before + 1);
  set_.Advance(2, 0);
  EXPECT_EQ(set_.working_state().position[0], Bits(0));
}

// ---- the saved form ---------------------------------------------------------

class MotionSavedForm : public MotionSet {
 protected:
  void SetUp() override {
    MotionSet::SetUp();
    qn::SetScriptResourceResolver(ResolveMotion);
  }
  // Answers only for the "mot" category, and needs room for the NUL as well, so a path as long as
  // the capacity is refused.
  static int32_t ResolveMotion(const char* name, const char* category, char* destination, size_t capacity) {
    const std::string path = std::string(category) + "/" + name;
    if (std::string(category) != "mot" || path.size() >= capacity) return 0;
    std::memcpy(destination, path.c_str(), path.size() + 1);
    return 1;
  }
  // Record offsets of the form TwoMotions makes.
  static constexpr size_t kFirst = 8;
  // 8 bytes of form header, then the first record: 1076 fixed bytes and its 6 data bytes. The
  // second record therefore starts at 1090.
  static constexpr size_t kSecond = 8 + 1076 + 6;
  // A motion with a 6-byte data block started at 1000, and one with
  // parameters started at 1010 that runs from scaled time 20 on; saved at `now`.
  std::vector<uint8_t> TwoMotions(int32_t now) {
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    const int32_t params[2] = {11, 12};
    EXPECT_NE(set_.Add(nullptr, data, "mot/data.mot", 0, 6, 4, 1000, 0), 0);
    EXPECT_NE(set_.Add(params, nullptr, "mot/time.mot", 2, 0, 5, 1010, 20), 0);
    // A null destination only asks for the size. The set and the time must be the same in both
    // calls for the sizes to agree.
    std::vector<uint8_t> form(static_cast<size_t>(set_.Serialize(nullptr, now)));
    EXPECT_EQ(set_.Serialize(form.data(), now), static_cast<int32_t>(form.size()));
    return form;
  }
  // Copies the word out because the second record starts at 1090, which is not a multiple of four.
  static int32_t At(const std::vector<uint8_t>& form, size_t offset) {
    int32_t w;
    std::memcpy(&w, form.data() + offset, 4);
    return w;
  }
  static void Put(std::vector<uint8_t>& form, size_t offset, int32_t value) {
    std::memcpy(form.data() + offset, &value, 4);
  }
};

TEST_F(MotionSavedForm, TheSizeAloneIsTheSizeWritten) {
  EXPECT_EQ(set_.Serialize(nullptr, 0), 8);
  const std::vector<uint8_t> form = TwoMotions(1100);
  ASSERT_EQ(form.size(), kSecond + 1076);
  EXPECT_EQ(At(form, 0), static_cast<int32_t>(form.size()));
  EXPECT_EQ(At(form, 4), 2);
  // A record holds its own size at 0, the name at 4, the group at 36, 256 parameters from 40, the
  // data size at 1064, the time since the start at 1068, the object start at 1072 and the data
  // from 1076.
  EXPECT_EQ(At(form, kFirst), 1076 + 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(form.data() + kFirst + 4)), "data.mot");
  EXPECT_EQ(At(form, kFirst + 36), 4);
  EXPECT_EQ(At(form, kFirst + 1064), 6);
  EXPECT_EQ(At(form, kFirst + 1068), 100);
  EXPECT_EQ(form[kFirst + 1076], 1);
  EXPECT_EQ(form[kFirst + 1081], 6);
  EXPECT_EQ(At(form, kSecond), 1076);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(form.data() + kSecond + 4)), "time.mot");
  EXPECT_EQ(At(form, kSecond + 40), 11);
  EXPECT_EQ(At(form, kSecond + 44), 12);
  EXPECT_EQ(At(form, kSecond + 48), 0);
  // Elapsed time is saved, not the start time: 1100 - 1010 = 90. This lets a restore work from a
  // different clock value.
  EXPECT_EQ(At(form, kSecond + 1068), 90);
  EXPECT_EQ(At(form, kSecond + 1072), 20);
}

TEST_F(MotionSavedForm, ARestoredSetSavesTheSameFormAndRunsOn) {
  const std::vector<uint8_t> form = TwoMotions(1100);
  qnScriptObjectSet restored;
  // Restoring at 5100 sets the starts back by the saved 100 and 90, to 5000 and 5010. At 5130 the
  // second motion's local time is 120 - 20 = 100.
  ASSERT_EQ(restored.Restore(form.data(), form.size(), 5100), 1);
  EXPECT_EQ(restored.size(), 2u);
  std::vector<uint8_t> again(form.size());
  ASSERT_EQ(restored.Serialize(again.data(), 5100), static_cast<int32_t>(form.size()));
  EXPECT_EQ(again, form);
  // Start times were re-based on the new now: 30 after it, the second motion
  // is 100 past its object start, as in the saved set 30 after the save.
  restored.Advance(5130, 0);
  set_.Advance(1130, 0);
  EXPECT_EQ(restored.working_state().position[0], Bits(0));
  EXPECT_EQ(restored.working_state().position[1], 100.0f);
  EXPECT_EQ(restored.working_state().position[2], Bits(11));
  EXPECT_EQ(std::memcmp(&restored.working_state(), &set_.working_state(), sizeof(qnMotionState)), 0);
  EXPECT_EQ(restored.IsAnyActive(), 1);
  restored.Destroy();
}

TEST_F(MotionSavedForm, ARestoreFindsItsFilesThroughTheMotionCategory) {
  const std::vector<uint8_t> form = TwoMotions(1100);
  // Also empties the script cache, so the restore below has to go through the file lookup.
  set_.Destroy();
  // Only the resolved names exist: the bare names from the form find nothing
  // by themselves.
  ASSERT_EQ(Files().count("time.mot"), 0u);
  ASSERT_EQ(Files().count("data.mot"), 0u);
  qnScriptObjectSet restored;
  ASSERT_EQ(restored.Restore(form.data(), form.size(), 1100), 1);
  EXPECT_EQ(restored.size(), 2u);
  EXPECT_EQ(restored.HasName("mot/data.mot"), 1);
  EXPECT_EQ(restored.HasName("mot/time.mot"), 1);
  // A bare name that exists is taken first.
  Files()["data.mot"] = Files()["mot/add.mot"];
  qnScriptObjectSet bare;
  ASSERT_EQ(bare.Restore(form.data(), form.size(), 1100), 1);
  bare.Advance(1100, 0);
  EXPECT_EQ(bare.working_state().position[0], 10.0f);
  // A motion whose file is gone is left out; the others come back.
  Files().erase("data.mot");
  Files().erase("mot/data.mot");
  // Clears the cache after the files are erased. Otherwise the restore could still find the data
  // motion in memory and would not show the loss.
  restored.Destroy();
  qnScriptObjectSet partial;
  ASSERT_EQ(partial.Restore(form.data(), form.size(), 1100), 1);
  EXPECT_EQ(partial.size(), 1u);
  EXPECT_EQ(partial.HasName("time.mot"), 1);
  partial.Destroy();
  bare.Destroy();
}

TEST_F(MotionSavedForm, ASavedNameWithAFolderIsCutToItsFileName) {
  std::vector<uint8_t> form = TwoMotions(1100);
  const char sneaky[] = "..\\..\\data.mot";
  std::memcpy(form.data() + kFirst + 4, sneaky, sizeof sneaky);
  qnScriptObjectSet restored;
  ASSERT_EQ(restored.Restore(form.data(), form.size(), 1100), 1);
  // No file exists under the name with the folders, so getting two entries back shows that the cut
  // name was resolved to mot/data.mot.
  EXPECT_EQ(restored.size(), 2u);
  EXPECT_EQ(restored.HasName("data.mot"), 1);
  restored.Destroy();
}

TEST_F(MotionSavedForm, ARecordOfSizeZeroIsSteppedOver) {
  const std::vector<uint8_t> two = TwoMotions(1100);
  // The first record is all zero bytes, its size word included. The reader must still move on by
  // the fixed 1076 bytes to reach the real record behind it.
  std::vector<uint8_t> form(8 + 1076);
  form.insert(form.end(), two.begin() + kSecond, two.end());
  Put(form, 0, static_cast<int32_t>(form.size()));
  Put(form, 4, 2);
  qnScriptObjectSet restored;
  ASSERT_EQ(restored.Restore(form.data(), form.size(), 1100), 1);
  EXPECT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored.HasName("time.mot"), 1);
  restored.Destroy();
}

TEST_F(MotionSavedForm, ACorruptFormIsRefusedAndTheSetKept) {
  const std::vector<uint8_t> good = TwoMotions(1100);
  const int32_t total = static_cast<int32_t>(good.size());
  struct Case {
    const char* what;
    std::vector<std::pair<size_t, int32_t>> puts;
    size_t given = 0;  // bytes handed to Restore; 0 = the whole form
  };
  std::vector<std::pair<size_t, int32_t>> unended_name;
  // Fills all 32 bytes of the name field, leaving no NUL inside it.
  for (size_t at = kFirst + 4; at < kFirst + 36; at += 4) unended_name.push_back({at, 0x41414141});
  const Case cases[] = {
      {"shorter than its header", {}, 6},
      {"a total beyond the bytes given", {{0, total + 1}}},
      {"a total below the header", {{0, 4}}},
      {"a negative count", {{4, -1}}},
      {"more records than the bytes hold", {{4, 3}}},
      {"a count in the billions", {{4, 0x7FFFFFFF}}},
      {"a record size that disagrees with its data size", {{kFirst, 1083}}},
      {"a negative data size", {{kFirst, 1076 - 6}, {kFirst + 1064, -6}}},
      {"a data block past the end", {{kSecond, 1076 + 7}, {kSecond + 1064, 7}}},
      {"a huge record", {{kSecond, 0x7FFFFFFF}, {kSecond + 1064, 0x7FFFFFFF - 1076}}},
      {"a name without its end", unended_name},
      {"a total that cuts the last record", {{0, total - 1}}},
  };
  // Several cases keep the record size and data size in agreement, so that only a range check can
  // refuse them. The huge record, for example, has 1076 + (0x7FFFFFFF - 1076) = 0x7FFFFFFF, which
  // would overflow a signed 32-bit sum with the record's offset.
  for (const Case& c : cases) {
    std::vector<uint8_t> form = good;
    for (const auto& [offset, value] : c.puts) Put(form, offset, value);
    // A block of exactly the bytes given, so that a read past them is caught.
    const size_t given = c.given ? c.given : form.size();
    const std::vector<uint8_t> exact(form.begin(), form.begin() + static_cast<std::ptrdiff_t>(given));
    EXPECT_EQ(set_.Restore(exact.data(), exact.size(), 1100), 0) << c.what;
    // The first record is intact in several cases, so the whole form has to be checked before the
    // old entries are replaced.
    EXPECT_EQ(set_.size(), 2u) << c.what;
  }
  EXPECT_EQ(set_.Restore(nullptr, 100, 0), 0);
  EXPECT_EQ(set_.size(), 2u);
  // The unedited form is accepted by the same set, so the refusals above come from the edits
  // alone.
  EXPECT_EQ(set_.Restore(good.data(), good.size(), 1100), 1);
}

}  // namespace
