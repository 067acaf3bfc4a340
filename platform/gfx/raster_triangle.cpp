// Triangle and line set-up: coverage by exact edge functions on a 1/256-pixel
// grid, attributes from plane equations, then the span stages.
#include <algorithm>
#include <cmath>

#include "platform/gfx/raster_span.h"

namespace pf {

namespace {

using raster::kChunk;

// Vertex positions become integers in units of 1/256 pixel. With kMaxCoord at 2^20 a snapped
// coordinate stays within 2^28 and a difference within 2^29, so the products in the area and edge
// tests fit in int64_t. Raising either constant uses up that headroom.
constexpr int64_t kSub = 256;
// Vertices farther out than this are not drawn (far beyond the advertised guard band).
constexpr float kMaxCoord = 1048576.0f;

// C++ division truncates towards zero, which would round negative positions the wrong way: -1 /
// 256 is 0, while this gives -1. Callers get a ceiling from it as FloorDiv(a + b - 1, b) or
// -FloorDiv(-a, b).
int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}

// A value that varies linearly over the screen: a at the origin, bx per pixel to the right, by per
// row down. It is evaluated at whole pixel coordinates, so sample points sit on integers, with no
// half-pixel offset.
struct Plane {
  double a = 0, bx = 0, by = 0;
  double At(double x, double y) const { return a + bx * x + by * y; }
};

// Solves for the plane through three vertex values. det is twice the signed area and must not be
// zero. For corners (0,0), (10,0), (0,10) det is 100, and values 0, 5, 0 give bx = 5 * 10 / 100 =
// 0.5 and by = 0.
struct Setup {
  double x[3], y[3], det;
  Plane Make(double f0, double f1, double f2) const {
    Plane p;
    double d1 = f1 - f0, d2 = f2 - f0;
    p.bx = (d1 * (y[2] - y[0]) - d2 * (y[1] - y[0])) / det;
    p.by = (d2 * (x[1] - x[0]) - d1 * (x[2] - x[0])) / det;
    p.a = f0 - p.bx * x[0] - p.by * y[0];
    return p;
  }
};

// A directed edge from (ax, ay) along (dx, dy), in 1/256 pixel. A point (X, Y) is inside when dx *
// (Y - ay) - dy * (X - ax) is positive, or zero on a top_left edge.
struct Edge {
  int64_t dx, dy, ax, ay;
  bool top_left;
};

inline uint32_t PackColor(float b, float g, float r, float a) {
  auto c = [](float v) -> uint32_t {
    // Written as a negated test so that NaN also ends up as 0. The upper test comes before the
    // cast, so the rounded result cannot pass 255 and spill into the next channel.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint32_t>(v + 0.5f);
  };
  return c(b) | c(g) << 8 | c(r) << 16 | c(a) << 24;
}

// Rejects what the later arithmetic cannot take: llround has no defined result for NaN or
// infinity, and perspective spans divide by the interpolated rhw, which stays positive inside the
// triangle only if all three are. Colours and texture coordinates are not checked.
bool Usable(const RasterVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && v.rhw > 0.0f && std::isfinite(v.rhw) &&
         std::fabs(v.x) <= kMaxCoord && std::fabs(v.y) <= kMaxCoord;
}

bool IsLinear(uint32_t filter) { return filter == Filter::Linear || filter == Filter::Anisotropic; }

// Uses floor, so negative input also lands in the range from 0 to 1: -0.25 gives 0.75.
inline double Frac(double v) { return v - std::floor(v); }

// Everything ShadeSpan needs for one primitive. st is borrowed and must outlive it; counters may
// be null.
struct Triangle {
  const RasterState* st;
  RasterCounters* counters;
  Edge e[3];
  // When set, s, t and the colour planes hold values already multiplied by rhw, and q holds rhw
  // itself; dividing by q restores them. When clear, the planes hold the plain values.
  bool perspective;
  bool textured;
  bool linear;
  // When set, color applies to every pixel and the planes cb to ca are left unset.
  bool const_color;
  uint32_t color;
  // s and t are in texels, not in the 0 to 1 range of u and v.
  Plane z, q, s, t, cb, cg, cr, ca;
  // 1:1 texel mapping: texel = pixel + offset along both axes.
  bool direct;
};

// Shades the pixels x0 to x1 of row y, both ends included. No clipping happens here: callers pass
// a run already cut to the scissor and the coverage. Each chunk evaluates the planes afresh at its
// first pixel, so rounding errors do not build up along a long run.
void ShadeSpan(Triangle& tri, int32_t y, int32_t x0, int32_t x1) {
  const RasterState& st = *tri.st;
  float zbuf[kChunk], sbuf[kChunk], tbuf[kChunk];
  uint32_t texbuf[kChunk], difbuf[kChunk], srcbuf[kChunk];
  const bool want_z = st.z_enable && st.target.depth;
  const double yd = y;
  for (int32_t cx = x0; cx <= x1; cx += kChunk) {
    int n = static_cast<int>(std::min<int32_t>(kChunk, x1 - cx + 1));
    // Only the slope along x matters, because z is evaluated again for each row. One depth value
    // then serves the whole chunk.
    const bool z_constant = tri.z.bx == 0;
    if (want_z) {
      double z0 = tri.z.At(cx, yd);
      if (z_constant)
        zbuf[0] = static_cast<float>(z0);
      else
        for (int i = 0; i < n; ++i) zbuf[i] = static_cast<float>(z0 + tri.z.bx * i);
    }
    const uint32_t* texels = nullptr;
    bool direct_done = false;
    if (tri.textured && tri.direct) {
      const TexelSource& tx = st.texture;
      double s0 = tri.s.At(cx, yd), t0 = tri.t.At(cx, yd);
      // The texel under the first pixel, and whether its choice is clear of a
      // texel boundary (so the per-pixel path could not choose differently).
      double sc = tri.linear ? s0 - 0.5 : s0, tc = tri.linear ? t0 - 0.5 : t0;
      // For linear filtering a fraction near 0 or 1 means the sample sits on a texel centre: s0 =
      // 10.5 gives sc = 10, so texel 10 carries practically all the weight. For point sampling the
      // fraction must instead keep away from 0 and 1, where floor could tip to the neighbour.
      double fs = Frac(sc), ft = Frac(tc);
      bool clear = tri.linear ? (std::min(fs, 1 - fs) < 1.0 / 1024 && std::min(ft, 1 - ft) < 1.0 / 1024)
                              : (fs > 0.01 && fs < 0.99 && ft > 0.01 && ft < 0.99);
      // Coordinates far outside any texture take the per-pixel path, which pins them.
      clear = clear && std::fabs(sc) < 1e9 && std::fabs(tc) < 1e9;
      if (clear) {
        // The linear case rounds because sc may sit just under its texel: 9.9999 means texel 10,
        // and floor would pick 9.
        int64_t tx0 = tri.linear ? static_cast<int64_t>(std::llround(sc)) : static_cast<int64_t>(std::floor(sc));
        int64_t ty = tri.linear ? static_cast<int64_t>(std::llround(tc)) : static_cast<int64_t>(std::floor(tc));
        // The direct path does no texture addressing, so the whole run must lie inside the
        // texture. Otherwise SampleSpan handles the chunk.
        if (tx0 >= 0 && tx0 + n <= tx.width && ty >= 0 && ty < tx.height) {
          texels = tx.texels + static_cast<size_t>(ty) * tx.pitch + tx0;
          // The texture itself must stay unchanged, so the alpha bits are set in a copy. Without
          // alpha_or, texels keeps pointing into texture memory and nothing is copied.
          if (tx.alpha_or) {
            for (int i = 0; i < n; ++i) texbuf[i] = texels[i] | tx.alpha_or;
            texels = texbuf;
          }
          direct_done = true;
          if (tri.counters) tri.counters->direct_texel_pixels += static_cast<uint64_t>(n);
        }
      }
    }
    // Untextured pixels are counted here too, not just those that go through SampleSpan.
    if (!direct_done && tri.counters) tri.counters->general_pixels += static_cast<uint64_t>(n);
    if (tri.textured && !direct_done) {
      // s * rhw and rhw are linear on screen, s is not, hence a division per pixel. With texels 0
      // and 100 at rhw 1 and 0.5, the midpoint has 25 / 0.75, about 33.3, rather than 50.
      if (tri.perspective) {
        double q0 = tri.q.At(cx, yd), s0 = tri.s.At(cx, yd), t0 = tri.t.At(cx, yd);
        for (int i = 0; i < n; ++i) {
          double qi = q0 + tri.q.bx * i;
          sbuf[i] = static_cast<float>((s0 + tri.s.bx * i) / qi);
          tbuf[i] = static_cast<float>((t0 + tri.t.bx * i) / qi);
        }
      } else {
        double s0 = tri.s.At(cx, yd), t0 = tri.t.At(cx, yd);
        for (int i = 0; i < n; ++i) {
          sbuf[i] = static_cast<float>(s0 + tri.s.bx * i);
          tbuf[i] = static_cast<float>(t0 + tri.t.bx * i);
        }
      }
      raster::SampleSpan(st, tri.linear, sbuf, tbuf, texbuf, n);
      texels = texbuf;
    }
    // Stays null for a constant colour, which makes CombineStage0 use tri.color for every pixel.
    const uint32_t* diffuse = nullptr;
    if (!tri.const_color) {
      double b0 = tri.cb.At(cx, yd), g0 = tri.cg.At(cx, yd), r0 = tri.cr.At(cx, yd), a0 = tri.ca.At(cx, yd);
      double q0 = tri.perspective ? tri.q.At(cx, yd) : 1.0;
      for (int i = 0; i < n; ++i) {
        double w = tri.perspective ? 1.0 / (q0 + tri.q.bx * i) : 1.0;
        difbuf[i] =
            PackColor(static_cast<float>((b0 + tri.cb.bx * i) * w), static_cast<float>((g0 + tri.cg.bx * i) * w),
                      static_cast<float>((r0 + tri.cr.bx * i) * w), static_cast<float>((a0 + tri.ca.bx * i) * w));
      }
      diffuse = difbuf;
    }
    const uint32_t* src;
    // src may then point straight into the texture, so the output stage has to treat it as
    // read-only.
    if (texels && !diffuse && tri.color == 0xFFFFFFFFu && raster::IsModulateTextureDiffuse(st)) {
      src = texels;  // white times texel: the texel itself
    } else {
      raster::CombineStage0(st, texels, diffuse, tri.color, srcbuf, n);
      src = srcbuf;
    }
    raster::OutputSpan(st, y, cx, src, want_z ? zbuf : nullptr, z_constant, n);
  }
}

// Filter (by the texel-to-pixel scale) and whether the texture maps 1:1 onto
// pixels; (cx, cy) is a point inside the primitive, extent its larger side.
void ChooseSampling(Triangle& tri, const RasterState& st, double cx, double cy, double extent) {
  // Untextured primitives return with these defaults, so both flags are set on every path.
  tri.linear = false;
  tri.direct = false;
  if (!tri.textured) return;
  double dsdx, dsdy, dtdx, dtdy;
  if (tri.perspective) {
    // Quotient rule for s / q: the slope is (s.bx - sc * q.bx) / qc, with sc the texel coordinate
    // at the given point. That point must lie inside the primitive, where q is positive.
    double qc = tri.q.At(cx, cy), sc = tri.s.At(cx, cy) / qc, tc = tri.t.At(cx, cy) / qc;
    dsdx = (tri.s.bx - sc * tri.q.bx) / qc;
    dsdy = (tri.s.by - sc * tri.q.by) / qc;
    dtdx = (tri.t.bx - tc * tri.q.bx) / qc;
    dtdy = (tri.t.by - tc * tri.q.by) / qc;
  } else {
    dsdx = tri.s.bx, dsdy = tri.s.by, dtdx = tri.t.bx, dtdy = tri.t.by;
  }
  // Texels covered by one pixel step, taking the worse of the two directions. 512 texels across
  // 256 pixels give 2 and select min_filter; the small margin above 1 keeps a rounded 1:1 mapping
  // on mag_filter.
  double scale = std::max(std::hypot(dsdx, dtdx), std::hypot(dsdy, dtdy));
  tri.linear = IsLinear(scale > 1.0001 ? st.min_filter : st.mag_filter);
  // The mapping may drift by at most 1e-4 texel over the primitive.
  double tol = 1e-4 / extent;
  // Being off by tol per pixel over extent pixels adds up to 1e-4 texel. The cross slopes must
  // vanish as well, so a rotated or mirrored texture is never direct.
  tri.direct = !tri.perspective && std::fabs(dsdx - 1) < tol && std::fabs(dtdy - 1) < tol && std::fabs(dsdy) < tol &&
               std::fabs(dtdx) < tol;
}

// Draws the part of one triangle that lies in rows row_begin up to, but not including, row_end.
// Each row's covered run comes from intersecting the three edges in exact integers, and ShadeSpan
// fills it.
void DrawTriangle(const RasterState& st, const RasterVertex* in, int32_t row_begin, int32_t row_end,
                  RasterCounters* counters) {
  if (!Usable(in[0]) || !Usable(in[1]) || !Usable(in[2])) return;
  int64_t fx[3], fy[3];
  for (int i = 0; i < 3; ++i) {
    fx[i] = std::llround(static_cast<double>(in[i].x) * kSub);
    fy[i] = std::llround(static_cast<double>(in[i].y) * kSub);
  }
  // Twice the signed area in grid units, exact since it is integer. Zero also catches triangles
  // that collapse only through snapping, and it keeps su.det from being zero below.
  int64_t area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fx[2] - fx[0]) * (fy[1] - fy[0]);
  if (area == 0) return;
  // With y pointing down a positive area winds clockwise on screen.
  if (st.cull == Cull::Cw && area > 0) return;
  if (st.cull == Cull::Ccw && area < 0) return;
  int order[3] = {0, 1, 2};
  // Reorders the edges so that the inside is on the positive side of all three. The attribute
  // planes keep the original vertex order, as the sign of det cancels out there.
  if (area < 0) std::swap(order[1], order[2]);

