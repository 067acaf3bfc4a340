/*
 * Exercises a save container that keeps tagged chunks in one growing byte area, and the two forms
 * that area travels in: an uncompressed memory image and a zlib-compressed file. Chunks go in
 * through AppendChunk, leave through WriteFile or SaveImage, and come back through ReadFile or
 * LoadImage into a second container whose used bytes are compared with the first. Both forms begin
 * with a 16-byte header that the tests build or alter by hand, to show that refused input leaves
 * the receiving container as it was. File tests share a fixture that gives each test a temporary
 * folder and resets the replaceable disk space query afterwards. The last tests drive the deflate
 * and inflate helpers directly.
 */
#include "core/save_container.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/zlib_buffer.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/save_file_writer.h"
#include "tests/support/save_folder_base.h"
#include "tests/support/temp_dir.h"

namespace {

// Takes only the used bytes, not the spare capacity behind them, so two containers compare equal
// whatever their capacities. A null area also gives an empty string, so this cannot tell it from
// an area with nothing in it.
std::string AreaBytes(const qnSaveContainer& c) {
  const qnSaveContainer::Area* a = c.GetArea();
  return a ? std::string(reinterpret_cast<const char*>(a->data), a->used) : std::string();
}

// A missing tag gives "(none)" while a chunk of size zero gives "", so a test can tell the two
// apart.
std::string Chunk(const qnSaveContainer& c, uint32_t tag) {
  uint32_t size = 0;
  const uint8_t* data = c.FindChunk(tag, &size);
  return data ? std::string(reinterpret_cast<const char*>(data), size) : "(none)";
}

TEST(SaveContainerTest, ChunksAppendFindAndRemove) {
  qnSaveContainer c(7);
  EXPECT_EQ(c.GetUserValue(), 7u);
  EXPECT_EQ(c.AppendChunk(1, "one", 3), 1);
  EXPECT_EQ(c.AppendChunk(2, "two", 3), 1);
  EXPECT_EQ(c.AppendChunk(1, "again", 5), 1);
  EXPECT_EQ(c.AppendChunk(3, "", 0), 1);
  // Each chunk costs an 8-byte header plus its payload, without padding: 4 headers are 32 bytes,
  // the payloads 3 + 3 + 5 + 0 are 11, 43 in all.
  EXPECT_EQ(c.GetArea()->used, 8u * 4 + 11);
  EXPECT_EQ(Chunk(c, 1), "one") << "the first of equal tags";
  EXPECT_EQ(Chunk(c, 3), "");
  EXPECT_EQ(Chunk(c, 9), "(none)");

  c.RemoveChunk(1);
  EXPECT_EQ(Chunk(c, 1), "again") << "only the first was removed";
  EXPECT_EQ(Chunk(c, 2), "two") << "later chunks moved down";
  c.RemoveChunk(3);
  // "two" and "again" are left: 16 bytes of headers and 8 of payload. Removing the empty chunk
  // still has to give back its 8-byte header.
  EXPECT_EQ(c.GetArea()->used, 8u * 2 + 8);
  c.RemoveChunk(9);
  EXPECT_EQ(c.GetArea()->used, 8u * 2 + 8);
  c.Clear();
  EXPECT_EQ(c.GetArea()->used, 0u);
  EXPECT_EQ(c.GetUserValue(), 7u);
}

// The false size is picked for 32-bit arithmetic: 8 + 0xFFFFFFF8 wraps to 0, so a bounds check on
// a wrapped sum would pass and a walk adding it would stay on the same chunk.
TEST(SaveContainerTest, ChunkSizesRunningPastTheAreaAreNeverFollowed) {
  // A nested image from save data whose second chunk claims more than there is.
  std::string area = qvrtest::SaveChunk(1, "ok") + qvrtest::SaveChunk(2, "xy", 0xFFFFFFF8u) + "tail";
  // The header is all zeros except the low byte of the used size at offset 8. One byte is enough
  // because the area is 10 + 10 + 4 = 24 bytes long.
  std::string image(16, '\0');
  image[8] = static_cast<char>(area.size());
  image += area;
  qnSaveContainer c;
  ASSERT_EQ(c.LoadImage(image.data(), image.size()), static_cast<int64_t>(area.size()));
  EXPECT_EQ(Chunk(c, 1), "ok");
  EXPECT_EQ(Chunk(c, 2), "(none)");
  // Looking for a tag that is not there makes the search reach the false chunk and end there,
  // instead of stepping over it by its claimed size.
  EXPECT_EQ(Chunk(c, 3), "(none)");
  c.RemoveChunk(2);
  EXPECT_EQ(AreaBytes(c), area) << "a chunk running past the used size stays";
}

TEST(SaveContainerTest, CapacityGrowsInStepsWithRoomBehindTheUsedBytes) {
  qnSaveContainer c;
  EXPECT_EQ(c.GetArea()->capacity, kSaveAreaStep);
  // Leaves out the 8 header bytes, so the one chunk fills the first step exactly. Capacity must
  // then already be two steps, because an area may not be full to its last byte.
  std::vector<char> block(kSaveAreaStep - 8, 'a');
  ASSERT_EQ(c.AppendChunk(1, block.data(), static_cast<uint32_t>(block.size())), 1);
  EXPECT_EQ(c.GetArea()->used, kSaveAreaStep);
  EXPECT_EQ(c.GetArea()->capacity, 2 * kSaveAreaStep);
  EXPECT_EQ(Chunk(c, 1), std::string(block.begin(), block.end()));

  // The source holds far fewer bytes than the count claims, so the refusal has to come before
  // anything is read from it.
  EXPECT_EQ(c.AppendBytes("x", 0xFFFFFFFFu), -1) << "a huge count is refused";
  EXPECT_EQ(c.AppendBytes(nullptr, 5), -1);
  // AppendChunk reports a refusal as 0 where AppendBytes gives -1. The payload size alone is the
  // limit, so the header and the bytes already used push the total past it.
  EXPECT_EQ(c.AppendChunk(2, block.data(), kSaveAreaMaxUsed), 0);
  EXPECT_EQ(c.GetArea()->used, kSaveAreaStep) << "refusals change nothing";
}

TEST(SaveContainerTest, MemoryImagesRoundTripAndLyingImagesAreRefused) {
  qnSaveContainer a(42);
  a.AppendChunk(5, "hello", 5);
  // With a null destination SaveImage only returns the size needed, here 16 header bytes + 8 + 5 =
  // 29. The second call fills the buffer.
  std::vector<uint8_t> image(a.SaveImage(nullptr));
  ASSERT_EQ(image.size(), 16u + 13);
  EXPECT_EQ(a.SaveImage(image.data()), image.size());
  qnSaveContainer b;
  EXPECT_EQ(b.LoadImage(image.data(), image.size()), 13);
  EXPECT_EQ(b.GetUserValue(), 42u);
  EXPECT_EQ(Chunk(b, 5), "hello");
  // A null image of size zero loads nothing and returns the present used size, so a result of 13
  // does not by itself prove that a load took place.
  EXPECT_EQ(b.LoadImage(nullptr, 0), 13);

  std::vector<uint8_t> lying = image;
  // Only 13 bytes follow the header, so a used size of 200 would read past the end of the image.
  lying[8] = 200;  // used size beyond the image
  EXPECT_EQ(b.LoadImage(lying.data(), lying.size()), -1);
  // Ten bytes do not even hold the 16-byte header.
  EXPECT_EQ(b.LoadImage(image.data(), 10), -1);
  EXPECT_EQ(Chunk(b, 5), "hello") << "unchanged";

  std::vector<uint8_t> small_capacity = image;
  // Bytes 4 to 7 hold the capacity. Unlike a false used size, a capacity that is too small does
  // not refuse the image: the container makes its own, with at least one byte beyond the 13 used.
  small_capacity[4] = small_capacity[5] = small_capacity[6] = small_capacity[7] = 0;  // capacity 0 < used
  EXPECT_EQ(b.LoadImage(small_capacity.data(), small_capacity.size()), 13);
  EXPECT_GE(b.GetArea()->capacity, 14u);

  qnSaveContainer copy;
  EXPECT_EQ(copy.CopyFrom(nullptr), 0);
  EXPECT_EQ(copy.CopyFrom(&a), 1);
  EXPECT_EQ(AreaBytes(copy), AreaBytes(a));
  EXPECT_EQ(copy.GetUserValue(), 42u);
}

// Counts direct entries only, symbolic links included and subfolders not entered. The folder must
// exist, as directory_iterator throws otherwise.
size_t EntriesIn(const std::string& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

class SaveFileTest : public ::testing::Test {
 protected:
  // The query is set through a free function and outlives the test object, so it is reset here
  // even when a failed ASSERT leaves a test early.
  void TearDown() override { SetSaveDiskSpaceQueryForTests(nullptr); }
  // The container is given the folder with a backslash, while FilePath names the same place with
  // slashes for direct access to the disk.
  std::string Folder() const { return dir_.Join("save\\deep"); }
  std::string FilePath(const std::string& name) const { return dir_.Join("save/deep/" + name); }
  // Must stay declared before base_, whose initializer calls dir_.Join; members are built in this
  // order and destroyed in reverse.
  qvrtest::TempDir dir_;
  qvrtest::SaveFolderBaseFor base_{dir_.Join("save")};
};

TEST_F(SaveFileTest, WritesAGoldenHeaderAndReadsBackTheArea) {
  qnSaveContainer c(0x11223344);
  c.AppendChunk(0x41424344, "state bytes", 11);
  ASSERT_EQ(c.WriteFile(Folder().c_str(), "save0001.dat"), 1);
  std::string file = qvrtest::TempDir::ReadFile(FilePath("save0001.dat"));
  ASSERT_GE(file.size(), 16u);
  // The length is given because the magic ends in a zero byte, which a string built from the plain
  // literal would drop.
  const std::string expected_header("QVZ\0", 4);
  EXPECT_EQ(file.substr(0, 4), expected_header);
  // Reads a little-endian 32-bit word. Each char passes through uint8_t first, since a negative
  // char would otherwise spread its sign bits over the higher bytes.
  auto word = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(file[at])) | static_cast<uint8_t>(file[at + 1]) << 8 |
           static_cast<uint8_t>(file[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(file[at + 3])) << 24;
  };
  EXPECT_EQ(word(4), file.size() - 16);
  EXPECT_EQ(word(8), 19u);
  EXPECT_EQ(word(12), 0x11223344u);
  std::string inflated(19, '\0');
  uLongf inflated_size = 19;
  // Uses zlib's own uncompress instead of InflateBuffer, so the file format is checked without
  // relying on the project's helper.
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &inflated_size,
                       reinterpret_cast<const Bytef*>(file.data() + 16), file.size() - 16),
            Z_OK);
  EXPECT_EQ(inflated, AreaBytes(c));
  EXPECT_EQ(EntriesIn(FilePath("")), 1u) << "no temporary file is left";

  qnSaveContainer back;
  // The name differs from the written one in letter case, so this read also shows that file lookup
  // ignores case.
  ASSERT_EQ(back.ReadFile(Folder().c_str(), "SAVE0001.DAT"), 1);
  EXPECT_EQ(AreaBytes(back), AreaBytes(c));
  EXPECT_EQ(back.GetUserValue(), 0x11223344u);

  // Hour and minute start at -1 because 0 is a valid result for both; year, month and day can
  // start at 0, which is never valid for month or day.
  int32_t year = 0, month = 0, day = 0, hour = -1, minute = -1;
  EXPECT_EQ(GetSaveFileTime(Folder().c_str(), "save0001.dat", &year, &month, &day, &hour, &minute), 1);
  EXPECT_GE(year, 2020);
  EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && hour >= 0 && minute >= 0);
  EXPECT_EQ(GetSaveFileTime(Folder().c_str(), "missing.dat", &year, &month, &day, &hour, &minute), 0);
}

