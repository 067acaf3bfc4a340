// Script-visible handles: nonzero ids, typed look-ups, stale ids after
// release and slot reuse, and the bound on the table's size.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "core/handle_table.h"

namespace {

using qn::HandleTable;
using qn::HandleType;

TEST(HandleTable, IdsAreNonzeroPositiveAndResolveOnlyWithTheirType) {
  HandleTable table;
  int a = 1, b = 2;
  const uint32_t ia = table.Add(HandleType::kImage, &a);
  const uint32_t ib = table.Add(HandleType::kTable, &b);
  ASSERT_NE(ia, 0u);
  ASSERT_NE(ib, 0u);
  EXPECT_NE(ia, ib);
  EXPECT_EQ(ia & 0x80000000u, 0u);  // never negative to a script
  EXPECT_EQ(table.Get<int>(ia, HandleType::kImage), &a);
  EXPECT_EQ(table.Get<int>(ib, HandleType::kTable), &b);
  // The wrong type, 0, and words that were never handed out act as 0.
  EXPECT_EQ(table.Find(ia, HandleType::kTable), nullptr);
  EXPECT_EQ(table.Find(0, HandleType::kImage), nullptr);
  EXPECT_EQ(table.Find(ia + 1000, HandleType::kImage), nullptr);
  EXPECT_EQ(table.Find(0xFFFFFFFFu, HandleType::kImage), nullptr);
  EXPECT_EQ(table.Find(ia, HandleType::kNone), nullptr);
  EXPECT_EQ(table.Count(), 2u);
}

TEST(HandleTable, NullObjectsAndTypeNoneGetNoId) {
  HandleTable table;
  int a = 0;
  EXPECT_EQ(table.Add(HandleType::kImage, nullptr), 0u);
  EXPECT_EQ(table.Add(HandleType::kNone, &a), 0u);
  EXPECT_EQ(table.Count(), 0u);
}

TEST(HandleTable, ReleasedIdsStayDeadWhenTheirSlotIsReused) {
  HandleTable table;
  int a = 1, b = 2;
  const uint32_t first = table.Add(HandleType::kImage, &a);
  EXPECT_EQ(table.Remove(first, HandleType::kTable), nullptr);  // wrong type removes nothing
  EXPECT_EQ(table.Remove(first, HandleType::kImage), &a);
  EXPECT_EQ(table.Remove(first, HandleType::kImage), nullptr);  // a second release is ignored
  EXPECT_EQ(table.Find(first, HandleType::kImage), nullptr);
  // Reuse the slot many times: the first id never comes back to life.
  std::set<uint32_t> seen{first};
  for (int i = 0; i < 500; ++i) {
    const uint32_t id = table.Add(HandleType::kImage, &b);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(seen.insert(id).second) << "id reused at round " << i;
    EXPECT_EQ(table.Find(first, HandleType::kImage), nullptr);
    table.Remove(id, HandleType::kImage);
  }
  EXPECT_EQ(table.Count(), 0u);
}

// The natives of every thread share one table: a handle one thread makes is
// found, and released, by another.
TEST(HandleTable, TheSharedTableIsSharedByEveryThread) {
  int object = 1;
  const uint32_t id = HandleTable::Global().Add(HandleType::kImage, &object);
  ASSERT_NE(id, 0u);
  void* found = nullptr;
  void* released = nullptr;
  std::thread other([&] {
    found = HandleTable::Global().Find(id, HandleType::kImage);
    released = HandleTable::Global().Remove(id, HandleType::kImage);
  });
  other.join();
  EXPECT_EQ(found, &object);
  EXPECT_EQ(released, &object);
  EXPECT_EQ(HandleTable::Global().Find(id, HandleType::kImage), nullptr);
}

}  // namespace