  Triangle tri;
  tri.st = &st;
  tri.counters = counters;
  for (int i = 0; i < 3; ++i) {
    int a = order[i], b = order[(i + 1) % 3];
    Edge& e = tri.e[i];
    e.dx = fx[b] - fx[a];
    e.dy = fy[b] - fy[a];
    e.ax = fx[a];
    e.ay = fy[a];
    // With y down and positive winding, left edges run upwards and top edges run right. Pixels
    // exactly on those belong to the triangle and those on other edges do not, so two triangles
    // sharing an edge draw its pixels once, without a gap.
    e.top_left = e.dy < 0 || (e.dy == 0 && e.dx > 0);
  }

  Setup su;
  for (int i = 0; i < 3; ++i) {
    // The planes are built from the snapped positions, so attributes agree with the coverage.
    // Dividing by 256 is exact in double.
    su.x[i] = static_cast<double>(fx[i]) / kSub;
    su.y[i] = static_cast<double>(fy[i]) / kSub;
  }
  su.det = (su.x[1] - su.x[0]) * (su.y[2] - su.y[0]) - (su.x[2] - su.x[0]) * (su.y[1] - su.y[0]);
  const RasterVertex &v0 = in[0], &v1 = in[1], &v2 = in[2];
  // With equal rhw the division would change nothing, so the cheaper linear path is used.
  tri.perspective = !(v0.rhw == v1.rhw && v1.rhw == v2.rhw);
  tri.z = su.Make(v0.z, v1.z, v2.z);
  tri.textured = st.has_texture && st.texture.texels && st.texture.width > 0 && st.texture.height > 0;
  double tw = tri.textured ? st.texture.width : 1, th = tri.textured ? st.texture.height : 1;
  auto persp = [&](const RasterVertex& v, double f) { return tri.perspective ? f * v.rhw : f; };
  tri.q = su.Make(v0.rhw, v1.rhw, v2.rhw);
  tri.s = su.Make(persp(v0, v0.u * tw), persp(v1, v1.u * tw), persp(v2, v2.u * tw));
  tri.t = su.Make(persp(v0, v0.v * th), persp(v1, v1.v * th), persp(v2, v2.v * th));