// A link planted at a guessable temporary name must not be followed: the
// save goes to a new file of its own and is renamed into place.
TEST_F(SaveFileTest, ASaveNeverWritesThroughALinkBesideIt) {
  const std::string victim = dir_.WriteFile("outside/victim.txt", "untouched");
  // The links are planted before the first save, so the folder that WriteFile would make has to
  // exist already.
  std::filesystem::create_directories(FilePath(""));
  for (const char* planted : {"save0003.dat.tmp", "save0003.dat.XXXXXX", ".save0003.dat.qvr-tmp-XXXXXX"}) {
    std::filesystem::create_symlink(victim, FilePath(planted));
  }
  qnSaveContainer c(7);
  c.AppendChunk(1, "state", 5);
  ASSERT_EQ(c.WriteFile(Folder().c_str(), "save0003.dat"), 1);
  EXPECT_EQ(qvrtest::TempDir::ReadFile(victim), "untouched");
  EXPECT_FALSE(std::filesystem::is_symlink(FilePath("save0003.dat")));
  EXPECT_EQ(EntriesIn(FilePath("")), 4u) << "the save and the three links, no temporary file";
  qnSaveContainer back;
  ASSERT_EQ(back.ReadFile(Folder().c_str(), "save0003.dat"), 1);
  EXPECT_EQ(AreaBytes(back), AreaBytes(c));
}

