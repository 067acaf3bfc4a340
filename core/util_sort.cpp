#include "core/util_sort.h"

#include <utility>

namespace qn {
namespace {

// Moves the middle element to `first` as the pivot, gathers the elements that
// go before it behind it and puts it after them; returns its final index.
int Partition(void** array, int first, int last, PointerCompare compare) {
  int middle = first + (last - first) / 2;
  std::swap(array[first], array[middle]);
  int end_of_left = first;
  for (int j = first + 1; j <= last; ++j) {
    if (compare(array[j], array[first]) < 0) std::swap(array[++end_of_left], array[j]);
  }
  std::swap(array[first], array[end_of_left]);
  return end_of_left;
}

}  // namespace

void QuickSortPointers(void** array, int first, int last, PointerCompare compare) {
  // The two sides are independent, so sorting the smaller one by recursion
  // and the larger one in the loop gives the same result with a stack depth
  // that stays logarithmic whatever the data.
  while (first < last) {
    int pivot = Partition(array, first, last, compare);
    if (pivot - first < last - pivot) {
      QuickSortPointers(array, first, pivot - 1, compare);
      first = pivot + 1;
    } else {
      QuickSortPointers(array, pivot + 1, last, compare);
      last = pivot - 1;
    }
  }
}

}  // namespace qn
