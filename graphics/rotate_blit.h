// A 32-bit picture drawn onto a 32-bit block turned and scaled about a pivot,
// with bilinear sampling, opacity, and plain alpha or a blend mode. Image-list
// layers that are rotated or scaled are composed with it.
#pragma once

#include <cstdint>

#include "graphics/image_rect.h"

struct qnRotateBlitRequest {
  uint32_t dest_bpp = 0;
  uint8_t* dest_pixels = nullptr;
  int32_t dest_width = 0, dest_height = 0;
  float position_x = 0, position_y = 0;                                  // where the pivot lands on the destination
  int32_t clip_left = 0, clip_top = 0, clip_right = 0, clip_bottom = 0;  // nothing is drawn outside
  uint32_t dest_stride = 0;                                              // 0: width * 4
  uint32_t reserved0 = 0;
  uint32_t source_bpp = 0;
  const uint8_t* source_pixels = nullptr;
  int32_t source_width = 0, source_height = 0;
  uint32_t source_stride = 0;  // 0: width * 4
  uint32_t opacity = 255;      // low 16 bits, 0..255
  uint32_t reserved1[3] = {};
  uint32_t alternative_kernel = 0;  // selects a table with no usable kernel: the call fails
  uint32_t reserved2[4] = {};
  float pivot_x = 0, pivot_y = 0;  // the source point the turn and scale are about
  float angle = 0;                 // pi is a whole turn
  float scale_x = 1, scale_y = 1;
  uint32_t blend_mode = 0;  // 0 plain alpha; 1..5 the blend modes
  // Filled by the preparation step.
  qnRect computed_clip{0, 0, 0, 0};
  int32_t inverse[9] = {};  // 17.15, row-vector convention
  int32_t pivot_fixed_x = 0, pivot_fixed_y = 0;
};

// A turn in the steps the fixed-point matrix takes: angle / pi x 32768,
// truncated toward zero, low 16 bits kept (32768 steps make a whole turn, so
// pi turns the picture once around). Image-list layers size their bounds
// with the same steps.
int32_t RotateAngleSteps(float angle);

// 1 when drawn (also when nothing lies inside the clip or the scale is 0 and
// the picture vanishes); 0 for depths other than 32 <- 32, the alternative
// kernel flag, a blend mode above 5 or unusable blocks.
int BlitRotated(const qnRotateBlitRequest& request);
