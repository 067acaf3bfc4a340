// The rasteriser of the 3D pipeline: triangles whose vertices went through a
// vertex shader, clipping and the viewport, drawn with perspective-correct
// colours and texture coordinates, the texture-stage cascade over up to 8
// stages, the specular add, vertex fog and the output stage of raster.h
// (alpha test, depth, blending).
//
// Coverage follows raster.h: pixel (X, Y) is sampled at the integer point,
// positions are snapped to 1/256 pixel, and a pixel centre on a left or top
// edge is inside, on a right or bottom edge outside. Depth is interpolated
// linearly on the screen; every other attribute perspective-correctly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfx/raster.h"

namespace pf {

// Colours are 0..1 (r, g, b, a); texture coordinates per set (u, v).
struct Raster3dVertex {
  float x, y, z, rhw;
  float diffuse[4];
  float specular[4];
  float tex[8][2];
  float fog;  // 1: no fog, 0: all fog colour
};

struct Raster3dStage {
  uint32_t color_op = TexOp::Disable;
  uint32_t color_arg1 = TexArg::Texture;
  uint32_t color_arg2 = TexArg::Current;
  uint32_t alpha_op = TexOp::Disable;
  uint32_t alpha_arg1 = TexArg::Texture;
  uint32_t alpha_arg2 = TexArg::Current;
  uint32_t result_arg = TexArg::Current;
  uint32_t coord_set = 0;  // below 8
  // `sampler` holds the stage's texture, filters and addressing in the
  // fields raster.h samples from (has_texture false: no texture bound).
  RasterState sampler;
};

struct Raster3dState {
  // Target, scissor, blending, alpha test, depth and culling; its stage
  // fields are unused.
  RasterState output;
  int stage_count = 0;  // stages before the first disabled one
  Raster3dStage stages[kMaxTextureStages];
  bool specular_add = false;
  bool fog = false;
  uint32_t fog_color = 0;  // ARGB; alpha unused
};

// Triangle list of `count` vertices (a multiple of 3), culled by
// output.cull; only rows [row_begin, row_end) are touched.
void RasterTriangles3d(const Raster3dState& state, const Raster3dVertex* vertices, size_t count, int32_t row_begin,
                       int32_t row_end);

}  // namespace pf
