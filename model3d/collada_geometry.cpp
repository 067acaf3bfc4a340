// Meshes: polylists and triangle lists become primitive groups of at most
// 60000 corners, each with its own vertex buffer (position, normal, texture
// coordinate as present) and 16-bit index buffer.
#include <cstring>
#include <unordered_map>

#include "graphics/d3d_device.h"
#include "model3d/collada_reader.h"
#include "platform/gfx/d3d_types.h"

using Element = pf::ColladaElement;

namespace {

// One corner as indices into the three sources; corners equal in all three share one vertex.
struct MeshCorner {
  uint32_t position, normal, texcoord;
  bool operator==(const MeshCorner& other) const {
    return position == other.position && normal == other.normal && texcoord == other.texcoord;
  }
};

struct MeshCornerHash {
  size_t operator()(const MeshCorner& c) const {
    // Each index gets its own multiplier because a plain XOR would cancel equal indices, making
    // (5, 5, 0) and (6, 6, 0) collide.
    return (size_t(c.position) * 0x9E3779B97F4A7C15ull) ^ (size_t(c.normal) * 0xC2B2AE3D27D4EB4Full) ^
           (size_t(c.texcoord) * 0x165667B19E3779F9ull);
  }
};

// Points into the parsed element tree, which must stay alive while groups are built. The flags
// mean that the position index also selects the normal or texture coordinate.
struct MeshSources {
  const std::vector<double>* position = nullptr;
  const std::vector<double>* normal = nullptr;
  const std::vector<double>* texcoord = nullptr;
  bool normal_from_vertex = false, texcoord_from_vertex = false;
};

// How one primitive element indexes its sources.
struct PrimitiveLayout {
  // An offset of -1 means the primitive has no such input. The has_ flags decide what is
  // range-checked and written to the vertices.
  uint64_t stride = 1;
  int64_t position = -1, normal = -1, texcoord = -1;
  bool has_position = false, has_normal = false, has_texcoord = false;
};

// Collects corners for one primitive. It keeps references, so the layout, sources and index list
// must outlive it.
class MeshCornerList {
 public:
  MeshCornerList(const PrimitiveLayout& layout, const MeshSources& sources, const std::vector<int64_t>& p)
      : layout_(layout), sources_(sources), p_(p) {}

  // Adds the triangle of the corners at these p positions, or drops it when
  // one of its indices lies outside its source.
  void AddTriangle(uint64_t a, uint64_t b, uint64_t c) {
    MeshCorner corners[3];
    const uint64_t at[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
      // All three corners are read before any is stored, so the list length stays a multiple of
      // three.
      if (!Read(at[i], &corners[i])) return;
    }
    list.insert(list.end(), corners, corners + 3);
  }

  std::vector<MeshCorner> list;

 private:
  bool Read(uint64_t base, MeshCorner* corner) const {
    // The caller must ensure that base plus a full stride lies within p_, and that position is not
    // negative. An index of -1 becomes 4294967295 and so fails the range checks below.
    const auto index = [&](int64_t offset) { return uint32_t(uint64_t(p_[base + uint64_t(offset)])); };
    corner->position = index(layout_.position);
    // A part with no index of its own gets 0, so that it cannot split otherwise equal corners into
    // separate vertices.
    corner->normal = layout_.normal >= 0 ? index(layout_.normal) : sources_.normal_from_vertex ? corner->position : 0;
    corner->texcoord = layout_.texcoord >= 0           ? index(layout_.texcoord)
                       : sources_.texcoord_from_vertex ? corner->position
                                                       : 0;
    // Only whole triples count: 10 reals hold 3 positions, so index 3 is refused. The flag is
    // tested first because the source may be null.
    if (layout_.has_position && corner->position >= sources_.position->size() / 3) return false;
    if (layout_.has_normal && corner->normal >= sources_.normal->size() / 3) return false;
    if (layout_.has_texcoord && corner->texcoord >= sources_.texcoord->size() / 2) return false;
    return true;
  }

