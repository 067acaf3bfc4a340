// JFIF pictures through libjpeg: standalone files and the JPEG frames of
// HG-3. Decoded pictures are B, G, R with rows rounded up to 4 bytes.
#pragma once

#include <cstdint>

#include "graphics/image.h"
#include "graphics/image_codec_registry.h"

class qnImageJpeg : public qnImage {
 public:
  int Decode(const qnSharedBufferRef& source, uint32_t frame_id) override;
  // 3 bytes per pixel only: RGB at the object's quality, baseline tables.
  int Encode(qnSharedBufferRef* dest, uint32_t frame_id, int32_t base_x, int32_t base_y, int clear_flag) override;

  int quality = 90;
};

// Decodes JPEG bytes (no JFIF test) into image as B, G, R; 1/0.
int DecodeJpegPixels(const uint8_t* data, uint64_t size, qnImage* image);

// The loader's test: at least 11 bytes, "JFIF" at byte 6 and a complete header.
bool IsJpegData(const uint8_t* data, uint32_t size);
// Picture size from the header alone; 1/0.
int QueryJpegInfo(const qnSharedBufferRef& source, qnImageFrameInfo* out);
