// Clipping and the viewport transform of the 3D pipeline: a triangle of
// vertex-shader outputs is clipped against the view volume (-w <= x, y <= w,
// 0 <= z <= w) before the divide, so vertices behind the eye never reach the
// rasteriser, and the pieces are mapped into the viewport.
#pragma once

#include <vector>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/raster3d.h"
#include "platform/gfx/vs_interpreter.h"

namespace pf {

// Appends the clipped triangle as a list of screen triangles (none when it
// lies outside the volume), in the winding it had.
void ClipAndProject(const VsOutput& a, const VsOutput& b, const VsOutput& c, const Viewport8& viewport,
                    std::vector<Raster3dVertex>* out);

}  // namespace pf
