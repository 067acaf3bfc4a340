// Reading and changing a plane's models through its owner.
#include "graphics/plane_manager.h"

// Reaches a plane's models by owner and reads or changes their placement, colour, bounds and
// callbacks. An owner without an entry, or an entry without a fitting model, gives 0. Placement
// calls go through ReadModel and ChangeModel, which take the model picked here: selector 0 prefers
// the callback model, any other value skips it, and then the source mesh comes before the tiled
// mesh cut from it. The result is null for an entry that has none of these. Colour and callback
// calls try the tiled mesh first instead.
qnModelBase* qnPlaneManager::GetEntryModel(const qnPlaneEntry& entry, int selector) {
  if (selector == 0 && entry.callback_model) return entry.callback_model;
  if (entry.mesh) return entry.mesh;
  return entry.tile_mesh;
}

namespace {

// The model the selector picks in the owner's entry, or null.
qnModelBase* SelectedModel(qnPlaneManager* manager, int selector, uint32_t owner) {
  const qnPlaneEntry* entry = manager->FindEntry(owner);
  return entry ? qnPlaneManager::GetEntryModel(*entry, selector) : nullptr;
}

// Reads the selected model; 0 without one.
template <typename Read>
int ReadModel(qnPlaneManager* manager, int selector, uint32_t owner, Read read) {
  const qnModelBase* model = SelectedModel(manager, selector, owner);
  if (!model) return 0;
  read(model);
  return 1;
}

// Changes the selected model and marks its area changed; 0 without one.
template <typename Change>
int ChangeModel(qnPlaneManager* manager, int selector, uint32_t owner, Change change) {
  qnModelBase* model = SelectedModel(manager, selector, owner);
  if (!model) return 0;
  change(model);
  // CollectEntry looks at this flag. For a textured plane the change lands on the source mesh, and
  // CollectEntry hands the flag on to the tiled mesh, so both the old and the new area join the
  // dirty rectangle.
  model->MarkAreaChanged();
  return 1;
}

}  // namespace

int qnPlaneManager::RemovePlane(uint32_t owner) {
  if (!FindEntry(owner)) return 0;
  // Hiding comes before erasing because SetPlaneVisible collects the plane's old area into the
  // pending rectangle, which needs the models still in place. Erased first, a visible plane could
  // leave its picture on the screen.
  SetPlaneVisible(owner, 0);
  return EraseEntry(owner);
}

int qnPlaneManager::GetPlaneVisible(uint32_t owner, int* flag) {
  const qnPlaneEntry* entry = FindEntry(owner);
  if (!entry) return 0;
  if (flag) *flag = entry->visible;
  return 1;
}

int qnPlaneManager::SetPlaneBlend(uint32_t owner, uint32_t blend) {
  qnPlaneEntry* entry = FindEntry(owner);
  if (!entry) return 0;
  entry->blend = blend;
  return 1;
}

int qnPlaneManager::SetPlaneCoordMode(uint32_t owner, int mode) {
  qnPlaneEntry* entry = FindEntry(owner);
  if (!entry) return 0;
  entry->coord_mode = mode;
  return 1;
}

int qnPlaneManager::GetPlaneOrigin(int selector, uint32_t owner, pf::Vector4* out) {
  return ReadModel(this, selector, owner, [&](const qnModelBase* m) { m->GetOrigin(out); });
}

int qnPlaneManager::SetPlaneOrigin(int selector, uint32_t owner, float x, float y, float depth) {
  const pf::Vector4 origin{x, y, depth, 1};
  if (!ChangeModel(this, selector, owner, [&](qnModelBase* m) { m->SetOrigin(&origin); })) return 0;
  needs_sort_ = true;  // the depth is the sort key
  return 1;
}

int qnPlaneManager::GetPlaneScale(int selector, uint32_t owner, pf::Vector4* out) {
  return ReadModel(this, selector, owner, [&](const qnModelBase* m) { m->GetScale(out); });
}

int qnPlaneManager::SetPlaneScale(int selector, uint32_t owner, float x, float y, float z) {
  const pf::Vector4 scale{x, y, z, 1};
  return ChangeModel(this, selector, owner, [&](qnModelBase* m) { m->SetScale(&scale); });
}

