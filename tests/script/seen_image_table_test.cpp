// The seen-image table: the seen tree's marks and tests, its flat form byte
// for byte, malformed flat forms and blobs, and the gallery blob's look-ups.
#include "script/seen_image_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/seen_table_writer.h"

namespace {

using SeenCodes = std::vector<int32_t>;

// Holds the form as a string, so it can be compared with records joined by + and passed back as
// data() and size().
std::string FormBytes(const qnSeenImageTable& table) {
  const std::vector<uint8_t> form = table.SerializeSeen();
  return std::string(form.begin(), form.end());
}

// Builds the record that opens a key: a 4-byte count, then the key padded with NULs to 64 bytes,
// 68 in all. The count says how many code records sit directly under the key, not how many follow
// at every depth.
std::string KeyRecord(int32_t count, const std::string& key) {
  std::string r;
  qvrtest::AppendInt32(r, count);
  std::string field = key;
  field.resize(64, '\0');
  return r + field;
}

// Builds the 8-byte record of one code: the number of records directly under it, then the code
// itself. A count of 0 with code -1 is the end marker that closes a path marked in full.
std::string CodeRecord(int32_t count, int32_t code) {
  std::string r;
  qvrtest::AppendInt32(r, count);
  qvrtest::AppendInt32(r, code);
  return r;
}

TEST(SeenImageTable, MarkAndTest) {
  qnSeenImageTable table;
  EXPECT_EQ(table.IsSeen("ev01_a", {}), 0);
  ASSERT_EQ(table.MarkSeen("ev01_a", {}), 1);
  EXPECT_EQ(table.IsSeen("ev01_a", {}), 1);
  EXPECT_EQ(table.IsSeen("ev01_a", SeenCodes{'1'}), 0);
  EXPECT_EQ(table.IsSeen("EV01_a", {}), 0);  // keys are case-sensitive

  // Marking '1','2' creates the node for '1' on the way but puts the end marker only under '2'.
  // The shorter path therefore stays unseen until it is marked itself.
  table.MarkSeen("ev02", SeenCodes{'1', '2'});
  EXPECT_EQ(table.IsSeen("ev02", SeenCodes{'1', '2'}), 1);
  EXPECT_EQ(table.IsSeen("ev02", SeenCodes{'1'}), 0);  // only a path marked in full
  EXPECT_EQ(table.IsSeen("ev02", SeenCodes{'1', '2', '3'}), 0);
  table.MarkSeen("ev02", SeenCodes{'1'});
  EXPECT_EQ(table.IsSeen("ev02", SeenCodes{'1'}), 1);
  // The second end marker sits at the first code's level.
  const std::string form = FormBytes(table);
  // Parents come before their children. Code '1' has two children by now, the end marker and '2'.
  // The marker is written first although it was added later, so the form does not follow the order
  // of marking.
  const std::string ev02 =
      KeyRecord(1, "ev02") + CodeRecord(2, '1') + CodeRecord(0, -1) + CodeRecord(1, '2') + CodeRecord(0, -1);
  EXPECT_EQ(form, KeyRecord(1, "ev01_a") + CodeRecord(0, -1) + ev02);
}

// A count of 0 gives the key no children at all, unlike MarkSeen with no codes, which puts an end
// marker under it. Such a key still answers 1 for an empty path and for a path of zeros, but 0 for
// '1'.
TEST(SeenImageTable, AKeyWithoutACodeMapAnswersForZeroCodes) {
  qnSeenImageTable table;
  const std::string form = KeyRecord(0, "bare");
  ASSERT_EQ(table.ReadSeen(form.data(), form.size()), 1);
  EXPECT_EQ(table.IsSeen("bare", {}), 1);
  EXPECT_EQ(table.IsSeen("bare", SeenCodes{0, 0}), 1);
  EXPECT_EQ(table.IsSeen("bare", SeenCodes{'1'}), 0);
}

TEST(SeenImageTable, SerializeOfOneKeyAndOneCodeIs84BytesInTheLayout) {
  qnSeenImageTable table;
  table.MarkSeen("ev01_a", SeenCodes{'1'});
  // A null destination asks for the size alone: 68 for the key record, 8 for code '1' and 8 for
  // the end marker make 84.
  EXPECT_EQ(table.SerializeSeen(nullptr), 84u);
  const std::string form = FormBytes(table);
  ASSERT_EQ(form.size(), 84u);
  EXPECT_EQ(form, KeyRecord(1, "ev01_a") + CodeRecord(1, '1') + CodeRecord(0, -1));
  qnSeenImageTable copy;
  ASSERT_EQ(copy.RestoreSeen(form.data(), form.size()), 1);
  EXPECT_EQ(FormBytes(copy), form);
  EXPECT_EQ(copy.IsSeen("ev01_a", SeenCodes{'1'}), 1);
}

// The saved key field has 64 bytes and the last stays NUL, so 63 characters of a key survive.
// Longer keys that agree in their first 63 characters cannot be told apart in the form.
TEST(SeenImageTable, KeysAreCutToTheRoomOfTheSavedForm) {
  qnSeenImageTable table;
  const std::string long_key(100, 'k');
  table.MarkSeen(long_key, {});
  EXPECT_EQ(table.IsSeen(long_key, {}), 1);
  const std::string form = FormBytes(table);
  // One key record of 68 bytes and one end marker of 8. The cut key must not change the record's
  // size.
  ASSERT_EQ(form.size(), 68u + 8u);
  EXPECT_EQ(form, KeyRecord(1, std::string(63, 'k')) + CodeRecord(0, -1));
  qnSeenImageTable copy;
  ASSERT_EQ(copy.ReadSeen(form.data(), form.size()), 1);
  EXPECT_EQ(FormBytes(copy), form);
}

TEST(SeenImageTable, MalformedFlatFormsAreRefusedWithoutOverreading) {
  // A whole form with one key and one code that has no children. The cases below damage it or
  // append to it. It has no end marker, yet the path '1' answers as seen once it is read.
  const std::string good = KeyRecord(1, "a") + CodeRecord(0, '1');
  const struct {
    const char* what;
    std::string form;
  } cases[] = {
      {"a count larger than the rest", KeyRecord(1000000, "a") + CodeRecord(0, '1')},
      {"a code count larger than the rest", KeyRecord(1, "a") + CodeRecord(0x7FFFFFFF, '1')},
      {"a negative count", KeyRecord(-1, "a")},
      {"a negative code count", KeyRecord(1, "a") + CodeRecord(-5, '1')},
      {"a key record cut short", good + KeyRecord(0, "b").substr(0, 40)},
      {"a code record cut short", KeyRecord(1, "a") + CodeRecord(0, '1').substr(0, 5)},
      {"a repeated key", good + KeyRecord(0, "a")},
      {"a repeated code", KeyRecord(2, "a") + CodeRecord(0, '1') + CodeRecord(0, '1')},
  };
  for (const auto& c : cases) {
    qnSeenImageTable table;
    // An exact-size copy, so the sanitizer sees any read past the form.
    std::vector<uint8_t> bytes(c.form.begin(), c.form.end());
    EXPECT_EQ(table.ReadSeen(bytes.data(), bytes.size()), 0) << c.what;
  }
  // Records read before the fault stay.
  qnSeenImageTable table;
  // The first "a" and its code are complete and the second "a" is the fault. ReadSeen returns 0
  // but leaves the first in the tree, so a result of 0 does not mean the table is unchanged.
  const std::string repeated = good + KeyRecord(0, "a");
  EXPECT_EQ(table.ReadSeen(repeated.data(), repeated.size()), 0);
  EXPECT_EQ(table.IsSeen("a", SeenCodes{'1'}), 1);
  // A null source is refused even with size 0, while a non-null source of size 0 is a valid form
  // without keys.
  EXPECT_EQ(table.ReadSeen(nullptr, 0), 0);
  EXPECT_EQ(table.ReadSeen("", 0), 1);
}

// A code record with a count of 1 puts the next record one level deeper, so the length of the
// chain is its depth. The second half shows that a chain reaching kMaxDepth is still read and
// written back byte for byte.
TEST(SeenImageTable, DeepNestingIsRefused) {
  std::string form = KeyRecord(1, "deep");
  for (int i = 0; i < 100000; ++i) form += CodeRecord(1, '1');
  qnSeenImageTable table;
  EXPECT_EQ(table.ReadSeen(form.data(), form.size()), 0);
  std::string ok = KeyRecord(1, "ok");
  // Writes kMaxDepth - 1 codes, and the end marker below them is the last level. With a limit of
  // 4, that would be three codes and the marker.
  for (size_t i = 0; i + 1 < qnSeenImageTable::kMaxDepth; ++i) ok += CodeRecord(1, '1');
  ok += CodeRecord(0, -1);
  qnSeenImageTable shallow;
  EXPECT_EQ(shallow.ReadSeen(ok.data(), ok.size()), 1);
  EXPECT_EQ(FormBytes(shallow), ok);
}

// Destroy is not a way to empty a table for reuse: a later MarkSeen does not build a new tree.
// Even the empty form, which a live table accepts with 1, is refused here.
TEST(SeenImageTable, DestroyedTablesHaveNoTree) {
  qnSeenImageTable table;
  table.MarkSeen("a", {});
  table.Destroy();
  EXPECT_EQ(table.MarkSeen("a", {}), 0);
  EXPECT_EQ(table.IsSeen("a", {}), 0);
  EXPECT_EQ(table.SerializeSeen(nullptr), 0u);
  EXPECT_EQ(table.ReadSeen("", 0), 0);
  EXPECT_EQ(table.RestoreSeen("", 0), 0);
}

TEST(SplitImageSpecs, KeysAndCodes) {
  std::string key;
  SeenCodes codes;
  // The variant form joins its first two fields with an underscore to make the key. Of the rest,
  // "22" gives '2', the empty field gives nothing, and byte 0xFF becomes -1, the same value as the
  // end marker's code.
  ASSERT_TRUE(qn::SplitImageVariantSpec("ev01,a,1,22,,\xFF", &key, &codes));
  EXPECT_EQ(key, "ev01_a");
  EXPECT_EQ(codes, (SeenCodes{'1', '2', -1}));  // first characters, signed
  // With a single field there is nothing to join. The codes left from the call before must be
  // cleared, or the test for empty below would fail.
  ASSERT_TRUE(qn::SplitImageVariantSpec("ev09", &key, &codes));
  EXPECT_EQ(key, "ev09");
  EXPECT_TRUE(codes.empty());
  EXPECT_FALSE(qn::SplitImageVariantSpec(",,,", &key, &codes));
  // The plain form takes the first field alone as the key, so "a" is a code here, where the
  // variant form would look for the second half of the key.
  ASSERT_TRUE(qn::SplitImageSpec("girl,,a,b", &key, &codes));
  EXPECT_EQ(key, "girl");
  EXPECT_EQ(codes, (SeenCodes{'a', 'b'}));
  std::string many = "x,y";
  // 500 codes exceed the limit. The surplus is dropped and the call still succeeds, so success
  // does not promise that each field was kept.
  for (int i = 0; i < 500; ++i) many += ",1";
  ASSERT_TRUE(qn::SplitImageVariantSpec(many, &key, &codes));
  EXPECT_EQ(codes.size(), qn::kMaxImageSpecCodes);
}

void LoadGallery(qnSeenImageTable& table) {
  const std::string blob = qvrtest::SeenBlob({
      {1, {{"Alpha", {"ev01,a,1", "ev01,b,1", "ev02"}}, {"beta", {"ev03,a"}}}},
      {2, {{"gamma", {"ev04,a,1,2"}, 0}, {"hidden", {"ev05"}}}},  // gamma ends its group's walk
      {3, {{"delta", {"ev06"}}}},
  });
  // The blob is a local string that dies when this function returns, and the callers query the
  // table afterwards, so they depend on SetTable keeping bytes of its own.
  table.SetTable(blob.data(), blob.size());
}

// Names match without regard to case. Numbers run on across groups: Alpha 0, beta 1, gamma 2. The
// early end at gamma leaves the running number at 2, so delta in the next group gets 2 again.
TEST(SeenImageTable, EntriesByNameAndNumber) {
  qnSeenImageTable table;
  LoadGallery(table);
  EXPECT_EQ(table.GetEntryNumber("ALPHA"), 0);
  EXPECT_EQ(table.GetEntryNumber("beta"), 1);
  EXPECT_EQ(table.GetEntryNumber("gamma"), 2);
  EXPECT_EQ(table.GetEntryNumber("hidden"), -1);  // after an offset of 0
  EXPECT_EQ(table.GetEntryNumber("delta"), 2);    // shares gamma's number
  std::string value;
  ASSERT_TRUE(table.CopyValueByNumber(2, 0, &value));
  EXPECT_EQ(value, "ev04,a,1,2");  // the number resolves to the earlier entry
  ASSERT_TRUE(table.CopyValue(3, "Delta", 0, &value));
  EXPECT_EQ(value, "ev06");
  // Alpha has three values, so index 3 is one past the last. The next call fails because the name
  // is looked up in the given group alone, and alpha is in group 1.
  EXPECT_FALSE(table.CopyValue(1, "alpha", 3, &value));
  EXPECT_FALSE(table.CopyValue(2, "alpha", 0, &value));
  EXPECT_FALSE(table.CopyValueByNumber(3, 0, &value));
}

TEST(SeenImageTable, SeenValuesOfAnEntry) {
  qnSeenImageTable table;
  LoadGallery(table);
  EXPECT_EQ(table.AnySeen(1, "alpha"), 0);
  table.MarkSeen("ev01_b", SeenCodes{'1'});
  table.MarkSeen("ev02", {});
  EXPECT_EQ(table.CountSeenValues(1, "alpha"), 2);
  EXPECT_EQ(table.CountSeenValuesByNumber(0), 2);
  std::string value;
  // The index counts seen values, not stored ones. Of alpha's three values the first is unseen, so
  // index 0 is "ev01,b,1" and index 1 is "ev02".
  ASSERT_TRUE(table.GetSeenValue(1, "alpha", 1, &value));
  EXPECT_EQ(value, "ev02");
  ASSERT_TRUE(table.GetSeenValueByNumber(0, 0, &value));
  EXPECT_EQ(value, "ev01,b,1");
  EXPECT_FALSE(table.GetSeenValue(1, "alpha", 2, &value));
  // Marks the entry's value under the key and codes it splits into: "ev04,a,1,2" becomes key
  // "ev04_a" with path '1','2', which the next line looks up directly.
  EXPECT_EQ(table.MarkEntrySeen(2, "gamma"), 1);
  EXPECT_EQ(table.IsSeen("ev04_a", SeenCodes{'1', '2'}), 1);
  EXPECT_EQ(table.AnySeenByNumber(2), 1);
  EXPECT_EQ(table.MarkEntrySeen(2, "nobody"), 0);
}

TEST(SeenImageTable, DamagedBlobsEndTheirWalks) {
  // Each walk must end (a loop would hang the test) and read only the blob
  // (the sanitizer sees an exact-size copy).
  const struct {
    const char* what;
    std::vector<qvrtest::SeenBlobGroup> groups;
    // The numbers expected for entries "a" and "b", with -1 for not found. A bad offset after "a"
    // hides "b" but not "a". A bad value count in "a" hides both, because the walk cannot get past
    // it.
    int32_t a_number, b_number;
  } cases[] = {
      {"a group offset that points back", {{1, {{"a", {"x"}}}, -1, -100}, {2, {{"b", {"y"}}}}}, 0, -1},
      {"a group offset past the blob", {{1, {{"a", {"x"}}}, -1, 0x7FFFFFFF}, {2, {{"b", {"y"}}}}}, 0, -1},
      {"an entry offset that points back", {{1, {{"a", {"x"}, -72}, {"b", {"y"}}}, 1000}}, 0, -1},
      {"an entry count past the blob", {{1, {{"a", {"x"}}, {"b", {"y"}}}, 0x7FFFFFFF}}, 0, 1},
      {"a value count past the blob", {{1, {{"a", {"x"}, -2, 0x7FFFFFF}, {"b", {"y"}}}}}, -1, -1},
      {"a negative value count", {{1, {{"a", {"x"}, -2, -3}, {"b", {"y"}}}}}, -1, -1},
  };
  for (const auto& c : cases) {
    const std::string blob = qvrtest::SeenBlob(c.groups);
    std::vector<uint8_t> bytes(blob.begin(), blob.end());
    qnSeenImageTable table;
    table.SetTable(bytes.data(), bytes.size());
    EXPECT_EQ(table.GetEntryNumber("a"), c.a_number) << c.what;
    EXPECT_EQ(table.GetEntryNumber("b"), c.b_number) << c.what;
    std::string value;
    // No case has a sixth entry, so this look-up cannot stop at a match and has to go as far as
    // the damaged blob lets it.
    EXPECT_FALSE(table.CopyValueByNumber(5, 0, &value)) << c.what;
  }
  // An entry whose values are cut off by the blob's end is not read.
  const std::string cut = qvrtest::SeenBlob({{1, {{"a", {"x", "y"}}}}});
  // One missing byte is enough to lose the whole entry, its name included.
  std::vector<uint8_t> bytes(cut.begin(), cut.end() - 1);
  qnSeenImageTable table;
  table.SetTable(bytes.data(), bytes.size());
  EXPECT_EQ(table.GetEntryNumber("a"), -1);
}

}  // namespace
