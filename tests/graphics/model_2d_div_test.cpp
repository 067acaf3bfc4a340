/*
 * Checks how a triangle model is cut along a grid of cells into textured pieces, and how those
 * pieces are read back. The tests fill a source model, set the grid, attach the source and then
 * read either the stored pieces, which are relative to the source's translation, or GetTriangle,
 * which applies origin, scale, translation and a half-pixel shift. One test sets pieces by hand
 * with no source. The closing property test compares the cut area of random triangles with that of
 * an independent polygon clipper.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "graphics/model_2d_div.h"

namespace {

// Tiles of 64 x 64 split into cells of 32 x 32: 8 x 6 cells, 4 x 3 tiles.
constexpr int kTile = 64, kCell = 32, kCellsAcross = 8, kCellsDown = 6;

// A fatal assertion returns from the function it stands in, so a failure here ends this helper but
// not the calling test. The grid covers 256 x 192 pixels.
void SetTestGrid(qn2DDivModel* model) {
  ASSERT_EQ(model->SetGrid(kTile, kTile, kCellsAcross, kCellsDown, kCell, kCell), 1);
}

void FillTriangles(qn2DModel* model, const std::vector<std::array<qn2DVertex, 3>>& triangles) {
  ASSERT_EQ(model->Allocate(static_cast<uint32_t>(triangles.size())), 1);
  for (size_t i = 0; i < triangles.size(); ++i)
    ASSERT_EQ(model->SetTriangle(static_cast<int32_t>(i), triangles[i].data()), 1);
}

// The two triangles share the diagonal from (x, y) to (x + w, y + h), so their areas add up to w *
// h without overlap.
std::vector<std::array<qn2DVertex, 3>> Rectangle(float x, float y, float w, float h, uint32_t color = 0xFFFFFFFFu) {
  return {{{{x, y, 0, color}, {x + w, y, 0, color}, {x + w, y + h, 0, color}}},
          {{{x, y, 0, color}, {x, y + h, 0, color}, {x + w, y + h, 0, color}}}};
}

// Half the cross product of two edges; fabs makes the result independent of the winding, which
// differs between the two triangles of Rectangle.
double PieceArea(const qnTexturedPiece& p) {
  double ax = p.v[1].x - p.v[0].x, ay = p.v[1].y - p.v[0].y;
  double bx = p.v[2].x - p.v[0].x, by = p.v[2].y - p.v[0].y;
  return std::fabs(ax * by - ay * bx) / 2;
}

std::vector<qnTexturedPiece> StoredPieces(const qn2DDivModel& model) {
  return std::vector<qnTexturedPiece>(model.Pieces(), model.Pieces() + model.PieceCount());
}

TEST(Model2DDiv, CellSizedRectangleGivesTwoPiecesOnItsTile) {
  // A tile-sized cell grid: the rectangle covers tile (1, 1) exactly.
  qn2DModel source;
  FillTriangles(&source, Rectangle(64, 64, 64, 64, 0xFF00FF00u));
  qn2DDivModel div;
  // With one cell per tile no cell border crosses the rectangle, so each source triangle comes out
  // as one piece.
  ASSERT_EQ(div.SetGrid(64, 64, 4, 3, 64, 64), 1);
  EXPECT_EQ(div.Grid().tiles_across, 4);
  EXPECT_EQ(div.Grid().tiles_down, 3);
  div.SetSource(&source);
  EXPECT_EQ(source.IsChanged(), 0) << "the cut takes the source's change";
  ASSERT_EQ(div.PieceCount(), 2u);
  EXPECT_EQ(div.GetSourceTriangleCount(), 2u);
  double area = 0;
  for (const qnTexturedPiece& p : StoredPieces(div)) {
    // Tiles are numbered row by row: row * tiles_across + column.
    EXPECT_EQ(p.tile_index, 1 * 4 + 1);
    area += PieceArea(p);
    for (const qnPieceVertex& v : p.v) {
      // The corners lie on tile corners, so u is (64 - 64) / 64 = 0 or (128 - 64) / 64 = 1.
      EXPECT_TRUE(v.u == 0.0f || v.u == 1.0f) << v.u;
      EXPECT_TRUE(v.v == 0.0f || v.v == 1.0f) << v.v;
      EXPECT_FLOAT_EQ(v.z, 0);
      EXPECT_EQ(v.color, 0xFF00FF00u);
    }
  }
  EXPECT_DOUBLE_EQ(area, 64.0 * 64.0);
}

TEST(Model2DDiv, RectangleStraddlingATileBorderCarriesBothTiles) {
  qn2DModel source;
  FillTriangles(&source, Rectangle(40, 10, 48, 20));  // x 40..88 crosses the tile border at 64
  qn2DDivModel div;
  SetTestGrid(&div);
  div.SetSource(&source);
  std::set<int> tiles;
  double area = 0;
  for (const qnTexturedPiece& p : StoredPieces(div)) {
    tiles.insert(p.tile_index);
    area += PieceArea(p);
    // Texture coordinates restart in each tile: a cut point at x = 64 has u = 1 in tile 0 but u =
    // 0 in tile 1, so u must be checked against the piece's own tile.
    const float tile_x = static_cast<float>((p.tile_index % 4) * kTile);
    for (const qnPieceVertex& v : p.v) {
      EXPECT_NEAR(v.u, (v.x - tile_x) / kTile, 1e-6);
      EXPECT_GE(v.u, 0);
      EXPECT_LE(v.u, 1);
    }
  }
  EXPECT_EQ(tiles, (std::set<int>{0, 1}));
  EXPECT_NEAR(area, 48.0 * 20.0, 1e-3);
}

TEST(Model2DDiv, SmallTrianglesAndSlivers) {
  qn2DModel inside;
  FillTriangles(&inside, {{{{3, 3, 9, 0xFF0000FFu}, {20, 5, 9, 0xFF00FF00u}, {8, 25, 9, 0xFFFF0000u}}}});
  qn2DDivModel div;
  SetTestGrid(&div);
  div.SetSource(&inside);
  ASSERT_EQ(div.PieceCount(), 1u) << "a triangle inside one cell is one piece";
  // The source corners have three different colours, so a piece that kept per-corner colours would
  // fail here or at another corner.
  EXPECT_EQ(div.Pieces()[0].v[2].color, 0xFF0000FFu) << "the first vertex's colour for all three";
  EXPECT_EQ(div.Pieces()[0].tile_index, 0);

  // Bounding box from 5.2 to 5.9 truncates to zero width: nothing is cut.
  qn2DModel sliver;
  // Both 5.2 and 5.9 truncate to 5. The triangle still counts as a source triangle although it
  // yields no piece.
  FillTriangles(&sliver, {{{{5.2f, 1, 0, 0}, {5.9f, 1, 0, 0}, {5.5f, 30, 0, 0}}}});
  qn2DDivModel thin;
  SetTestGrid(&thin);
  thin.SetSource(&sliver);
  EXPECT_EQ(thin.PieceCount(), 0u);
  EXPECT_EQ(thin.GetSourceTriangleCount(), 1u);
  qnTexturedPiece out;
  EXPECT_EQ(thin.GetTriangle(0, &out), 0);

  // Off the grid altogether.
  qn2DModel outside;
  FillTriangles(&outside, Rectangle(-50, -50, 40, 40));
  qn2DDivModel none;
  SetTestGrid(&none);
  none.SetSource(&outside);
  EXPECT_EQ(none.PieceCount(), 0u);
}

TEST(Model2DDiv, PiecesAreRelativeToTheSourceTranslationAndRecutLazily) {
  qn2DModel source;
  FillTriangles(&source, Rectangle(0, 0, 32, 32));
  pf::Vector4 translation{64, 32, 0, 1};
  source.SetTranslation(&translation);
  qn2DDivModel div;
  SetTestGrid(&div);
  div.SetSource(&source);
  // Cut at the translated place (tile (1, 0), cell (2, 1)), stored minus the translation.
  ASSERT_EQ(div.PieceCount(), 2u);
  for (const qnTexturedPiece& p : StoredPieces(div)) {
    EXPECT_EQ(p.tile_index, 1);
    for (const qnPieceVertex& v : p.v) {
      EXPECT_TRUE(v.x == 0 || v.x == 32);
      // Adding the translation's 32 gives the grid position: y = 0 maps to v = 0.5 and y = 32 to v
      // = 1, the lower half of the tile.
      EXPECT_FLOAT_EQ(v.v, (v.y + 32) / kTile);
    }
  }
  qnTexturedPiece out;
  ASSERT_EQ(div.GetTriangle(0, &out), 1);
  // The half-pixel shift of pre-transformed vertices.
  EXPECT_FLOAT_EQ(std::min({out.v[0].x, out.v[1].x, out.v[2].x}), -0.5f);

  // Moving the source re-cuts on the next read.
  pf::Vector4 moved{200, 100, 0, 1};
  source.SetTranslation(&moved);
  // Clearing the flag before the read means that the 1 expected below comes from the re-cut, which
  // also takes the source's change.
  div.ClearChanged();
  ASSERT_EQ(div.GetTriangle(0, &out), 1);
  EXPECT_EQ(source.IsChanged(), 0);
  EXPECT_EQ(div.IsChanged(), 1);
  // The moved rectangle spans y 100 to 132 and crosses the tile border at 128, so there are also
  // pieces on tile 2 * 4 + 3 = 11. Piece 0 comes from the upper tile.
  EXPECT_EQ(out.tile_index, 1 * 4 + 3);  // (200, 100) lies in tile (3, 1)
  EXPECT_EQ(div.GetTriangle(static_cast<int32_t>(div.PieceCount()), &out), 0);
  EXPECT_EQ(div.GetTriangle(-1, &out), 0);
  EXPECT_EQ(div.GetTriangle(0, nullptr), 0);
}

TEST(Model2DDiv, PieceTransformCallbackAndFlatColour) {
  qnTexturedPiece pieces[1] = {{7,
                                2,
                                {{10, 10, 0, 0xFF123456u, 0.1f, 0.2f},
                                 {20, 10, 0, 0xFF123456u, 0.3f, 0.2f},
                                 {10, 20, 0, 0xFF123456u, 0.1f, 0.4f}}}};
  qn2DDivModel div;
  EXPECT_EQ(div.SetTriangles(0, pieces), 0);
  // The array holds a single piece, so this call relies on the count being refused before the
  // pieces are read.
  EXPECT_EQ(div.SetTriangles(qn2DDivModel::kMaxPieces + 1, pieces), 0);
  ASSERT_EQ(div.SetTriangles(1, pieces), 1);
  EXPECT_EQ(div.Source(), nullptr);
  // The origin's z of 5000 has no part in the result, and the translation's z is added before
  // scaling, whereas x and y are scaled first and translated afterwards.
  pf::Vector4 origin{10, 10, 5000, 1}, translation{100, 200, 3, 1}, scale{2, 2, 2, 1};
  div.SetOrigin(&origin);
  div.SetTranslation(&translation);
  div.SetScale(&scale);
  div.SetFlatColor(1, 0xFFFFFFFFu);
  qnTexturedPiece out;
  ASSERT_EQ(div.GetTriangle(0, &out), 1);
  EXPECT_EQ(out.source_index, 7);
  EXPECT_EQ(out.tile_index, 2);
  // (20, 10) - origin = (10, 0); scaled (20, 0), z (0 + 3) * 2; + (100, 200) - 0.5.
  EXPECT_FLOAT_EQ(out.v[1].x, 119.5f);
  EXPECT_FLOAT_EQ(out.v[1].y, 199.5f);
  EXPECT_FLOAT_EQ(out.v[1].z, 6);
  EXPECT_EQ(out.v[1].color, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(out.v[1].u, 0.3f);

  struct Recorder {
    static int Answer(qnTaskBase*, int kind, pf::Vector4* v, int index) {
      // The callback gets the piece's source_index, 7, not its position 0 in the piece list. The
      // vertex arrives with the origin already subtracted: (20, 10) comes in as (10, 0), and the
      // added 1 makes y = 1.
      EXPECT_EQ(kind, 1);
      EXPECT_EQ(index, 7);
      v->y += 1;
      return 0;
    }
  };
  div.SetCallbacks(Recorder::Answer, nullptr, nullptr);
  div.ClearChanged();
  ASSERT_EQ(div.GetTriangle(0, &out), 1);
  EXPECT_FLOAT_EQ(out.v[1].x, 10 + 100 - 0.5f) << "callback 0: no scale, still translated";
  EXPECT_FLOAT_EQ(out.v[1].y, 1 + 200 - 0.5f);

  pf::RECT rect{};
  ASSERT_EQ(div.GetBoundingRect(&rect), 1);
  // The left edge of 99.5 becomes 99 in the integer rectangle.
  EXPECT_EQ(rect.left, 99);  // (10, 10) stays at the origin: 0 + 100 - 0.5
  div.InvalidateCache();
  EXPECT_EQ(div.IsChanged(), 1);
}

// Covers zero and negative sizes, a zero cell count and a cell wider than its tile. A refused grid
// must leave the model's grid unset, hence the cell width of 0 at the end.
TEST(Model2DDiv, BadGridsAreRefused) {
  qn2DDivModel div;
  struct Case {
    int tw, th, across, down, cw, ch;
  } cases[] = {{0, 64, 8, 6, 32, 32},  {64, 64, 8, 6, 0, 32},   {64, 64, 8, 6, 32, -1},
               {64, 64, 0, 6, 32, 32}, {64, 64, 8, 6, 128, 32}, {-64, 64, 8, 6, 32, 32}};
  for (const Case& c : cases) EXPECT_EQ(div.SetGrid(c.tw, c.th, c.across, c.down, c.cw, c.ch), 0);
  EXPECT_EQ(div.Grid().cell_width, 0);
}

// ---- property: the cut preserves area

using Polygon = std::vector<std::pair<double, double>>;

// Sutherland-Hodgman against one axis-aligned half plane.
Polygon ClipHalfPlane(const Polygon& in, int axis, double bound, bool keep_above) {
  Polygon out;
  auto coord = [axis](const std::pair<double, double>& p) { return axis == 0 ? p.first : p.second; };
  auto inside = [&](const std::pair<double, double>& p) { return keep_above ? coord(p) >= bound : coord(p) <= bound; };
  // Walks the closed outline, with the modulo joining the last corner to the first. Corners inside
  // are kept, and an edge that changes sides adds its crossing point. Points on the bound count as
  // inside, so neighbouring cells share their border.
  for (size_t i = 0; i < in.size(); ++i) {
    const auto& a = in[i];
    const auto& b = in[(i + 1) % in.size()];
    if (inside(a)) out.push_back(a);
    if (inside(a) != inside(b)) {
      // The two ends lie on different sides, so their coordinates differ and the divisor is not
      // zero. An edge from 0 to 10 with the bound at 4 gives t = 0.4.
      double t = (bound - coord(a)) / (coord(b) - coord(a));
      out.push_back({a.first + t * (b.first - a.first), a.second + t * (b.second - a.second)});
    }
  }
  return out;
}

// Shoelace formula over the closed outline. Repeated points, which clipping can produce when a
// corner lies on the bound, add nothing to the sum.
double PolygonArea(const Polygon& p) {
  double sum = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const auto& a = p[i];
    const auto& b = p[(i + 1) % p.size()];
    sum += a.first * b.second - b.first * a.second;
  }
  return std::fabs(sum) / 2;
}

// Clips against the four sides in turn; fewer than three remaining corners enclose no area.
double AreaInRect(const Polygon& triangle, double x0, double y0, double x1, double y1) {
  Polygon p = ClipHalfPlane(triangle, 0, x0, true);
  p = ClipHalfPlane(p, 0, x1, false);
  p = ClipHalfPlane(p, 1, y0, true);
  p = ClipHalfPlane(p, 1, y1, false);
  return p.size() < 3 ? 0.0 : PolygonArea(p);
}

// The flag records that piece corners stay within their tile and that u and v agree with their
// position. It starts true, so a triangle that yields no pieces passes with area 0.
struct CutResult {
  double area = 0;
  bool pieces_in_cells = true;
};

// Builds fresh models for each triangle so that no state carries over between trials. The source
// has no translation, so the stored coordinates are grid coordinates.
CutResult CutOne(const qn2DVertex (&triangle)[3]) {
  qn2DModel source;
  source.Allocate(1);
  source.SetTriangle(0, triangle);
  qn2DDivModel div;
  div.SetGrid(kTile, kTile, kCellsAcross, kCellsDown, kCell, kCell);
  div.SetSource(&source);
  CutResult result;
  for (const qnTexturedPiece& p : StoredPieces(div)) {
    result.area += PieceArea(p);
    const double tile_x = (p.tile_index % 4) * kTile, tile_y = (p.tile_index / 4) * kTile;
    for (const qnPieceVertex& v : p.v) {
      // Cut points are rounded floats and may land slightly beyond a border, so positions get a
      // thousandth of a pixel.
      const double slack = 1e-3;
      if (v.x < tile_x - slack || v.x > tile_x + kTile + slack || v.y < tile_y - slack ||
          v.y > tile_y + kTile + slack || std::fabs(v.u - (v.x - tile_x) / kTile) > 1e-5 ||
          std::fabs(v.v - (v.y - tile_y) / kTile) > 1e-5)
        result.pieces_in_cells = false;
    }
  }
  return result;
}

TEST(Model2DDivProperty, CutPreservesTheAreaOverTheGrid) {
  // The fixed seed repeats the same trials on each run, and the ranges reach past all four sides
  // of the 256 x 192 grid.
  std::mt19937 random(20261214);
  std::uniform_real_distribution<float> xs(-60.0f, 320.0f), ys(-60.0f, 250.0f);
  const double grid_w = kCell * kCellsAcross, grid_h = kCell * kCellsDown;
  for (int trial = 0; trial < 2000; ++trial) {
    // Half the triangles on whole pixels, where nothing may be lost; half
    // anywhere, where the cells meeting the truncated bounding box are cut.
    const bool whole = trial % 2 == 0;
    qn2DVertex triangle[3];
    Polygon polygon;
    for (qn2DVertex& v : triangle) {
      float x = xs(random), y = ys(random);
      if (whole) {
        x = std::round(x);
        y = std::round(y);
      }
      v = {x, y, 0, 0xFFFFFFFFu};
      polygon.push_back({x, y});
    }
    double expected = 0;
    if (whole) {
      // Truncation changes nothing for whole coordinates, so the whole grid can be clipped against
      // at once.
      expected = AreaInRect(polygon, 0, 0, grid_w, grid_h);
    } else {
      const double left = std::trunc(std::min({triangle[0].x, triangle[1].x, triangle[2].x}));
      const double right = std::trunc(std::max({triangle[0].x, triangle[1].x, triangle[2].x}));
      const double top = std::trunc(std::min({triangle[0].y, triangle[1].y, triangle[2].y}));
      const double bottom = std::trunc(std::max({triangle[0].y, triangle[1].y, triangle[2].y}));
      for (int r = 0; r < kCellsDown; ++r)
        for (int c = 0; c < kCellsAcross; ++c) {
          const double x0 = c * kCell, y0 = r * kCell;
          // A cell counts if the truncated box overlaps it by a nonzero width and height. A right
          // edge at 64.8 truncates to 64, so 64 < 64 fails for the cell starting there and its
          // 0.8-pixel strip is not expected.
          if (std::max(left, x0) < std::min(right, x0 + kCell) && std::max(top, y0) < std::min(bottom, y0 + kCell))
            expected += AreaInRect(polygon, x0, y0, x0 + kCell, y0 + kCell);
        }
    }
    CutResult cut = CutOne(triangle);
    // The fixed part covers an expected area of zero, and the relative part grows with float
    // error: an area of 10000 may differ by 0.101.
    ASSERT_NEAR(cut.area, expected, 1e-3 + expected * 1e-5)
        << "trial " << trial << ": (" << triangle[0].x << "," << triangle[0].y << ") (" << triangle[1].x << ","
        << triangle[1].y << ") (" << triangle[2].x << "," << triangle[2].y << ")";
    ASSERT_TRUE(cut.pieces_in_cells) << "trial " << trial;
  }
}

}  // namespace