// The save folder is made on the way to a save, beneath the base of the
// save folders: a save folder outside the base, or one whose way passes a
// link out of it, gets nothing made or written.
TEST_F(SaveFileTest, ASaveFolderOutsideTheBaseOrThroughALinkOutIsRefused) {
  std::filesystem::create_directories(dir_.Join("outside"));
  std::filesystem::create_directories(dir_.Join("save"));
  std::filesystem::create_directory_symlink(dir_.Join("outside"), dir_.Join("save/out"));
  qnSaveContainer c(3);
  c.AppendChunk(1, "state", 5);
  // In turn: a new folder behind the link, the link itself, a sibling of the base, the same
  // sibling reached by climbing, a relative name and an empty one.
  for (const std::string& folder : {dir_.Join("save/out/deeper"), dir_.Join("save/out"), dir_.Join("elsewhere"),
                                    dir_.Join("save/../elsewhere"), std::string("save"), std::string("")}) {
    EXPECT_EQ(c.WriteFile(folder.c_str(), "save0001.dat"), 0) << folder;
    EXPECT_EQ(c.ReadFile(folder.c_str(), "save0001.dat"), 0) << folder;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Join("outside")));
  EXPECT_FALSE(std::filesystem::exists(dir_.Join("elsewhere")));
  // The base itself and a folder below it are save folders.
  EXPECT_EQ(c.WriteFile(dir_.Join("save").c_str(), "save0001.dat"), 1);
  EXPECT_EQ(c.WriteFile(dir_.Join("save/made/here").c_str(), "save0001.dat"), 1);
  EXPECT_TRUE(std::filesystem::exists(dir_.Join("save/made/here/save0001.dat")));
  // A name never climbs out of its save folder into another of the base.
  EXPECT_EQ(c.WriteFile(dir_.Join("save/made/here").c_str(), "..\\..\\save0002.dat"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.Join("save/save0002.dat")));
}

