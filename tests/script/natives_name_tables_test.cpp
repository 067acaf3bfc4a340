// Name tables (natives 289-293) on a real script task: sizes from the three
// dimensions, adds and the two searches, which stop at the first free record
// and never run past the table's last record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/handle_table.h"
#include "script/script_native_table.h"
#include "task/task_numbers.h"
#include "tests/support/scene_task_fakes.h"

namespace {

class NameTableNatives : public ::testing::Test {
 protected:
  NameTableNatives() { host = tree.NewHost(); }

  // A NUL-ended text at a data address.
  uint32_t Put(uint32_t at, const std::string& text) {
    tree.Vm(host).WriteRange(at, text.c_str(), text.size() + 1);
    return at;
  }
  int32_t IntAt(uint32_t at) { return static_cast<int32_t>(tree.Word(host, at)); }
  std::string TextAt(uint32_t at) { return reinterpret_cast<const char*>(tree.Vm(host).ResolveAddress(at)); }

  uint32_t NewTable(int32_t a, int32_t b, int32_t c) {
    const auto r = tree.Call(host, 289, {uint32_t(a), uint32_t(b), uint32_t(c)});
    EXPECT_EQ(r.run_code, qn::kScriptPushContinue);
    return r.result;
  }
  void Add(uint32_t table, const std::string& name, int32_t first, int32_t second) {
    EXPECT_EQ(tree.Call(host, 291, {table, Put(100, name), uint32_t(first), uint32_t(second)}).run_code,
              qn::kScriptContinue);
  }
  // 292: the pushed result, or -1 when nothing was pushed; the values at 200, 204.
  int32_t FindName(uint32_t table, const std::string& name) {
    tree.Vm(host).WriteRange(200, "\xff\xff\xff\xff\xff\xff\xff\xff", 8);
    const auto r = tree.Call(host, 292, {table, Put(100, name), 200, 204});
    return r.run_code == qn::kScriptPushContinue ? int32_t(r.result) : -1;
  }
  // 293: as FindName; the name at 300.
  int32_t FindValues(uint32_t table, int32_t first, int32_t second) {
    Put(300, "unchanged");
    const auto r = tree.Call(host, 293, {table, uint32_t(first), uint32_t(second), 300});
    return r.run_code == qn::kScriptPushContinue ? int32_t(r.result) : -1;
  }

  qvrtest::SceneTaskTree tree;
  int32_t host = -1;
};

TEST_F(NameTableNatives, EveryNumberIsBuilt) {
  for (uint32_t n = 289; n <= 293; ++n) EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
}

TEST_F(NameTableNatives, DimensionsGiveTheRecordCountOrNoTable) {
  struct Case {
    int32_t a, b, c;
    bool made;
  };
  const Case cases[] = {
      {2, 3, 4, true},
      {1, 1, 1, true},
      {-2, -3, 1, true},  // a positive product, whatever the signs
      {0, 5, 5, false},
      {2, -3, 4, false},
      {65536, 65536, 2, false},  // the product overflows 32 bits
      {65537, 65537, 1, false},  // wraps to a small count in 32 bits
      {-65536, 65536, -65536, false},
      {1 << 20, 1, 2, false},  // over the cap
      {2147483647, 2147483647, 0, false},
  };
  for (const Case& c : cases) {
    const uint32_t id = NewTable(c.a, c.b, c.c);
    EXPECT_EQ(id != 0, c.made) << c.a << " x " << c.b << " x " << c.c;
  }
  // A full 24-record table takes 24 names and no more: the 25th goes nowhere.
  const uint32_t table = NewTable(2, 3, 4);
  for (int i = 0; i < 25; ++i) Add(table, "n" + std::to_string(i), i, -i);
  EXPECT_EQ(FindName(table, "n23"), 1);
  EXPECT_EQ(IntAt(200), 23);
  EXPECT_EQ(FindName(table, "n24"), 0);
  EXPECT_EQ(FindValues(table, 24, -24), 0);
  EXPECT_EQ(FindValues(table, 99, 99), 0);  // a full table's search ends at its last record
}

TEST_F(NameTableNatives, TheFirstOfTwoEqualNamesIsFoundIgnoringAsciiCase) {
  const uint32_t table = NewTable(4, 1, 1);
  Add(table, "Door", 1, 2);
  Add(table, "door", 3, 4);
  EXPECT_EQ(FindName(table, "DOOR"), 1);
  EXPECT_EQ(IntAt(200), 1);
  EXPECT_EQ(IntAt(204), 2);
  EXPECT_EQ(FindName(table, "doors"), 0);
  EXPECT_EQ(IntAt(200), -1);  // a failed search writes nothing
}

TEST_F(NameTableNatives, TheFirstOfTwoRecordsWithTheValuesGivesItsName) {
  const uint32_t table = NewTable(3, 1, 1);
  Add(table, "first", 7, 8);
  Add(table, "second", 7, 8);
  EXPECT_EQ(FindValues(table, 7, 8), 1);
  EXPECT_EQ(TextAt(300), "first");
  EXPECT_EQ(FindValues(table, 8, 7), 0);
  EXPECT_EQ(TextAt(300), "unchanged");
}

TEST_F(NameTableNatives, AFreeFirstRecordEndsTheSearchAtOnce) {
  const uint32_t table = NewTable(3, 1, 1);
  EXPECT_EQ(FindName(table, ""), 0);      // an empty name matches no free record
  EXPECT_EQ(FindValues(table, 0, 0), 0);  // a free record's zeros are not values
  // An empty name added marks nothing used: the next name takes the first record.
  Add(table, "", 5, 5);
  EXPECT_EQ(FindValues(table, 5, 5), 0);
}

TEST_F(NameTableNatives, ALongNameIsKeptAsItsFirst31Bytes) {
  const uint32_t table = NewTable(2, 1, 1);
  const std::string long_name(40, 'x');
  Add(table, long_name, 1, 1);
  EXPECT_EQ(FindValues(table, 1, 1), 1);
  EXPECT_EQ(TextAt(300), std::string(31, 'x'));
  EXPECT_EQ(FindName(table, long_name), 1);  // the same cut applies to a search
  // A double-byte character that would straddle byte 31 is left out whole.
  Add(table, std::string(30, 'y') + "\x82\xa0", 2, 2);
  EXPECT_EQ(FindValues(table, 2, 2), 1);
  EXPECT_EQ(TextAt(300), std::string(30, 'y'));
}

TEST_F(NameTableNatives, WithoutATableNothingIsPushedOrWritten) {
  const uint32_t table = NewTable(1, 1, 1);
  Add(table, "a", 1, 1);
  EXPECT_EQ(tree.Call(host, 290, {table}).run_code, qn::kScriptContinue);
  for (uint32_t handle : {0u, table, 12345u}) {
    Add(handle, "a", 1, 1);
    EXPECT_EQ(FindName(handle, "a"), -1) << handle;
    EXPECT_EQ(FindValues(handle, 1, 1), -1) << handle;
    EXPECT_EQ(tree.Call(host, 290, {handle}).run_code, qn::kScriptContinue);
  }
}

TEST_F(NameTableNatives, TheScriptTaskReleasesTheTablesItsScriptKept) {
  const uint32_t before = qn::HandleTable::Global().Count();
  NewTable(2, 2, 2);
  NewTable(1, 1, 1);
  EXPECT_EQ(qn::HandleTable::Global().Count(), before + 2);
  tree.SendFrom(0, host, kTaskMsgDelete);
  tree.Frame();
  EXPECT_EQ(qn::HandleTable::Global().Count(), before);
}

}  // namespace
