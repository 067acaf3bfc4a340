// The table through which the picture codecs make themselves known. The
// imaging core picks a codec by the content of the encoded bytes; each codec
// registers a factory for its image class (and, where it has them, its own
// header test and a frame query), so the core links no codec directly.
#pragma once

#include <cstdint>

class qnImage;
struct qnSharedBufferRef;

// Codec kinds kept in the image handle.
enum qnImageCodecKind : int32_t {
  kCodecBlank = 0,
  kCodecBmp = 1,
  kCodecPsd = 2,
  kCodecQnf = 3,
  kCodecHg2 = 4,
  kCodecJpeg = 5,
  kCodecHg3 = 6,
  kCodecKindCount = 7,
};

// Frame description read without decoding (nine 32-bit values in this order).
struct qnImageFrameInfo {
  int32_t offset_x = 0, offset_y = 0;
  int32_t width = 0, height = 0;
  int32_t canvas_width = 0, canvas_height = 0;
  int32_t bytes_per_pixel = 0;
  int32_t base_x = 0, base_y = 0;
};
static_assert(sizeof(qnImageFrameInfo) == 36);

struct qnImageCodec {
  // A new, empty image of the codec's class.
  qnImage* (*create)() = nullptr;
  // The codec's own header test. Needed for JPEG and PSD, whose tests go beyond
  // a magic; for the others the core's magic test is used when this is null.
  // Called only with size >= 1.
  bool (*matches)(const uint8_t* data, uint32_t size) = nullptr;
  // Frame description without decoding; 1/0. Only HG-3, HG-2 and JPEG answer.
  int (*query_frame)(qnImageFrameInfo* out, const qnSharedBufferRef& source, uint32_t frame_id) = nullptr;
};

// Registers (or replaces) the codec of a kind from 1 to 6; false for other kinds.
bool RegisterImageCodec(qnImageCodecKind kind, const qnImageCodec& codec);
// Removes a registration (tests).
void UnregisterImageCodec(qnImageCodecKind kind);
const qnImageCodec* FindImageCodec(qnImageCodecKind kind);

// The codec kind whose test holds first for these bytes, in the order HG-3,
// HG-2, JPEG, BMP, PSD, QNF; kCodecBlank when none holds. Every test checks the
// length it needs before it reads.
qnImageCodecKind DetectImageCodec(const uint8_t* data, uint32_t size);

// Asks the HG-3, then the HG-2, then the JPEG query; 1 at the first that answers.
int QueryImageFrameInfo(qnImageFrameInfo* out, const qnSharedBufferRef& source, uint32_t frame_id);