TEST_F(SaveFileTest, EmptyAndLargeAreasRoundTrip) {
  qnSaveContainer empty(1);
  ASSERT_EQ(empty.WriteFile(Folder().c_str(), "empty.dat"), 1);
  qnSaveContainer back;
  // Old content makes the zero used size below meaningful: reading an empty save must replace what
  // was there.
  back.AppendChunk(9, "old", 3);
  ASSERT_EQ(back.ReadFile(Folder().c_str(), "empty.dat"), 1);
  EXPECT_EQ(back.GetArea()->used, 0u);

  // Exactly one step of used bytes, incompressible: the read gives two steps of capacity.
  qnSaveContainer large;
  std::string noise(kSaveAreaStep, '\0');
  uint32_t x = 1;
  // A linear congruential step whose top byte is kept, because the low bits of such a generator
  // repeat quickly. The first x is 1103527590, whose top byte is 65.
  for (char& ch : noise) ch = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  // AppendBytes adds no chunk header, so the used size is exactly one step.
  large.AppendBytes(noise.data(), static_cast<uint32_t>(noise.size()));
  ASSERT_EQ(large.WriteFile(Folder().c_str(), "large.dat"), 1);
  ASSERT_EQ(back.ReadFile(Folder().c_str(), "large.dat"), 1);
  EXPECT_EQ(back.GetArea()->capacity, 2 * kSaveAreaStep);
  // Compared inside EXPECT_TRUE so that a failure does not print both large buffers.
  EXPECT_TRUE(AreaBytes(back) == noise);
}