  // Flat shading takes its colour from the first vertex, whatever the winding.
  bool flat = st.shade_mode == ShadeMode::Flat;
  tri.const_color = flat || (v0.b == v1.b && v0.b == v2.b && v0.g == v1.g && v0.g == v2.g && v0.r == v1.r &&
                             v0.r == v2.r && v0.a == v1.a && v0.a == v2.a);
  tri.color = PackColor(v0.b, v0.g, v0.r, v0.a);
  if (!tri.const_color) {
    tri.cb = su.Make(persp(v0, v0.b), persp(v1, v1.b), persp(v2, v2.b));
    tri.cg = su.Make(persp(v0, v0.g), persp(v1, v1.g), persp(v2, v2.g));
    tri.cr = su.Make(persp(v0, v0.r), persp(v1, v1.r), persp(v2, v2.r));
    tri.ca = su.Make(persp(v0, v0.a), persp(v1, v1.a), persp(v2, v2.a));
  }

  // Extent of the triangle for the filter choice and the 1:1 check.
  double minx = std::min({su.x[0], su.x[1], su.x[2]}), maxx = std::max({su.x[0], su.x[1], su.x[2]});
  double miny = std::min({su.y[0], su.y[1], su.y[2]}), maxy = std::max({su.y[0], su.y[1], su.y[2]});
  // The centroid is inside the triangle, as the perspective slopes require. Adding 1 keeps the
  // extent above zero for tiny triangles.
  ChooseSampling(tri, st, (su.x[0] + su.x[1] + su.x[2]) / 3, (su.y[0] + su.y[1] + su.y[2]) / 3,
                 std::max(maxx - minx, maxy - miny) + 1);

