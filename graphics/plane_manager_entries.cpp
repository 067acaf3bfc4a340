// Creating and erasing plane entries.
#include <algorithm>
#include <memory>

#include "graphics/kx2_mesh.h"
#include "graphics/plane_manager.h"

namespace {

// Builds planes of each kind and keeps them in the entry list, one entry per owner. Most Add
// methods make a mesh from a rectangle, a file or given triangles, fit it with bounds and the
// screen matrix, and hand it to AddNewEntry. Models are held by unique_ptr while a step can still
// fail and are released into the entry after that; from then on the list owns them and EraseEntry
// disposes of them. Planes added through AddNewEntry stay hidden until SetPlaneVisible shows them.
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

std::unique_ptr<qn2DModel> RectangleMesh(float x, float y, float z, float width, float height, uint32_t color) {
  auto mesh = std::make_unique<qn2DModel>();
  if (!mesh->Allocate(2)) return nullptr;
  const qn2DVertex first[3] = {{x, y, z, color}, {x + width, y, z, color}, {x + width, y + height, z, color}};
  // Both triangles share the diagonal from (x, y) to the opposite corner: x 10, y 20, width 100
  // and height 50 give (10, 20) to (110, 70).
  const qn2DVertex second[3] = {{x, y, z, color}, {x, y + height, z, color}, {x + width, y + height, z, color}};
  mesh->SetTriangle(0, first);
  mesh->SetTriangle(1, second);
  const pf::Vector4 smaller{x, y, 0, 1}, larger{x + width, y + height, 0, 1};
  mesh->SetBounds(&smaller, &larger);
  return mesh;
}

std::unique_ptr<qn2DModel> Kx2Mesh(const char* file_name) {
  qnKx2Mesh file;
  if (!qn::LoadKx2Mesh(file_name, &file)) return nullptr;
  auto mesh = std::make_unique<qn2DModel>();
  if (!mesh->Allocate(file.triangle_count)) return nullptr;
  // Each triangle takes three vertices in a row. The cast keeps t * 3 from wrapping at 32 bits
  // where size_t is wider.
  for (uint32_t t = 0; t < file.triangle_count; ++t) mesh->SetTriangle(int32_t(t), &file.vertices[size_t(t) * 3]);
  const pf::Vector4 smaller{file.min_x, file.min_y, 0, 1}, larger{file.max_x, file.max_y, 0, 1};
  mesh->SetBounds(&smaller, &larger);
  return mesh;
}

}  // namespace

// The pointer stays good across sorting and further additions, as std::list keeps its nodes, but
// not past EraseEntry for that owner.
qnPlaneEntry* qnPlaneManager::FindEntry(uint32_t owner) {
  for (qnPlaneEntry& entry : entries_)
    if (entry.owner == owner) return &entry;
  return nullptr;
}

int qnPlaneManager::GetEntry(uint32_t owner, qnPlaneEntry* out) {
  const qnPlaneEntry* entry = FindEntry(owner);
  if (!entry || !out) return 0;
  *out = *entry;
  return 1;
}

int qnPlaneManager::EraseEntry(uint32_t owner) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [owner](const qnPlaneEntry& e) { return e.owner == owner; });
  if (it == entries_.end()) return 0;
  DeleteModels(&*it);
  entries_.erase(it);
  return 1;
}

int qnPlaneManager::AddNewEntry(qnPlaneEntry entry, bool sort) {
  if (FindEntry(entry.owner)) {
    // The caller has already given up its models, so for a duplicate owner they must be disposed
    // of here.
    DeleteModels(&entry);
    return 0;
  }
  entry.visible = 0;
  entry.blend = 0;
  entry.coord_mode = 0;
  entries_.push_back(entry);
  if (sort) needs_sort_ = true;
  return 1;
}

int qnPlaneManager::AddEntry(const qnPlaneEntry& entry) {
  // Unlike in AddNewEntry, a duplicate owner leaves the models with the caller. On success the
  // given visibility and coordinate mode are kept and only blend is reset.
  if (FindEntry(entry.owner)) return 0;
  entries_.push_back(entry);
  entries_.back().blend = 0;
  return 1;
}

