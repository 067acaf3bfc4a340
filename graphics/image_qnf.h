// QNF pictures: the pixel block as it is in memory (geometry in a 12-byte
// header) compressed with QNLZ. The writer tries all five QNLZ rows and keeps
// the smallest result.
#pragma once

#include <cstdint>

#include "graphics/image.h"

class qnImageQnf : public qnImage {
 public:
  int Decode(const qnSharedBufferRef& source, uint32_t frame_id) override;
  // Fails for pictures whose width, height or stride do not fit the
  // header's 16-bit fields.
  int Encode(qnSharedBufferRef* dest, uint32_t frame_id, int32_t base_x, int32_t base_y, int clear_flag) override;
};

bool IsQnfData(const uint8_t* data, uint32_t size);
