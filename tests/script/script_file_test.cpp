// Loading compiled script files: a good file, every malformed form refused,
// string initialisers, reloads and names.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "authoring/qns_assembler.h"
#include "script/script_holder.h"

namespace {

using qn::ScriptLoadError;
using qvrauthor::QnsBuilder;

// Builds a small valid script, then damages chosen header words or the packed body and checks how
// a script holder answers. The script has 64 bytes of globals, 64 of stack, the text "abc" at 16
// and one instruction that stores 5 in variable 0. The damage tests expect a precise error and no
// machine, while a wrong magic still yields an empty machine. Later tests cover string
// initialisers, reloads over a host block and loading by name, where a process-wide reader
// callback must be installed first and removed at the end.
QnsBuilder Basic() {
  QnsBuilder b;
  b.Globals(64).Stack(64).String(16, "abc").Version(2, 7);
  b.Op(qn::kOpSet, {qvrauthor::IntVar(0), qvrauthor::Imm(5)}).End();
  return b;
}

// Overwrites four bytes of a finished file, and the caller must keep at + 4 within it. The copy
// works at any alignment.
void SetWord(std::vector<uint8_t>& file, size_t at, uint32_t v) { std::memcpy(file.data() + at, &v, 4); }

// The file is made by a function, so each one is built only when its own case runs, under that
// case's trace name.
struct BadFile {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
  ScriptLoadError error;
};

TEST(ScriptFile, MalformedFilesAreRefusedAndLeaveNoMachine) {
  // Sizes in the table sit just past a limit where they can. HugeDataArea adds 0x7FFFFFF0 and 0x20
  // to 0x80000010, which no longer fits a signed 32-bit number. InitialiserPastTheDataArea puts
  // "xy" and its NUL at 126 to 128, while the data area of 64 + 64 bytes ends at 127.
  const std::vector<BadFile> cases = {
      {"FiftyOneBytes",
       [] {
         // One byte less than the 52-byte header.
         auto f = Basic().File();
         f.resize(51);
         return f;
       },
       ScriptLoadError::kTooShort},
      {"Empty", [] { return std::vector<uint8_t>{}; }, ScriptLoadError::kTooShort},
      {"UnpackedSizeLargerThanTheStream",
       [] {
         auto f = Basic().File();
         // Word 48 holds the size of the unpacked body, which is the image without its 52-byte
         // header. One more than that asks for a byte the stream does not give.
         SetWord(f, 48, Basic().Image().size() - 52 + 1);
         return f;
       },
       ScriptLoadError::kBadBody},
      {"UnpackedSizeSmallerThanTheStream",
       [] {
         auto f = Basic().File();
         // Now the stream yields one byte more than the header announces, which must be refused as
         // well.
         SetWord(f, 48, Basic().Image().size() - 52 - 1);
         return f;
       },
       ScriptLoadError::kBadBody},
      {"TruncatedStream",
       [] {
         auto f = Basic().File();
         f.resize(f.size() - 6);
         return f;
       },
       ScriptLoadError::kBadBody},
      {"CorruptStream",
       [] {
         auto f = Basic().File();
         // Flips bits near the end but keeps the length, so the file differs from TruncatedStream
         // in content only.
         f[f.size() - 2] ^= 0x55;
         return f;
       },
       ScriptLoadError::kBadBody},
      {"NoStream",
       [] {
         auto f = Basic().File();
         // Exactly the header remains. That is long enough to pass the length check, so the error
         // is about the body and not kTooShort.
         f.resize(52);
         return f;
       },
       ScriptLoadError::kBadBody},
      {"NegativeUnpackedSize", [] { return Basic().OverrideHeaderWord(48, 0x80000000u).File(); },
       ScriptLoadError::kBadSizes},
      {"HugeUnpackedSize", [] { return Basic().OverrideHeaderWord(48, 65u << 20).File(); }, ScriptLoadError::kBadSizes},
      {"NegativeGlobalSize", [] { return Basic().Globals(-4).File(); }, ScriptLoadError::kBadSizes},
      {"HugeDataArea", [] { return Basic().Globals(0x7FFFFFF0).Stack(0x20).File(); }, ScriptLoadError::kBadSizes},
      {"CodeOffsetPastTheImage", [] { return Basic().OverrideHeaderWord(12, 4096).File(); }, ScriptLoadError::kBadCode},
      {"CodeOffsetInsideTheHeader", [] { return Basic().OverrideHeaderWord(12, 8).File(); }, ScriptLoadError::kBadCode},
      {"CodeLengthPastTheImage", [] { return Basic().OverrideHeaderWord(16, 4096).File(); }, ScriptLoadError::kBadCode},
      {"NegativeCodeLength", [] { return Basic().OverrideHeaderWord(16, 0xFFFFFFFFu).File(); },
       ScriptLoadError::kBadCode},
      {"StringTablePastTheImage", [] { return Basic().OverrideHeaderWord(20, 4096).File(); },
       ScriptLoadError::kBadStringTable},
      {"StringCountPastTheImage", [] { return Basic().OverrideHeaderWord(24, 1000).File(); },
       ScriptLoadError::kBadStringTable},
      {"NegativeStringCount", [] { return Basic().OverrideHeaderWord(24, 0xFFFFFFFFu).File(); },
       ScriptLoadError::kBadStringTable},
      {"InitialiserPastTheDataArea", [] { return Basic().String(126, "xy").File(); }, ScriptLoadError::kBadStringTable},
      {"InitialiserAtNegativeOffset", [] { return Basic().String(-1, "").File(); }, ScriptLoadError::kBadStringTable},
  };
  // A new holder for each case, so that no error or machine can carry over from the case before.
  // Run must also cope with having no machine and answer 0.
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = c.make();
    qnScriptHolder holder;
    EXPECT_FALSE(holder.LoadMemory(file.data(), file.size()));
    EXPECT_EQ(holder.last_error(), c.error);
    EXPECT_EQ(holder.machine(), nullptr);
    EXPECT_EQ(holder.Run(), 0);
  }
}

