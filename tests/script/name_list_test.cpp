// qnNameList: keyed and ordered names, versioned texts and the saved form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/name_list.h"

namespace {

// The returned index is the entry that was really used, so a caller can see when a request past
// the end landed on the last entry. The buffer holds 32 bytes, a name with its NUL.
std::string OrderedName(const qnNameList& list, uint32_t index, int32_t* value = nullptr, int32_t* used = nullptr) {
  char name[32];
  int32_t v = 0;
  const int32_t u = list.GetOrdered(index, name, &v);
  if (value) *value = v;
  if (used) *used = u;
  return name;
}

// The buffer is filled with 'x' first, so an empty result shows that GetText wrote a NUL even when
// it found nothing.
std::string TextAt(const qnNameList& list, uint32_t index, uint32_t position, int32_t key, int* found) {
  char text[64];
  std::memset(text, 'x', sizeof text);
  *found = list.GetText(index, position, key, text);
  return text;
}

struct Blobs {
  std::vector<uint8_t> keyed, ordered;
};

// Serialize runs twice: with null buffers it only reports the two sizes, then it fills buffers of
// exactly those sizes. The list must not change between the calls.
Blobs Save(const qnNameList& list) {
  size_t k = 0, o = 0;
  list.Serialize(nullptr, &k, nullptr, &o);
  Blobs b{std::vector<uint8_t>(k), std::vector<uint8_t>(o)};
  list.Serialize(b.keyed.data(), nullptr, b.ordered.data(), nullptr);
  return b;
}

TEST(NameList, KeyedNamesIgnoreAsciiCaseAndKeepTheLargerUnsignedValue) {
  qnNameList list;
  list.AddKeyed("A", 5);
  list.AddKeyed("a", 3);
  EXPECT_EQ(list.keyed().size(), 1u);
  EXPECT_EQ(list.FindKeyed("A"), 5);
  list.AddKeyed("a", -2);  // larger as an unsigned number
  EXPECT_EQ(list.FindKeyed("a"), -2);
  EXPECT_EQ(list.FindKeyed("b"), -1);
  // -1 is the answer for a name that is not there, and an empty name gets it too.
  EXPECT_EQ(list.FindKeyed(""), -1);
  list.AddKeyed("", 4);  // an unnamed entry could never be found
  EXPECT_EQ(list.keyed().size(), 1u);
}

TEST(NameList, OrderedNamesMergeOnlyIntoTheLastEntry) {
  qnNameList list;
  list.AppendOrdered("A", 1);
  list.AppendOrdered("B", 2);
  list.AppendOrdered("A", 3);
  ASSERT_EQ(list.ordered().size(), 3u);
  // The last entry is "A" with 3, and case is ignored, so "a" merges into it and its value becomes
  // 9. The earlier "A" at index 0 is not considered, because "B" follows it.
  list.AppendOrdered("a", 9);
  ASSERT_EQ(list.ordered().size(), 3u);
  int32_t value = 0, used = 0;
  EXPECT_EQ(OrderedName(list, 2, &value), "A");
  EXPECT_EQ(value, 9);
  EXPECT_EQ(OrderedName(list, 100, &value, &used), "A");  // past the end: the last entry
  EXPECT_EQ(used, 2);
  EXPECT_EQ(OrderedName(list, 1, &value, &used), "B");
  EXPECT_EQ(value, 2);
  EXPECT_EQ(used, 1);
}

TEST(NameList, AnEmptyOrderedListGivesMinusOne) {
  qnNameList list;
  int32_t value = 0, used = 0;
  // With no last entry to fall back to, GetOrdered still has to write an empty name, since the
  // helper's buffer starts uninitialized.
  EXPECT_EQ(OrderedName(list, 0, &value, &used), "");
  EXPECT_EQ(value, -1);
  EXPECT_EQ(used, -1);
  // A text belongs to an ordered entry, so with none in the list SetText stores nothing and
  // returns 0.
  EXPECT_EQ(list.SetText(0, 1, 1, "x"), 0);
  int found = -1;
  EXPECT_EQ(TextAt(list, 0, 1, 1, &found), "");
  EXPECT_EQ(found, 0);
}

TEST(NameList, LongNamesAndTextsAreCutToTheirFields) {
  qnNameList list;
  // A 32-byte field has room for 31 bytes and a NUL. A plain cut at 31 would keep the lead byte
  // 0x82 without its second byte, so the whole character goes and 30 remain.
  const std::string long_name = std::string(30, 'n') + "\x82\xA0" + "zz";  // a double-byte character at 30-31
  list.AppendOrdered(long_name, 1);
  EXPECT_EQ(OrderedName(list, 0), std::string(30, 'n'));
  list.AddKeyed(std::string(40, 'k'), 7);
  EXPECT_EQ(list.FindKeyed(std::string(31, 'k')), 7);
  EXPECT_EQ(list.FindKeyed(std::string(50, 'k')), 7);  // cut the same way

  // The 64-byte text field ends in two NULs, so 70 characters are cut to 62 and bytes 62 and 63
  // are both zero.
  list.SetText(0, 1, 1, std::string(70, 't'));
  char text[64];
  std::memset(text, 'x', sizeof text);
  ASSERT_EQ(list.GetText(0, 1, 1, text), 1);
  EXPECT_EQ(std::string(text), std::string(62, 't'));
  EXPECT_EQ(text[63], '\0');
}

TEST(NameList, TextsFallBackToTheGreatestEarlierPositionOnly) {
  qnNameList list;
  list.AppendOrdered("A", 0);
  list.SetText(0, 10, 1, "ten");
  list.SetText(0, 20, 1, "twenty");
  const struct {
    uint32_t position;
    int32_t key;
    const char* text;
  } cases[] = {{15, 1, "ten"}, {25, 1, "twenty"}, {10, 1, "ten"}, {20, 1, "twenty"}, {5, 1, nullptr}, {15, 2, nullptr}};
  // Position 15 falls back to 10 and 25 to 20. Position 5 has nothing before it, and at 15 the
  // text found at 10 has key 1, not 2.
  for (const auto& c : cases) {
    int found = -1;
    const std::string text = TextAt(list, 0, c.position, c.key, &found);
    EXPECT_EQ(found, c.text ? 1 : 0) << c.position;
    EXPECT_EQ(text, c.text ? c.text : "") << c.position;
  }
  list.SetText(0, 0, 1, "zero");  // position 0 is where every fallback starts
  int found = -1;
  EXPECT_EQ(TextAt(list, 0, 5, 1, &found), "zero");
  list.SetText(0, 10, 1, "TEN");  // the same position and key: overwritten
  EXPECT_EQ(TextAt(list, 0, 15, 1, &found), "TEN");
  // Positions 0, 10 and 20 remain, since the second text for 10 replaced the first.
  EXPECT_EQ(list.ordered()[0].texts.size(), 3u);
}

TEST(NameList, TheFallbackFailsWhenTheGreatestEarlierPositionLacksTheKey) {
  qnNameList list;
  list.AppendOrdered("A", 0);
  list.SetText(0, 10, 1, "ten");
  list.SetText(0, 20, 2, "twenty");
  int found = -1;
  // From 25 the greatest earlier position is 20, which holds only key 2. The search does not go on
  // to 10, although key 1 is there.
  EXPECT_EQ(TextAt(list, 0, 25, 1, &found), "");
  EXPECT_EQ(found, 0);
  EXPECT_EQ(TextAt(list, 0, 25, 2, &found), "twenty");
}

TEST(NameList, SavedFormsRoundTrip) {
  qnNameList list;
  list.AddKeyed("Aoi", 3);
  list.AddKeyed("Ren", -1);
  list.AppendOrdered("story01", 4);
  list.AppendOrdered("story02", 0);
  list.SetText(0, 2, 7, "night");
  list.SetText(0, 5, 7, "morning");
  const Blobs blobs = Save(list);
  EXPECT_EQ(blobs.keyed.size(), 2 * 40u);
  // Each ordered entry takes a 40-byte head and each text 72 bytes, so this blob has 80 + 144 =
  // 224 bytes.
  EXPECT_EQ(blobs.ordered.size(), 2 * 40u + 2 * 72u);

  qnNameList copy;
  // Restore must replace this entry, not append after it, or index 0 below would still be "stale".
  copy.AppendOrdered("stale", 1);
  copy.Restore(blobs.keyed.data(), blobs.keyed.size(), blobs.ordered.data(), blobs.ordered.size());
  EXPECT_EQ(copy.FindKeyed("REN"), -1);
  EXPECT_EQ(copy.FindKeyed("aoi"), 3);
  EXPECT_EQ(OrderedName(copy, 0), "story01");
  int found = 0;
  EXPECT_EQ(TextAt(copy, 0, 6, 7, &found), "morning");
  const Blobs again = Save(copy);
  // Ren's value -1 equals the answer for a missing name, so it is this byte comparison that proves
  // the entry came back.
  EXPECT_EQ(again.keyed, blobs.keyed);
  EXPECT_EQ(again.ordered, blobs.ordered);
}

TEST(NameList, AnEntryWithoutTextsSavesAsFortyBytes) {
  qnNameList list;
  list.AppendOrdered("A", 6);
  const Blobs blobs = Save(list);
  ASSERT_EQ(blobs.ordered.size(), 40u);
  int32_t n = -1;
  // The number of texts lies at byte 36 of the head.
  std::memcpy(&n, blobs.ordered.data() + 36, 4);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(blobs.keyed.empty());
}

TEST(NameList, RestoreOfAnEmptyOrderedBlobEmptiesTheListAndANullBlobKeepsIt) {
  qnNameList list;
  list.AppendOrdered("A", 1);
  list.AddKeyed("K", 1);
  // An empty blob needs a non-null pointer with size 0, because a null pointer means that the list
  // is left alone.
  static const uint8_t kNothing = 0;
  list.Restore(nullptr, 0, &kNothing, 0);
  EXPECT_TRUE(list.ordered().empty());
  EXPECT_EQ(list.FindKeyed("K"), 1);
}

// Damaged blobs: reading stops at the first entry that does not fit, keeping
// the entries before it, and never reads past the blob.
TEST(NameList, DamagedBlobsKeepTheWholeEntriesBeforeTheFault) {
  qnNameList source;
  source.AppendOrdered("one", 1);
  source.SetText(0, 1, 1, "a");
  source.AppendOrdered("two", 2);
  source.SetText(1, 1, 1, "b");
  const std::vector<uint8_t> good = Save(source).ordered;  // two entries of 112 bytes
  // Overwrites the text count of the second entry, at 112 + 36 = 148. A count of 2 would need 40 +
  // 144 = 184 bytes where only 112 are left, so that entry is refused whole.
  auto with_count = [&](int32_t n) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data() + 112 + 36, &n, 4);
    return b;
  };
  // Clearing the first 32 bytes blanks only the first entry's name; its text count still leads to
  // the second entry.
  std::vector<uint8_t> unnamed = good;
  std::memset(unnamed.data(), 0, 32);
  const struct {
    const char* what;
    std::vector<uint8_t> blob;
    size_t entries;
  } cases[] = {
      {"cut inside the second entry's text", std::vector<uint8_t>(good.begin(), good.end() - 1), 1},
      {"cut inside the second entry's head", std::vector<uint8_t>(good.begin(), good.begin() + 112 + 20), 1},
      {"negative text count", with_count(-1), 1},
      {"huge text count", with_count(INT32_MAX), 1},
      {"text count one too many", with_count(2), 1},
      {"unnamed ordered entry", unnamed, 2},
  };
  for (const auto& c : cases) {
    qnNameList list;
    list.Restore(nullptr, 0, c.blob.data(), c.blob.size());
    EXPECT_EQ(list.ordered().size(), c.entries) << c.what;
    // The last entry kept must still have its own text, so a fault in the second entry does not
    // damage the first.
    EXPECT_EQ(list.ordered()[c.entries - 1].texts.size(), 1u) << c.what;
  }

  qnNameList keyed;  // an unnamed keyed entry is dropped: no search could pass it
  // The same bytes serve as a keyed blob. "two" starts at byte 112, not at a multiple of 40, so a
  // keyed entry's texts must be stepped over by their count as well.
  keyed.Restore(unnamed.data(), unnamed.size(), nullptr, 0);
  ASSERT_EQ(keyed.keyed().size(), 1u);
  EXPECT_EQ(keyed.FindKeyed("two"), 2);
}

TEST(NameList, RestoredTextsAreAlwaysTerminated) {
  // One entry with one text and no NUL in its name or text, so the lengths 31 and 62 below come
  // from Restore ending the fields itself.
  std::vector<uint8_t> blob(40 + 72, 'z');
  const int32_t one = 1;
  std::memcpy(blob.data() + 36, &one, 4);
  qnNameList list;
  list.Restore(nullptr, 0, blob.data(), blob.size());
  ASSERT_EQ(list.ordered().size(), 1u);
  EXPECT_EQ(std::strlen(list.ordered()[0].name), 31u);
  EXPECT_EQ(std::strlen(list.ordered()[0].texts[0].text), 62u);
}

}  // namespace
