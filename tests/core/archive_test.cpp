/*
 * Checks reading from archives that ArchiveWriter has just written into a temporary folder: lookup
 * by name and by index, split reads and seeks, the limit on open handles, concurrent readers and
 * damaged files. A typical test adds entries to a writer, writes the file, opens it and compares
 * the bytes that ReadAll collects with those it added. The ArchiveTest cases run twice, plain and
 * enciphered, and their expectations differ where enciphering adds a directory entry or works in
 * whole blocks. Enciphered names are found only when the archive was given the writer's game code,
 * which the tests set before Open.
 */
#include "core/archive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "authoring/archive_writer.h"
#include "core/big_file.h"
#include "core/random.h"
#include "tests/support/race_until.h"
#include "tests/support/temp_dir.h"

namespace {

// The product i * 131 repeats modulo 256 after 256 bytes, so i >> 8 shifts each further run by one
// and data taken from 256 bytes away does not match. With seed 1, byte 0 is 7, byte 1 is 138 and
// byte 256 is 8.
std::string Pattern(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
  return s;
}

// Asks for step bytes at a time until ReadEntry returns 0 or less. An error therefore ends the
// loop as the end of the entry does, and shows up as a string that is too short. The handle stays
// open; closing it is the caller's part.
std::string ReadAll(qnArchive& archive, qnArchiveHandle* h, uint32_t step) {
  std::string out;
  std::vector<char> buffer(step);
  for (;;) {
    int32_t n = archive.ReadEntry(buffer.data(), h, step);
    if (n <= 0) break;
    out.append(buffer.data(), static_cast<size_t>(n));
  }
  return out;
}

class ArchiveTest : public ::testing::TestWithParam<bool> {
 protected:
  bool enciphered() const { return GetParam(); }
  qvrauthor::ArchiveWriter Writer() const {
    qvrauthor::ArchiveWriter w;
    if (enciphered()) w.SetEnciphered(0x1234567, "GAME01");
    return w;
  }
  // GAME01 has to equal the code Writer() enciphers with, or names would not be found. Plain
  // archives get the seed too, and their names are still found as written.
  void OpenArchive(qnArchive& archive, const qvrauthor::ArchiveWriter& w) {
    std::string path = w.WriteTo(dir_.Join("data.int"));
    archive.SetNameSeed("GAME01");
    ASSERT_EQ(archive.Open(path.c_str()), 1);
    EXPECT_EQ(archive.IsEnciphered(), enciphered());
  }
  qvrtest::TempDir dir_;
};

TEST_P(ArchiveTest, EveryReadSplitDeliversTheStoredBytes) {
  // The sizes lie around the 8-byte cipher block: an empty entry, less than a block, exactly one
  // or two, and 13 and 1000, of which 13 leaves a tail of 5 bytes after its whole block.
  const size_t sizes[] = {13, 8, 7, 0, 1, 16, 1000};
  qvrauthor::ArchiveWriter w = Writer();
  for (size_t i = 0; i < std::size(sizes); ++i) w.Add("E" + std::to_string(i) + ".BIN", Pattern(sizes[i], i));
  qnArchive archive;
  OpenArchive(archive, w);
  for (size_t i = 0; i < std::size(sizes); ++i) {
    // Entries are stored with capital letters and asked for in small ones, so each open also
    // relies on lookup ignoring case.
    std::string name = "e" + std::to_string(i) + ".bin";
    std::string expected = Pattern(sizes[i], i);
    for (uint32_t step : {1u, 3u, 5u, 8u, 9u, 17u, 4096u}) {
      qnArchiveHandle* h = archive.OpenEntry(name.c_str());
      ASSERT_NE(h, nullptr) << name;
      EXPECT_EQ(archive.GetEntrySize(h), static_cast<int32_t>(sizes[i]));
      EXPECT_EQ(ReadAll(archive, h, step), expected) << name << " step " << step;
      archive.CloseEntry(h);
    }
    // Reads that start in the middle of a block, after a seek.
    for (uint32_t start = 0; start < sizes[i]; start += 3) {
      qnArchiveHandle* h = archive.OpenEntry(name.c_str());
      EXPECT_EQ(archive.SeekEntry(start, h), static_cast<int32_t>(start));
      // Six-byte reads from offsets 0, 3, 6 and so on cross block borders at changing places: from
      // 3 the first read covers bytes 3 to 8 and so needs two blocks. The empty entry never enters
      // this loop.
      EXPECT_EQ(ReadAll(archive, h, 6), expected.substr(start)) << name << " from " << start;
      archive.CloseEntry(h);
    }
  }
}

TEST_P(ArchiveTest, NamesIndexesDuplicatesAndSeeks) {
  qvrauthor::ArchiveWriter w = Writer();
  w.Add("Mixed.Txt", "first");
  w.Add("MIXED.TXT", "second");
  w.Add("other.dat", "0123456789");
  qnArchive archive;
  OpenArchive(archive, w);
  // An enciphered archive holds its key entry at index 0, which moves the added entries up by one
  // and counts in GetEntryCount.
  const uint32_t base = enciphered() ? 1 : 0;
  ASSERT_EQ(archive.GetEntryCount(), base + 3);
  // The directory gives names in capitals, however they were added.
  EXPECT_STREQ(archive.GetDirectoryEntry(base)->name, "MIXED.TXT");
  EXPECT_STREQ(archive.GetDirectoryEntry(base + 2)->name, "OTHER.DAT");
  EXPECT_EQ(archive.GetDirectoryEntry(base + 3), nullptr);
  EXPECT_STREQ(archive.GetName(), "data.int");

  qnBigFile by_name(&archive);
  ASSERT_EQ(by_name.Open("mixed.txt", kFileReadExisting), 1);
  char text[16] = {};
  // Sixteen bytes are asked for and five delivered; the terminator that the next check needs comes
  // from the zeroed buffer.
  EXPECT_EQ(by_name.Read(text, sizeof(text)), 5);
  EXPECT_STREQ(text, "first");
  EXPECT_STREQ(by_name.GetName(), "mixed.txt");
  // Of two entries whose names differ only in case, lookup by name gives the first, so the second
  // can be reached only by its index.
  qnArchiveHandle* second = archive.OpenEntryByIndex(base + 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ReadAll(archive, second, 64), "second");
  EXPECT_EQ(archive.OpenEntryByIndex(base + 3), nullptr);

  qnBigFile f(&archive);
  EXPECT_EQ(f.Open("OTHER.DAT", 0x100), 0) << "the read bit is required";
  ASSERT_EQ(f.Open("OTHER.DAT", kFileReadExisting), 1);
  // A seek past the end stops at the last byte, not behind it: the entry has 10 bytes, so both 10
  // and 0xFFFFFFFF give 9.
  EXPECT_EQ(f.Seek(10), 9);
  EXPECT_EQ(f.Seek(0xFFFFFFFFu), 9);
  char c = 0;
  // Reading zero bytes returns -1 and leaves the position alone, as the next read still delivers
  // the '9' at offset 9.
  EXPECT_EQ(f.Read(&c, 0), -1);
  EXPECT_EQ(f.Read(&c, 1), 1);
  EXPECT_EQ(c, '9');
  EXPECT_EQ(f.Read(&c, 1), -1) << "the end of an entry reads -1";
  // The attributes are 0x80 even for "x", a name this archive does not hold.
  EXPECT_EQ(f.GetAttributes("x"), 0x80u);
  EXPECT_EQ(f.Exists("other.DAT"), 1);
  EXPECT_EQ(f.Exists("none"), 0);
  EXPECT_EQ(archive.OpenEntry("none"), nullptr);
}

TEST_P(ArchiveTest, ThirtyThreeOpenEntriesFailOnlyTheLast) {
  qvrauthor::ArchiveWriter w = Writer();
  w.Add("A", "a");
  qnArchive archive;
  OpenArchive(archive, w);
  std::vector<qnArchiveHandle*> handles;
  // The same entry may be open many times; each open takes one of the archive's 32 handles.
  for (int i = 0; i < 32; ++i) {
    handles.push_back(archive.OpenEntry("a"));
    ASSERT_NE(handles.back(), nullptr);
  }
  EXPECT_EQ(archive.OpenEntry("a"), nullptr);
  // Closing gives the handle back once. The second close returns 0, and the freed place lets one
  // more open succeed although 31 handles are still in use.
  EXPECT_EQ(archive.CloseEntry(handles[5]), 1);
  EXPECT_EQ(archive.CloseEntry(handles[5]), 0);
  EXPECT_EQ(archive.IsOpenHandle(handles[5]), 0);
  EXPECT_NE(archive.OpenEntry("a"), nullptr);
  qnArchiveHandle foreign;
  // The right tag is not enough: the handle is judged by where it lies, so this one on the stack
  // is refused and reading through it returns 0.
  foreign.tag = kArchiveHandleTag;
  EXPECT_EQ(archive.IsOpenHandle(&foreign), 0) << "a record outside the table is never a handle";
  EXPECT_EQ(archive.ReadEntry(&foreign, &foreign, 1), 0);
}

// Each reader goes on until it has read its entry whole a few times while
// the other was inside a read too: on a busy or single core one thread could
// otherwise be done before the other began, and nothing would be shared.
TEST_P(ArchiveTest, TwoThreadsReadDifferentEntriesAtOnce) {
  qvrauthor::ArchiveWriter w = Writer();
  // At 997 bytes a read, 300000 bytes take 301 calls, most of which start inside a cipher block,
  // so the two threads have many chances to disturb each other's state.
  const size_t size = 300000;
  w.Add("ONE", Pattern(size, 1));
  w.Add("TWO", Pattern(size, 2));
  qnArchive archive;
  OpenArchive(archive, w);
  constexpr int64_t kOverlaps = 4;
  std::atomic<bool> inside[2] = {false, false};
  std::atomic<int64_t> reads[2] = {0, 0}, overlapped[2] = {0, 0};
  std::atomic<bool> wrong{false};
  const auto give_up = std::chrono::steady_clock::now() + qvrtest::kRaceTimeLimit;
  auto reader = [&](int which) {
    const int other = 1 - which;
    // A reader that has its four overlaps goes on while the other still lacks some, since it is
    // the partner the other one needs. A wrong result or the time limit ends both.
    while (!wrong && (overlapped[0] < kOverlaps || overlapped[1] < kOverlaps) &&
           std::chrono::steady_clock::now() < give_up) {
      inside[which] = true;
      // The own flag is raised first, so seeing the other's flag here or after the read proves
      // that both were inside at once. A partner that came and went between the two looks is not
      // counted, so the count can only be too low.
      bool met = inside[other];
      qnArchiveHandle* h = archive.OpenEntry(which ? "two" : "one");
      // A failed open becomes an empty string, which differs from the pattern and sets wrong, so
      // the failure is reported after the threads are joined.
      const std::string got = h ? ReadAll(archive, h, 997) : std::string();
      met = met || inside[other];
      if (h) archive.CloseEntry(h);
      inside[which] = false;
      ++reads[which];
      if (got != Pattern(size, static_cast<uint32_t>(which + 1))) wrong = true;
      if (met) ++overlapped[which];
    }
  };
  std::thread a(reader, 0), b(reader, 1);
  a.join();
  b.join();
  EXPECT_FALSE(wrong) << "a reader got other bytes than its entry's";
  EXPECT_GE(overlapped[0], kOverlaps) << overlapped[0] << " of " << reads[0] << " reads of ONE met a read of TWO";
  EXPECT_GE(overlapped[1], kOverlaps) << overlapped[1] << " of " << reads[1] << " reads of TWO met a read of ONE";
}

TEST_P(ArchiveTest, AFileCutAfterOpeningDeliversOnlyWhatWasRead) {
  qvrauthor::ArchiveWriter w = Writer();
  std::string data = Pattern(100, 3);
  w.Add("CUT", data);
  std::string path = w.WriteTo(dir_.Join("data.int"));
  qnArchive archive;
  archive.SetNameSeed("GAME01");
  ASSERT_EQ(archive.Open(path.c_str()), 1);
  qnArchiveHandle* h = archive.OpenEntry("cut");
  ASSERT_NE(h, nullptr);
  uint64_t full = std::filesystem::file_size(path);
  // The entry was opened while the file was whole. The cut takes 79 of its 100 bytes away, so the
  // shortage is first met while reading.
  std::filesystem::resize_file(path, full - 100 + 21);  // 21 bytes of the entry stay
  char buffer[100];
  int32_t n = archive.ReadEntry(buffer, h, 100);
  // Enciphered data is delivered in whole blocks it could decipher.
  EXPECT_EQ(n, enciphered() ? 16 : 21);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), data.substr(0, static_cast<size_t>(n)));
  // The position moves by what was delivered, not by the 100 bytes asked for: to 21 in a plain
  // archive and to 16 in an enciphered one, where the remaining 5 bytes make no whole block.
  EXPECT_EQ(archive.TellEntry(h), n);
  EXPECT_EQ(archive.ReadEntry(buffer, h, 100), 0);
}