// A file that is no compiled script at all still gives the host a machine:
// one without an image, which ends at once and never waits for an event.
TEST(ScriptFile, AWrongMagicLoadsAnEmptyMachine) {
  for (size_t at : {0, 1, 2, 3}) {
    SCOPED_TRACE(at);
    auto file = Basic().File();
    file[at] ^= 0x20;
    qnScriptHolder holder;
    // The load reports success although last_error is set, so the return value alone does not tell
    // an empty machine from a real one.
    EXPECT_TRUE(holder.LoadMemory(file.data(), file.size()));
    EXPECT_EQ(holder.last_error(), ScriptLoadError::kBadMagic);
    ASSERT_NE(holder.machine(), nullptr);
    EXPECT_FALSE(holder.machine()->HasImage());
    EXPECT_EQ(holder.machine()->data_size(), 0u);
    EXPECT_EQ(holder.Run(), 0);
    EXPECT_FALSE(holder.machine()->IsWaitingForEvent());
  }
}

TEST(ScriptFile, InitialiserTextsMustEndInsideTheImage) {
  const auto image = Basic().Image();
  uint32_t table;
  // Header word 20 is where the string table starts in the image. The text offsets stored there
  // count from the table, not from the image, so the image's last byte is size - table - 1.
  std::memcpy(&table, image.data() + 20, 4);
  const uint32_t size = static_cast<uint32_t>(image.size());
  struct Case {
    uint32_t text_offset;
    bool unterminated_tail;  // a last byte that is not a NUL
    bool loads;
  };
  const Case cases[] = {
      {size - table - 1, false, true},  // the NUL of the last text: an empty text
      {size - table, false, false},     // just past the image
      {0xFFFFFF00u, false, false},      // before the image
      {size - table, true, false},      // a text that runs to the end without a NUL
  };
  for (const Case& c : cases) {
    auto edited = image;
    // Replaces the first word of the table, the text offset of the first initialiser.
    std::memcpy(edited.data() + table, &c.text_offset, 4);
    if (c.unterminated_tail) {
      // The added byte makes the body one longer, so the unpacked size in word 48 has to grow with
      // it. Otherwise the file would be refused for its body before the string table is looked at.
      // The text offset size - table then points at this 'x', with no NUL after it.
      edited.push_back('x');
      const uint32_t unpacked = static_cast<uint32_t>(edited.size() - 52);
      std::memcpy(edited.data() + 48, &unpacked, 4);
    }
    const auto file = QnsBuilder::Pack(edited);
    qnScriptHolder holder;
    EXPECT_EQ(holder.LoadMemory(file.data(), file.size()), c.loads) << c.text_offset;
    if (!c.loads) {
      EXPECT_EQ(holder.last_error(), ScriptLoadError::kBadStringTable);
    }
  }
}

TEST(ScriptFile, GoodFileLoadsWithItsStringsAndRegisters) {
  const auto file = Basic().String(17, "").String(40, "\x83\x5C").File();
  qnScriptHolder holder;
  ASSERT_TRUE(holder.LoadMemory(file.data(), file.size())) << qn::ScriptLoadErrorText(holder.last_error());
  qnScriptVm& vm = *holder.machine();
  // 64 bytes of globals plus 64 of stack. The stack follows the globals, so the stack pointer and
  // both bases start at 64.
  EXPECT_EQ(vm.data_size(), 128u);
  EXPECT_EQ(vm.sp(), 64u);
  EXPECT_EQ(vm.frame_base(), 64u);
  EXPECT_EQ(vm.arg_base(), 64u);
  EXPECT_EQ(vm.Version(), 2u * 65536 + 7);
  // Initialisers in order: "abc" at 16, then the empty text writes one NUL at 17.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(vm.data()) + 16, 4), std::string("a\0c\0", 4));
  EXPECT_EQ(vm.ReadText(40), "\x83\x5C");
  EXPECT_EQ(holder.Run(), 0);
  // The script's only store puts 5 in variable 0, whose low byte is the first byte of the data
  // area.
  EXPECT_EQ(vm.data()[0], 5);
}

