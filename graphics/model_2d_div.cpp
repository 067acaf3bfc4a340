/*
 * Holds textured triangles, cut from a source mesh or handed in ready-made, and delivers them
 * through the base class's transform. Source and grid may be set in either order; the cut runs
 * once both are present. pieces_ and cache_ run parallel, one slot per piece. While changed_ is
 * set, readers transform afresh; nothing here clears it, so that is left to the model's user.
 */
#include "graphics/model_2d_div.h"

#include <algorithm>

int qn2DDivModel::SetSource(qn2DModel* source) {
  source_ = source;
  // SetGrid stores all sizes or none, so a positive cell width proves the whole grid usable.
  if (source_ && grid_.cell_width > 0) {
    Cut();
    source_->ClearChanged();
  }
  return 1;
}

int qn2DDivModel::SetGrid(int32_t tile_width, int32_t tile_height, int32_t cells_across, int32_t cells_down,
                          int32_t cell_width, int32_t cell_height) {
  // The tile index divides by the cells per tile: a zero or negative size, or
  // a cell larger than its tile, has no meaning and would divide by zero.
  if (tile_width <= 0 || tile_height <= 0 || cells_across <= 0 || cells_down <= 0 || cell_width <= 0 ||
      cell_height <= 0 || cell_width > tile_width || cell_height > tile_height)
    return 0;
  grid_.tile_width = tile_width;
  grid_.tile_height = tile_height;
  grid_.cells_across = cells_across;
  grid_.cells_down = cells_down;
  grid_.cell_width = cell_width;
  grid_.cell_height = cell_height;
  // With tiles 256 wide and cells 128 wide, a tile spans 2 cells, so 8 cells across make 4 tiles.
  grid_.tiles_across = cells_across / (tile_width / cell_width);
  grid_.tiles_down = cells_down / (tile_height / cell_height);
  if (source_) Cut();
  return 1;
}

int qn2DDivModel::SetTriangles(uint32_t count, const qnTexturedPiece* pieces) {
  if (count == 0 || count > kMaxPieces || !pieces) return 0;
  pieces_.assign(pieces, pieces + count);
  cache_.assign(pieces, pieces + count);
  // With a source still set, UpdateCut could overwrite these pieces with a new cut.
  source_ = nullptr;
  // The cache holds untransformed pieces: it must not be trusted before the
  // first transform.
  changed_ = 1;
  return 1;
}

void qn2DDivModel::TransformPiece(const qnTexturedPiece& piece, qnTexturedPiece* out) const {
  const pf::Vector4* origin = GetOrigin(nullptr);
  const pf::Vector4* translation = GetTranslation(nullptr);
  out->source_index = piece.source_index;
  out->tile_index = piece.tile_index;
  for (int i = 0; i < 3; ++i) {
    const qnPieceVertex& v = piece.v[i];
    // The depth translation enters before the matrix, the x and y translation after it. With an
    // identity matrix, origin x 10 and translation x 100, a vertex at x 30 becomes 20, then 119.5.
    pf::Vector4 p{v.x - origin->x, v.y - origin->y, v.z + translation->z, 1.0f};
    TransformRelative(&p, 1, piece.source_index);
    // Pre-transformed vertices sample texel centres at pixel centres only
    // when shifted by half a pixel.
    out->v[i] = {p.x + translation->x - 0.5f,
                 p.y + translation->y - 0.5f,
                 p.z,
                 flat_color_on_ ? flat_color_ : v.color,
                 v.u,
                 v.v};
  }
}

int qn2DDivModel::UpdateCut() {
  if (!source_ || !source_->IsChanged()) return 0;
  Cut();
  source_->ClearChanged();
  changed_ = 1;
  return 1;
}

int qn2DDivModel::GetTriangle(int32_t index, qnTexturedPiece* out) {
  UpdateCut();
  if (pieces_.empty() || !out || index < 0 || static_cast<size_t>(index) >= pieces_.size()) return 0;
  const size_t i = static_cast<size_t>(index);
  if (!cache_.empty() && !changed_ && !VertexCallback()) {
    *out = cache_[i];
    return 1;
  }
  TransformPiece(pieces_[i], out);
  // Filling one slot must not clear changed_, since other slots may still be stale.
  if (!cache_.empty()) cache_[i] = *out;
  return 1;
}

void qn2DDivModel::SetFlatColor(int enable, uint32_t color) {
  flat_color_on_ = enable ? 1 : 0;
  flat_color_ = color;
  changed_ = 1;
  MarkAreaChanged();
}

int qn2DDivModel::GetFlatColor(uint32_t* color) const {
  if (color) *color = flat_color_;
  return flat_color_on_;
}

void qn2DDivModel::InvalidateCache() {
  std::fill(cache_.begin(), cache_.end(), qnTexturedPiece{});
  changed_ = 1;
}

// Extends the given rectangle without resetting it, so pass an empty one to get this model's
// bounds alone.
int qn2DDivModel::GetBoundingRect(pf::RECT* rect) {
  if (pieces_.empty() || !rect) return 0;
  const bool cached = !cache_.empty() && !changed_ && !VertexCallback();
  for (size_t i = 0; i < pieces_.size(); ++i) {
    qnTexturedPiece transformed;
    if (cached) {
      transformed = cache_[i];
    } else {
      TransformPiece(pieces_[i], &transformed);
    }
    for (const qnPieceVertex& v : transformed.v) qn::UnitePixel(rect, v.x, v.y);
  }
  return 1;
}
