#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "core/sine_table.h"
#include "core/util_fixed.h"
#include "core/util_memory.h"
#include "core/util_rect.h"
#include "core/util_sort.h"

namespace {

int CompareInts(const void* element, const void* pivot) {
  int a = *static_cast<const int*>(element), b = *static_cast<const int*>(pivot);
  return a < b ? -1 : (a > b ? 1 : 0);
}

TEST(QuickSortPointers, AgreesWithStdSort) {
  std::mt19937 random(12345);
  struct Shape {
    size_t count;
    int range;
  } shapes[] = {{0, 1}, {1, 1}, {2, 10}, {1000, 1000000}, {5000, 3}, {20000, 1 << 30}};
  for (const Shape& shape : shapes) {
    std::vector<int> values(shape.count);
    for (int& v : values) v = static_cast<int>(random() % static_cast<unsigned>(shape.range));
    std::vector<void*> ours, reference;
    for (int& v : values) ours.push_back(&v);
    reference = ours;
    qn::QuickSortPointers(ours.data(), 0, static_cast<int>(ours.size()) - 1, CompareInts);
    std::sort(reference.begin(), reference.end(),
              [](void* a, void* b) { return *static_cast<int*>(a) < *static_cast<int*>(b); });
    std::vector<int> ours_values, reference_values;
    for (void* p : ours) ours_values.push_back(*static_cast<int*>(p));
    for (void* p : reference) reference_values.push_back(*static_cast<int*>(p));
    EXPECT_EQ(ours_values, reference_values) << shape.count;
    // Every pointer is still there exactly once.
    std::sort(ours.begin(), ours.end());
    std::sort(reference.begin(), reference.end());
    EXPECT_EQ(ours, reference);
  }
}

TEST(QuickSortPointers, SortsASubrangeOnly) {
  int values[] = {9, 5, 3, 1, 0};
  void* pointers[5];
  for (int i = 0; i < 5; ++i) pointers[i] = &values[i];
  qn::QuickSortPointers(pointers, 1, 3, CompareInts);
  EXPECT_EQ(pointers[0], &values[0]);
  EXPECT_EQ(pointers[1], &values[3]);
  EXPECT_EQ(pointers[2], &values[2]);
  EXPECT_EQ(pointers[3], &values[1]);
  EXPECT_EQ(pointers[4], &values[4]);
}

// An adversary that fixes the values of the elements only as the sort
// compares them, always so that the pivot ends up smallest: every partition
// then splits off a single element, the worst case of any quicksort. The
// comparator also notes how deep in the stack it is called.
struct Adversary {
  std::vector<int> value;
  int gas = 0, solid = 0, candidate = 0;
  uintptr_t lowest_frame = UINTPTR_MAX;
};
Adversary* g_adversary = nullptr;

int CompareAdversarially(const void* element, const void* pivot) {
  Adversary& a = *g_adversary;
  a.lowest_frame = std::min(a.lowest_frame, reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
  const int x = *static_cast<const int*>(element), y = *static_cast<const int*>(pivot);
  std::vector<int>& v = a.value;
  if (v[size_t(x)] == a.gas && v[size_t(y)] == a.gas) v[size_t(x == a.candidate ? x : y)] = a.solid++;
  if (v[size_t(x)] == a.gas) {
    a.candidate = x;
  } else if (v[size_t(y)] == a.gas) {
    a.candidate = y;
  }
  return v[size_t(x)] < v[size_t(y)] ? -1 : (v[size_t(x)] > v[size_t(y)] ? 1 : 0);
}

TEST(QuickSortPointers, StackStaysShallowOnTheWorstCaseInput) {
  constexpr int kCount = 4000;
  Adversary adversary;
  adversary.gas = kCount;
  adversary.value.assign(kCount, kCount);
  g_adversary = &adversary;
  std::vector<int> items(kCount);
  std::vector<void*> pointers;
  for (int i = 0; i < kCount; ++i) {
    items[size_t(i)] = i;
    pointers.push_back(&items[size_t(i)]);
  }
  const uintptr_t base = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  qn::QuickSortPointers(pointers.data(), 0, kCount - 1, CompareAdversarially);
  g_adversary = nullptr;
  for (size_t i = 1; i < pointers.size(); ++i) {
    ASSERT_LE(adversary.value[size_t(*static_cast<int*>(pointers[i - 1]))],
              adversary.value[size_t(*static_cast<int*>(pointers[i]))])
        << i;
  }
  // The worst case drives one side of nearly every partition to the full
  // length: a recursion on that side would stack thousands of calls. Sorting
  // the smaller side by recursion keeps the depth near log2(4000) = 12.
  ASSERT_LT(adversary.lowest_frame, base);
  EXPECT_LT(base - adversary.lowest_frame, 64u * 1024) << "bytes of stack below the caller";
}

TEST(SineTable, KeyEntries) {
  qn::BuildSineTable();
  EXPECT_EQ(qnSineTable[0], 0);
  EXPECT_EQ(qnSineTable[8192], 32768);
  EXPECT_EQ(qnSineTable[16384], 0);
  EXPECT_EQ(qnSineTable[24576], -32768);
  EXPECT_EQ(qnSineTable[32768], 0);
  EXPECT_EQ(qnSineTable[4096], 23170);    // sin(45°) * 32768 = 23170.47, truncated
  EXPECT_EQ(qnSineTable[28672], -23170);  // truncated toward zero, not down
  EXPECT_EQ(qn::FixedSine(-8192), qnSineTable[0x8000 - 8192]);
  EXPECT_EQ(qn::FixedSine(32768 + 8192), 32768);
}

TEST(FixedRotation, MatrixAndTransform) {
  int32_t m[9];
  qn::MakeFixedRotationMatrix(m, 0, 0x8000, 0x8000);
  EXPECT_EQ(std::vector<int32_t>(m, m + 9), (std::vector<int32_t>{0x8000, 0, 0, 0, 0x8000, 0, 0, 0, 0x8000}));
  int32_t x = 5 << 15, y = -(3 << 15);
  qn::TransformPointFixed(m, &x, &y);
  EXPECT_EQ(x, 5 << 15);
  EXPECT_EQ(y, -(3 << 15));

  // A quarter turn at double size: (1, 0) goes to (0, -2) in this row-vector form.
  qn::MakeFixedRotationMatrix(m, 8192, 0x10000, 0x10000);
  EXPECT_EQ(std::vector<int32_t>(m, m + 9), (std::vector<int32_t>{0, -0x10000, 0, 0x10000, 0, 0, 0, 0, 0x8000}));
  x = 1 << 15;
  y = 0;
  qn::TransformPointFixed(m, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -(2 << 15));
  // Negative angles read the table from its end.
  qn::MakeFixedRotationMatrix(m, -8192, 0x8000, 0x8000);
  EXPECT_EQ(m[3], -0x8000);
  m[6] = 7;
  m[7] = -7;
  x = 0;
  y = 0;
  qn::TransformPointFixed(m, &x, &y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, -7);
}

TEST(MemoryAndRects, Cases) {
  unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  qn::FillMemoryFast(bytes, 3, 0xAB);
  qn::ZeroMemoryFast(bytes + 6, 2);
  qn::CopyMemoryFast(bytes + 3, bytes, 2);
  qn::CopyMemoryFast(nullptr, nullptr, 0);
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 8),
            (std::vector<unsigned char>{0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 6, 0, 0}));

  qnRect rects[] = {{10, 10, 20, 20}, {-5, 15, 12, 40}, {0, 0, 1, 1}};
  qnRect united{};
  ASSERT_EQ(qn::UnionRects(3, rects, &united), 1);
  EXPECT_EQ(united.left, -5);
  EXPECT_EQ(united.top, 0);
  EXPECT_EQ(united.right, 20);
  EXPECT_EQ(united.bottom, 40);
  qnRect untouched{1, 2, 3, 4};
  EXPECT_EQ(qn::UnionRects(0, rects, &untouched), 0);
  EXPECT_EQ(untouched.right, 3);
}

}  // namespace
