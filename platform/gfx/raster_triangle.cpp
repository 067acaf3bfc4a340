// Triangle and line set-up: coverage by exact edge functions on a 1/256-pixel
// grid, attributes from plane equations, then the span stages.
#include <algorithm>
#include <cmath>

#include "platform/gfx/raster_span.h"

namespace pf {

namespace {

using raster::kChunk;

constexpr int64_t kSub = 256;
// Vertices farther out than this are not drawn (far beyond the advertised guard band).
constexpr float kMaxCoord = 1048576.0f;

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}

struct Plane {
  double a = 0, bx = 0, by = 0;
  double At(double x, double y) const { return a + bx * x + by * y; }
};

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

struct Edge {
  int64_t dx, dy, ax, ay;
  bool top_left;
};

inline uint32_t PackColor(float b, float g, float r, float a) {
  auto c = [](float v) -> uint32_t {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint32_t>(v + 0.5f);
  };
  return c(b) | c(g) << 8 | c(r) << 16 | c(a) << 24;
}

bool Usable(const RasterVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && v.rhw > 0.0f && std::isfinite(v.rhw) &&
         std::fabs(v.x) <= kMaxCoord && std::fabs(v.y) <= kMaxCoord;
}

bool IsLinear(uint32_t filter) { return filter == Filter::Linear || filter == Filter::Anisotropic; }

inline double Frac(double v) { return v - std::floor(v); }

struct Triangle {
  const RasterState* st;
  RasterCounters* counters;
  Edge e[3];
  bool perspective;
  bool textured;
  bool linear;
  bool const_color;
  uint32_t color;
  Plane z, q, s, t, cb, cg, cr, ca;
  // 1:1 texel mapping: texel = pixel + offset along both axes.
  bool direct;
};

void ShadeSpan(Triangle& tri, int32_t y, int32_t x0, int32_t x1) {
  const RasterState& st = *tri.st;
  float zbuf[kChunk], sbuf[kChunk], tbuf[kChunk];
  uint32_t texbuf[kChunk], difbuf[kChunk], srcbuf[kChunk];
  const bool want_z = st.z_enable && st.target.depth;
  const double yd = y;
  for (int32_t cx = x0; cx <= x1; cx += kChunk) {
    int n = static_cast<int>(std::min<int32_t>(kChunk, x1 - cx + 1));
    if (want_z) {
      double z0 = tri.z.At(cx, yd);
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
      double fs = Frac(sc), ft = Frac(tc);
      bool clear = tri.linear ? (std::min(fs, 1 - fs) < 1.0 / 1024 && std::min(ft, 1 - ft) < 1.0 / 1024)
                              : (fs > 0.01 && fs < 0.99 && ft > 0.01 && ft < 0.99);
      if (clear) {
        int64_t tx0 = tri.linear ? static_cast<int64_t>(std::llround(sc)) : static_cast<int64_t>(std::floor(sc));
        int64_t ty = tri.linear ? static_cast<int64_t>(std::llround(tc)) : static_cast<int64_t>(std::floor(tc));
        if (tx0 >= 0 && tx0 + n <= tx.width && ty >= 0 && ty < tx.height) {
          texels = tx.texels + static_cast<size_t>(ty) * tx.pitch + tx0;
          if (tx.alpha_or) {
            for (int i = 0; i < n; ++i) texbuf[i] = texels[i] | tx.alpha_or;
            texels = texbuf;
          }
          direct_done = true;
          if (tri.counters) tri.counters->direct_texel_pixels += static_cast<uint64_t>(n);
        }
      }
    }
    if (!direct_done && tri.counters) tri.counters->general_pixels += static_cast<uint64_t>(n);
    if (tri.textured && !direct_done) {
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
    const uint32_t* diffuse = nullptr;
    if (!tri.const_color) {
      double b0 = tri.cb.At(cx, yd), g0 = tri.cg.At(cx, yd), r0 = tri.cr.At(cx, yd), a0 = tri.ca.At(cx, yd);
      double q0 = tri.perspective ? tri.q.At(cx, yd) : 1.0;
      for (int i = 0; i < n; ++i) {
        double w = tri.perspective ? 1.0 / (q0 + tri.q.bx * i) : 1.0;
        difbuf[i] = PackColor(static_cast<float>((b0 + tri.cb.bx * i) * w), static_cast<float>((g0 + tri.cg.bx * i) * w),
                              static_cast<float>((r0 + tri.cr.bx * i) * w), static_cast<float>((a0 + tri.ca.bx * i) * w));
      }
      diffuse = difbuf;
    }
    const uint32_t* src;
    if (texels && !diffuse && tri.color == 0xFFFFFFFFu && raster::IsModulateTextureDiffuse(st)) {
      src = texels;  // white times texel: the texel itself
    } else {
      raster::CombineStage0(st, texels, diffuse, tri.color, srcbuf, n);
      src = srcbuf;
    }
    raster::OutputSpan(st, y, cx, src, want_z ? zbuf : nullptr, n);
  }
}

void DrawTriangle(const RasterState& st, const RasterVertex* in, int32_t row_begin, int32_t row_end,
                  RasterCounters* counters) {
  if (!Usable(in[0]) || !Usable(in[1]) || !Usable(in[2])) return;
  int64_t fx[3], fy[3];
  for (int i = 0; i < 3; ++i) {
    fx[i] = std::llround(static_cast<double>(in[i].x) * kSub);
    fy[i] = std::llround(static_cast<double>(in[i].y) * kSub);
  }
  int64_t area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fx[2] - fx[0]) * (fy[1] - fy[0]);
  if (area == 0) return;
  // With y pointing down a positive area winds clockwise on screen.
  if (st.cull == Cull::Cw && area > 0) return;
  if (st.cull == Cull::Ccw && area < 0) return;
  int order[3] = {0, 1, 2};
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
    e.top_left = e.dy < 0 || (e.dy == 0 && e.dx > 0);
  }