  const RECT& sc = st.scissor;
  // The box rounds its low side up and its high side down to whole pixels: 2.5 is 640, and (640 +
  // 255) / 256 gives 3 as a minimum, while 640 / 256 gives 2 as a maximum. Scissor right and
  // bottom are exclusive, hence the -1.
  int64_t ymin = std::max<int64_t>({FloorDiv(std::min({fy[0], fy[1], fy[2]}) + kSub - 1, kSub), sc.top, row_begin});
  int64_t ymax = std::min<int64_t>({FloorDiv(std::max({fy[0], fy[1], fy[2]}), kSub), sc.bottom - 1, row_end - 1});
  int64_t xmin_box = std::max<int64_t>(FloorDiv(std::min({fx[0], fx[1], fx[2]}) + kSub - 1, kSub), sc.left);
  int64_t xmax_box = std::min<int64_t>(FloorDiv(std::max({fx[0], fx[1], fx[2]}), kSub), sc.right - 1);
  for (int64_t y = ymin; y <= ymax; ++y) {
    int64_t xl = xmin_box, xr = xmax_box;
    bool empty = false;
    for (const Edge& e : tri.e) {
      // The edge function at x = 0 on this row. At pixel x it is c - dy * 256 * x, so each sloped
      // edge bounds x on one side.
      int64_t c = e.dx * (y * kSub - e.ay) + e.dy * e.ax;
      // A horizontal edge does not depend on x: it accepts or rejects the whole row.
      if (e.dy == 0) {
        if (!(c > 0 || (c == 0 && e.top_left))) empty = true;
      } else if (e.dy < 0) {
        int64_t k = -e.dy * kSub;
        // An upward edge sets the left bound, the ceiling of -c / k. A vertical edge at 2.5 gives
        // c / k = -2.5, floored to -3, so the run starts at pixel 3.
        xl = std::max(xl, e.top_left ? -FloorDiv(c, k) : FloorDiv(-c, k) + 1);
      } else {
        int64_t k = e.dy * kSub;
        // A downward edge sets the right bound. Its own pixels are out: an edge at x = 5 ends the
        // run at 4, one at 5.5 ends it at 5.
        xr = std::min(xr, e.top_left ? FloorDiv(c, k) : -FloorDiv(-c, k) - 1);
      }
    }
    // A sliver can pass between sample points and cover nothing on a row.
    if (empty || xl > xr) continue;
    ShadeSpan(tri, static_cast<int32_t>(y), static_cast<int32_t>(xl), static_cast<int32_t>(xr));
  }
}

