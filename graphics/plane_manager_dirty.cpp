// The dirty rectangle: which part of the back buffer changed since the last
// present, from the models' change flags, the dirty tiles and the rectangles
// added from outside.
#include <algorithm>

#include "graphics/plane_manager.h"
#include "graphics/texture_tiles.h"

namespace {

pf::RECT Intersect(const pf::RECT& a, const pf::RECT& b) {
  pf::RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
  return r.empty() ? pf::RECT{} : r;
}

}  // namespace

int qnPlaneManager::AddDirtyRect(const pf::RECT* rect) {
  std::lock_guard<pf::CriticalSection> hold(lock_);
  qn::UniteRect(&pending_, rect ? *rect : pf::RECT{0, 0, backbuffer_width_, backbuffer_height_});
  return 1;
}

void qnPlaneManager::CollectEntry(qnPlaneEntry& entry, pf::RECT* pending) {
  if (qn2DDivModel* tiled = entry.tile_mesh) {
    const qnModelBase* placed = GetEntryModel(entry, 0);
    const pf::Vector4 origin = *placed->GetOrigin(nullptr), translation = *placed->GetTranslation(nullptr);
    if (entry.mesh && entry.mesh->IsAreaChanged()) {
      tiled->MarkAreaChanged();
      entry.mesh->ClearAreaChanged();
    }
    tiled->UpdateCut();
    // A model changed in any way (cut again, cache invalidated) is walked in
    // full: its cached pieces cannot be trusted once the flag is cleared.
    const bool changed = tiled->IsAreaChanged() || tiled->IsChanged();
    if (changed) qn::UniteRect(pending, tiled->GetPreviousRect());
    const pf::Vector4* cut_from = tiled->Source() ? tiled->Source()->GetTranslation(nullptr) : nullptr;
    pf::RECT area{};
    const uint32_t count = tiled->PieceCount();
    const qnTexturedPiece* stored = tiled->Pieces();
    for (uint32_t i = 0; i < count; ++i) {
      // An unchanged plane touches the screen only where its tiles changed.
      if (!changed && !TileDirty(stored[i].tile_index)) continue;
      qnTexturedPiece piece;
      if (!tiled->GetTriangle(int32_t(i), &piece)) continue;
      qnTexturedScreenVertex v[3];
      BuildTexturedVertices(entry.coord_mode, translation, cut_from, piece, origin, v);
      for (const qnTexturedScreenVertex& p : v) qn::UnitePixel(&area, p.x, p.y);
    }
    if (changed) tiled->SetPreviousRect(area);
    qn::UniteRect(pending, area);
    tiled->ClearChanged();
  } else if (qn2DModel* mesh = entry.mesh) {
    const pf::Vector4 origin = *mesh->GetOrigin(nullptr), translation = *mesh->GetTranslation(nullptr);
    const bool changed = mesh->IsAreaChanged() || mesh->IsChanged();
    if (changed) {
      qn::UniteRect(pending, mesh->GetPreviousRect());
      pf::RECT area{};
      qn2DVertex triangle[3];
      for (int32_t t = 0; mesh->GetTransformedTriangle(triangle, t, 1); ++t) {
        qnColorScreenVertex v[3];
        BuildColorVertices(entry.coord_mode, translation, triangle, origin, v);
        for (const qnColorScreenVertex& p : v) qn::UnitePixel(&area, p.x, p.y);
      }
      mesh->SetPreviousRect(area);
      qn::UniteRect(pending, area);
    }
    mesh->ClearChanged();
  } else if (qnModelBase* model = entry.callback_model) {
    if (model->DrawCallback() && model->DrawCallback()(model->CallbackUser(), 0))
      *pending = {0, 0, backbuffer_width_, backbuffer_height_};
  }
}

int qnPlaneManager::CollectDirtyRect(pf::RECT* out) {
  std::lock_guard<pf::CriticalSection> hold(lock_);
  for (qnPlaneEntry& entry : entries_)
    if (entry.visible) CollectEntry(entry, &pending_);
  pf::RECT result = pending_;
  qn::UniteRect(&result, previous_);
  result = Intersect(result, pf::RECT{0, 0, backbuffer_width_, backbuffer_height_});
  if (out) *out = result;
  return result.empty() ? 0 : 1;
}

int qnPlaneManager::SetPlaneVisible(uint32_t owner, int flag) {
  std::lock_guard<pf::CriticalSection> hold(lock_);
  qnPlaneEntry* entry = FindEntry(owner);
  if (!entry) return 0;
  const int32_t visible = flag ? 1 : 0;
  if (visible == (entry->visible ? 1 : 0)) return 1;
  if (entry->tile_mesh) {
    entry->tile_mesh->MarkAreaChanged();
  } else if (entry->mesh) {
    entry->mesh->MarkAreaChanged();
  }
  // Collected while the entry still has its old visibility: a plane being
  // hidden leaves its area in the pending rectangle now; a plane being shown
  // is collected, with its area, by the next frame.
  CollectDirtyRect(nullptr);
  entry->visible = visible;
  return 1;
}

void qnPlaneManager::FinishFrame() {
  std::lock_guard<pf::CriticalSection> hold(lock_);
  previous_ = pending_;
  pending_ = {};
  if (tiles_) tiles_->ClearDirtyFlags();
  for (qnPlaneEntry& entry : entries_) {
    if (entry.tile_mesh) {
      entry.tile_mesh->ClearAreaChanged();
    } else if (entry.mesh) {
      entry.mesh->ClearAreaChanged();
    }
  }
}
