// The tree's save state: sizes, records, the state file and its reader.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "task/task_numbers.h"
#include "task/task_state_file.h"
#include "tests/support/save_folder_base.h"
#include "tests/support/task_fakes.h"
#include "tests/support/temp_dir.h"

namespace {

using qvrtest::TaskTreeFixture;

// Asks a task for its save size by message. `out` starts at -1, which no size can equal, so a send
// that leaves it untouched fails the comparison.
intptr_t SizeOf(TaskTreeFixture& t, int32_t id) {
  intptr_t out = -1;
  t.SendFrom(0, id, kTaskMsgSaveSize, 0, 0, 0, &out);
  return out;
}

// Builds the whole state in memory from the root. An empty vector means the build was refused,
// which callers test for. The bytes are copied out before Release, because `ref` must not be read
// after it.
std::vector<uint8_t> Image(TaskTreeFixture& t, uint32_t header) {
  qnSharedBufferRef ref;
  if (!BuildTaskStateImage(t.root(), header, ref)) return {};
  std::vector<uint8_t> bytes(ref.data, ref.data + ref.size);
  ref.Release();
  return bytes;
}

TEST(TaskState, SizesMatchWhatIsWritten) {
  TaskTreeFixture t;
  EXPECT_EQ(SizeOf(t, 0), 180);  // root and its two fixed children
  const int32_t a = t.Create(0, kTaskTypeBase);
  EXPECT_EQ(SizeOf(t, a), 60);
  // Message 15 on a childless task writes exactly 60 bytes and no more.
  std::vector<uint8_t> buffer(80, 0xEE);
  intptr_t written = 0;
  t.SendFrom(0, a, kTaskMsgSaveWrite, 60, TaskParam(buffer.data()), 0, &written);
  EXPECT_EQ(written, 60);
  // The buffer is 20 bytes longer than the record and filled with 0xEE, so a write past byte 59
  // shows here.
  EXPECT_EQ(buffer[60], 0xEE);
  uint8_t block[16] = {};
  t.manager->SetScriptVariableBlock(sizeof block, block);
  // The script variable block is counted with the root: root, input, sound and `a` give 4 * 60 =
  // 240, plus 16 is 256.
  EXPECT_EQ(SizeOf(t, 0), 60 * 4 + 16);
}

TEST(TaskState, WriterStopsAtTheEndOfItsBuffer) {
  TaskTreeFixture t;
  const int32_t a = t.Create(0, kTaskTypeScript);
  t.Create(a, kTaskTypeScript);
  // Ten bytes of class data make a's record 60 + 10 = 70. The child would bring the total to 130,
  // so an offer of 100 holds the first record and leaves 30 bytes, too few for the second.
  t.Rec(a)->save_data = "0123456789";
  // 70 bytes for a's record, 60 for its child: offer 100.
  std::vector<uint8_t> buffer(140, 0xEE);
  intptr_t written = -1;
  t.SendFrom(0, a, kTaskMsgSaveWrite, 100, TaskParam(buffer.data()), 0, &written);
  EXPECT_EQ(written, 70);
  uint32_t children = 0;
  // The child count lies 52 bytes into a record. It must match the records really written, or a
  // reader would look for a child that is not there.
  std::memcpy(&children, buffer.data() + 52, 4);
  EXPECT_EQ(children, 0u);  // the child that did not fit is not counted
  for (size_t i = 70; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << i;
  // Too small for a's own record: nothing at all.
  t.SendFrom(0, a, kTaskMsgSaveWrite, 69, TaskParam(buffer.data() + 100), 0, &written);
  // `written` still holds 70 from the send before, so the 0 has to come from this one.
  EXPECT_EQ(written, 0);
  EXPECT_EQ(buffer[100], 0xEE);
}

TEST(TaskState, StateRoundTripsThroughTheFileAndItsReader) {
  TaskTreeFixture t;
  qvrtest::TempDir dir;
  const qvrtest::SaveFolderBaseFor base(dir.path());
  uint8_t block[16];
  for (int i = 0; i < 16; ++i) block[i] = static_cast<uint8_t>(0xA0 + i);
  t.manager->SetScriptVariableBlock(sizeof block, block);
  const int32_t a = t.Create(0, kTaskTypeScript, "scene");
  const int32_t a1 = t.Create(a, kTaskTypeScript, "plane");
  const int32_t b = t.Create(0, kTaskTypeScript, "marked");
  t.Rec(a1)->save_data = "xyz";
  // `b` stays marked while the file is written, so it must be missing both from the records and
  // from the root's child count.
  t.SendFrom(0, b, kTaskMsgDelete);  // marked tasks are left out

  // The folder has to be set before the write message, which passes only a file name. The number
  // sent with that name comes back as the image's header_value.
  t.SendFrom(0, 0, kTaskMsgSetSaveFolder, 0, TaskParam(dir.path().c_str()));
  t.SendFrom(a, 0, kTaskMsgWriteStateFile, 0x12345678, TaskParam("tree.dat"));
  const std::string file = qvrtest::TempDir::ReadFile(dir.Join("tree.dat"));
  ASSERT_FALSE(file.empty());
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  uint32_t s = 0;
  std::memcpy(&s, bytes + 4, 4);
  // The field at offset 4 counts what follows the 20-byte header. Here that is five records of 60,
  // the 16-byte block and "xyz": 300 + 16 + 3 = 319, in a file of 339 bytes.
  EXPECT_EQ(s, file.size() - 20);
  EXPECT_EQ(static_cast<intptr_t>(s), SizeOf(t, 0));

  qnTaskStateImage image;
  ASSERT_EQ(ParseTaskState(bytes, file.size(), &image), qnTaskStateError::kOk);
  EXPECT_EQ(image.header_value, 0x12345678u);
  // Root, input, sound, `a` and `a1`, each parent before its children; the checks below rely on
  // this order.
  ASSERT_EQ(image.records.size(), 5u);
  const auto& r = image.records;
  EXPECT_EQ(r[0].name, "BASE TASK");
  EXPECT_EQ(r[0].child_count, 3u);  // input, sound, a
  EXPECT_EQ(r[0].extra_size, 16u);
  // extra_offset counts from the start of the file, header included, not from the record.
  EXPECT_EQ(std::memcmp(bytes + r[0].extra_offset, block, 16), 0);
  EXPECT_EQ(r[1].name, "INPUT TASK");
  EXPECT_EQ(r[2].name, "SOUND TASK");
  EXPECT_EQ(r[3].name, "scene");
  EXPECT_EQ(r[3].id, a);
  EXPECT_EQ(r[3].child_count, 1u);
  EXPECT_EQ(r[4].name, "plane");
  // parent_index is a position in `records` (3 is "scene"), not a task id.
  EXPECT_EQ(r[4].parent_index, 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + r[4].extra_offset), 3), "xyz");
  // The bytes behind the name are zero, not stale memory.
  for (int i = 20 + 16 + 9; i < 20 + 48; ++i) EXPECT_EQ(bytes[i], 0) << i;
  // Rebuilding the image in memory gives the same bytes.
  EXPECT_EQ(Image(t, 0x12345678), std::vector<uint8_t>(bytes, bytes + file.size()));
}