// A 1:1 rectangle whose texels all lie inside the texture, away from texel
// boundaries: rows of texels go straight to the output stage, with the texel
// choice ShadeSpan would make for every pixel. DirectTexels gives the texel
// under (xl, yt), or null when the rectangle is not such a case.
const uint32_t* DirectTexels(const Triangle& tri, int64_t xl, int64_t xr, int64_t yt, int64_t yb) {
  const RasterState& st = *tri.st;
  if (!tri.textured || !tri.direct) return nullptr;
  const TexelSource& tx = st.texture;
  // Passing 0 for the other axis works because a rectangle from SetUpRectangle has s depending on
  // x alone and t on y alone.
  double s0 = tri.s.At(static_cast<double>(xl), 0), t0 = tri.t.At(0, static_cast<double>(yt));
  double sc = tri.linear ? s0 - 0.5 : s0, tc = tri.linear ? t0 - 0.5 : t0;
  double fs = Frac(sc), ft = Frac(tc);
  bool clear = tri.linear ? (std::min(fs, 1 - fs) < 1.0 / 1024 && std::min(ft, 1 - ft) < 1.0 / 1024)
                          : (fs > 0.01 && fs < 0.99 && ft > 0.01 && ft < 0.99);
  // Testing the first pixel is enough for the rest, as the direct flag bounds the drift over the
  // whole primitive. The size limit keeps the integer conversions below in range.
  if (!clear || std::fabs(sc) > 1e9 || std::fabs(tc) > 1e9) return nullptr;
  int64_t tx0 = tri.linear ? std::llround(sc) : static_cast<int64_t>(std::floor(sc));
  int64_t ty0 = tri.linear ? std::llround(tc) : static_cast<int64_t>(std::floor(tc));
  int64_t width = xr - xl + 1, rows = yb - yt + 1;
  // All rows and columns must fit, not just the first texel: 100 pixels starting at texel 157 of a
  // 256-wide texture need column 256 and are refused.
  if (tx0 < 0 || ty0 < 0 || tx0 + width > tx.width || ty0 + rows > tx.height) return nullptr;
  return tx.texels + static_cast<size_t>(ty0) * tx.pitch + tx0;
}

// Returns false before anything is written, so the caller can still draw the same rectangle
// through ShadeSpan.
bool DrawDirectRows(Triangle& tri, int64_t xl, int64_t xr, int64_t yt, int64_t yb) {
  const uint32_t* first = DirectTexels(tri, xl, xr, yt, yb);
  if (!first) return false;
  const RasterState& st = *tri.st;
  const TexelSource& tx = st.texture;
  int64_t width = xr - xl + 1, rows = yb - yt + 1;
  const bool want_z = st.z_enable && st.target.depth;
  // The depth plane of a rectangle has no slopes, so a is the depth everywhere.
  const float z = static_cast<float>(tri.z.a);
  // Texels can go out unmodified only if the colour is white, the stage is a plain modulate and no
  // alpha bits have to be set.
  const bool as_is = tri.color == 0xFFFFFFFFu && raster::IsModulateTextureDiffuse(st) && tx.alpha_or == 0;
  uint32_t buf[kChunk];
  for (int64_t y = yt; y <= yb; ++y) {
    const uint32_t* row = first + static_cast<size_t>(y - yt) * tx.pitch;
    for (int64_t x = xl; x <= xr; x += kChunk) {
      int n = static_cast<int>(std::min<int64_t>(kChunk, xr - x + 1));
      const uint32_t* texels = row + (x - xl);
      const uint32_t* src = texels;
      if (!as_is) {
        if (tx.alpha_or) {
          for (int i = 0; i < n; ++i) buf[i] = texels[i] | tx.alpha_or;
          texels = buf;
        }
        // With alpha_or set, buf is both input and output of this call, so CombineStage0 has to
        // work in place.
        raster::CombineStage0(st, texels, nullptr, tri.color, buf, n);
        src = buf;
      }
      raster::OutputSpan(st, static_cast<int32_t>(y), static_cast<int32_t>(x), src, want_z ? &z : nullptr, true, n);
    }
  }
  if (tri.counters) tri.counters->direct_texel_pixels += static_cast<uint64_t>(width * rows);
  return true;
}

