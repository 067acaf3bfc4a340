// Per-span stages of the rasteriser (internal): texture sampling (in
// raster_sample.cpp), the stage-0 colour combine and the output stage (alpha
// test, depth, blend, write).
#pragma once

#include <cstdint>

#include "platform/gfx/raster.h"

namespace pf::raster {

// Longest run of pixels the stages handle at once (temporary arrays live on the stack).
inline constexpr int kChunk = 256;

// Whether the stage-0 setup of `s` is "texture times diffuse" for both colour and alpha.
bool IsModulateTextureDiffuse(const RasterState& s);

// out = texel * colour per channel (texels get `alpha_or` first).
void ModulateConstant(const uint32_t* texels, uint32_t alpha_or, uint32_t color, uint32_t* out, int n);

// The whole stage-0 combine. texels null: no texture. diffuse null: `diffuse_const` for every pixel.
void CombineStage0(const RasterState& s, const uint32_t* texels, const uint32_t* diffuse, uint32_t diffuse_const,
                   uint32_t* out, int n);

// Sampling of n texels at texel-space coordinates (s = u * width, t = v * height).
void SampleSpan(const RasterState& st, bool linear, const float* s, const float* t, uint32_t* out, int n);

// Writes n source colours to row y from column x. z: per-pixel depth in
// [0, 1], or null when depth is unused; with z_constant only z[0] is read.
void OutputSpan(const RasterState& st, int32_t y, int32_t x, const uint32_t* src, const float* z, bool z_constant,
                int n);

// Whether the AVX2 kernels are in use (the processor has them and tests have
// not switched them off).
bool Avx2Kernels();

}  // namespace pf::raster