TEST_F(SaveFileTest, CorruptOrLyingFilesLeaveTheContainerUnchanged) {
  std::string area = qvrtest::SaveChunk(1, "payload") + qvrtest::SaveChunk(2, "more");
  struct Case {
    const char* what;
    qvrtest::SaveFileLayout layout;
  };
  std::vector<Case> cases;
  // Starts each case from a fresh layout, so a case carries its own change and none from the cases
  // before it.
  auto add = [&](const char* what, auto change) {
    qvrtest::SaveFileLayout layout;
    layout.area = area;
    change(layout);
    cases.push_back({what, layout});
  };
  add("wrong magic", [](auto& s) { s.magic = "QVX"; });
  add("truncated header", [](auto& s) { s.truncate_at = 10; });
  // Keeps the whole 16-byte header but only 4 bytes of the compressed body.
  add("truncated body", [](auto& s) { s.truncate_at = 20; });
  add("compressed size past the file", [](auto& s) { s.packed_size_override = 0xFFFFFF00u; });
  add("compressed size too small", [](auto& s) { s.packed_size_override = 4; });
  add("used size larger than the data", [](auto& s) { s.used_size_override = 100; });
  // The stream itself is intact and inflates to 27 bytes against a claimed 28, so only comparing
  // the inflated length with the used size catches it.
  add("used size one byte larger than the data", [](auto& s) { s.used_size_override = uint32_t(s.area.size() + 1); });
  add("used size beyond the limit", [](auto& s) { s.used_size_override = 0xFFFFFFF0u; });
  add("corrupt body", [](auto& s) { s.corrupt_body = true; });

  // One container goes through every case, with content and a user value of its own, so a partial
  // load by any case would show.
  qnSaveContainer c(5);
  c.AppendChunk(77, "keep me", 7);
  const std::string before = AreaBytes(c);
  for (const Case& k : cases) {
    dir_.WriteFile("save/deep/bad.dat", qvrtest::BuildSaveFile(k.layout));
    EXPECT_EQ(c.ReadFile(Folder().c_str(), "bad.dat"), 0) << k.what;
    EXPECT_EQ(AreaBytes(c), before) << k.what;
    EXPECT_EQ(c.GetUserValue(), 5u) << k.what;
  }
  dir_.WriteFile("save/deep/empty.dat", "");
  EXPECT_EQ(c.ReadFile(Folder().c_str(), "empty.dat"), 0);
  EXPECT_EQ(c.ReadFile(Folder().c_str(), "missing.dat"), 0);

  qvrtest::SaveFileLayout good;
  good.area = area;
  good.user_value = 9;
  dir_.WriteFile("save/deep/good.dat", qvrtest::BuildSaveFile(good));
  ASSERT_EQ(c.ReadFile(Folder().c_str(), "good.dat"), 1) << "the writer's valid form reads";
  EXPECT_EQ(Chunk(c, 2), "more");
  EXPECT_EQ(c.GetUserValue(), 9u);
}