// Two triangles that together make an axis-aligned rectangle with one colour,
// one depth and one rhw, whose texture coordinates follow x and y separately
// (the picture tiles and full-screen quads the engine draws all day): drawn
// as whole rows, with the coverage the two triangles have under the fill rule
// (left and top edges in, right and bottom edges out, the diagonal once).
// The rectangle's set-up and the pixels it covers within rows [row_begin,
// row_end): false when the six vertices are not such a rectangle; an empty
// cover when none of its pixels lies there.
struct RectangleCover {
  Triangle tri;
  // Both ends are inclusive. The initial values describe an empty cover, which SetUpRectangle
  // relies on when it returns early.
  int64_t xl = 0, xr = -1, yt = 0, yb = -1;
  bool Empty() const { return xl > xr || yt > yb; }
};

bool SetUpRectangle(const RasterState& st, const RasterVertex* in, int32_t row_begin, int32_t row_end,
                    RasterCounters* counters, RectangleCover* cover) {
  // Culling is decided per triangle by its winding, so such draws are left to DrawTriangle.
  if (st.cull != Cull::None) return false;
  for (int i = 0; i < 6; ++i)
    if (!Usable(in[i])) return false;
  // The four corners, and the two the triangles share.
  const RasterVertex* corner[4];
  // Vertices are reduced to distinct positions, compared exactly. A rectangle split in two has six
  // vertices, four positions and two of them shared.
  int corners = 0, shared = 0;
  for (int i = 0; i < 6; ++i) {
    bool seen = false;
    for (int k = 0; k < corners; ++k)
      if (corner[k]->x == in[i].x && corner[k]->y == in[i].y) seen = true;
    if (!seen) {
      if (corners == 4) return false;
      corner[corners++] = &in[i];
    }
  }
  if (corners != 4) return false;
  for (int a = 0; a < 3; ++a)
    for (int b = 3; b < 6; ++b)
      if (in[a].x == in[b].x && in[a].y == in[b].y) ++shared;
  float x0 = corner[0]->x, x1 = x0, y0 = corner[0]->y, y1 = y0;
  // Four distinct positions using at most two x and two y values can only be the four corners. x1
  // equal to x0 means the second value has not been found yet.
  for (const RasterVertex* c : corner) {
    if (c->x != x0 && c->x != x1) {
      if (x1 != x0) return false;
      x1 = c->x;
    }
    if (c->y != y0 && c->y != y1) {
      if (y1 != y0) return false;
      y1 = c->y;
    }
  }
  if (x0 == x1 || y0 == y1 || shared != 2) return false;
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  // The shared corners must be opposite (the diagonal), and each triangle must
  // have three distinct corners.
  const RasterVertex* s0 = nullptr;
  const RasterVertex* s1 = nullptr;
  // The first match goes to s0 and the next to s1. If the shared pair formed a side instead of the
  // diagonal, the triangles would overlap rather than tile the rectangle.
  for (int a = 0; a < 3; ++a)
    for (int b = 3; b < 6; ++b)
      if (in[a].x == in[b].x && in[a].y == in[b].y) (s0 ? s1 : s0) = &in[a];
  if (!s0 || !s1 || s0->x == s1->x || s0->y == s1->y) return false;
  for (int t = 0; t < 6; t += 3)
    if ((in[t].x == in[t + 1].x && in[t].y == in[t + 1].y) || (in[t].x == in[t + 2].x && in[t].y == in[t + 2].y) ||
        (in[t + 1].x == in[t + 2].x && in[t + 1].y == in[t + 2].y))
      return false;
  const RasterVertex& v = in[0];
  for (int i = 1; i < 6; ++i) {
    const RasterVertex& w = in[i];
    if (w.rhw != v.rhw || w.z != v.z || w.b != v.b || w.g != v.g || w.r != v.r || w.a != v.a) return false;
  }
  // u follows x alone and v follows y alone.
  float u_at[2] = {0, 0}, v_at[2] = {0, 0};
  bool u_set[2] = {false, false}, v_set[2] = {false, false};
  for (int i = 0; i < 6; ++i) {
    // Index 0 is the left or top side, 1 the right or bottom. Every vertex on a side must bring
    // the same coordinate: left corners with u 0 and 0.5 mean a sheared texture, which is refused.
    int xi = in[i].x == x0 ? 0 : 1, yi = in[i].y == y0 ? 0 : 1;
    if (u_set[xi] && u_at[xi] != in[i].u) return false;
    if (v_set[yi] && v_at[yi] != in[i].v) return false;
    u_at[xi] = in[i].u;
    v_at[yi] = in[i].v;
    u_set[xi] = v_set[yi] = true;
  }

  Triangle& tri = cover->tri;
  tri.st = &st;
  tri.counters = counters;
  tri.perspective = false;
  tri.textured = st.has_texture && st.texture.texels && st.texture.width > 0 && st.texture.height > 0;
  tri.const_color = true;
  tri.color = PackColor(v.b, v.g, v.r, v.a);
  int64_t fx0 = std::llround(static_cast<double>(x0) * kSub), fx1 = std::llround(static_cast<double>(x1) * kSub);
  int64_t fy0 = std::llround(static_cast<double>(y0) * kSub), fy1 = std::llround(static_cast<double>(y1) * kSub);
  // Must come before the slopes, which divide by the snapped width and height. Returning true
  // still counts as handled, so the triangles are not tried again.
  if (fx0 == fx1 || fy0 == fy1) return true;  // nothing covered (the cover stays empty)
  double sx0 = static_cast<double>(fx0) / kSub, sx1 = static_cast<double>(fx1) / kSub;
  double sy0 = static_cast<double>(fy0) / kSub, sy1 = static_cast<double>(fy1) / kSub;
  double tw = tri.textured ? st.texture.width : 1, th = tri.textured ? st.texture.height : 1;
  tri.z = Plane{v.z, 0, 0};
  tri.q = Plane{v.rhw, 0, 0};
  // The line through the two sides. With u from 0 to 1, 64 texels and x from 9.5 to 73.5, bx is 1
  // and a is -9.5, so pixel 10 samples s = 0.5, the centre of texel 0.
  tri.s.bx = (static_cast<double>(u_at[1]) - u_at[0]) * tw / (sx1 - sx0);
  tri.s.by = 0;
  tri.s.a = u_at[0] * tw - tri.s.bx * sx0;
  tri.t.bx = 0;
  tri.t.by = (static_cast<double>(v_at[1]) - v_at[0]) * th / (sy1 - sy0);
  tri.t.a = v_at[0] * th - tri.t.by * sy0;
  ChooseSampling(tri, st, (sx0 + sx1) / 2, (sy0 + sy1) / 2, std::max(sx1 - sx0, sy1 - sy0) + 1);

  const RECT& sc = st.scissor;
  // Left and top round up and are included; right and bottom round up and lose one. From x = 2 to
  // 5 this covers 2, 3 and 4, the same pixels the two triangles would cover.
  cover->xl = std::max<int64_t>(FloorDiv(fx0 + kSub - 1, kSub), sc.left);
  cover->xr = std::min<int64_t>(FloorDiv(fx1 + kSub - 1, kSub), sc.right) - 1;
  cover->yt = std::max<int64_t>({FloorDiv(fy0 + kSub - 1, kSub), sc.top, row_begin});
  cover->yb = std::min<int64_t>({FloorDiv(fy1 + kSub - 1, kSub), sc.bottom, row_end}) - 1;
  return true;
}

