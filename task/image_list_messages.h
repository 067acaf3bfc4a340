// The messages of the image list (type 15), 241 to 264, and the blocks the
// layer messages carry by address in p2. Parameters marked "->" are
// addresses of the sender's memory. Every message here needs a list made by
// 241 first; without one it does nothing and answers 0.
//
// The set-layer block of 242 (set) and 244 (update): the layer shows `image`
// when it is set, otherwise the frames decoded from `frames`, an encoded
// picture file. Both are the sender's: the list decodes what it shows and
// keeps a reference of its own on an image.
#pragma once

#include <cstdint>

#include "task/task_message_type.h"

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

// The transformed-layer block of 263 and 264: a layer turned by `angle` (pi
// is a whole turn) and scaled about the source point `origin`, which lands
// on `pivot` of the canvas.
struct qnImageListTransformBlock {
  qnImage* image = nullptr;
  float pivot_x = 0, pivot_y = 0;
  float origin_x = 0, origin_y = 0;
  float angle = 0;
  float scale_x = 1, scale_y = 1;
  uint32_t alpha = 255;
  int32_t visible = 0;
};

// The id of the layer that shows a frozen picture (257); scripts cannot name it.
inline constexpr int32_t kImageListCaptureLayer = -1;

// X(name, number): each message of the list once; the list makes the constants.
// clang-format off
#define QN_IMAGE_LIST_MESSAGES(X)                                                                                     \
  X(kImageListMsgCreate, 241)             /* p1 = canvas width, p2 = height: a new, empty list */                     \
  X(kImageListMsgSetLayer, 242)           /* p1 = layer, p2 -> qnImageListLayerBlock */                               \
  X(kImageListMsgRemoveLayer, 243)        /* p1 = layer */                                                            \
  X(kImageListMsgUpdateLayer, 244)        /* p1 = layer, p2 -> qnImageListLayerBlock */                               \
  X(kImageListMsgOffset, 245)             /* p1, p2 = where the canvas lands on the tile grid */                      \
  X(kImageListMsgGetCanvas, 246)          /* p2 -> qnImageHandle*: the canvas, one use for the receiver to release */ \
  X(kImageListMsgShow, 247)               /* p2 = show: 0 composes without upload; back on uploads it all */          \
  X(kImageListMsgLayerVisible, 248)       /* p1 = layer, p2 = visible */                                              \
  X(kImageListMsgLayerCount, 249)         /* out = number of layers */                                                \
  X(kImageListMsgLayerClip, 250)          /* p1 = layer, p2 -> qnRect or null (the whole canvas) */                   \
  X(kImageListMsgCompose, 251)            /* composes now */                                                          \
  X(kImageListMsgClear, 252)              /* removes every layer (the frozen picture stays) */                        \
  X(kImageListMsgRedrawAll, 253)          /* redraws and uploads the whole canvas */                                  \
  X(kImageListMsgLoadAnm, 254)            /* p1 = layer, p2 -> ANM file name */                                       \
  X(kImageListMsgPlay, 256)               /* p1 = layer, p2 = playing */                                              \
  X(kImageListMsgCapture, 257)            /* p1 -> qnRect or null, p2 = source qnImageHandle* or null (unfreeze) */   \
  X(kImageListMsgGetDepth, 258)           /* p1 = layer, p2 -> int32_t; out = 1 when the layer exists */              \
  X(kImageListMsgSetDepth, 259)           /* p1 = layer, p2 = depth; out = 1 when the layer exists */                 \
  X(kImageListMsgFindImage, 261)          /* p1 = qnImage*, p2 -> int32_t layer id; out = 1 when found */             \
  X(kImageListMsgEnabled, 262)            /* p2 = enabled: 0 stops the per-frame layer work */                        \
  X(kImageListMsgSetTransformed, 263)     /* p1 = layer, p2 -> qnImageListTransformBlock */                           \
  X(kImageListMsgUpdateTransformed, 264)
// clang-format on
QN_DEFINE_TASK_MESSAGES(kImageListMessages, QN_IMAGE_LIST_MESSAGES)
