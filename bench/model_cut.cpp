// The cut of full-screen image planes that move every frame: a 1280 x 720
// plane turned by 30 degrees about its centre, cut along 128-pixel cells of
// 256-pixel tiles (the grid of a device without a guard band), for 1 and 10
// planes; pieces per second and time per re-cut. The reference clips the
// same triangles against the same cells with a plain Sutherland-Hodgman
// clipper, the textbook way to do this work.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "graphics/model_2d_div.h"

namespace {

// Measures how fast rotated planes are cut into grid cells, by the engine and by a simple clipper.
// MakePlane ties a two-triangle mesh to a cutter; the engine benchmark moves the mesh and then
// asks for a triangle, which makes the cutter work again. The reference transforms the triangles
// once before timing and passes them through four half-plane clips per cell. Both report pieces
// per second.
constexpr int kWidth = 1280, kHeight = 720, kTile = 256, kCell = 128;
// 5 x 3 tiles of 256 cover 1280 x 768; each tile holds 2 x 2 cells.
constexpr int kCellsAcross = 5 * 2, kCellsDown = 3 * 2;

// The cut is given the address of the mesh beside it, so a Plane must stay where it was built;
// holding it by unique_ptr lets the vector grow without moving it.
struct Plane {
  qn2DModel mesh;
  qn2DDivModel cut;
};

std::unique_ptr<Plane> MakePlane() {
  auto plane = std::make_unique<Plane>();
  plane->mesh.Allocate(2);
  const float w = kWidth, h = kHeight;
  qn2DVertex first[3] = {{0, 0, 0, ~0u}, {w, 0, 0, ~0u}, {w, h, 0, ~0u}};
  qn2DVertex second[3] = {{0, 0, 0, ~0u}, {0, h, 0, ~0u}, {w, h, 0, ~0u}};
  plane->mesh.SetTriangle(0, first);
  plane->mesh.SetTriangle(1, second);
  // The origin is the plane's own centre, so the turn of pi / 6 leaves that point fixed.
  pf::Vector4 origin{w / 2, h / 2, 5000, 1}, rotation{0, 0, std::numbers::pi_v<float> / 6, 1};
  plane->mesh.SetOrigin(&origin);
  plane->mesh.SetRotation(&rotation);
  plane->cut.SetGrid(kTile, kTile, kCellsAcross, kCellsDown, kCell, kCell);
  plane->cut.SetSource(&plane->mesh);
  return plane;
}

void BM_RecutMovingPlanes(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<Plane>> planes;
  for (int i = 0; i < count; ++i) planes.push_back(MakePlane());
  int64_t pieces = 0;
  float shift = 0;
  for (auto _ : state) {
    // Steps through 1 to 9 and then 0, so every pass gives the mesh a new translation and the cut
    // of the pass before cannot serve again.
    shift = shift > 8 ? 0 : shift + 1;
    for (auto& plane : planes) {
      pf::Vector4 translation{kWidth / 2 + shift, kHeight / 2 + shift, 0, 1};
      plane->mesh.SetTranslation(&translation);
      qnTexturedPiece piece;
      benchmark::DoNotOptimize(plane->cut.GetTriangle(0, &piece));  // triggers the re-cut
      pieces += plane->cut.PieceCount();
    }
  }
  state.counters["pieces/s"] = benchmark::Counter(static_cast<double>(pieces), benchmark::Counter::kIsRate);
  state.counters["pieces/plane"] = static_cast<double>(planes[0]->cut.PieceCount());
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RecutMovingPlanes)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

using Polygon = std::vector<std::pair<float, float>>;

// Keeps the part of a polygon on one side of an axis-parallel line, walking its edges in order and
// closing from the last point to the first. Points on the bound count as inside. The result is
// cleared first, so in and out must be different polygons; an empty input gives an empty result.
void ClipHalfPlane(const Polygon& in, Polygon* out, int axis, float bound, bool keep_above) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    const auto& a = in[i];
    const auto& b = in[(i + 1) % in.size()];
    float ca = axis == 0 ? a.first : a.second, cb = axis == 0 ? b.first : b.second;
    bool ia = keep_above ? ca >= bound : ca <= bound, ib = keep_above ? cb >= bound : cb <= bound;
    if (ia) out->push_back(a);
    if (ia != ib) {
      // The ends lie on different sides, so cb - ca is not zero. An edge from 100 to 200 against
      // bound 128 gives t = 0.28.
      float t = (bound - ca) / (cb - ca);
      out->push_back({a.first + t * (b.first - a.first), a.second + t * (b.second - a.second)});
    }
  }
}

void BM_SutherlandHodgmanReference(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto plane = MakePlane();
  std::vector<Polygon> triangles;
  for (int t = 0; t < 2; ++t) {
    qn2DVertex v[3];
    plane->mesh.GetTransformedTriangle(v, t, 1);
    triangles.push_back({{v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[2].x, v[2].y}});
  }
  Polygon a, b;
  std::vector<float> out;
  int64_t pieces = 0;
  for (auto _ : state) {
    for (int p = 0; p < count; ++p) {
      out.clear();
      for (const Polygon& triangle : triangles) {
        for (int r = 0; r < kCellsDown; ++r)
          for (int c = 0; c < kCellsAcross; ++c) {
            // Left, right, top and bottom bounds in turn, with a and b swapping roles so that no
            // call reads the polygon it writes; the result ends in b.
            ClipHalfPlane(triangle, &a, 0, float(c * kCell), true);
            ClipHalfPlane(a, &b, 0, float((c + 1) * kCell), false);
            ClipHalfPlane(b, &a, 1, float(r * kCell), true);
            ClipHalfPlane(a, &b, 1, float((r + 1) * kCell), false);
            // Splits the convex remainder into a fan around its first point: five points give
            // three pieces, and fewer than three give none.
            for (size_t i = 1; i + 1 < b.size(); ++i) {
              out.insert(out.end(),
                         {b[0].first, b[0].second, b[i].first, b[i].second, b[i + 1].first, b[i + 1].second});
              ++pieces;
            }
          }
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["pieces/s"] = benchmark::Counter(static_cast<double>(pieces), benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SutherlandHodgmanReference)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
