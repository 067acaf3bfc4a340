// Copy and format-conversion kernels (the copy table); the alpha table reuses
// the ones whose source has no alpha.
#pragma once

#include "graphics/blit_request.h"

namespace qn::blit {

int CopyRows(const qnBlitRequest& q);       // equal depths
int Widen4444To24(const qnBlitRequest& q);  // nibble * 17
int Widen4444To32(const qnBlitRequest& q);
int Narrow24To4444(const qnBlitRequest& q);  // alpha nibble 15
int AddAlpha24To32(const qnBlitRequest& q);  // alpha 255
int DropAlpha32To24(const qnBlitRequest& q);
int Narrow32To4444(const qnBlitRequest& q);  // ordered dither with the dither flag

// The ordered-dither threshold for a pixel at (row, column) of the rectangle.
inline constexpr uint8_t kDitherMatrix[4][4] = {{5, 12, 7, 10}, {13, 4, 15, 2}, {6, 11, 8, 9}, {14, 3, 16, 1}};

}  // namespace qn::blit