  Setup su;
  for (int i = 0; i < 3; ++i) {
    su.x[i] = static_cast<double>(fx[i]) / kSub;
    su.y[i] = static_cast<double>(fy[i]) / kSub;
  }
  su.det = (su.x[1] - su.x[0]) * (su.y[2] - su.y[0]) - (su.x[2] - su.x[0]) * (su.y[1] - su.y[0]);
  const RasterVertex &v0 = in[0], &v1 = in[1], &v2 = in[2];
  tri.perspective = !(v0.rhw == v1.rhw && v1.rhw == v2.rhw);
  tri.z = su.Make(v0.z, v1.z, v2.z);
  tri.textured = st.has_texture && st.texture.texels && st.texture.width > 0 && st.texture.height > 0;
  double tw = tri.textured ? st.texture.width : 1, th = tri.textured ? st.texture.height : 1;
  auto persp = [&](const RasterVertex& v, double f) { return tri.perspective ? f * v.rhw : f; };
  tri.q = su.Make(v0.rhw, v1.rhw, v2.rhw);
  tri.s = su.Make(persp(v0, v0.u * tw), persp(v1, v1.u * tw), persp(v2, v2.u * tw));
  tri.t = su.Make(persp(v0, v0.v * th), persp(v1, v1.v * th), persp(v2, v2.v * th));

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
  tri.linear = false;
  tri.direct = false;
  if (tri.textured) {
    double dsdx, dsdy, dtdx, dtdy;
    if (tri.perspective) {
      double cxm = (su.x[0] + su.x[1] + su.x[2]) / 3, cym = (su.y[0] + su.y[1] + su.y[2]) / 3;
      double qc = tri.q.At(cxm, cym), sc = tri.s.At(cxm, cym) / qc, tc = tri.t.At(cxm, cym) / qc;
      dsdx = (tri.s.bx - sc * tri.q.bx) / qc;
      dsdy = (tri.s.by - sc * tri.q.by) / qc;
      dtdx = (tri.t.bx - tc * tri.q.bx) / qc;
      dtdy = (tri.t.by - tc * tri.q.by) / qc;
    } else {
      dsdx = tri.s.bx, dsdy = tri.s.by, dtdx = tri.t.bx, dtdy = tri.t.by;
    }
    double scale = std::max(std::hypot(dsdx, dtdx), std::hypot(dsdy, dtdy));
    tri.linear = IsLinear(scale > 1.0001 ? st.min_filter : st.mag_filter);
    double extent = std::max(maxx - minx, maxy - miny) + 1;
    double tol = 1e-4 / extent;
    tri.direct = !tri.perspective && std::fabs(dsdx - 1) < tol && std::fabs(dtdy - 1) < tol &&
                 std::fabs(dsdy) < tol && std::fabs(dtdx) < tol;
  }

