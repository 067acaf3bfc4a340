// The merged RGB picture of a layered-document (PSD) file: 8 bits per
// channel, raw or PackBits rows. Pictures are delivered upright, 32-bit,
// alpha 255.
#pragma once

#include <cstdint>

#include "graphics/image.h"

class qnImagePsd : public qnImage {
 public:
  int Decode(const qnSharedBufferRef& source, uint32_t frame_id) override;

  uint32_t word = 0;
};

// The loader's test: "8BPS", colour mode 3 or 8, and the high half of the
// colour-mode data length 0 or 3.
bool IsPsdData(const uint8_t* data, uint32_t size);