INSTANTIATE_TEST_SUITE_P(PlainAndEnciphered, ArchiveTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Enciphered" : "Plain"; });

TEST(EncipheredArchiveTest, KeyEntryIsListedButNotIndexedAndTheGameCodeRestoresNames) {
  qvrtest::TempDir dir;
  qvrauthor::ArchiveWriter w;
  w.SetEnciphered(77, "CODE");
  w.Add("SCRIPT.QNS", "bytes");
  std::string path = w.WriteTo(dir.Join("s.int"));

  qnRandom random;
  // The first number after Seed(5) is noted and the seed set again. Had Open drawn from this
  // generator, the later NextInt would give a further number of the sequence.
  random.Seed(5);
  uint32_t expected = random.NextInt();
  random.Seed(5);
  qnArchive archive;
  archive.SetNameSeed("CODE");
  ASSERT_EQ(archive.Open(path.c_str()), 1);
  EXPECT_EQ(random.NextInt(), expected) << "the key is drawn from a private generator";
  EXPECT_EQ(archive.HasEntry("__key__.dat"), 0);
  EXPECT_STREQ(archive.GetDirectoryEntry(0)->name, "__key__.dat");
  EXPECT_EQ(archive.HasEntry("script.qns"), 1);

  // A wrong game code does not stop the archive from opening; it only leaves the names wrongly
  // restored, so lookup misses them.
  qnArchive wrong_code;
  wrong_code.SetNameSeed("OTHER");
  ASSERT_EQ(wrong_code.Open(path.c_str()), 1);
  EXPECT_EQ(wrong_code.HasEntry("script.qns"), 0);
}

// Separates two kinds of damage: with opens false, the directory itself cannot be right and Open
// refuses the file; with opens true, only the entry BAD lies and the others must stay readable.
struct Malformed {
  const char* what;
  std::function<void(qvrauthor::ArchiveWriter&)> make;
  bool opens;
};

TEST(MalformedArchiveTest, LyingDirectoriesAreRefusedAndLyingEntriesCannotBeOpened) {
  const Malformed cases[] = {
      {"huge count", [](auto& w) { w.SetCountOverride(0xFFFFFFFFu); }, false},
      {"count just past the file", [](auto& w) { w.SetCountOverride(3); }, false},
      {"truncated directory", [](auto& w) { w.SetTruncateAt(8 + 20); }, false},
      {"header only half there", [](auto& w) { w.SetTruncateAt(6); }, false},
      {"entry past the end",
       [](auto& w) {
         w.Add({"BAD", "x", 1000u, {}, false});
       },
       true},
      {"size past the end",
       [](auto& w) {
         w.Add({"BAD", "x", {}, 0x7FFFFFFFu, false});
       },
       true},
      {"offset and size wrap",
       [](auto& w) {
         // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10, which would pass a check that only compares
         // the sum with the file size.
         w.Add({"BAD", "x", 0xFFFFFFF0u, 0x20u, false});
       },
       true},
  };
  for (bool enciphered : {false, true}) {
    for (const Malformed& c : cases) {
      qvrtest::TempDir dir;
      qvrauthor::ArchiveWriter w;
      if (enciphered) w.SetEnciphered(9, "");
      w.Add("GOOD", "good bytes");
      c.make(w);
      std::string path = w.WriteTo(dir.Join("m.int"));
      qnArchive archive;
      ASSERT_EQ(archive.Open(path.c_str()), c.opens ? 1 : 0) << c.what;
      EXPECT_EQ(archive.open_error(), c.opens ? qn::ArchiveOpenError::kNone : qn::ArchiveOpenError::kDamaged) << c.what;
      if (!c.opens) {
        EXPECT_EQ(archive.OpenEntry("good"), nullptr);
        EXPECT_EQ(archive.GetName(), nullptr);
        continue;
      }
      EXPECT_EQ(archive.OpenEntry("bad"), nullptr) << c.what;
      EXPECT_EQ(archive.HasEntry("bad"), 0) << c.what;
      // The entry is named, but its bytes are not in the file: the archive
      // was cut short, which a name it never held is not.
      EXPECT_TRUE(archive.HasCutShortEntry("bad")) << c.what;
      EXPECT_FALSE(archive.HasCutShortEntry("good")) << c.what;
      EXPECT_FALSE(archive.HasCutShortEntry("absent")) << c.what;
      // BAD was added last, so it has the highest index, 1 in a plain archive and 2 behind the key
      // entry. Opening by index must refuse it as opening by name does.
      EXPECT_EQ(archive.OpenEntryByIndex(archive.GetEntryCount() - 1), nullptr) << c.what;
      qnArchiveHandle* good = archive.OpenEntry("good");
      ASSERT_NE(good, nullptr) << c.what;
      EXPECT_EQ(ReadAll(archive, good, 4), "good bytes");
    }
  }
}

TEST(MalformedArchiveTest, ANameFillingItsFieldIsCutAtThirtyOneBytes) {
  qvrtest::TempDir dir;
  qvrauthor::ArchiveWriter w;
  w.Add({"LONG", "data", {}, {}, true});
  std::string path = w.WriteTo(dir.Join("n.int"));
  qnArchive archive;
  ASSERT_EQ(archive.Open(path.c_str()), 1);
  // Four letters and 27 times X make the 31 bytes that are kept; the cut name is also the one that
  // lookup finds.
  std::string cut = "LONG" + std::string(27, 'X');
  EXPECT_EQ(std::string(archive.GetDirectoryEntry(0)->name), cut);
  EXPECT_EQ(archive.HasEntry(cut.c_str()), 1);
}

TEST(ArchiveNameTest, TheNameIsTheFileNamePartAlsoAfterA5CTrailByte) {
  qvrtest::TempDir dir;
  qvrauthor::ArchiveWriter w;
  w.Add("A", "a");
  w.WriteTo(dir.Join("\xe8\xa1\xa8/\xe8\xa1\xa8.int"));  // "表/表.int" on disk
  qnArchive archive;
  // In Shift-JIS this character is 0x95 0x5C, and its second byte equals a backslash. Splitting at
  // the last 0x5C byte would leave ".INT" as the name, so the path has to be walked character by
  // character. The capital extension must also find the file written as ".int".
  std::string game_path = dir.path() + "\\\x95\x5c\\\x95\x5c.INT";
  ASSERT_EQ(archive.Open(game_path.c_str()), 1);
  EXPECT_STREQ(archive.GetName(), "\x95\x5c.INT");
}

// A missing file, a folder and a null path count as not found, which callers can tell from
// kDamaged. The same object may be opened again after each failure.
TEST(MalformedArchiveTest, MissingFileAndFolderAreNoArchive) {
  qvrtest::TempDir dir;
  qnArchive archive;
  EXPECT_EQ(archive.Open(dir.Join("missing.int").c_str()), 0);
  EXPECT_EQ(archive.open_error(), qn::ArchiveOpenError::kNotFound);
  EXPECT_EQ(archive.Open(dir.path().c_str()), 0);
  EXPECT_EQ(archive.open_error(), qn::ArchiveOpenError::kNotFound);
  EXPECT_EQ(archive.Open(nullptr), 0);
  EXPECT_EQ(archive.open_error(), qn::ArchiveOpenError::kNotFound);
}

}  // namespace