int qnPlaneManager::SetPlaneRotation(int selector, uint32_t owner, float x, float y, float z) {
  const pf::Vector4 angles{x, y, z, 1};
  return ChangeModel(this, selector, owner, [&](qnModelBase* m) { m->SetRotation(&angles); });
}

int qnPlaneManager::GetPlaneMatrix(int selector, uint32_t owner, pf::Matrix* out) {
  return ReadModel(this, selector, owner, [&](const qnModelBase* m) { m->GetMatrix(out); });
}

int qnPlaneManager::SetPlaneMatrix(int selector, uint32_t owner, const pf::Matrix* matrix) {
  return ChangeModel(this, selector, owner, [&](qnModelBase* m) { m->SetMatrix(matrix); });
}

int qnPlaneManager::GetPlaneTranslation(int selector, uint32_t owner, pf::Vector4* out) {
  return ReadModel(this, selector, owner, [&](const qnModelBase* m) { m->GetTranslation(out); });
}

int qnPlaneManager::SetPlaneTranslation(int selector, uint32_t owner, float x, float y, float z) {
  const pf::Vector4 translation{x, y, z, 1};
  return ChangeModel(this, selector, owner, [&](qnModelBase* m) { m->SetTranslation(&translation); });
}

int qnPlaneManager::SetPlaneFlatColor(int enable, uint32_t argb, uint32_t owner) {
  const qnPlaneEntry* entry = FindEntry(owner);
  if (!entry) return 0;
  // An image plane has both meshes, and the tiled one is what DrawTiledEntry draws, so it must be
  // tried first. A colour plane has only the plain mesh.
  if (entry->tile_mesh) {
    entry->tile_mesh->SetFlatColor(enable, argb);
  } else if (entry->mesh) {
    entry->mesh->SetFlatColor(enable, argb);
  } else {
    return 0;
  }
  return 1;
}

int qnPlaneManager::GetPlaneFlatColor(int* enable, uint32_t* argb, uint32_t owner) {
  const qnPlaneEntry* entry = FindEntry(owner);
  if (!entry) return 0;
  int on;
  if (entry->tile_mesh) {
    on = entry->tile_mesh->GetFlatColor(argb);
  } else if (entry->mesh) {
    on = entry->mesh->GetFlatColor(argb);
  } else {
    return 0;
  }
  if (enable) *enable = on;
  return 1;
}

int qnPlaneManager::GetPlaneBounds(pf::Vector4* larger, pf::Vector4* smaller, uint32_t owner) {
  const qnPlaneEntry* entry = FindEntry(owner);
  // Both corners are required. The mesh takes them smaller first, the reverse of this method's own
  // parameter order.
  if (!entry || !larger || !smaller) return 0;
  if (entry->mesh) {
    entry->mesh->GetBounds(smaller, larger);
  } else if (entry->tile_mesh) {
    entry->tile_mesh->GetBounds(smaller, larger);
  } else {
    return 0;
  }
  return 1;
}

uint32_t qnPlaneManager::GetPlaneTriangleCount(uint32_t owner) {
  const qnPlaneEntry* entry = FindEntry(owner);
  // 0 stands both for an unknown owner and for a plane without a tiled mesh, such as one made by
  // AddColorPlane.
  return entry && entry->tile_mesh ? entry->tile_mesh->GetSourceTriangleCount() : 0;
}

int qnPlaneManager::GetPlaneTriangle(uint32_t owner, int32_t index, qn2DVertex out[3]) {
  const qnPlaneEntry* entry = FindEntry(owner);
  // A plane built by AddPlaneFromTriangles has no plain mesh and so yields 0 whatever the index.
  if (!entry || !entry->mesh) return 0;
  return entry->mesh->GetTransformedTriangle(out, index, 0);
}

int qnPlaneManager::SetPlaneVertexCallback(qnVertexCallback vertex_callback, qnTaskBase* user,
                                           qnDrawCallback draw_callback, uint32_t owner) {
  const qnPlaneEntry* entry = FindEntry(owner);
  if (!entry) return 0;
  // A plane with only a plain mesh takes no callbacks and gets 0. For a callback plane this call
  // supplies the draw callback, without which Draw passes it over.
  if (entry->tile_mesh) {
    entry->tile_mesh->SetCallbacks(vertex_callback, draw_callback, user);
  } else if (entry->callback_model) {
    entry->callback_model->SetCallbacks(vertex_callback, draw_callback, user);
  } else {
    return 0;
  }
  return 1;
}
