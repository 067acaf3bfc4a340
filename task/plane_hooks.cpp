#include "task/plane_hooks.h"

#include <cmath>

#include "graphics/plane_manager.h"

namespace qn {
namespace {

// The model that SetPlaneVertexCallback hooks: the tile-split mesh of a
// textured plane, else the model of a plane that draws itself.
qnModelBase* HookedModel(qnPlaneManager* planes, int32_t owner) {
  qnPlaneEntry* entry = planes ? planes->FindEntry(uint32_t(owner)) : nullptr;
  if (!entry) return nullptr;
  if (entry->tile_mesh) return entry->tile_mesh;
  return entry->callback_model;
}

}  // namespace

bool HookPlane(qnPlaneManager* planes, int32_t owner, qnVertexCallback vertex_hook, qnDrawCallback draw_hook,
               qnTaskBase* user) {
  return planes && planes->SetPlaneVertexCallback(vertex_hook, user, draw_hook, uint32_t(owner)) != 0;
}

void UnhookPlane(qnPlaneManager* planes, int32_t owner, const qnTaskBase* user) {
  if (PlaneHookUser(planes, owner) == user && user)
    planes->SetPlaneVertexCallback(nullptr, nullptr, nullptr, uint32_t(owner));
}

qnTaskBase* PlaneHookUser(qnPlaneManager* planes, int32_t owner) {
  qnModelBase* model = HookedModel(planes, owner);
  return model ? model->CallbackUser() : nullptr;
}

uint32_t TruncateToWord(float value) {
  if (!(std::fabs(value) < 9.2e18f)) return 0;
  return uint32_t(uint64_t(int64_t(value)));
}

}  // namespace qn
