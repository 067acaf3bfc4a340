// Triangle set-up and spans of the 3D pipeline: exact edge functions on a
// 1/256-pixel grid give each row's covered run; attributes come from plane
// equations of attribute / w, divided by the interpolated 1 / w per pixel.
#include "platform/gfx/raster3d.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/raster_span.h"
#include "platform/gfx/stage_cascade.h"

namespace pf {

namespace {

using raster::kChunk;

// Steps per pixel of the fixed-point grid. With coordinates held to kMaxCoord (2^20), snapped
// values stay within 2^28 and their differences within 2^29, so the products of two differences in
// the area and edge tests fit easily in 64 bits.
constexpr int64_t kSub = 256;
// Clipping keeps vertices inside the viewport; anything farther out than
// this is not a vertex that went through it.
constexpr float kMaxCoord = 1048576.0f;
// diffuse 4, specular 4, 8 coordinate sets of 2, fog 1
constexpr int kMaxAttributes = 4 + 4 + 16 + 1;

// A value that changes linearly over the screen; bx and by are its steps per pixel to the right
// and down.
struct Plane {
  double a = 0, bx = 0, by = 0;
  double At(double x, double y) const { return a + bx * x + by * y; }
};

// C++ division cuts toward zero, which would round negative coordinates the wrong way: -5 / 4 is
// -1, and the correction makes it -2. CeilDiv(5, 4) goes through the same step and gives 2.
int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

inline uint32_t ToByte(float v) {
  // Written as a negated comparison so that NaN also ends up as 0 instead of reaching the integer
  // cast.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return static_cast<uint32_t>(v * 255.0f + 0.5f);
}

bool IsLinear(uint32_t filter) { return filter == Filter::Linear || filter == Filter::Anisotropic; }

// The rhw test matters beyond bad input: ShadeRun divides by the interpolated rhw, which stays
// positive between three positive corners. The coordinate limit keeps the fixed-point arithmetic
// in range.
bool Usable(const Raster3dVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.rhw) && v.rhw > 0.0f &&
         std::fabs(v.x) <= kMaxCoord && std::fabs(v.y) <= kMaxCoord;
}

struct Edge {
  int64_t dx, dy, x0, y0;
  int64_t bias;  // 0 on a top or left edge (centres on it are inside), else 1
};

// What every triangle of a draw shares: whether the cascade is one plain
// stage the 2D combine does as well (and faster), in that combine's form.
struct Shared {
  bool single_stage = false;
  RasterState stage0;
};

bool PlainArg(uint32_t arg) {
  const uint32_t a = arg & TexArg::SelectMask;
  return a != TexArg::Specular && a != TexArg::Temp;
}

// Run once per draw. The stage0 fields are copied even when the cascade is needed, but ShadeRun
// reads them only if single_stage is set. The `<=` tests depend on the numeric order of the TexOp
// values.
Shared ShareOf(const Raster3dState& st) {
  Shared sh;
  if (st.stage_count == 0) {
    sh.single_stage = true;
    sh.stage0.color_op = TexOp::Disable;
    return sh;
  }
  const Raster3dStage& g = st.stages[0];
  sh.single_stage = st.stage_count == 1 && (g.result_arg & TexArg::SelectMask) != TexArg::Temp &&
                    g.color_op <= TexOp::BlendCurrentAlpha && g.alpha_op <= TexOp::BlendCurrentAlpha &&
                    PlainArg(g.color_arg1) && PlainArg(g.color_arg2) && PlainArg(g.alpha_arg1) &&
                    PlainArg(g.alpha_arg2);
  sh.stage0.color_op = g.color_op;
  sh.stage0.color_arg1 = g.color_arg1;
  sh.stage0.color_arg2 = g.color_arg2;
  sh.stage0.alpha_op = g.alpha_op;
  sh.stage0.alpha_arg1 = g.alpha_arg1;
  sh.stage0.alpha_arg2 = g.alpha_arg2;
  sh.stage0.texture_factor = st.output.texture_factor;
  return sh;
}

// Takes r, g, b, a as floats and returns ARGB, hence the swapped indices 2 and 0.
uint32_t PackColor(const float* c) {
  return ToByte(c[2]) | ToByte(c[1]) << 8 | ToByte(c[0]) << 16 | ToByte(c[3]) << 24;
}

// What DrawTriangle works out once per triangle and ShadeRun reads for every run. attr holds
// planes of attribute * rhw, and diffuse, specular and coord give the index where each group of
// consecutive planes starts. coord is filled only for stages below stage_count, and linear only
// where coord is not negative.
struct Setup {
  const Raster3dState* st;
  const Shared* shared;
  uint32_t const_diffuse = 0;  // when the three vertices share one colour (diffuse = -1)
  Plane z, q;
  Plane attr[kMaxAttributes];
  int diffuse = -1, specular = -1, fog = -1;
  int coord[kMaxTextureStages];  // first attribute of each stage's coordinates, -1: stage unsampled
  bool linear[kMaxTextureStages];
  int attributes = 0;
};

// Shades pixels x0 to x1 of row y, both ends included, in chunks that fit the stack buffers. Each
// chunk interpolates its inputs, samples the textures, combines the stages, adds specular, applies
// fog and passes the colours to OutputSpan. Plane values are evaluated afresh at each chunk's
// start, so rounding does not build up along a long run.
void ShadeRun(const Setup& su, int32_t y, int32_t x0, int32_t x1) {
  const Raster3dState& st = *su.st;
  const RasterState& out = st.output;
  float zbuf[kChunk], wbuf[kChunk], sbuf[kChunk], tbuf[kChunk];
  uint32_t difbuf[kChunk], specbuf[kChunk], srcbuf[kChunk];
  uint32_t texbuf[kMaxTextureStages][kChunk];
  const uint32_t* texels[kMaxTextureStages] = {};
  const bool want_z = out.z_enable && out.target.depth;
  const double yd = y;
  for (int32_t cx = x0; cx <= x1; cx += kChunk) {
    const int n = static_cast<int>(std::min<int32_t>(kChunk, x1 - cx + 1));
    if (want_z) {
      double z0 = su.z.At(cx, yd);
      for (int i = 0; i < n; ++i) zbuf[i] = static_cast<float>(z0 + su.z.bx * i);
    }
    {
      double q0 = su.q.At(cx, yd);
      for (int i = 0; i < n; ++i) wbuf[i] = static_cast<float>(1.0 / (q0 + su.q.bx * i));
    }
    double base[kMaxAttributes];
    for (int a = 0; a < su.attributes; ++a) base[a] = su.attr[a].At(cx, yd);
    // Divides by the interpolated rhw to undo the perspective. Halfway between u = 0 at rhw 1 and
    // u = 1 at rhw 0.5, the planes give 0.25 and 0.75, so u is 1/3 and not 1/2.
    auto value = [&](int a, int i) { return static_cast<float>((base[a] + su.attr[a].bx * i) * wbuf[i]); };
    const uint32_t* diffuse = nullptr;
    if (su.diffuse >= 0) {
      for (int i = 0; i < n; ++i)
        difbuf[i] = ToByte(value(su.diffuse + 2, i)) | ToByte(value(su.diffuse + 1, i)) << 8 |
                    ToByte(value(su.diffuse, i)) << 16 | ToByte(value(su.diffuse + 3, i)) << 24;
      diffuse = difbuf;
    }
    if (su.specular >= 0) {
      for (int i = 0; i < n; ++i)
        specbuf[i] = ToByte(value(su.specular + 2, i)) | ToByte(value(su.specular + 1, i)) << 8 |
                     ToByte(value(su.specular, i)) << 16 | ToByte(value(su.specular + 3, i)) << 24;
    }
    for (int s = 0; s < st.stage_count; ++s) {
      // The stage's texels pointer stays null, which is how the combiners are told that it has no
      // texture.
      if (su.coord[s] < 0) continue;
      const TexelSource& tx = st.stages[s].sampler.texture;
      const float w = static_cast<float>(tx.width), h = static_cast<float>(tx.height);
      for (int i = 0; i < n; ++i) {
        sbuf[i] = value(su.coord[s], i) * w;
        tbuf[i] = value(su.coord[s] + 1, i) * h;
      }
      raster::SampleSpan(st.stages[s].sampler, su.linear[s], sbuf, tbuf, texbuf[s], n);
      texels[s] = texbuf[s];
    }
    if (su.shared->single_stage) {
      raster::CombineStage0(su.shared->stage0, texels[0], diffuse, su.const_diffuse, srcbuf, n);
    } else {
      // The cascade takes diffuse as an array, so a flat colour is spread over the chunk first;
      // CombineStage0 takes the constant directly.
      if (!diffuse) std::fill(difbuf, difbuf + n, su.const_diffuse);
      raster::StageCascade(st, difbuf, su.specular >= 0 ? specbuf : nullptr, texels, srcbuf, n);
    }
    // specbuf is filled here because DrawTriangle sets up specular planes whenever specular_add is
    // on. Each colour channel saturates, so 200 + 100 gives 255, and alpha is kept.
    if (st.specular_add) {
      for (int i = 0; i < n; ++i) {
        uint32_t c = srcbuf[i], s = specbuf[i], r = c & 0xFF000000u;
        for (int sh = 0; sh < 24; sh += 8) r |= std::min(255u, ((c >> sh) & 0xFF) + ((s >> sh) & 0xFF)) << sh;
        srcbuf[i] = r;
      }
    }
    // Fog comes after the specular add, so highlights fade with the rest. A factor of 255 keeps
    // the colour, 0 gives the fog colour, and alpha is untouched. The weights sum to 255, which
    // keeps the sum within Div255's range.
    if (su.fog >= 0) {
      const uint32_t fc = st.fog_color;
      for (int i = 0; i < n; ++i) {
        uint32_t f = ToByte(value(su.fog, i)), c = srcbuf[i], r = c & 0xFF000000u;
        for (int sh = 0; sh < 24; sh += 8) r |= Div255(((c >> sh) & 0xFF) * f + ((fc >> sh) & 0xFF) * (255 - f)) << sh;
        srcbuf[i] = r;
      }
    }
    raster::OutputSpan(out, y, cx, srcbuf, want_z ? zbuf : nullptr, false, n);
  }
}

void DrawTriangle(const Raster3dState& st, const Shared& shared, const Raster3dVertex* in, int32_t row_begin,
                  int32_t row_end) {
  // Pointers, so the winding swap below can reorder the corners without touching the caller's
  // vertices.
  const Raster3dVertex* v[3] = {&in[0], &in[1], &in[2]};
  if (!Usable(*v[0]) || !Usable(*v[1]) || !Usable(*v[2])) return;
  int64_t fx[3], fy[3];
  for (int i = 0; i < 3; ++i) {
    // Equal positions snap to equal grid points, so triangles sharing an edge test against the
    // same line.
    fx[i] = std::llround(static_cast<double>(v[i]->x) * kSub);
    fy[i] = std::llround(static_cast<double>(v[i]->y) * kSub);
  }
  int64_t area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fx[2] - fx[0]) * (fy[1] - fy[0]);
  if (area == 0) return;
  // With y pointing down a positive area winds clockwise on screen.
  const RasterState& out = st.output;
  if (out.cull == Cull::Cw && area > 0) return;
  if (out.cull == Cull::Ccw && area < 0) return;
  // From here on the winding is always clockwise, so the inside test and the top-left rule need
  // only one sign.
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(fx[1], fx[2]);
    std::swap(fy[1], fy[2]);
    area = -area;
  }
  const RECT& sc = out.scissor;
  int64_t ymin = std::min({fy[0], fy[1], fy[2]}), ymax = std::max({fy[0], fy[1], fy[2]});
  // First and last rows whose sample line meets the triangle: a ymin of 300 starts at row 2 (512),
  // and a ymax of 1000 ends at row 3 (768). The scissor and the band then narrow the range.
  int32_t top = static_cast<int32_t>(std::max<int64_t>({CeilDiv(ymin, kSub), sc.top, row_begin}));
  int32_t bottom = static_cast<int32_t>(std::min<int64_t>({FloorDiv(ymax, kSub), sc.bottom - 1, row_end - 1}));
  if (top > bottom) return;

  Edge e[3];
  for (int i = 0; i < 3; ++i) {
    int j = (i + 1) % 3;
    e[i].dx = fx[j] - fx[i];
    e[i].dy = fy[j] - fy[i];
    e[i].x0 = fx[i];
    e[i].y0 = fy[i];
    // Going clockwise with y down, a left edge runs upward and a top edge runs to the right.
    const bool top_left = e[i].dy < 0 || (e[i].dy == 0 && e[i].dx > 0);
    e[i].bias = top_left ? 0 : 1;
  }

  // Planes over the snapped positions, in pixels.
  Setup su;
  su.st = &st;
  su.shared = &shared;
  double x[3], y[3];
  for (int i = 0; i < 3; ++i) {
    x[i] = static_cast<double>(fx[i]) / kSub;
    y[i] = static_cast<double>(fy[i]) / kSub;
  }
  const double det = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  // Solves for the plane through the three corner values. For corners (0, 0), (4, 0), (0, 4) with
  // values 0, 8, 4, det is 16 and the plane is 2x + y.
  auto plane = [&](double f0, double f1, double f2) {
    Plane p;
    double d1 = f1 - f0, d2 = f2 - f0;
    p.bx = (d1 * (y[2] - y[0]) - d2 * (y[1] - y[0])) / det;
    p.by = (d2 * (x[1] - x[0]) - d1 * (x[2] - x[0])) / det;
    p.a = f0 - p.bx * x[0] - p.by * y[0];
    return p;
  };
  su.z = plane(v[0]->z, v[1]->z, v[2]->z);
  su.q = plane(v[0]->rhw, v[1]->rhw, v[2]->rhw);
  // Appends the plane of one attribute times rhw and returns its index. ShadeRun finds the members
  // of a group by offset, so they must be added one after the other.
  auto add = [&](auto get) {
    su.attr[su.attributes] = plane(get(*v[0]) * v[0]->rhw, get(*v[1]) * v[1]->rhw, get(*v[2]) * v[2]->rhw);
    return su.attributes++;
  };
  // One colour at every corner is that colour everywhere, whatever the depths.
  const uint32_t corner = PackColor(v[0]->diffuse);
  // Compared as packed bytes, so corners that differ by less than a byte step also count as one
  // colour and skip four planes.
  if (corner == PackColor(v[1]->diffuse) && corner == PackColor(v[2]->diffuse)) {
    su.const_diffuse = corner;
  } else {
    su.diffuse = su.attributes;
    for (int k = 0; k < 4; ++k) add([k](const Raster3dVertex& p) { return p.diffuse[k]; });
  }
  bool wants_specular = st.specular_add;
  for (int s = 0; s < st.stage_count; ++s) {
    const Raster3dStage& g = st.stages[s];
    // Any stage argument that selects specular is enough, whatever the stage's operation does with
    // it.
    for (uint32_t a : {g.color_arg1, g.color_arg2, g.alpha_arg1, g.alpha_arg2})
      wants_specular = wants_specular || (a & TexArg::SelectMask) == TexArg::Specular;
  }
  if (wants_specular) {
    su.specular = su.attributes;
    for (int k = 0; k < 4; ++k) add([k](const Raster3dVertex& p) { return p.specular[k]; });
  }
  const double cx = (x[0] + x[1] + x[2]) / 3, cy = (y[0] + y[1] + y[2]) / 3;
  for (int s = 0; s < st.stage_count; ++s) {
    su.coord[s] = -1;
    const Raster3dStage& g = st.stages[s];
    if (!g.sampler.has_texture) continue;
    const uint32_t set = g.coord_set;
    su.coord[s] = su.attributes;
    add([set](const Raster3dVertex& p) { return p.tex[set][0]; });
    add([set](const Raster3dVertex& p) { return p.tex[set][1]; });
    // Magnification or minification by the texel-to-pixel scale at the centre.
    const Plane &ps = su.attr[su.coord[s]], &pt = su.attr[su.coord[s] + 1];
    // The coordinate itself, since both planes carry the factor rhw.
    auto at = [&](const Plane& p, double px, double py) { return p.At(px, py) / su.q.At(px, py); };
    const double w = g.sampler.texture.width, h = g.sampler.texture.height;
    double dsdx = (at(ps, cx + 1, cy) - at(ps, cx, cy)) * w, dtdx = (at(pt, cx + 1, cy) - at(pt, cx, cy)) * h;
    double dsdy = (at(ps, cx, cy + 1) - at(ps, cx, cy)) * w, dtdy = (at(pt, cx, cy + 1) - at(pt, cx, cy)) * h;
    // The longer of the texel steps for one pixel right and one pixel down, taken at the centroid
    // and used for the whole triangle. 64 texels across 32 pixels give 2 and choose min_filter;
    // the margin above 1 keeps rounding from pushing a 1:1 draw off mag_filter.
    double scale = std::max(std::hypot(dsdx, dtdx), std::hypot(dsdy, dtdy));
    su.linear[s] = IsLinear(scale > 1.0001 ? g.sampler.min_filter : g.sampler.mag_filter);
  }
  // Clamped at the corners, before interpolation, not per pixel.
  if (st.fog) su.fog = add([](const Raster3dVertex& p) { return std::clamp(p.fog, 0.0f, 1.0f); });

  for (int32_t row = top; row <= bottom; ++row) {
    const int64_t py = static_cast<int64_t>(row) * kSub;
    // The run starts as the full scissor width with both ends included. Each edge can only raise
    // xl or lower xr, so a run that becomes empty stays empty.
    int64_t xl = sc.left, xr = sc.right - 1;
    for (const Edge& g : e) {
      // Inside: dx * (py - y0) - dy * (px - x0) >= bias, with px = 256 X.
      const int64_t a = -g.dy, b = g.dx * (py - g.y0) + g.dy * g.x0;
      // A left-hand limit. A vertical left edge at x = 2.5 starts the run at pixel 3, and one at
      // exactly 2 starts it at pixel 2.
      if (a > 0) {
        xl = std::max(xl, CeilDiv(g.bias - b, a * kSub));
      } else if (a < 0) {
        // A right-hand limit. For a vertical edge at exactly 2, the bias of 1 brings the quotient
        // just below 2, so the run ends at pixel 1.
        xr = std::min(xr, FloorDiv(b - g.bias, -a * kSub));
      } else if (b < g.bias) {
        xr = xl - 1;
      }
    }
    if (xl <= xr) ShadeRun(su, row, static_cast<int32_t>(xl), static_cast<int32_t>(xr));
  }
}

}  // namespace

// Triangles are drawn in list order, and vertices left over after the last full three are ignored.
// Planes and filter choice come from the whole triangle and not from the band, so splitting a draw
// into bands does not change its pixels.
void RasterTriangles3d(const Raster3dState& state, const Raster3dVertex* vertices, size_t count, int32_t row_begin,
                       int32_t row_end) {
  if (state.output.scissor.left >= state.output.scissor.right) return;
  const Shared shared = ShareOf(state);
  for (size_t i = 0; i + 3 <= count; i += 3) DrawTriangle(state, shared, vertices + i, row_begin, row_end);
}

}  // namespace pf
