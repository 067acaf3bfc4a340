// The inner loop of HG-2/HG-3 decoding: the coded bytes of a frame are split
// into four bit planes of q bytes each; byte b of plane p holds, in its bit
// pairs 0-1, 2-3, 4-5 and 6-7, bits (7-2p, 6-2p) of coded bytes 4b, 4b+1,
// 4b+2 and 4b+3. Merging takes group b of every plane back to those four
// bytes, and each coded byte is a zigzagged difference c: (c >> 1) ^ -(c & 1).
#pragma once

#include <cstdint>

#include "graphics/simd_level.h"

namespace qn::hg {

// Writes 4 * count decoded differences to out from count bytes of each of
// the four planes (planes[0] to planes[3]).
using MergeGroupsFn = void (*)(const uint8_t* const planes[4], uint64_t count, uint8_t* out);

// The kernel of a level; null when this processor or build cannot run it
// (tests compare every level against the scalar rule).
MergeGroupsFn MergeGroupsKernel(SimdLevel level);
// The fastest kernel this processor runs, chosen once.
MergeGroupsFn BestMergeGroupsKernel();

// The merge and the delta from the row below in one pass: writes
// out[j] = (decoded difference j) + below[j] for j < 4 * count, so the
// differences of a row never go through memory of their own.
using MergeAddGroupsFn = void (*)(const uint8_t* const planes[4], uint64_t count, const uint8_t* below, uint8_t* out);

// As for the merge alone: null when this processor or build cannot run it.
MergeAddGroupsFn MergeAddGroupsKernel(SimdLevel level);
MergeAddGroupsFn BestMergeAddGroupsKernel();

// row[j] = diff[j] + below[j] for j < n (the rows after the first of a frame).
void AddRowBelow(uint8_t* row, const uint8_t* diff, const uint8_t* below, uint64_t n);

}  // namespace qn::hg