// Two triangles that together make such a rectangle, drawn as whole rows.
bool DrawRectangle(const RasterState& st, const RasterVertex* in, int32_t row_begin, int32_t row_end,
                   RasterCounters* counters) {
  // False means nothing was drawn and the six vertices must go through DrawTriangle. True also
  // covers a rectangle with no pixels in range.
  RectangleCover c;
  if (!SetUpRectangle(st, in, row_begin, row_end, counters, &c)) return false;
  if (c.Empty()) return true;
  if (DrawDirectRows(c.tri, c.xl, c.xr, c.yt, c.yb)) return true;
  for (int64_t y = c.yt; y <= c.yb; ++y)
    ShadeSpan(c.tri, static_cast<int32_t>(y), static_cast<int32_t>(c.xl), static_cast<int32_t>(c.xr));
  return true;
}

}  // namespace

// Describes a draw as a layer instead of performing it. False means it cannot be expressed that
// way and has to be rasterised; true with an untouched default layer means there is nothing to
// draw.
bool OverLayerOf(const RasterState& st, const RasterVertex* vertices, size_t count, int32_t row_begin, int32_t row_end,
                 OverLayer* out) {
  *out = OverLayer{};
  if (st.scissor.left >= st.scissor.right || st.scissor.top >= st.scissor.bottom) return true;
  if (count != 6) return false;
  // The output stage's plain "over" with the simple alpha test, as OutputSpan decides it.
  const bool over = st.blend && st.src_blend == Blend::SrcAlpha && st.dest_blend == Blend::InvSrcAlpha &&
                    st.blend_op == BlendOp::Add && (st.color_write & 0xF) == 0xF;
  const bool simple_test = !st.alpha_test || st.alpha_func == Cmp::GreaterEqual || st.alpha_func == Cmp::Always;
  const bool use_z = st.z_enable && st.target.depth;
  if (!over || !simple_test || (use_z && (st.target.depth_format != Fmt::D16 || st.z_func != Cmp::LessEqual)))
    return false;
  RectangleCover c;
  // Counters are null because no pixels are produced here.
  if (!SetUpRectangle(st, vertices, row_begin, row_end, nullptr, &c)) return false;
  if (c.Empty()) return true;
  const uint32_t* first = DirectTexels(c.tri, c.xl, c.xr, c.yt, c.yb);
  // The layer refers to raw texels, so any draw that would alter them on the way is refused.
  if (!first || c.tri.color != 0xFFFFFFFFu || !raster::IsModulateTextureDiffuse(st) || st.texture.alpha_or != 0)
    return false;
  // Points into the state's texture without copying, so those texels must stay valid while the
  // layer is in use.
  out->texels = first;
  out->texel_pitch = st.texture.pitch;
  out->x_begin = static_cast<int32_t>(c.xl);
  out->x_end = static_cast<int32_t>(c.xr + 1);
  out->y_begin = static_cast<int32_t>(c.yt);
  out->y_end = static_cast<int32_t>(c.yb + 1);
  // Only the low byte of the reference counts. A minimum of 0 lets every alpha through, which
  // covers both a disabled test and Always.
  out->alpha_min = st.alpha_test && st.alpha_func == Cmp::GreaterEqual ? (st.alpha_ref & 0xFF) : 0;
  out->depth = use_z;
  out->z = use_z ? QuantizeDepth16(static_cast<float>(c.tri.z.a)) : 0;
  out->z_write = use_z && st.z_write;
  return true;
}

