// The scaling paths of BlitCopy (rectangles of different sizes, equal depths).
#pragma once

#include "graphics/blit_request.h"

namespace qn::blit {

// Both take a request whose rectangles are non-empty and whose strides are set.
// The source rectangle must lie inside its block (else 0); destination pixels
// outside their block are skipped, the mapping stays that of the whole
// rectangle. The source is read in block row order.

// 32-bit only: 15-bit fixed-point bilinear sampling, written over the
// destination (no compositing); source neighbours past the rectangle's last
// column or row repeat it.
int ScaleBilinear(const qnBlitRequest& q);
// 24- and 32-bit: each destination pixel is the truncated mean of the source
// pixels its box covers.
int ScaleBox(const qnBlitRequest& q);

}  // namespace qn::blit
