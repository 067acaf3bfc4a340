// The engine's quicksort over arrays of pointers.
#pragma once

namespace qn {

// Called as compare(element, pivot); negative means the element goes before.
using PointerCompare = int (*)(const void* element, const void* pivot);

// Sorts array[first..last] (inclusive). The middle element is the pivot, so
// sorted and reverse-sorted input stay fast; the order of equal elements
// follows from the partitioning and is the same on every run.
void QuickSortPointers(void** array, int first, int last, PointerCompare compare);

}  // namespace qn