// A body that inflates to more than the used size is read as far as the used
// size goes; the bytes beyond are not chunks.
TEST_F(SaveFileTest, ABodyLongerThanTheUsedSizeReadsTheUsedBytes) {
  const std::string first = qvrtest::SaveChunk(1, "payload");
  qvrtest::SaveFileLayout layout;
  layout.area = first + qvrtest::SaveChunk(2, "beyond");
  // Claims 15 bytes (8 + 7) while the body inflates to 29. A used size that is too small is
  // accepted, unlike one that is too large.
  layout.used_size_override = uint32_t(first.size());
  layout.user_value = 4;
  dir_.WriteFile("save/deep/longer.dat", qvrtest::BuildSaveFile(layout));
  qnSaveContainer c(1);
  ASSERT_EQ(c.ReadFile(Folder().c_str(), "longer.dat"), 1);
  EXPECT_EQ(AreaBytes(c), first);
  EXPECT_EQ(Chunk(c, 1), "payload");
  EXPECT_EQ(Chunk(c, 2), "(none)");
  EXPECT_EQ(c.GetUserValue(), 4u);
}

// The query itself succeeds but hands back a value-initialized DiskSpace, which must make
// WriteFile refuse.
bool NoFreeSpace(const std::string&, pf::DiskSpace& out) {
  out = {};
  return true;
}
// A failed query counts as a refusal too: without an answer about free space, nothing is written.
bool SpaceQueryFails(const std::string&, pf::DiskSpace&) { return false; }

TEST_F(SaveFileTest, AFailedWriteKeepsThePreviousSave) {
  qnSaveContainer old_save(1);
  old_save.AppendChunk(1, "previous", 8);
  ASSERT_EQ(old_save.WriteFile(Folder().c_str(), "save0002.dat"), 1);
  const std::string previous = qvrtest::TempDir::ReadFile(FilePath("save0002.dat"));

  qnSaveContainer new_save(2);
  new_save.AppendChunk(1, "newer state that does not fit", 29);
  {
    // Ten bytes are fewer than the 16-byte header, so the write fails partway through. The limit
    // ends with this block, before the folder is examined.
    qvrtest::ScopedFileSizeLimit full(10);  // the disk fills after 10 bytes
    EXPECT_EQ(new_save.WriteFile(Folder().c_str(), "save0002.dat"), 0);
  }
  EXPECT_EQ(qvrtest::TempDir::ReadFile(FilePath("save0002.dat")), previous);
  EXPECT_EQ(EntriesIn(FilePath("")), 1u) << "no temporary file is left";

  for (qnDiskSpaceQuery query : {&NoFreeSpace, &SpaceQueryFails}) {
    SetSaveDiskSpaceQueryForTests(query);
    EXPECT_EQ(new_save.WriteFile(Folder().c_str(), "save0002.dat"), 0);
    EXPECT_EQ(qvrtest::TempDir::ReadFile(FilePath("save0002.dat")), previous);
  }
  // The writes below need the normal query again; TearDown would restore it too late for them.
  SetSaveDiskSpaceQueryForTests(nullptr);

  EXPECT_EQ(new_save.WriteFile(Folder().c_str(), "..\\..\\outside.dat"), 0) << "names stay in the save folder";
  EXPECT_EQ(new_save.WriteFile(Folder().c_str(), "save0002.dat"), 1);
  qnSaveContainer back;
  ASSERT_EQ(back.ReadFile(Folder().c_str(), "save0002.dat"), 1);
  EXPECT_EQ(Chunk(back, 1), "newer state that does not fit");
}