  const PrimitiveLayout& layout_;
  const MeshSources& sources_;
  const std::vector<int64_t>& p_;
};

PrimitiveLayout LayoutOf(const Element& primitive, const MeshSources& sources) {
  PrimitiveLayout layout;
  int64_t largest = 0;
  for (const auto& input : primitive.children) {
    if (input->name != "input") continue;
    const int64_t offset = std::strtoll(std::string(input->AttributeOr("offset")).c_str(), nullptr, 10);
    if (offset < 0 || offset > kMaxInputOffset) continue;
    // Inputs of any semantic widen the stride, as their indices still occupy p. Offsets 0, 1 and 2
    // give a stride of 3 even if the last is unused.
    largest = std::max(largest, offset);
    const std::string_view semantic = input->AttributeOr("semantic");
    if (semantic == "VERTEX") layout.position = offset;
    if (semantic == "NORMAL") layout.normal = offset;
    // When a semantic repeats, the last accepted input wins.
    if (semantic == "TEXCOORD") layout.texcoord = offset;
  }
  layout.stride = uint64_t(largest) + 1;
  layout.has_position = sources.position != nullptr;
  // A normal needs both data and a way to index it, either its own offset or the position index.
  layout.has_normal = sources.normal && (layout.normal >= 0 || sources.normal_from_vertex);
  layout.has_texcoord = sources.texcoord && (layout.texcoord >= 0 || sources.texcoord_from_vertex);
  return layout;
}

const std::vector<int64_t>* IntegerList(const Element* element) { return element ? &element->integers : nullptr; }

// Copies the finished arrays into device buffers. Without a device, or when either array is empty,
// it returns early and the data stays only in the arrays.
void FillDeviceBuffers(qn3D_VertexBuffer& vertices, qn3D_IndexBuffer& indices) {
  qnD3DDevice* device = qnD3DDevice::Instance();
  if (!device) return;
  const uint32_t vertex_bytes = uint32_t(vertices.vertices.size() * sizeof(float));
  const uint32_t index_bytes = uint32_t(indices.indices.size() * sizeof(uint16_t));
  if (vertex_bytes == 0 || index_bytes == 0) return;
  vertices.buffer = device->CreateVertexBuffer(vertex_bytes, vertices.fvf);
  indices.buffer = device->CreateIndexBuffer(index_bytes);
  uint8_t* bytes = nullptr;
  if (vertices.buffer && pf::Succeeded(vertices.buffer->Lock(0, 0, &bytes, 0)) && bytes) {
    std::memcpy(bytes, vertices.vertices.data(), vertex_bytes);
    vertices.buffer->Unlock();
  }
  if (indices.buffer && pf::Succeeded(indices.buffer->Lock(0, 0, &bytes, 0)) && bytes) {
    std::memcpy(bytes, indices.indices.data(), index_bytes);
    indices.buffer->Unlock();
  }
}

// Splits the corner list into groups and merges repeated corners within each. Every group numbers
// its vertices from 0 and gets its own copy of any vertex it shares with another group.
void AddGroups(qn3D_Geometry& geometry, const std::vector<MeshCorner>& corners, const PrimitiveLayout& layout,
               const MeshSources& sources, const std::string& symbol) {
  uint32_t fvf = 0, floats_per_vertex = 0;
  if (layout.has_position) fvf |= pf::Fvf::Xyz, floats_per_vertex += 3;
  if (layout.has_normal) fvf |= pf::Fvf::Normal, floats_per_vertex += 3;
  if (layout.has_texcoord) fvf |= pf::Fvf::Tex1, floats_per_vertex += 2;
  // Groups of 60000 corners keep triangles whole, as 60000 is divisible by 3, and keep vertex
  // numbers within 16 bits. 150000 corners become groups of 60000, 60000 and 30000.
  for (size_t first = 0; first < corners.size(); first += kCornersPerGroup) {
    const size_t count = std::min(kCornersPerGroup, corners.size() - first);
    auto vertices = std::make_unique<qn3D_VertexBuffer>();
    auto indices = std::make_unique<qn3D_IndexBuffer>();
    vertices->fvf = fvf;
    vertices->stride = floats_per_vertex * uint32_t(sizeof(float));
    std::unordered_map<MeshCorner, uint16_t, MeshCornerHash> numbers;
    indices->indices.reserve(count);
    for (size_t i = first; i < first + count; ++i) {
      const MeshCorner& c = corners[i];
      // The next number is the map's size before insertion, which matches the vertex appended
      // below. Corners A B C A C D give indices 0 1 2 0 2 3 and four vertices.
      auto [it, fresh] = numbers.try_emplace(c, uint16_t(numbers.size()));
      if (fresh) {
        auto& out = vertices->vertices;
        // Floats must be appended as position, normal, texture coordinate to agree with the vertex
        // format and stride; with all three a vertex takes 32 bytes.
        if (layout.has_position) {
          for (int a = 0; a < 3; ++a) out.push_back(float((*sources.position)[size_t(c.position) * 3 + a]));
        }
        if (layout.has_normal) {
          for (int a = 0; a < 3; ++a) out.push_back(float((*sources.normal)[size_t(c.normal) * 3 + a]));
        }
        if (layout.has_texcoord) {
          for (int a = 0; a < 2; ++a) out.push_back(float((*sources.texcoord)[size_t(c.texcoord) * 2 + a]));
        }
      }
      indices->indices.push_back(it->second);
    }
    vertices->vertex_count = uint32_t(numbers.size());
    indices->index_count = uint32_t(indices->indices.size());
    FillDeviceBuffers(*vertices, *indices);
    qn3D_PrimitiveGroup group;
    // Ownership of both buffers passes to the group as raw pointers.
    group.vertex_buffer = vertices.release();
    group.index_buffer = indices.release();
    CopyNameField(group.symbol, sizeof group.symbol, symbol);
    geometry.groups.push_back(group);
  }
}

}  // namespace

