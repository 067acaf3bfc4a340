// Cutting a source mesh along the cell grid of the texture tiles.
#include <algorithm>
#include <cmath>

#include "graphics/geometry_2d.h"
#include "graphics/model_2d_div.h"

namespace {

// Truncation toward zero into 64 bits; values far outside any grid saturate
// (they meet no cell either way).
int64_t TruncateWide(float v) {
  constexpr float kLimit = 1099511627776.0f;  // 2^40
  if (v > kLimit) return static_cast<int64_t>(kLimit);
  if (v < -kLimit) return -static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(v);
}

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

bool qn2DDivModel::CutTriangle(const qn2DVertex triangle[3], int32_t source_index) {
  pf::Vector4 points[3];
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(triangle[i].x) || !std::isfinite(triangle[i].y)) return true;
    points[i] = {triangle[i].x, triangle[i].y, triangle[i].z, 1.0f};
  }
  pf::Vector4 bounds[2] = {};
  qn::TriangleBounds(points, bounds);
  // The box is truncated toward zero; cells that merely touch it do not meet it.
  const int64_t left = TruncateWide(bounds[0].x), top = TruncateWide(bounds[0].y);
  const int64_t right = TruncateWide(bounds[1].x), bottom = TruncateWide(bounds[1].y);
  const int64_t cw = grid_.cell_width, ch = grid_.cell_height;
  const int64_t grid_right = cw * grid_.cells_across, grid_bottom = ch * grid_.cells_down;
  if (left >= right || top >= bottom) return true;
  if (left >= grid_right || right <= 0 || top >= grid_bottom || bottom <= 0) return true;
  const int64_t row_first = std::max<int64_t>(0, FloorDiv(top, ch));
  const int64_t row_last = std::min<int64_t>(grid_.cells_down - 1, FloorDiv(bottom - 1, ch));
  const int64_t column_first = std::max<int64_t>(0, FloorDiv(left, cw));
  const int64_t column_last = std::min<int64_t>(grid_.cells_across - 1, FloorDiv(right - 1, cw));
  const int32_t cells_per_tile_x = grid_.tile_width / grid_.cell_width;
  const int32_t cells_per_tile_y = grid_.tile_height / grid_.cell_height;
  const uint32_t color = triangle[0].color;
  const float tile_w = static_cast<float>(grid_.tile_width), tile_h = static_cast<float>(grid_.tile_height);

  for (int64_t r = row_first; r <= row_last; ++r) {
    for (int64_t c = column_first; c <= column_last; ++c) {
      const float x0 = static_cast<float>(c * cw), x1 = static_cast<float>((c + 1) * cw);
      const float y0 = static_cast<float>(r * ch), y1 = static_cast<float>((r + 1) * ch);
      const pf::Vector4 quad[4] = {{x0, y0, 0, 1}, {x1, y0, 0, 1}, {x1, y1, 0, 1}, {x0, y1, 0, 1}};
      pf::Vector4 polygon[qn::kMaxClipPoints];
      const int count = qn::ClipTriangleToQuad(polygon, points, quad);
      if (count < 3) continue;
      const int32_t tile = static_cast<int32_t>((r / cells_per_tile_y) * grid_.tiles_across + c / cells_per_tile_x);
      const int32_t tile_column = grid_.tiles_across > 0 ? tile % grid_.tiles_across : 0;
      const int32_t tile_row = grid_.tiles_across > 0 ? tile / grid_.tiles_across : 0;
      const float tile_x = static_cast<float>(tile_column) * tile_w, tile_y = static_cast<float>(tile_row) * tile_h;
      for (int i = 1; i + 1 < count; ++i) {
        if (scratch_.size() >= kMaxPieces) return false;
        qnTexturedPiece piece;
        piece.source_index = source_index;
        piece.tile_index = tile;
        const pf::Vector4* corners[3] = {&polygon[0], &polygon[i], &polygon[i + 1]};
        for (int v = 0; v < 3; ++v)
          piece.v[v] = {corners[v]->x,
                        corners[v]->y,
                        0.0f,
                        color,
                        (corners[v]->x - tile_x) / tile_w,
                        (corners[v]->y - tile_y) / tile_h};
        scratch_.push_back(piece);
      }
    }
  }
  return true;
}

void qn2DDivModel::Cut() {
  if (!source_ || grid_.cell_width <= 0) return;
  const pf::Vector4 translation = *source_->GetTranslation(nullptr);
  // One pass collects the pieces into a scratch list that keeps its memory
  // between cuts; the blocks are then sized from what was actually produced,
  // so they can never be overrun whatever the source delivers.
  scratch_.clear();
  int32_t k = 0;
  qn2DVertex triangle[3];
  while (source_->GetTransformedTriangle(triangle, k, 1)) {
    bool room = CutTriangle(triangle, k);
    ++k;
    if (!room) break;
  }
  // Pieces are stored relative to the source's translation; the plane
  // manager adds it back when it places the plane.
  for (qnTexturedPiece& piece : scratch_) {
    for (qnPieceVertex& v : piece.v) {
      v.x -= translation.x;
      v.y -= translation.y;
    }
  }
  pieces_.assign(scratch_.begin(), scratch_.end());
  cache_.assign(pieces_.size(), qnTexturedPiece{});
  source_triangles_ = static_cast<uint32_t>(k);
  changed_ = 1;
}
