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

// Decodes JPEG bytes into image as B, G, R; 1/0. Bytes shorter than 11 or
// without "JFIF" at byte 6 are no JPEG picture, here and in DecodeJpegBlock.
int DecodeJpegPixels(const uint8_t* data, uint64_t size, qnImage* image);

// The rows a JPEG is decoded into: width and height 0 take the picture's own
// size (a picture smaller than asked fails; a larger one is cut); 3 bytes per
// pixel give B, G, R, 4 give B, G, R, 255; stride 0 rounds rows up to 4.
struct qnJpegLayout {
  uint32_t width = 0, height = 0, bytes_per_pixel = 3;
  uint64_t stride = 0;
};
// A new shared block holding the decoded rows, and the layout it got; null on failure.
uint8_t* DecodeJpegBlock(const uint8_t* data, uint64_t size, const qnJpegLayout& want, qnJpegLayout* got);

// The loader's test: at least 11 bytes, "JFIF" at byte 6 and a complete header.
bool IsJpegData(const uint8_t* data, uint32_t size);
// Picture size from the header alone; 1/0.
int QueryJpegInfo(const qnSharedBufferRef& source, qnImageFrameInfo* out);
