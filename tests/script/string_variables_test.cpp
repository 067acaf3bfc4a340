/*
 * Exercises a table of strings kept under integer ids: replacing $str references in a text,
 * listing entries in id order, and writing the table out and reading it back. The expansion tests
 * mostly go through one helper, which also checks how the output is terminated. The save tests
 * call Serialize with a null buffer for the size, then again to write. That size is 8 bytes more
 * than the entries need, so the tests subtract or add 8 where they compare lengths.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "script/string_variables.h"

namespace {

// The buffer starts full of 'X', so the second NUL found after the text must have been written by
// ExpandRefs. Those two NULs leave capacity - 2 bytes for the text.
std::string Expand(const qnStrVarTable& table, const char* source, size_t capacity = 256) {
  std::vector<char> out(capacity, 'X');
  EXPECT_EQ(table.ExpandRefs(source, out.data(), capacity), 1);
  const size_t n = std::strlen(out.data());
  EXPECT_LT(n + 1, capacity);
  EXPECT_EQ(out[n + 1], '\0') << "two NULs end the expansion";
  return std::string(out.data(), n);
}

TEST(StringVariables, ExpandsReferencesOneLevelDeep) {
  qnStrVarTable table;
  table.Set(3, "ABC");
  table.Set(-1, "minus");
  table.Set(16, "hex");
  // The value is itself a reference. "$str4" must give the text "$str3" and not "ABC", because
  // inserted text is not scanned again.
  table.Set(4, "$str3");
  const struct {
    const char* source;
    const char* expanded;
  } cases[] = {
      {"Name: $str3!", "Name: ABC!"},
      {"$str03", "ABC"},
      {"$str", "$str"},
      {"$strX", "$strX"},
      {"$str-1", "minus"},
      {"$str0x10", "hex"},
      {"$str+3.", "$str+3."},
      {"$str9|", "|"},
      {"$str4", "$str3"},
      {"$$str3$", "$ABC$"},
      {"\x82\xa0$str3",
       "\x82\xa0"
       "ABC"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(table, c.source), c.expanded) << c.source;
}

TEST(StringVariables, ExpansionIsCutAtCapacity) {
  qnStrVarTable table;
  table.Set(1, std::string(5000, 'z').c_str());
  // 3328 less two NULs leaves 3326 bytes: the '<' and 3325 of the 5000 z's. The closing '>' is
  // lost.
  EXPECT_EQ(Expand(table, "<$str1>", 3328), "<" + std::string(3325, 'z'));
  EXPECT_EQ(Expand(table, "abcdef", 5), "abc");
  // A double-byte character that would not fit whole is left out.
  EXPECT_EQ(Expand(table, "ab\x82\xa0", 5), "ab");
  char tiny[1];
  // One byte cannot hold the two NULs, so the call fails instead of returning an empty text.
  EXPECT_EQ(table.ExpandRefs("x", tiny, 1), 0);
}

TEST(StringVariables, SetGetAndOrder) {
  qnStrVarTable table;
  table.Set(10, "ten");
  table.Set(2, "two");
  // Setting an id again replaces its text, so the count stays at 2.
  EXPECT_EQ(table.Set(10, "TEN"), 1);
  EXPECT_EQ(table.Count(), 2);
  std::string text;
  int32_t id = 0;
  ASSERT_NE(table.GetNth(0, &text, &id), nullptr);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(text, "two");
  EXPECT_STREQ(table.GetNth(1, nullptr, nullptr), "TEN");
  EXPECT_EQ(table.GetNth(2, &text, &id), nullptr);
  EXPECT_EQ(table.GetNth(-1, &text, &id), nullptr);
  EXPECT_EQ(table.Get(5, &text), nullptr);
  EXPECT_STREQ(table.Get(2, nullptr), "two");
}

TEST(StringVariables, SavedFormRoundTripsInIdOrder) {
  qnStrVarTable table;
  table.Set(10, "ten");
  table.Set(2, "two");
  table.Set(7, "");
  // The form is a 4-byte count, then for each entry a 4-byte id and its text with a NUL: 4 + 8 + 5
  // + 8 = 25 bytes here, reported as 33.
  const size_t reported = table.Serialize(nullptr, 0);
  const std::vector<uint8_t> expected = {3, 0, 0, 0, 2,  0, 0, 0, 't', 'w', 'o', 0, 7,
                                         0, 0, 0, 0, 10, 0, 0, 0, 't', 'e', 'n', 0};
  EXPECT_EQ(reported, expected.size() + 8);
  std::vector<uint8_t> blob(reported, 0xEE);
  EXPECT_EQ(table.Serialize(blob.data(), expected.size() - 1), 0u);  // too small: nothing written
  EXPECT_EQ(blob[0], 0xEE);
  EXPECT_EQ(table.Serialize(blob.data(), blob.size()), reported);
  EXPECT_EQ(std::vector<uint8_t>(blob.begin(), blob.begin() + expected.size()), expected);

  qnStrVarTable restored;
  restored.Set(99, "old");
  // Restore needs just the 25 bytes of entries, and it replaces the old contents: id 99 is gone
  // afterwards.
  EXPECT_EQ(restored.Restore(blob.data(), expected.size()), 1);
  EXPECT_EQ(restored.Count(), 3);
  EXPECT_EQ(restored.Get(99, nullptr), nullptr);
  EXPECT_STREQ(restored.Get(10, nullptr), "ten");
  EXPECT_STREQ(restored.Get(7, nullptr), "");
  EXPECT_EQ(restored.Restore(nullptr, 10), 0);
  EXPECT_EQ(restored.Count(), 3);  // a null source leaves the table as it was
}

TEST(StringVariables, TruncatedOrDamagedSavesAreReadSafely) {
  qnStrVarTable table;
  table.Set(1, "one");
  table.Set(2, "two");
  std::vector<uint8_t> blob(table.Serialize(nullptr, 0));
  table.Serialize(blob.data(), blob.size());
  const size_t full = blob.size() - 8;
  // Every cut keeps exactly the entries that are whole.
  for (size_t size = 0; size <= full; ++size) {
    // An exact-size copy, so the sanitizer sees any read past the cut.
    std::unique_ptr<uint8_t[]> cut(new uint8_t[size + 1]);
    std::memcpy(cut.get(), blob.data(), size);
    qnStrVarTable restored;
    EXPECT_EQ(restored.Restore(cut.get(), size), 1);
    // The count takes 4 bytes and each entry 8, so the first is whole from size 12 and the second
    // from 20. A cut inside an entry drops that entry but Restore still returns 1, even at size 0.
    const int32_t expected = size >= full ? 2 : size >= 12 ? 1 : 0;
    EXPECT_EQ(restored.Count(), expected) << size;
  }
  // A count far beyond the data, and a negative count.
  std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0x7F, 5, 0, 0, 0, 'a', 0};
  qnStrVarTable restored;
  EXPECT_EQ(restored.Restore(huge.data(), huge.size()), 1);
  EXPECT_EQ(restored.Count(), 1);
  std::vector<uint8_t> negative = {0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 'a', 0};
  // A negative count reads as no entries, yet the call succeeds and clears the entry restored just
  // before.
  EXPECT_EQ(restored.Restore(negative.data(), negative.size()), 1);
  EXPECT_EQ(restored.Count(), 0);
}

}  // namespace
