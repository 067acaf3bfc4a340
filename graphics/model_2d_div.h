// qn2DDivModel: a textured plane in the form that is drawn. The source mesh's
// transformed triangles are cut along the cell grid of the texture tiles;
// each piece samples one tile, with texture coordinates inside that tile
// taken from the screen position the piece covers. Callers may also hand
// ready-made pieces in (then the model has no source).
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/model_2d.h"

// One vertex of a textured piece: position, ARGB colour and the texture
// coordinates within the piece's tile (0 to 1 across the tile).
struct qnPieceVertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};

// The 80-byte textured piece, also the layout in which callers hand in
// ready-made textured triangles.
struct qnTexturedPiece {
  int32_t source_index;  // triangle of the source mesh it was cut from
  int32_t tile_index;    // -1: no tile (texture coordinates 0)
  qnPieceVertex v[3];
};
static_assert(sizeof(qnTexturedPiece) == 80);

// The cell grid a textured mesh is cut along, and the tiles the cells belong
// to. A tile holds (tile width / cell width) x (tile height / cell height)
// cells.
struct qnCellGrid {
  int32_t tile_width = 0, tile_height = 0;
  int32_t cells_across = 0, cells_down = 0;
  int32_t cell_width = 0, cell_height = 0;
  int32_t tiles_across = 0, tiles_down = 0;
};

class qn2DDivModel : public qnModelBase {
 public:
  // Keeps every byte count of the piece blocks within 32 bits.
  static constexpr uint32_t kMaxPieces = 0x7FFFFFFFu / 80u;

  qn2DDivModel() = default;
  ~qn2DDivModel() override = default;
  qn2DDivModel(const qn2DDivModel&) = delete;
  qn2DDivModel& operator=(const qn2DDivModel&) = delete;

  // Stores the source (not owned); with a grid set, cuts at once and clears
  // the source's changed flag. 1.
  int SetSource(qn2DModel* source);
  // Stores the grid and derives the tiles across and down; cuts at once when
  // a source is set. 0, storing nothing, for a size of 0 or less or a cell
  // larger than its tile.
  int SetGrid(int32_t tile_width, int32_t tile_height, int32_t cells_across, int32_t cells_down, int32_t cell_width,
              int32_t cell_height);
  const qnCellGrid& Grid() const { return grid_; }
  // Replaces the pieces with copies of the given ones and drops the source.
  // 0 for no pieces or too many.
  int SetTriangles(uint32_t count, const qnTexturedPiece* pieces);
  // Cuts again when the source changed since the last cut (and marks this
  // model changed); 1 when it did.
  int UpdateCut();
  // Re-cuts first when the source changed. Copies the piece transformed (or
  // from the cache while nothing changed and no per-vertex callback is set).
  // 0 without pieces or out, or for an index outside the pieces.
  int GetTriangle(int32_t index, qnTexturedPiece* out);
  // Stores both and always marks the model changed and its area changed.
  void SetFlatColor(int enable, uint32_t color);
  int GetFlatColor(uint32_t* color) const;
  // Source triangles of the last cut.
  uint32_t GetSourceTriangleCount() const { return source_triangles_; }
  // Zeroes the transformed-piece cache and marks the model changed (the
  // screen mapping changed under it).
  void InvalidateCache();

  int GetBoundingRect(pf::RECT* rect) override;

  uint32_t PieceCount() const { return static_cast<uint32_t>(pieces_.size()); }
  qn2DModel* Source() const { return source_; }
  // The stored (untransformed) pieces.
  const qnTexturedPiece* Pieces() const { return pieces_.data(); }

 private:
  void Cut();
  // Cuts one transformed source triangle into scratch_; false when the
  // pieces would exceed kMaxPieces.
  bool CutTriangle(const qn2DVertex triangle[3], int32_t source_index);
  void TransformPiece(const qnTexturedPiece& piece, qnTexturedPiece* out) const;

  std::vector<qnTexturedPiece> pieces_;
  std::vector<qnTexturedPiece> cache_;
  std::vector<qnTexturedPiece> scratch_;
  qn2DModel* source_ = nullptr;
  qnCellGrid grid_;
  int32_t flat_color_on_ = 0;
  uint32_t flat_color_ = 0xFFFFFFFFu;
  uint32_t source_triangles_ = 0;
};