int qnPlaneManager::AddTexturedMesh(uint32_t owner, std::unique_ptr<qn2DModel> mesh) {
  if (!mesh) return 0;
  auto tiled = std::make_unique<qn2DDivModel>();
  // Whole cells are counted per tile before multiplying: tile width 256, cell width 100 and 4
  // tiles give 2 * 4 = 8 cells, not 1024 / 100 = 10. A cell size of 0 gives 0 cells.
  const int32_t cells_across = cell_width_ > 0 ? tile_width_ / cell_width_ * tiles_across_ : 0;
  const int32_t cells_down = cell_height_ > 0 ? tile_height_ / cell_height_ * tiles_down_ : 0;
  if (!tiled->SetGrid(tile_width_, tile_height_, cells_across, cells_down, cell_width_, cell_height_)) return 0;
  // The tiled mesh goes on using this source when it is cut later, so both go into one entry.
  tiled->SetSource(mesh.get());
  pf::Vector4 smaller, larger;
  mesh->GetBounds(&smaller, &larger);
  tiled->SetBounds(&smaller, &larger);
  tiled->SetScreenMatrix(&screen_matrix_);
  qnPlaneEntry entry;
  entry.owner = owner;
  entry.mesh = mesh.release();
  entry.tile_mesh = tiled.release();
  return AddNewEntry(entry, true);
}

int qnPlaneManager::AddImagePlane(uint32_t owner, float x, float y, float z, float width, float height) {
  if (FindEntry(owner)) return 0;
  return AddTexturedMesh(owner, RectangleMesh(x, y, z, width, height, kOpaqueWhite));
}

int qnPlaneManager::AddUntexturedMesh(uint32_t owner, std::unique_ptr<qn2DModel> mesh) {
  if (!mesh) return 0;
  mesh->SetScreenMatrix(&screen_matrix_);
  qnPlaneEntry entry;
  entry.owner = owner;
  entry.mesh = mesh.release();
  return AddNewEntry(entry, true);
}

int qnPlaneManager::AddColorPlane(uint32_t argb, uint32_t owner, float x, float y, float z, float width, float height) {
  if (FindEntry(owner)) return 0;
  return AddUntexturedMesh(owner, RectangleMesh(x, y, z, width, height, argb));
}

int qnPlaneManager::AddCallbackPlane(uint32_t owner) {
  if (FindEntry(owner)) return 0;
  auto model = std::make_unique<qnModelBase>();
  const pf::Vector4 zero{0, 0, 0, 1};
  model->SetBounds(&zero, &zero);
  qnPlaneEntry entry;
  entry.owner = owner;
  entry.callback_model = model.release();
  return AddNewEntry(entry, false);
}

int qnPlaneManager::AddMeshPlaneFromFile(const char* file_name, uint32_t owner) {
  if (FindEntry(owner)) return 0;
  return AddTexturedMesh(owner, Kx2Mesh(file_name));
}

int qnPlaneManager::AddShapePlaneFromFile(const char* file_name, uint32_t owner) {
  if (FindEntry(owner)) return 0;
  return AddUntexturedMesh(owner, Kx2Mesh(file_name));
}

int qnPlaneManager::AddPlaneFromTriangles(uint32_t count, const qnTexturedPiece* pieces, uint32_t owner) {
  if (FindEntry(owner) || !pieces) return 0;
  auto tiled = std::make_unique<qn2DDivModel>();
  if (!tiled->SetTriangles(count, pieces)) return 0;
  // The limits start inverted so that the first vertex replaces both: x = 5 makes smaller.x and
  // larger.x 5.
  pf::Vector4 smaller{1e8f, 1e8f, 1e8f, 1}, larger{-1e8f, -1e8f, -1e8f, 1};
  for (uint32_t i = 0; i < count; ++i) {
    for (const qnPieceVertex& v : pieces[i].v) {
      smaller = {std::min(smaller.x, v.x), std::min(smaller.y, v.y), std::min(smaller.z, v.z), 1};
      larger = {std::max(larger.x, v.x), std::max(larger.y, v.y), std::max(larger.z, v.z), 1};
    }
  }
  tiled->SetBounds(&smaller, &larger);
  tiled->SetScreenMatrix(&screen_matrix_);
  tiled->SetFlatColor(1, kOpaqueWhite);
  qnPlaneEntry entry;
  entry.owner = owner;
  entry.tile_mesh = tiled.release();
  return AddNewEntry(entry, true);
}