// A task whose announced size differs from what it writes, in either direction, must make the
// whole build fail. The old file is given known contents first, so that replacing or emptying it
// would show.
TEST(TaskState, TaskThatAnnouncesAWrongSizeWritesNoFileAndKeepsTheOldOne) {
  for (int32_t lie : {-5, 8}) {
    SCOPED_TRACE(lie);
    TaskTreeFixture t;
    qvrtest::TempDir dir;
    const qvrtest::SaveFolderBaseFor base(dir.path());
    dir.WriteFile("tree.dat", "previous");
    t.SendFrom(0, 0, kTaskMsgSetSaveFolder, 0, TaskParam(dir.path().c_str()));
    const int32_t a = t.Create(0, kTaskTypeScript);
    t.Rec(a)->save_data = std::string(20, 'd');
    t.Rec(a)->save_size_lie = lie;
    EXPECT_TRUE(Image(t, 0).empty());
    t.SendFrom(0, 0, kTaskMsgWriteStateFile, 0, TaskParam("tree.dat"));
    EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("tree.dat")), "previous");
  }
}

// A link planted at a guessable temporary name must not be followed: the
// state goes to a new file of its own and is renamed into place.
TEST(TaskState, AStateFileNeverWritesThroughALinkBesideIt) {
  TaskTreeFixture t;
  qvrtest::TempDir dir;
  const qvrtest::SaveFolderBaseFor base(dir.path());
  const std::string victim = dir.WriteFile("outside/victim.txt", "untouched");
  std::filesystem::create_directory(dir.Join("save"));
  for (const char* planted : {"save/tree.dat.tmp", "save/tree.dat.XXXXXX", "save/.tree.dat.qvr-tmp-XXXXXX"}) {
    std::filesystem::create_symlink(victim, dir.Join(planted));
  }
  t.Create(0, kTaskTypeScript, "scene");
  const std::string save = dir.Join("save");
  t.SendFrom(0, 0, kTaskMsgSetSaveFolder, 0, TaskParam(save.c_str()));
  t.SendFrom(0, 0, kTaskMsgWriteStateFile, 0, TaskParam("tree.dat"));
  // Had the writer opened any of the planted names, the state would have gone through the link
  // into this file.
  EXPECT_EQ(qvrtest::TempDir::ReadFile(victim), "untouched");
  EXPECT_FALSE(std::filesystem::is_symlink(dir.Join("save/tree.dat")));
  const std::string file = qvrtest::TempDir::ReadFile(dir.Join("save/tree.dat"));
  qnTaskStateImage image;
  EXPECT_EQ(ParseTaskState(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &image), qnTaskStateError::kOk);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(save)) ++entries;
  EXPECT_EQ(entries, 4u) << "the state file and the three links, no temporary file";
}

