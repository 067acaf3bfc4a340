// Windows bitmaps: 24- and 32-bit uncompressed files with the 40-byte or the
// 12-byte information header. Pictures are delivered upright (block row 0 is
// the top row) and always as 32-bit B, G, R, A.
#pragma once

#include <cstdint>

#include "graphics/image.h"

class qnImageBmp : public qnImage {
 public:
  int Decode(const qnSharedBufferRef& source, uint32_t frame_id) override;
  // Writes the block rows in block order (row 0 first; callers that want an
  // upright file flip the rows first), each padded to 4 bytes; 3 and 4 bytes
  // per pixel only.
  int Encode(qnSharedBufferRef* dest, uint32_t frame_id, int32_t base_x, int32_t base_y, int clear_flag) override;

  // The information header last read (a core header is widened to this form).
  uint8_t info_header[40] = {};
};

// The loader's test: "BM" and 24 or 32 bits per pixel, read where the
// header's own size puts the bit count.
bool IsBmpData(const uint8_t* data, uint32_t size);