// Returns the geometry for an element, building it once per id. It gives null when the id or mesh
// is missing.
qn3D_Geometry* qn3D_ColladaReader::ReadGeometry(const Element& element, qn3D_Controller* controller) {
  const std::string id(element.AttributeOr("id"));
  const Element* mesh = element.Child("mesh");
  if (id.empty() || !mesh) return nullptr;
  qn3D_Geometry* existing = nullptr;
  auto made = made_geometry_.find(id);
  if (made != made_geometry_.end()) existing = static_cast<qn3D_Geometry*>(made->second);
  if (!existing) existing = scene_.FindGeometry(model_.c_str(), id.c_str());
  if (existing) {
    // A reused geometry takes the controller only if it has none, so the first one attached stays.
    if (controller && !existing->controller) existing->controller = controller;
    return existing;
  }
  MeshSources sources;
  for (const auto& source : mesh->children) {
    if (source->name != "source") continue;
    const Element* floats = source->Child("float_array");
    if (!floats) continue;
    const std::string_view name = source->AttributeOr("name");
    // Sources are recognised by their name attribute, ignoring case, and the first match is kept.
    if (pf::EqualIgnoringAsciiCase(name, "position") && !sources.position) sources.position = &floats->reals;
    if (pf::EqualIgnoringAsciiCase(name, "normal") && !sources.normal) sources.normal = &floats->reals;
    if (pf::EqualIgnoringAsciiCase(name, "map1") && !sources.texcoord) sources.texcoord = &floats->reals;
  }
  if (const Element* vertices = mesh->Child("vertices")) {
    for (const auto& input : vertices->children) {
      if (input->name != "input") continue;
      if (input->AttributeOr("semantic") == "NORMAL") sources.normal_from_vertex = true;
      if (input->AttributeOr("semantic") == "TEXCOORD") sources.texcoord_from_vertex = true;
    }
  }
  auto* geometry = new qn3D_Geometry();
  geometry->SetNames(id, model_);
  geometry->controller = controller;
  // All polylist groups come before all triangle groups, whatever their order in the mesh.
  for (const char* kind : {"polylist", "triangles"}) {
    for (const auto& primitive : mesh->children) {
      if (primitive->name != kind) continue;
      const PrimitiveLayout layout = LayoutOf(*primitive, sources);
      const std::vector<int64_t>* p = IntegerList(primitive->Child("p"));
      // Without a VERTEX offset there is no index for Read to fetch, so the primitive is skipped.
      if (!p || layout.position < 0) continue;
      MeshCornerList corners(layout, sources, *p);
      const uint64_t stride = layout.stride;
      if (primitive->name == "triangles") {
        // A trailing partial triangle is dropped.
        for (uint64_t at = 0; at + 3 * stride <= p->size(); at += 3 * stride) {
          corners.AddTriangle(at, at + stride, at + 2 * stride);
        }
      } else if (const std::vector<int64_t>* counts = IntegerList(primitive->Child("vcount"))) {
        // at never passes the end of p, so the subtraction below cannot wrap. Dividing by the
        // stride instead of multiplying n also avoids overflow for a huge count.
        uint64_t at = 0;
        for (int64_t n : *counts) {
          // A polygon that runs past the end of p ends the list.
          if (n < 0 || uint64_t(n) > (p->size() - at) / stride) break;
          // Cuts the polygon into a fan around its first corner: 5 corners give (0,1,2), (0,2,3)
          // and (0,3,4). Counts below 3 add no triangle, but their indices are still stepped over.
          for (int64_t k = 1; k + 1 < n; ++k) {
            corners.AddTriangle(at, at + uint64_t(k) * stride, at + uint64_t(k + 1) * stride);
          }
          at += uint64_t(n) * stride;
        }
      }
      AddGroups(*geometry, corners.list, layout, sources, std::string(primitive->AttributeOr("material")));
    }
  }
  // Recorded even when no group was made, so a later read of the same id returns this object.
  made_geometry_.emplace(id, geometry);
  return geometry;
}