TEST(ZlibBufferTest, DeflateReportsTheFullSizeWhenTheDestinationIsSmall) {
  std::string text(20000, '\0');
  uint32_t x = 7;
  // Noise that hardly compresses keeps the stream well above the 100-byte destination used below.
  for (char& ch : text) ch = static_cast<char>((x = x * 69069u + 1u) >> 24);
  std::vector<uint8_t> big(DeflateBound(text.size()));
  int32_t full =
      DeflateBuffer(big.data(), static_cast<uint32_t>(big.size()), text.data(), static_cast<uint32_t>(text.size()));
  ASSERT_GT(full, 0);
  std::vector<uint8_t> small(100);
  // The return value is the size the whole stream needs, not the bytes stored, so a caller must
  // compare it with the destination size to notice a cut.
  EXPECT_EQ(DeflateBuffer(small.data(), 100, text.data(), static_cast<uint32_t>(text.size())), full);
  EXPECT_GT(full, 100);

  std::string out(text.size(), '\0');
  EXPECT_EQ(InflateBuffer(out.data(), static_cast<uint32_t>(out.size()), big.data(), static_cast<uint32_t>(full)),
            static_cast<int32_t>(text.size()));
  EXPECT_TRUE(out == text);
  std::vector<uint8_t> empty_stream(32);
  // A null source of size zero is valid and still gives a few bytes of stream. Inflating them
  // returns 0, which is distinct from the -1 of an error.
  int32_t empty = DeflateBuffer(empty_stream.data(), 32, nullptr, 0);
  ASSERT_GT(empty, 0);
  EXPECT_EQ(InflateBuffer(out.data(), 1, empty_stream.data(), static_cast<uint32_t>(empty)), 0);
}

TEST(ZlibBufferTest, InflateRefusesCorruptAndUnfinishedStreams) {
  std::string text(5000, 'q');
  std::vector<uint8_t> packed(DeflateBound(text.size()));
  int32_t n = DeflateBuffer(packed.data(), static_cast<uint32_t>(packed.size()), text.data(),
                            static_cast<uint32_t>(text.size()));
  ASSERT_GT(n, 10);
  // Ten bytes more than the text, so a full result of 5000 comes from the end of the stream and
  // not from a full destination.
  std::string out(text.size() + 10, '\0');
  auto size = static_cast<uint32_t>(out.size());
  // A zlib stream ends in a four-byte checksum, so dropping five bytes also removes the last byte
  // of compressed data.
  EXPECT_EQ(InflateBuffer(out.data(), size, packed.data(), static_cast<uint32_t>(n) - 5), -1) << "cut short";
  std::vector<uint8_t> bad(packed.begin(), packed.begin() + n);
  // The low four bits of the first byte name the method, 8 for deflate; inverting them gives 7,
  // which zlib rejects.
  bad[0] ^= 0xFF;
  EXPECT_EQ(InflateBuffer(out.data(), size, bad.data(), static_cast<uint32_t>(n)), -1) << "bad header";
  std::vector<uint8_t> trailing(packed.begin(), packed.begin() + n);
  trailing.insert(trailing.end(), 100, 0xEE);
  EXPECT_EQ(InflateBuffer(out.data(), size, trailing.data(), static_cast<uint32_t>(trailing.size())),
            static_cast<int32_t>(text.size()))
      << "bytes after the stream's end are not read";
  // A full destination is no error: the call returns the 100 bytes stored, although the stream has
  // more. Input that runs out early gives -1 instead.
  EXPECT_EQ(InflateBuffer(out.data(), 100, packed.data(), static_cast<uint32_t>(n)), 100) << "cut at the destination";
  // No input at all is an unfinished stream, not an empty text, so it gives -1 and not 0.
  EXPECT_EQ(InflateBuffer(out.data(), size, packed.data(), 0), -1);
}

}  // namespace