// Takes a plain triangle list; one or two leftover vertices are ignored. Calls with adjoining row
// ranges together cover what one call over the full range would.
void RasterTriangles(const RasterState& state, const RasterVertex* vertices, size_t count, int32_t row_begin,
                     int32_t row_end, RasterCounters* counters) {
  if (state.scissor.left >= state.scissor.right || state.scissor.top >= state.scissor.bottom) return;
  size_t i = 0;
  while (i + 3 <= count) {
    // After a failed attempt the loop moves on by a single triangle, so a rectangle that starts at
    // the second triangle is still found.
    if (i + 6 <= count && DrawRectangle(state, vertices + i, row_begin, row_end, counters)) {
      i += 6;
      continue;
    }
    DrawTriangle(state, vertices + i, row_begin, row_end, counters);
    i += 3;
  }
}

// Takes vertices in pairs, one independent line each, and skips a pair with an unusable end.
// Unlike the triangles, lines have no row range and are limited by the scissor alone.
void RasterLines(const RasterState& st, const RasterVertex* vertices, size_t count, RasterCounters* counters) {
  const RECT& sc = st.scissor;
  if (sc.left >= sc.right || sc.top >= sc.bottom) return;
  for (size_t i = 0; i + 2 <= count; i += 2) {
    const RasterVertex &a = vertices[i], &b = vertices[i + 1];
    if (!Usable(a) || !Usable(b)) continue;
    double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    // Stepping along the longer axis gives one pixel per step and so no gaps; a tie goes to x.
    bool x_major = std::fabs(dx) >= std::fabs(dy);
    double start = x_major ? a.x : a.y, end = x_major ? b.x : b.y;
    // Pixels along the major axis from the start's pixel towards the end's;
    // the end pixel itself only with LASTPIXEL.
    int64_t p0 = static_cast<int64_t>(std::floor(start + 0.5)), p1 = static_cast<int64_t>(std::floor(end + 0.5));
    int64_t step = p1 >= p0 ? 1 : -1;
    // From 2 to 5 this is 3 steps, pixels 2, 3 and 4, or 4 steps with last_pixel. A line within
    // one pixel is drawn only with last_pixel.
    int64_t steps = (p1 - p0) * step + (st.last_pixel ? 1 : 0);
    if (steps <= 0) continue;
    double len = end - start;
    for (int64_t k = 0; k < steps; ++k) {
      int64_t major = p0 + k * step;
      // A zero-length line would divide by zero. The clamp handles end pixels whose centre lies
      // outside the line: starting at 2.3, pixel 2 gives a negative f, which becomes 0 so
      // attributes are not extrapolated.
      double f = len != 0 ? (static_cast<double>(major) - start) / len : 0;
      f = std::clamp(f, 0.0, 1.0);
      double minor_pos = x_major ? a.y + dy * f : a.x + dx * f;
      int64_t minor = static_cast<int64_t>(std::floor(minor_pos + 0.5));
      int64_t px = x_major ? major : minor, py = x_major ? minor : major;
      if (px < sc.left || px >= sc.right || py < sc.top || py >= sc.bottom) continue;
      // Interpolates linearly on screen; rhw plays no part for lines.
      auto mix = [&](float p, float q) { return static_cast<float>(p + (q - p) * f); };
      uint32_t color = st.shade_mode == ShadeMode::Flat
                           ? PackColor(a.b, a.g, a.r, a.a)
                           : PackColor(mix(a.b, b.b), mix(a.g, b.g), mix(a.r, b.r), mix(a.a, b.a));
      uint32_t texel = 0, src = 0;
      const uint32_t* tex = nullptr;
      if (st.has_texture && st.texture.texels) {
        float s = mix(a.u, b.u) * static_cast<float>(st.texture.width);
        float t = mix(a.v, b.v) * static_cast<float>(st.texture.height);
        // Lines have no texel-to-pixel scale worked out, so mag_filter is used throughout.
        raster::SampleSpan(st, IsLinear(st.mag_filter), &s, &t, &texel, 1);
        tex = &texel;
      }
      raster::CombineStage0(st, tex, nullptr, color, &src, 1);
      float z = mix(a.z, b.z);
      raster::OutputSpan(st, static_cast<int32_t>(py), static_cast<int32_t>(px), &src, &z, true, 1);
      if (counters) ++counters->general_pixels;
    }
  }
}

}  // namespace pf
