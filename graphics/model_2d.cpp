/*
 * Stores a triangle mesh and produces its transformed triangles, keeping a second array of the
 * same size as a cache. Allocate comes first, then SetTriangle fills the mesh. Edits to triangles
 * or the flat colour set changed_, which makes readers transform again instead of copying from the
 * cache; no method here clears that flag.
 */
#include "graphics/model_2d.h"

#include <new>

int qn2DModel::Allocate(uint32_t triangle_count) {
  // A model is allocated once; a second call fails and leaves the existing mesh alone.
  if (vertices_ || cache_ || triangle_count == 0 || triangle_count > kMaxTriangles) return 0;
  size_t vertex_count = static_cast<size_t>(triangle_count) * 3;
  vertices_.reset(new (std::nothrow) qn2DVertex[vertex_count]);
  if (!vertices_) return 0;
  // Without a cache the model still works; it transforms every time.
  cache_.reset(new (std::nothrow) qn2DVertex[vertex_count]);
  triangle_count_ = triangle_count;
  return 1;
}

bool qn2DModel::ValidIndex(int32_t index) const {
  // (index + 1) * 3 <= vertex count, in 64 bits: an empty mesh has no triangle.
  return index >= 0 && static_cast<uint64_t>(index) < triangle_count_;
}

int qn2DModel::SetTriangle(int32_t index, const qn2DVertex vertices[3]) {
  if (!vertices_ || !vertices || !ValidIndex(index)) return 0;
  for (int i = 0; i < 3; ++i) vertices_[static_cast<size_t>(index) * 3 + i] = vertices[i];
  changed_ = 1;
  return 1;
}

// Moves each vertex relative to the origin, transforms it and adds the translation; the origin is
// not added back. With origin x 50, a vertex at x 60 enters TransformRelative as 10. The origin
// shifts x and y only, never z.
void qn2DModel::TransformTriangle(qn2DVertex out[3], int32_t index, bool number_vertices) const {
  const pf::Vector4* origin = GetOrigin(nullptr);
  const pf::Vector4* translation = GetTranslation(nullptr);
  const qn2DVertex* source = &vertices_[static_cast<size_t>(index) * 3];
  for (int i = 0; i < 3; ++i) {
    pf::Vector4 p{source[i].x - origin->x, source[i].y - origin->y, source[i].z, 1.0f};
    // For vertex 1 of triangle 2 the number passed is 7 when vertices are numbered, otherwise 2.
    TransformRelative(&p, 3, number_vertices ? index * 3 + i : index);
    out[i] = {p.x + translation->x, p.y + translation->y, p.z + translation->z,
              flat_color_on_ ? flat_color_ : source[i].color};
  }
}

int qn2DModel::GetTransformedTriangle(qn2DVertex out[3], int32_t index, int use_cache) {
  if (!vertices_ || !out || !ValidIndex(index)) return 0;
  size_t first = static_cast<size_t>(index) * 3;
  // This path returns the raw mesh: neither the transform nor the flat colour is applied.
  if (!use_cache) {
    for (int i = 0; i < 3; ++i) out[i] = vertices_[first + i];
    return 1;
  }
  if (cache_ && !changed_) {
    for (int i = 0; i < 3; ++i) out[i] = cache_[first + i];
    return 1;
  }
  TransformTriangle(out, index, false);
  // changed_ stays set, because refreshing one triangle does not make the rest of the cache
  // current.
  if (cache_)
    for (int i = 0; i < 3; ++i) cache_[first + i] = out[i];
  return 1;
}

void qn2DModel::SetFlatColor(int enable, uint32_t color) {
  int32_t on = enable ? 1 : 0;
  // Compares the normalised state, so enabling with 5 after 1 in the same colour changes nothing.
  // Cached vertices contain the flat colour, hence the need to mark the model changed.
  if (on != flat_color_on_ || color != flat_color_) {
    MarkAreaChanged();
    changed_ = 1;
  }
  flat_color_on_ = on;
  flat_color_ = color;
}

int qn2DModel::GetFlatColor(uint32_t* color) const {
  if (color) *color = flat_color_;
  return flat_color_on_;
}

int qn2DModel::GetBoundingRect(pf::RECT* rect) {
  if (!vertices_ || !rect) return 0;
  bool cached = cache_ && !changed_;
  for (uint32_t t = 0; t < triangle_count_; ++t) {
    qn2DVertex transformed[3];
    if (cached) {
      for (int i = 0; i < 3; ++i) transformed[i] = cache_[static_cast<size_t>(t) * 3 + i];
    } else {
      // The bounding pass numbers the callback's vertices, not its triangles.
      TransformTriangle(transformed, static_cast<int32_t>(t), true);
    }
    // rect is not reset here, so what the caller puts in it goes into the union.
    for (const qn2DVertex& v : transformed) qn::UnitePixel(rect, v.x, v.y);
  }
  return 1;
}
