// HG-3 pictures: a chain of frames, each a chain of named chunks. A frame's
// picture is coded in horizontal stripes with the HG-2 frame coding or held
// as a JPEG with an optional zlib-packed alpha plane; further chunks carry
// its cptype number and its ats points. There is no writer.
#pragma once

#include <cstdint>

#include "graphics/image.h"
#include "graphics/image_codec_registry.h"

class qnByteReader;

class qnImageHg3 : public qnImage {
 public:
  // Decodes the frame with the id, then its cptype and ats chunks.
  int Decode(const qnSharedBufferRef& source, uint32_t frame_id) override;
  // Decodes the index-th frame record (0 = first) and reports its id.
  int DecodeByIndex(const qnSharedBufferRef& source, uint32_t index, uint32_t* out_frame_id) override;

  int jpeg_quality = 90;
};

int QueryHg3FrameInfo(qnImageFrameInfo* out, const qnSharedBufferRef& source, uint32_t frame_id);
// Smallest offsets and base point, largest sizes over every frame whose
// query succeeds; 0 when none does.
int QueryHg3UnionInfo(qnImageFrameInfo* out, const qnSharedBufferRef& source);

// The data of the first chunk with that name in the chain starting at
// first_chunk, or null; *size gets its data size.
const uint8_t* FindHg3Chunk(const qnByteReader& file, uint64_t first_chunk, const char* name, uint32_t* size);

bool IsHg3Data(const uint8_t* data, uint32_t size);
