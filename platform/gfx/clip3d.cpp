#include "platform/gfx/clip3d.h"

#include <cstring>

namespace pf {

// Helpers of the clipper (a named namespace, so the one-file build of the
// library sees them nowhere else).
namespace clip3d {

// The outputs are all floats, so a clipped vertex is a blend of the float arrays.
constexpr int kFloats = sizeof(VsOutput) / sizeof(float);
static_assert(sizeof(VsOutput) == kFloats * sizeof(float));

// Signed distance to plane p (inside when >= 0).
inline float Distance(const VsOutput& v, int p) {
  const float* q = v.position;
  switch (p) {
    case 0: return q[3] + q[0];
    case 1: return q[3] - q[0];
    case 2: return q[3] + q[1];
    case 3: return q[3] - q[1];
    case 4: return q[2];
    default: return q[3] - q[2];
  }
}

void Lerp(const VsOutput& a, const VsOutput& b, float t, VsOutput* out) {
  const float* pa = reinterpret_cast<const float*>(&a);
  const float* pb = reinterpret_cast<const float*>(&b);
  float* po = reinterpret_cast<float*>(out);
  for (int i = 0; i < kFloats; ++i) po[i] = pa[i] + (pb[i] - pa[i]) * t;
}

Raster3dVertex Project(const VsOutput& v, const Viewport8& vp) {
  Raster3dVertex r;
  const float rhw = 1.0f / v.position[3];
  r.x = static_cast<float>(vp.X) + (1.0f + v.position[0] * rhw) * static_cast<float>(vp.Width) * 0.5f;
  r.y = static_cast<float>(vp.Y) + (1.0f - v.position[1] * rhw) * static_cast<float>(vp.Height) * 0.5f;
  r.z = vp.MinZ + v.position[2] * rhw * (vp.MaxZ - vp.MinZ);
  r.rhw = rhw;
  std::memcpy(r.diffuse, v.diffuse, sizeof r.diffuse);
  std::memcpy(r.specular, v.specular, sizeof r.specular);
  for (int t = 0; t < 8; ++t) {
    r.tex[t][0] = v.tex[t][0];
    r.tex[t][1] = v.tex[t][1];
  }
  r.fog = v.fog;
  return r;
}

}  // namespace clip3d

void ClipAndProject(const VsOutput& a, const VsOutput& b, const VsOutput& c, const Viewport8& viewport,
                    std::vector<Raster3dVertex>* out) {
  using clip3d::Distance;
  using clip3d::Lerp;
  using clip3d::Project;
  const VsOutput* tri[3] = {&a, &b, &c};
  unsigned outside_all = 0x3F, outside_any = 0;
  for (const VsOutput* v : tri) {
    unsigned code = 0;
    for (int p = 0; p < 6; ++p)
      if (!(Distance(*v, p) >= 0.0f)) code |= 1u << p;  // NaN counts as outside
    outside_all &= code;
    outside_any |= code;
  }
  if (outside_all) return;
  // Each plane adds at most one vertex to a convex polygon.
  VsOutput buf[2][9];
  int n = 3;
  for (int i = 0; i < 3; ++i) buf[0][i] = *tri[i];
  int cur = 0;
  for (int p = 0; p < 6 && outside_any; ++p) {
    if (!(outside_any & (1u << p))) continue;
    int m = 0;
    const VsOutput* in = buf[cur];
    VsOutput* dst = buf[cur ^ 1];
    for (int i = 0; i < n; ++i) {
      const VsOutput& s = in[i];
      const VsOutput& e = in[(i + 1) % n];
      float ds = Distance(s, p), de = Distance(e, p);
      const bool s_in = ds >= 0.0f, e_in = de >= 0.0f;
      if (s_in) dst[m++] = s;
      if (s_in != e_in && m < 9) Lerp(s, e, ds / (ds - de), &dst[m++]);
    }
    cur ^= 1;
    n = m;
    if (n < 3) return;
  }
  const VsOutput* poly = buf[cur];
  for (int i = 0; i < n; ++i)
    if (!(poly[i].position[3] > 0.0f)) return;  // only a point at the eye has w = 0 inside the volume
  Raster3dVertex first = Project(poly[0], viewport), prev = Project(poly[1], viewport);
  for (int i = 2; i < n; ++i) {
    Raster3dVertex next = Project(poly[i], viewport);
    out->push_back(first);
    out->push_back(prev);
    out->push_back(next);
    prev = next;
  }
}

}  // namespace pf
