// The texture-stage cascade of the 3D pipeline (internal): each enabled stage
// combines its arguments (diffuse, current, texture, factor, specular, temp,
// with complement and alpha replication) by its colour and alpha operations
// into the current colour, in 8-bit channels rounded as raster.h rounds.
#pragma once

#include <cstdint>

#include "platform/gfx/raster3d.h"

namespace pf::raster {

// texels[s]: stage s's samples, or null when the stage has no texture (a
// stage that reads a missing texture leaves the current colour as it is,
// as the 2D path does). Colours are packed ARGB.
void StageCascade(const Raster3dState& st, const uint32_t* diffuse, const uint32_t* specular,
                  const uint32_t* const* texels, uint32_t* out, int n);

}  // namespace pf::raster