  const Rect& sc = st.scissor;
  int64_t ymin = std::max<int64_t>({FloorDiv(std::min({fy[0], fy[1], fy[2]}) + kSub - 1, kSub), sc.top, row_begin});
  int64_t ymax = std::min<int64_t>({FloorDiv(std::max({fy[0], fy[1], fy[2]}), kSub), sc.bottom - 1, row_end - 1});
  int64_t xmin_box = std::max<int64_t>(FloorDiv(std::min({fx[0], fx[1], fx[2]}) + kSub - 1, kSub), sc.left);
  int64_t xmax_box = std::min<int64_t>(FloorDiv(std::max({fx[0], fx[1], fx[2]}), kSub), sc.right - 1);
  for (int64_t y = ymin; y <= ymax; ++y) {
    int64_t xl = xmin_box, xr = xmax_box;
    bool empty = false;
    for (const Edge& e : tri.e) {
      int64_t c = e.dx * (y * kSub - e.ay) + e.dy * e.ax;
      if (e.dy == 0) {
        if (!(c > 0 || (c == 0 && e.top_left))) empty = true;
      } else if (e.dy < 0) {
        int64_t k = -e.dy * kSub;
        xl = std::max(xl, e.top_left ? -FloorDiv(c, k) : FloorDiv(-c, k) + 1);
      } else {
        int64_t k = e.dy * kSub;
        xr = std::min(xr, e.top_left ? FloorDiv(c, k) : -FloorDiv(-c, k) - 1);
      }
    }
    if (empty || xl > xr) continue;
    ShadeSpan(tri, static_cast<int32_t>(y), static_cast<int32_t>(xl), static_cast<int32_t>(xr));
  }
}

}  // namespace

void RasterTriangles(const RasterState& state, const RasterVertex* vertices, size_t count, int32_t row_begin,
                     int32_t row_end, RasterCounters* counters) {
  if (state.scissor.left >= state.scissor.right || state.scissor.top >= state.scissor.bottom) return;
  for (size_t i = 0; i + 3 <= count; i += 3) DrawTriangle(state, vertices + i, row_begin, row_end, counters);
}

void RasterLines(const RasterState& st, const RasterVertex* vertices, size_t count, RasterCounters* counters) {
  const Rect& sc = st.scissor;
  if (sc.left >= sc.right || sc.top >= sc.bottom) return;
  for (size_t i = 0; i + 2 <= count; i += 2) {
    const RasterVertex &a = vertices[i], &b = vertices[i + 1];
    if (!Usable(a) || !Usable(b)) continue;
    double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    bool x_major = std::fabs(dx) >= std::fabs(dy);
    double start = x_major ? a.x : a.y, end = x_major ? b.x : b.y;
    // Pixels along the major axis from the start's pixel towards the end's;
    // the end pixel itself only with LASTPIXEL.
    int64_t p0 = static_cast<int64_t>(std::floor(start + 0.5)), p1 = static_cast<int64_t>(std::floor(end + 0.5));
    int64_t step = p1 >= p0 ? 1 : -1;
    int64_t steps = (p1 - p0) * step + (st.last_pixel ? 1 : 0);
    if (steps <= 0) continue;
    double len = end - start;
    for (int64_t k = 0; k < steps; ++k) {
      int64_t major = p0 + k * step;
      double f = len != 0 ? (static_cast<double>(major) - start) / len : 0;
      f = std::clamp(f, 0.0, 1.0);
      double minor_pos = x_major ? a.y + dy * f : a.x + dx * f;
      int64_t minor = static_cast<int64_t>(std::floor(minor_pos + 0.5));
      int64_t px = x_major ? major : minor, py = x_major ? minor : major;
      if (px < sc.left || px >= sc.right || py < sc.top || py >= sc.bottom) continue;
      auto mix = [&](float p, float q) { return static_cast<float>(p + (q - p) * f); };
      uint32_t color = st.shade_mode == ShadeMode::Flat
                           ? PackColor(a.b, a.g, a.r, a.a)
                           : PackColor(mix(a.b, b.b), mix(a.g, b.g), mix(a.r, b.r), mix(a.a, b.a));
      uint32_t texel = 0, src = 0;
      const uint32_t* tex = nullptr;
      if (st.has_texture && st.texture.texels) {
        float s = mix(a.u, b.u) * static_cast<float>(st.texture.width);
        float t = mix(a.v, b.v) * static_cast<float>(st.texture.height);
        raster::SampleSpan(st, IsLinear(st.mag_filter), &s, &t, &texel, 1);
        tex = &texel;
      }
      raster::CombineStage0(st, tex, nullptr, color, &src, 1);
      float z = mix(a.z, b.z);
      raster::OutputSpan(st, static_cast<int32_t>(py), static_cast<int32_t>(px), &src, &z, 1);
      if (counters) ++counters->general_pixels;
    }
  }
}

}  // namespace pf
