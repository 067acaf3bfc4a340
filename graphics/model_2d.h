// qn2DModel: a triangle mesh with a colour per vertex. It is an untextured
// plane on its own and the source shape that a tile-split model cuts into
// textured pieces.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/model_base.h"

// One mesh vertex: 16 bytes, as KX2 files and callers store them.
struct qn2DVertex {
  float x, y, z;
  uint32_t color;  // ARGB
};
static_assert(sizeof(qn2DVertex) == 16);

class qn2DModel : public qnModelBase {
 public:
  // Most triangles one model holds; keeps every byte count within 32 bits.
  static constexpr uint32_t kMaxTriangles = 0x7FFFFFFFu / 48u;

  qn2DModel() = default;
  ~qn2DModel() override = default;
  qn2DModel(const qn2DModel&) = delete;
  qn2DModel& operator=(const qn2DModel&) = delete;

  // Allocates the vertices (contents undefined until set) and the cache. 0
  // when they already exist, for 0 or too many triangles, or when memory runs
  // out.
  int Allocate(uint32_t triangle_count);
  // 0 without vertices or for an index outside the mesh; marks the model
  // changed.
  int SetTriangle(int32_t index, const qn2DVertex vertices[3]);
  // With use_cache 0 copies the stored triangle. With use_cache 1 copies the
  // cached transformed triangle while the model is unchanged, else transforms
  // it (into out and the cache). 0 without vertices or out, or for an index
  // outside the mesh.
  int GetTransformedTriangle(qn2DVertex out[3], int32_t index, int use_cache);
  // Changing the enable state or colour marks the model changed and its area
  // changed. Returns nothing; GetFlatColor returns the enable state.
  void SetFlatColor(int enable, uint32_t color);
  int GetFlatColor(uint32_t* color) const;

  int GetBoundingRect(pf::RECT* rect) override;

  uint32_t TriangleCount() const { return triangle_count_; }
  uint32_t VertexCount() const { return triangle_count_ * 3; }
  uint32_t ByteSize() const { return triangle_count_ * 48; }
  bool HasVertices() const { return vertices_ != nullptr; }

 private:
  void TransformTriangle(qn2DVertex out[3], int32_t index, bool number_vertices) const;
  bool ValidIndex(int32_t index) const;

  std::unique_ptr<qn2DVertex[]> vertices_;
  std::unique_ptr<qn2DVertex[]> cache_;
  uint32_t triangle_count_ = 0;
  int32_t flat_color_on_ = 0;
  uint32_t flat_color_ = 0xFFFFFFFFu;
};
