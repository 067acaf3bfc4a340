/*
 * Runs the file objects against real files in a temporary folder: disk files, in-memory copies,
 * the null-tolerant free functions and an archive file object bound to nothing. A case typically
 * writes a file through the fixture, opens it with qnFile and compares return values, because
 * failure is reported by value, as 0 or -1 depending on the call. The memory-file cases load from
 * an open qnFile, so they build on the disk reading checked first. gtest creates a new fixture,
 * and with it a new dir_, for each test.
 */
#include "core/file_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "authoring/archive_writer.h"
#include "core/big_file.h"
#include "core/mem_file.h"
#include "tests/support/temp_dir.h"

namespace {

// Clears every write bit: read-only as the engine sees it, also to root.
void MakeReadOnly(const std::string& path) {
  namespace fs = std::filesystem;
  // Removing bits leaves the rest of the mode as it was, so the file can still be opened for
  // reading afterwards.
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

class FileStreamTest : public ::testing::Test {
 protected:
  // The name may include a subfolder, as in Data/MixedCase.TXT; the returned path is what the
  // tests pass to Open.
  std::string Write(const std::string& name, const std::string& bytes) { return dir_.WriteFile(name, bytes); }
  qvrtest::TempDir dir_;
};

TEST_F(FileStreamTest, DiskFileReadsToItsEndAndClampsSeeks) {
  std::string path = Write("a.bin", "0123456789");
  qnFile f;
  ASSERT_EQ(f.Open(path.c_str(), kFileReadExisting), 1);
  EXPECT_EQ(f.GetSize(), 10);
  char buffer[16] = {};
  EXPECT_EQ(f.Read(buffer, 4), 4);
  EXPECT_EQ(f.Tell(), 4);
  // Seeks clamp to the last byte, not to the end: with ten bytes, Seek(10) lands on 9, which
  // leaves one byte for the next read of 16.
  EXPECT_EQ(f.Seek(10), 9);
  EXPECT_EQ(f.Read(buffer, 16), 1);
  EXPECT_EQ(buffer[0], '9');
  EXPECT_EQ(f.Read(buffer, 16), 0) << "a disk file reads 0 at its end";
  EXPECT_EQ(f.Write("x", 1), -1) << "opened for reading";
  EXPECT_STREQ(f.GetName(), path.c_str());
  EXPECT_EQ(f.Close(), 1);
  // A second close has nothing to close and returns 0; from here on reads, seeks and Tell give -1
  // and the name is null.
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(f.Read(buffer, 1), -1);
  EXPECT_EQ(f.Tell(), -1);
  EXPECT_EQ(f.Seek(0), -1);
  EXPECT_EQ(f.GetName(), nullptr);
}

TEST_F(FileStreamTest, SeekOnAnEmptyDiskFileFails) {
  std::string path = Write("empty", "");
  qnFile f;
  ASSERT_EQ(f.Open(path.c_str(), kFileReadExisting), 1);
  // An empty file has no last byte to clamp to, so even position 0 is refused.
  EXPECT_EQ(f.Seek(0), -1);
  EXPECT_EQ(f.Tell(), -1);
}

TEST_F(FileStreamTest, OpenModesCreateReplaceAndRespectReadOnly) {
  std::string path = dir_.Join("new.txt");
  qnFile f;
  EXPECT_EQ(f.Open(path.c_str(), kFileReadExisting), 0) << "missing";
  ASSERT_EQ(f.Open(path.c_str(), kFileCreateOrReplace), 1);
  EXPECT_EQ(f.Write("hello", 5), 5);
  f.Close();
  ASSERT_EQ(f.Open(path.c_str(), kFileCreateOrReplace), 1) << "replaces an existing file";
  EXPECT_EQ(f.Write("hi", 2), 2);
  f.Close();
  EXPECT_EQ(qvrtest::TempDir::ReadFile(path), "hi");
  // This mode keeps the old contents and starts at offset 0, so writing "H" over "hi" gives "Hi".
  ASSERT_EQ(f.Open(path.c_str(), kFileOpenAlwaysWrite), 1) << "no truncation";
  EXPECT_EQ(f.Write("H", 1), 1);
  f.Close();
  EXPECT_EQ(qvrtest::TempDir::ReadFile(path), "Hi");
  EXPECT_EQ(f.Open(dir_.Join("other").c_str(), 0x100 | 0x800 | 0x2), 0) << "no such disposition";

  // Tests run as root: read-only comes from the mode bits.
  MakeReadOnly(path);
  EXPECT_EQ(f.GetAttributes(path.c_str()) & 1u, 1u);
  // With the write bits gone both writing modes must fail, while the reading mode below still
  // succeeds.
  EXPECT_EQ(f.Open(path.c_str(), kFileCreateOrReplace), 0);
  EXPECT_EQ(f.Open(path.c_str(), kFileOpenAlwaysWrite), 0);
  EXPECT_EQ(f.Open(path.c_str(), kFileReadExisting), 1);
  EXPECT_EQ(f.Open(dir_.path().c_str(), kFileReadExisting), 0) << "a folder is no file";
}

TEST_F(FileStreamTest, DeleteRefusesProtectedFilesUnlessForced) {
  std::string plain = Write("plain", "x");
  std::string locked = Write("locked", "x");
  MakeReadOnly(locked);
  std::string folder = dir_.Join("sub");
  std::filesystem::create_directory(folder);
  qnFile f;
  // The unforced attempt comes first and must leave the file in place, or the forced delete
  // further down would have nothing to remove.
  EXPECT_EQ(f.Delete(locked.c_str(), 0), 0);
  EXPECT_EQ(f.Delete(folder.c_str(), 0), 0);
  // Forcing overrides the read-only bit, not the kind of entry: a folder is refused either way.
  EXPECT_EQ(f.Delete(folder.c_str(), 1), 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(f.Delete(locked.c_str(), 1), 1);
  EXPECT_FALSE(std::filesystem::exists(locked));
  EXPECT_EQ(f.Delete(plain.c_str(), 0), 1);
  EXPECT_EQ(f.Delete(plain.c_str(), 1), 0) << "already gone";
}

TEST_F(FileStreamTest, NamedQueriesIgnoreCaseTakeShiftJisAndNoPatterns) {
  Write("Data/MixedCase.TXT", "12345");
  Write("\xe8\xa1\xa8.txt", "abc");  // "表" on disk in UTF-8; 0x5C is its CP932 trail byte
  qnFile f;
  std::string base = dir_.path();
  // Differs from the name on disk in both case and separator, so one look-up covers the two
  // conversions.
  std::string mixed = base + "\\DATA\\mixedcase.txt";
  EXPECT_EQ(f.Exists(mixed.c_str()), 1);
  EXPECT_EQ(f.SizeOfFile(mixed.c_str()), 5);
  // A folder is not a file to these queries: size 0 and not existing. IsFolder is the call that
  // recognises it, with or without a trailing separator.
  EXPECT_EQ(f.SizeOfFile((base + "/data").c_str()), 0);
  EXPECT_EQ(f.Exists((base + "/data").c_str()), 0);
  EXPECT_EQ(IsFolder((base + "/data").c_str()), 1);
  EXPECT_EQ(IsFolder((base + "\\DATA\\").c_str()), 1);
  EXPECT_EQ(IsFolder(mixed.c_str()), 0);
  EXPECT_EQ(f.Exists((base + "/data/*.txt").c_str()), 0) << "no pattern matching";
  EXPECT_EQ(f.SizeOfFile((base + "/data/mixed?ase.txt").c_str()), 0);
  // The second byte equals a backslash, so turning separators byte by byte would cut this name in
  // two. The ending also differs in case from the file on disk.
  std::string sjis = base + "/\x95\x5c.TXT";
  EXPECT_EQ(f.SizeOfFile(sjis.c_str()), 3);
  ASSERT_EQ(f.Open(sjis.c_str(), kFileReadExisting), 1);
  EXPECT_EQ(f.GetAttributes(sjis.c_str()), 0x80u);
  // The value for a missing name has all bits set, the read-only bit included, so callers must
  // compare against it before testing single bits.
  EXPECT_EQ(f.GetAttributes((base + "/missing").c_str()), 0xFFFFFFFFu);
}

TEST_F(FileStreamTest, NamesLongerThanTheOldBufferAreKeptWhole) {
  // The two components and the separator between them alone make 401 characters, while each
  // component stays short enough for common file systems.
  std::string long_name = dir_.path() + "/" + std::string(200, 'a') + "/" + std::string(200, 'b');
  Write(std::string(200, 'a') + "/" + std::string(200, 'b'), "z");
  qnFile f;
  ASSERT_EQ(f.Open(long_name.c_str(), kFileReadExisting), 1);
  EXPECT_EQ(std::string(f.GetName()), long_name);
  // Eight bytes hold seven characters and the terminator; the string built from it below depends
  // on that terminator.
  char small[8];
  EXPECT_NE(f.GetName(small, sizeof(small)), nullptr);
  EXPECT_EQ(std::string(small), long_name.substr(0, 7));
}

// A source that claims more bytes than it delivers.
class LyingSource : public qnFileBase {
 public:
  int32_t GetSize() override { return 100; }
  // Delivers one byte whatever was asked for, so a loader that trusted GetSize would take 100
  // bytes as read.
  int32_t Read(void* buffer, uint32_t) override {
    static_cast<char*>(buffer)[0] = 'x';
    return 1;
  }
};

TEST_F(FileStreamTest, MemoryFileCopiesWholeFilesAndStaysInsideItsBlock) {
  std::string path = Write("m.bin", "abcdef");
  qnFile source;
  ASSERT_EQ(source.Open(path.c_str(), kFileReadExisting), 1);
  qnMemFile m;
  // Before anything is loaded there is no block, and reads and seeks fail with -1.
  EXPECT_EQ(m.Read(nullptr, 1), -1);
  EXPECT_EQ(m.Seek(0), -1);
  ASSERT_EQ(m.LoadFrom(&source), 1);
  EXPECT_EQ(m.LoadFrom(&source), 0) << "already holds data";
  EXPECT_STREQ(m.GetName(), path.c_str());
  char buffer[8] = {};
  EXPECT_EQ(m.Read(buffer, 4), 4);
  // The read left the position at 4 of 6, so two of the three bytes fit: "abcdef" becomes
  // "abcdXY".
  EXPECT_EQ(m.Write("XYZ", 3), 2) << "a write stops at the end of the block";
  EXPECT_EQ(m.Write("X", 1), -1);
  EXPECT_EQ(m.Read(buffer, 1), -1) << "a memory file reads -1 at its end";
  EXPECT_EQ(m.Seek(100), 5);
  EXPECT_EQ(m.Seek(0), 0);
  EXPECT_EQ(m.Read(buffer, 8), 6);
  EXPECT_EQ(std::string(buffer, 6), "abcdXY");

  qnMemFile shared;
  // The borrower uses m's block without owning it, so its Close must not free the memory that m
  // reads next.
  ASSERT_EQ(shared.ShareFrom(&m), 1);
  EXPECT_EQ(shared.Close(), 1);
  EXPECT_EQ(m.Seek(0), 0);
  EXPECT_EQ(m.Read(buffer, 2), 2) << "closing a borrower leaves the owner's block";
  EXPECT_EQ(std::string(buffer, 2), "ab");

  LyingSource liar;
  qnMemFile short_copy;
  EXPECT_EQ(short_copy.LoadFrom(&liar), 0) << "a short read is no copy";
  // After a failed load the object counts as unloaded, shown by -1; a loaded but empty file has
  // size 0.
  EXPECT_EQ(short_copy.GetSize(), -1);
  EXPECT_EQ(short_copy.LoadFrom(nullptr), 0);
}

TEST_F(FileStreamTest, EmptyMemoryFileSeeksToTheLargestPosition) {
  std::string path = Write("e.bin", "");
  qnFile source;
  ASSERT_EQ(source.Open(path.c_str(), kFileReadExisting), 1);
  qnMemFile m;
  // Copying zero bytes is a success, unlike the short read in the previous test.
  ASSERT_EQ(m.LoadFrom(&source), 1);
  EXPECT_EQ(m.GetSize(), 0);
  EXPECT_EQ(m.Seek(0), -1);
  char c;
  EXPECT_EQ(m.Read(&c, 1), -1);
}

TEST_F(FileStreamTest, NullSafeCallsAndBaseStubs) {
  // The result for a null object depends on the call: reading gives -1, while writing, size, seek
  // and tell give 0.
  EXPECT_EQ(ReadFromFile(nullptr, 1, nullptr), -1);
  EXPECT_EQ(WriteToFile(nullptr, 1, nullptr), 0);
  EXPECT_EQ(GetFileObjectSize(nullptr), 0);
  EXPECT_EQ(SeekFile(nullptr, 1), 0);
  EXPECT_EQ(TellFile(nullptr), 0);
  // Nothing is returned to compare; the check is that the call comes back.
  DeleteFileObject(nullptr);
  qnFileBase base;
  EXPECT_EQ(base.Open("x", 1), 0);
  EXPECT_EQ(base.Read(nullptr, 1), -1);
  EXPECT_EQ(base.GetAttributes("x"), 0xFFFFFFFFu);
  // Without an archive behind it, opening and the position calls answer 0, but size and read
  // answer -1.
  qnBigFile unbound(nullptr);
  EXPECT_EQ(unbound.Open("x", 1), 0);
  EXPECT_EQ(unbound.Tell(), 0);
  EXPECT_EQ(unbound.Seek(3), 0);
  EXPECT_EQ(unbound.GetSize(), -1);
  EXPECT_EQ(unbound.Read(nullptr, 1), -1);
}

}  // namespace
