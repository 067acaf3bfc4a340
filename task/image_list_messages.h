// The messages of the image list (type 15) that scripts send it so far, and
// the set-layer block that 242 (set) and 244 (update) carry by address in
// p2. The layer shows `image` when it is set, otherwise the frames decoded
// from `frames`, an encoded picture file. Both are the sender's: the list
// decodes or copies what it keeps and takes no reference.
#pragma once

#include <cstdint>

class qnImage;
struct qnSharedBufferRef;

struct qnImageListLayerBlock {
  qnImage* image = nullptr;
  qnSharedBufferRef* frames = nullptr;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t alpha = 255;  // at most 255
  int32_t spare = 0;     // kept with the layer, not used by the list
  int32_t visible = 0;
};

enum qnImageListMessage : int32_t {
  kImageListMsgSetLayer = 242,
  kImageListMsgUpdateLayer = 244,
};
