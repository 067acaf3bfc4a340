// The memory and random natives (27, 28, 33-36) and the dictionary and word
// natives (515-519, 540), each called by a script.
#include <gtest/gtest.h>

#include "core/handle_table.h"
#include "task/task_numbers.h"
#include "tests/script/library_natives_fixture.h"

namespace {

// Runs the heap, copy, fill, random, dictionary and word natives from small scripts and checks
// what they leave in script memory. Each test joins call lines into one body or makes a single
// call, with texts laid at fixed addresses first, then reads results back as words, floats or raw
// bytes. Calls that depend on each other share one body, because later ones use the handle or heap
// address an earlier one produced. Heap blocks begin at kDataSize, directly after the data area,
// so an address there names a block.
class MemoryNatives : public qvrtest::LibraryNatives {};

TEST_F(MemoryNatives, EveryNumberOfTheFamiliesIsBuilt) {
  for (uint32_t n : {27u, 28u, 33u, 34u, 35u, 36u, 515u, 516u, 517u, 518u, 519u, 540u})
    EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
}

TEST_F(MemoryNatives, HeapBlocksFollowEachOtherAndMoveDownWhenFreed) {
  // The third argument of CallLines is the address that receives the result. Both frees name
  // kDataSize: once the 16-byte block is gone, the 8-byte one starts there, so the address it was
  // given at first, kDataSize + 16, is stale.
  RunBody(CallLines(27, {16}, 0) + CallLines(27, {8}, 4) + CallLines(28, {kDataSize}, 8) +
          CallLines(28, {kDataSize}, 12) + CallLines(28, {kDataSize + 16}, 16));
  EXPECT_EQ(Word(0), kDataSize);
  EXPECT_EQ(Word(4), kDataSize + 16);
  EXPECT_EQ(Word(8), 1u);   // the first block freed: the second moves down to kDataSize
  EXPECT_EQ(Word(12), 1u);  // which frees the second
  EXPECT_EQ(Word(16), 0u);  // nothing starts there any more
  EXPECT_EQ(vm->HeapBlockCount(), 0u);
}

TEST_F(MemoryNatives, UnreasonableHeapSizesAreRefused) {
  // The last size is one byte over 64 MiB, the smallest of the three that fails for being too
  // large rather than negative.
  for (int32_t size : {-1, INT32_MIN, (64 << 20) + 1}) {
    EXPECT_EQ(Run(27, {static_cast<uint32_t>(size)}), 0) << size;
    EXPECT_EQ(vm->HeapBlockCount(), 0u);
  }
  // A block is zero-filled, and a text written into it stays inside it.
  RunBody(CallLines(27, {8}, 0) + CallLines(13, {kDataSize, 100}), {{100, "0123456789"}});
  // Of the ten characters six arrive, and the last two bytes of the 8-byte block stay zero.
  EXPECT_EQ(Bytes(kDataSize, 8), std::string("012345\0\0", 8));
}

TEST_F(MemoryNatives, CopiesAndFillsAreCutAtTheEndOfTheirSpace) {
  struct Case {
    const char* what;
    uint32_t native;
    std::vector<uint32_t> args;
    uint32_t at;
    std::string expected;
  };
  const uint32_t end = kDataSize;
  // Arguments are destination, source or fill value, then count. The shifted copy must act as if
  // the source were read whole first: a plain forward byte loop would smear the first letter and
  // give "aaaaa" instead of "aabcd".
  const Case cases[] = {
      {"copy", 35, {200, 100, 4}, 200, "abcdz"},
      {"copy onto itself shifted", 35, {101, 100, 4}, 100, "aabcd"},
      {"fill with the low byte", 36, {200, 0x1241, 3}, 200, "AAAzz"},
      {"a count of 0 does nothing", 36, {200, 0x41, 0}, 200, "zzzzz"},
      {"a negative count does nothing", 35, {200, 100, static_cast<uint32_t>(-3)}, 200, "zzzzz"},
      {"a copy past the end of the data area", 35, {end - 3, 100, 1000}, end - 3, "abc"},
      {"a fill past the end of the data area", 36, {end - 2, 0x42, 0x7FFFFFFF}, end - 2, "BB"},
      {"a source near the end copies what it has", 35, {200, end - 2, 5}, 200, "yyzzz"},
      {"a destination outside script memory", 35, {0x7FFFFF00u, 100, 4}, 200, "zzzzz"},
  };
  // Each run first fills the last three bytes of the data area with 'y'.
  for (const Case& c : cases) {
    // The 12 after the native's number is the size of its three argument words in bytes. This fill
    // gives the source-near-the-end case known bytes to copy: two 'y' arrive and the other three
    // 'z' remain.
    Run(c.native, c.args, {{100, "abcdefgh"}, {200, "zzzzz"}},
        "  push " + std::to_string(end - 3) + "\n  push 0x79\n  push 3\n  native 36 12\n");
    EXPECT_EQ(Bytes(c.at, c.expected.size()), c.expected) << c.what;
  }
}

TEST_F(MemoryNatives, RandomNumbersComeFromTheEnginesSource) {
  random.Seed(1234);
  RunBody(CallLines(33, {}, 0) + CallLines(33, {}, 4) + CallLines(34, {}, 8));
  // The reference must draw in the script's order, two integers and then a float, since each draw
  // advances the generator.
  qnRandom reference;
  reference.Seed(1234);
  EXPECT_EQ(Word(0), reference.NextInt());
  EXPECT_EQ(Word(4), reference.NextInt());
  EXPECT_EQ(Float(8), reference.NextFloat());
  EXPECT_GE(Float(8), 0.0f);
  EXPECT_LE(Float(8), 1.0f);
}

class DictionaryNatives : public qvrtest::LibraryNatives {};

TEST_F(DictionaryNatives, TheFirstValueOfAKeyWins) {
  const std::string make = CallLines(515, {}, 0);
  // G0 holds the dictionary's handle, while the key is passed as the address of its text.
  auto add = [](uint32_t key, int32_t value) {
    return "  push G0\n  push " + std::to_string(key) + "\n  push s:" + std::to_string(value) + "\n  native 517 12\n";
  };
  auto find = [](uint32_t key, uint32_t store) {
    return "  push G0\n  push " + std::to_string(key) + "\n  native 518 8\n  popto G" + std::to_string(store) + "\n";
  };
  RunBody(make + add(100, 1) + add(100, 2) + add(200, 7) + find(100, 4) + find(200, 8) + find(300, 12) + find(220, 16),
          {{100, "key"}, {200, "Key"}, {220, "ke"}, {300, "absent"}});
  EXPECT_NE(Word(0), 0u);
  EXPECT_EQ(Word(4), 1u);
  EXPECT_EQ(Word(8), 7u);  // keys are compared byte by byte, so case matters
  EXPECT_EQ(static_cast<int32_t>(Word(12)), -1);
  EXPECT_EQ(static_cast<int32_t>(Word(16)), -1);  // a prefix is another key
}

TEST_F(DictionaryNatives, DestroyedForeignAndNullHandlesFindNothing) {
  // The handle table is global, so the test compares against a starting count instead of expecting
  // zero.
  const uint32_t live_before = qn::HandleTable::Global().Count();
  // G4 gets a lookup after the destroy, G8 one through handle 0 and G12 one through a number never
  // handed out. The closing second destroy of G0 must leave the count unchanged.
  RunBody(CallLines(515, {}, 0) + "  push G0\n  push 100\n  push 5\n  native 517 12\n  push G0\n  native 516 4\n" +
              "  push G0\n  push 100\n  native 518 8\n  popto G4\n" +
              "  push 0\n  push 100\n  push 5\n  native 517 12\n  push 0\n  push 100\n  native 518 8\n  popto G8\n" +
              "  push 12345\n  push 100\n  native 518 8\n  popto G12\n  push G0\n  native 516 4\n",
          {{100, "k"}});
  EXPECT_EQ(static_cast<int32_t>(Word(4)), -1);
  EXPECT_EQ(static_cast<int32_t>(Word(8)), -1);
  EXPECT_EQ(static_cast<int32_t>(Word(12)), -1);
  EXPECT_EQ(qn::HandleTable::Global().Count(), live_before);
}

TEST_F(DictionaryNatives, ADictionaryTheScriptForgetsGoesWithItsTask) {
  const uint32_t live_before = qn::HandleTable::Global().Count();
  RunBody(CallLines(515, {}, 0) + CallLines(515, {}, 4));
  EXPECT_EQ(qn::HandleTable::Global().Count(), live_before + 2);
  // The script has ended but both dictionaries are still counted; they go only with the task, so
  // the count is read after a frame has followed the delete message.
  tree.SendFrom(0, task_id, kTaskMsgDelete);
  tree.Frame();
  EXPECT_EQ(qn::HandleTable::Global().Count(), live_before);
}

TEST_F(DictionaryNatives, TokenN) {
  struct Case {
    int32_t n;
    const char* token;
    int32_t exists;
  };
  // Parentheses group words into one token and stay in it. An index past the last token or below
  // zero returns 0 and still overwrites the destination with an empty text.
  for (const Case& c : {Case{0, "a", 1}, Case{1, "(b c)", 1}, Case{2, "d", 1}, Case{3, "", 0}, Case{-1, "", 0}}) {
    EXPECT_EQ(Run(519, {200, 100, static_cast<uint32_t>(c.n)}, {{100, "a (b c) d"}, {200, "zzzz"}}), c.exists) << c.n;
    EXPECT_EQ(Text(200), c.token) << c.n;
  }
  // A token longer than the destination's space is cut to it.
  const uint32_t near_end = kDataSize - 4;
  // Only four bytes remain here, so "abcdef" is cut to "ab" plus two zero bytes, yet the call
  // still reports that the token exists.
  EXPECT_EQ(Run(519, {near_end, 100, 0}, {{100, "abcdef gh"}}), 1);
  EXPECT_EQ(Bytes(near_end, 4), std::string("ab\0\0", 4));
}

TEST_F(DictionaryNatives, WordOffsets) {
  struct Case {
    const char* text;
    int32_t n;
    int32_t offset;
  };
  // A run of spaces counts as one gap, so word 1 of "ab  cd" is at 4. A leading space ends an
  // empty word 0, which puts "ab" at word 1, and a trailing space yields the offset of the text's
  // end. Negative indexes act like 0.
  const Case cases[] = {
      {"ab  cd", 1, 4}, {"ab  cd", 2, -1}, {"ab  cd", 0, 0}, {" ab", 1, 1},
      {"ab ", 1, 3},    {"", 1, -1},       {"a b c", 2, 4},  {"ab", -3, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Run(540, {100, static_cast<uint32_t>(c.n)}, {{100, c.text}}), c.offset) << c.text << " " << c.n;
}

}  // namespace