TEST(ScriptFile, NoStringsGiveAZeroDataArea) {
  QnsBuilder b;
  b.Globals(32).Stack(32).End();
  const auto file = b.File();
  qnScriptHolder holder;
  ASSERT_TRUE(holder.LoadMemory(file.data(), file.size()));
  const uint8_t* data = holder.machine()->data();
  for (int i = 0; i < 64; ++i) ASSERT_EQ(data[i], 0) << i;
}

TEST(ScriptFile, ReloadDropsTheOldHeapAndKeepsTheHostBlock) {
  // The host block belongs to the caller and outlives each machine, whereas heap blocks belong to
  // the machine that made them. The text at offset 4 takes bytes 4 to 8 with its NUL, well inside
  // the 16.
  uint8_t host[16] = {};
  qnScriptHolder holder(host, sizeof host);
  const auto file = Basic().File();
  ASSERT_TRUE(holder.LoadMemory(file.data(), file.size()));
  const uint32_t block = holder.machine()->AllocHeapBlock(32);
  ASSERT_NE(holder.machine()->ResolveAddress(block), nullptr);
  ASSERT_TRUE(holder.machine()->WriteText(qn::kScriptHostBit | 4, "kept"));
  ASSERT_TRUE(holder.LoadMemory(file.data(), file.size()));
  EXPECT_EQ(holder.machine()->HeapBlockCount(), 0u);
  EXPECT_EQ(holder.machine()->ResolveAddress(block), nullptr);
  EXPECT_EQ(holder.machine()->ReadText(qn::kScriptHostBit | 4), "kept");
  // A refused reload leaves no machine at all; one of another magic leaves
  // an empty one. Neither touches the host block.
  auto bad = file;
  bad.resize(bad.size() - 6);
  EXPECT_FALSE(holder.LoadMemory(bad.data(), bad.size()));
  EXPECT_EQ(holder.machine(), nullptr);
  // There is no machine to read through after the refused load, so the check looks at the caller's
  // array directly.
  EXPECT_STREQ(reinterpret_cast<char*>(host) + 4, "kept");
  auto other = file;
  other[0] = 'X';
  ASSERT_TRUE(holder.LoadMemory(other.data(), other.size()));
  ASSERT_NE(holder.machine(), nullptr);
  EXPECT_FALSE(holder.machine()->HasImage());
  EXPECT_STREQ(reinterpret_cast<char*>(host) + 4, "kept");
}

std::map<std::string, std::vector<uint8_t>>& FakeFiles() {
  static std::map<std::string, std::vector<uint8_t>> files;
  return files;
}

// An empty file counts as found and gives true with no bytes, so refusing it is left to the
// holder.
bool ReadFakeFile(const char* name, std::vector<uint8_t>* out) {
  auto it = FakeFiles().find(name);
  if (it == FakeFiles().end()) return false;
  *out = it->second;
  return true;
}

TEST(ScriptFile, LoadFileKeepsTheFileNamePart) {
  // bad.qns has four bytes, fewer than the header needs, and is refused. other.qns keeps its full
  // length and differs in one magic byte, so it loads as an empty machine.
  FakeFiles() = {
      {"qns\\sub/start.qns", Basic().File()},
      {"qns\\\x83\x5C\x95\x5C.qns", Basic().File()},  // 0x5C trail bytes are not separators
      {"qns\\empty.qns", {}},
      {"qns\\bad.qns", {'Q', 'N', 'X', 0}},
      {"qns\\other.qns",
       [] {
         auto f = Basic().File();
         f[2] = 'X';
         return f;
       }()},
  };
  qn::SetScriptFileReader(ReadFakeFile);
  qnScriptHolder holder;
  ASSERT_TRUE(holder.LoadFile("qns\\sub/start.qns"));
  EXPECT_STREQ(holder.name(), "start.qns");
  ASSERT_TRUE(holder.LoadFile("qns\\\x83\x5C\x95\x5C.qns"));
  // Both characters have 0x5C as their second byte. A search for the last backslash byte would cut
  // the name down to ".qns".
  EXPECT_STREQ(holder.name(), "\x83\x5C\x95\x5C.qns");
  // A good script was loaded just before, so these checks also show that a failed load drops the
  // old machine and the old name.
  for (const char* name : {"qns\\missing.qns", "qns\\empty.qns", "qns\\bad.qns"}) {
    EXPECT_FALSE(holder.LoadFile(name)) << name;
    EXPECT_EQ(holder.machine(), nullptr) << name;
    EXPECT_STREQ(holder.name(), "") << name;
    EXPECT_EQ(holder.Run(), 0) << name;
  }
  // Another magic: loaded, named, and empty.
  ASSERT_TRUE(holder.LoadFile("qns\\other.qns"));
  EXPECT_STREQ(holder.name(), "other.qns");
  ASSERT_NE(holder.machine(), nullptr);
  EXPECT_FALSE(holder.machine()->HasImage());
  EXPECT_EQ(holder.Run(), 0);
  // With no reader installed, even a name that is still in the map cannot be loaded.
  qn::SetScriptFileReader(nullptr);
  EXPECT_FALSE(holder.LoadFile("qns\\sub/start.qns"));
}

}  // namespace