TEST(TaskState, FileNamesStayInsideTheSaveFolder) {
  qvrtest::TempDir dir;
  const qvrtest::SaveFolderBaseFor base(dir.path());
  const std::string save = dir.Join("save");
  std::filesystem::create_directories(save);
  struct Case {
    const char* name;
    const char* expect;  // below the base; null: refused
  } cases[] = {
      {"tree.dat", "save/tree.dat"},
      {"sub\\tree.dat", "save/sub/tree.dat"},
      {"\x95\x5C.dat", "save/\xE8\xA1\xA8.dat"},  // a double-byte character whose trail byte is '\'
      {"..\\tree.dat", nullptr},
      {"sub\\..\\..\\tree.dat", nullptr},
      {"\\abs.dat", nullptr},
      {"/abs.dat", nullptr},
      {"C:\\abs.dat", nullptr},
      {"", nullptr},
  };
  // Backslashes separate folders, and the result uses forward slashes. "sub\..\..\tree.dat" is
  // refused because it goes one level down and two up, ending above the save folder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path;
    const bool ok = BuildSaveFolderPath(save.c_str(), c.name, path);
    EXPECT_EQ(ok, c.expect != nullptr);
    if (c.expect) {
      EXPECT_EQ(path, dir.Join(c.expect));
    }
  }
  std::string path;
  EXPECT_FALSE(BuildSaveFolderPath(save.c_str(), nullptr, path));
  // A save folder outside the base names no file at all.
  EXPECT_FALSE(BuildSaveFolderPath(dir.Join("../elsewhere").c_str(), "tree.dat", path));
  // A relative save folder is refused too, even with a harmless file name.
  EXPECT_FALSE(BuildSaveFolderPath("save", "tree.dat", path));
}

TEST(TaskState, ReaderRefusesEveryTruncatedOrLyingState) {
  TaskTreeFixture t;
  const int32_t a = t.Create(0, kTaskTypeScript);
  t.Create(a, kTaskTypeScript);
  t.Rec(a)->save_data = "abcd";
  const std::vector<uint8_t> good = Image(t, 7);
  ASSERT_FALSE(good.empty());
  qnTaskStateImage image;
  ASSERT_EQ(ParseTaskState(good.data(), good.size(), &image), qnTaskStateError::kOk);

  // Cuts the state at every length from 0 to one byte short. `image` is still filled from the good
  // parse above, so the first round also shows that a failed parse empties the records.
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_NE(ParseTaskState(good.data(), n, &image), qnTaskStateError::kOk) << n;
    EXPECT_TRUE(image.records.empty());
  }

  // Changes one 4-byte field in a fresh copy of the good state, so each expectation below has a
  // single cause.
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data() + at, &value, 4);
    return ParseTaskState(b.data(), b.size(), &image);
  };
  const size_t root_rec = 20;
  const size_t a_rec = 20 + 60 * 3;  // behind root, input and sound
  EXPECT_EQ(patched(0, 0x00585851), qnTaskStateError::kBadMagic);
  // The right value is the size less the 20-byte header, so the full size is 20 too many.
  EXPECT_EQ(patched(4, static_cast<uint32_t>(good.size())), qnTaskStateError::kSizeMismatch);
  EXPECT_EQ(patched(root_rec + 52, 0xFFFFFFFF), qnTaskStateError::kChildCountLies);
  // The root really has three children. A fourth would have to start where the state ends.
  EXPECT_EQ(patched(root_rec + 52, 4), qnTaskStateError::kChildCountLies);
  // With two children the reader stops after the sound task, and the 124 bytes of `a` and its
  // child (64 + 60) are left over.
  EXPECT_EQ(patched(root_rec + 52, 2), qnTaskStateError::kTrailingBytes);
  // A length this near the signed 32-bit limit would overflow if 60 were added to it in that type;
  // it must be refused as longer than the bytes left.
  EXPECT_EQ(patched(a_rec + 56, 0x7FFFFFF0), qnTaskStateError::kRecordTruncated);
  // One byte less of class data shifts the child record: a byte is left over.
  EXPECT_EQ(patched(a_rec + 56, 3), qnTaskStateError::kTrailingBytes);

  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  // The size field is raised along with the extra byte. Otherwise the state would fail as a size
  // mismatch and the check for trailing bytes would not be reached.
  const uint32_t longer_s = static_cast<uint32_t>(longer.size() - 20);
  std::memcpy(longer.data() + 4, &longer_s, 4);
  EXPECT_EQ(ParseTaskState(longer.data(), longer.size(), &image), qnTaskStateError::kTrailingBytes);
}

}  // namespace
