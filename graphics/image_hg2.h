// HG-2 pictures: one or more losslessly coded 24- or 32-bit frames, each with
// its canvas, offset, base point and frame id. The reader takes any frame by
// id or by position; the writer makes a one-frame file in the newest version.
#pragma once

#include <cstdint>

#include "graphics/image.h"
#include "graphics/image_codec_registry.h"

class qnImageHg2 : public qnImage {
 public:
  int Decode(const qnSharedBufferRef& source, uint32_t frame_id) override;
  int DecodeByIndex(const qnSharedBufferRef& source, uint32_t index, uint32_t* out_frame_id) override;
  // Crops to the pixels with alpha above 0, keeps the canvas, and writes a
  // version 0x25 file; 3 and 4 bytes per pixel only.
  int Encode(qnSharedBufferRef* dest, uint32_t frame_id, int32_t base_x, int32_t base_y, int clear_flag) override;

  // Words written into frame offsets 12 and 16.
  uint32_t reserved[2] = {0, 0};
  // Encode crops to the opaque bounds while set.
  int crop = 1;
};

// Frame description from the headers only (a file prefix is enough); 1/0.
int QueryHg2FrameInfo(qnImageFrameInfo* out, const qnSharedBufferRef& source, uint32_t frame_id);
// Smallest offsets and base point, largest sizes over every frame of a
// version 0x25 file; 0 for other versions or when no frame can be read.
int QueryHg2UnionInfo(qnImageFrameInfo* out, const qnSharedBufferRef& source);

// Sets a decoded frame's canvas, offset and base point from its description.
void PlaceFrame(qnImage* image, const qnImageFrameInfo& frame);

// The union accumulation both frame formats share.
void StartFrameUnion(qnImageFrameInfo* acc);
void AddToFrameUnion(qnImageFrameInfo* acc, const qnImageFrameInfo& frame);

// The header test of the codec table.
bool IsHg2Data(const uint8_t* data, uint32_t size);
