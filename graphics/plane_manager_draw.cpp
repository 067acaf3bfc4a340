// Building the drawn vertices of planes and drawing the list: sorted by
// depth, textured pieces batched per tile, meshes untextured, callback planes
// by their owners, the side bars last.
#include "graphics/d3d_device.h"
#include "graphics/plane_manager.h"
#include "graphics/texture_tiles.h"
#include "platform/gfx/d3d_types.h"

namespace {

// Turns planes into screen vertices and draws the visible ones in order of rising depth. Draw
// sorts the list if needed, then picks one drawing method per entry by the models it has: tiled,
// plain mesh or callback. The first two fetch triangles from the model, pass them through the
// Build methods, which add perspective and the back buffer mapping, and send them in batches.
// textured_state_ records which vertex format the device holds, which lets those two skip a
// needless change, so a method here that sets the format must keep it in step.
constexpr float kDepthRange = 65000.0f;

}  // namespace

void qnPlaneManager::PerspectiveCentre(int coord_mode, const pf::Vector4& translation, float* cx, float* cy) const {
  // 0: the plane's translation, 1: half the back buffer, 2 (and any other): (0, 0).
  *cx = coord_mode == 0 ? translation.x : coord_mode == 1 ? centre_x_ : 0.0f;
  *cy = coord_mode == 0 ? translation.y : coord_mode == 1 ? centre_y_ : 0.0f;
}

void qnPlaneManager::BuildTexturedVertices(int coord_mode, const pf::Vector4& translation, const pf::Vector4* cut_from,
                                           const qnTexturedPiece& piece, const pf::Vector4& origin,
                                           qnTexturedScreenVertex out[3]) const {
  const float depth = origin.z;
  float cx, cy;
  PerspectiveCentre(coord_mode, translation, &cx, &cy);
  // One vertex with a nonzero z puts the whole piece through the perspective, whereas
  // BuildColorVertices decides this vertex by vertex.
  const bool perspective = piece.v[0].z != 0 || piece.v[1].z != 0 || piece.v[2].z != 0;
  for (int i = 0; i < 3; ++i) {
    const qnPieceVertex& s = piece.v[i];
    qnTexturedScreenVertex& v = out[i];
    v = {s.x, s.y, s.z, 1.0f, s.color, s.u, s.v};
    // Pieces cut from a mesh are stored relative to its translation.
    if (cut_from) {
      v.x += cut_from->x;
      v.y += cut_from->y;
    }
    if (perspective) {
      Project(&v.x, &v.y, &v.z, &v.rhw, cx, cy, depth);
    } else {
      // A larger origin depth gives a smaller z: with a vertex z of 0, depth 0 maps to 1.0 and
      // depth 6500 to 0.9.
      v.z = (kDepthRange - (v.z + depth)) / kDepthRange;
    }
    ToBackBuffer(&v.x, &v.y, &v.z, &v.rhw);
  }
}

void qnPlaneManager::BuildColorVertices(int coord_mode, const pf::Vector4& translation, const qn2DVertex triangle[3],
                                        const pf::Vector4& origin, qnColorScreenVertex out[3]) const {
  const float depth = origin.z;
  float cx, cy;
  PerspectiveCentre(coord_mode, translation, &cx, &cy);
  for (int i = 0; i < 3; ++i) {
    const qn2DVertex& s = triangle[i];
    qnColorScreenVertex& v = out[i];
    v = {s.x, s.y, s.z, 1.0f, s.color};
    if (s.z != 0) {
      Project(&v.x, &v.y, &v.z, &v.rhw, cx, cy, depth);
    } else {
      v.z = (kDepthRange - (v.z + depth)) / kDepthRange;
    }
    ToBackBuffer(&v.x, &v.y, &v.z, &v.rhw);
  }
}

float qnPlaneManager::EntryDepth(const qnPlaneEntry& entry) const {
  const qnModelBase* model = GetEntryModel(entry, 0);
  return model ? model->GetOrigin(nullptr)->z : 0.0f;
}

void qnPlaneManager::SortIfNeeded() {
  // Draw stops at the first visible plane at or past its upper limit, so a depth changed without
  // setting needs_sort_ could cut off planes that come later in the list.
  if (!needs_sort_) return;
  // std::list::sort is stable: entries of equal depth keep the order in
  // which they were added.
  entries_.sort([this](const qnPlaneEntry& a, const qnPlaneEntry& b) { return EntryDepth(a) < EntryDepth(b); });
  needs_sort_ = false;
}

void qnPlaneManager::BindTile(int32_t tile_index) {
  // -1 means "no tile"; any index outside the grid binds nothing either.
  if (tile_index < 0 || !tiles_) {
    UnbindTexture();
    return;
  }
  tiles_->SetTexture(uint32_t(tile_index));
}

void qnPlaneManager::DrawTiledEntry(qnPlaneEntry& entry) {
  qn2DDivModel* tiled = entry.tile_mesh;
  if (!textured_state_) {
    device_->SetVertexFormat(kFvfTexturedScreen);
    textured_state_ = true;
  }
  device_->SetRenderPreset(entry.blend, 0, 0);
  const qnModelBase* placed = GetEntryModel(entry, 0);
  const pf::Vector4 origin = *placed->GetOrigin(nullptr), translation = *placed->GetTranslation(nullptr);
  tiled->UpdateCut();
  const pf::Vector4* cut_from = tiled->Source() ? tiled->Source()->GetTranslation(nullptr) : nullptr;

  qnTexturedScreenVertex batch[kPlaneBatchTriangles * 3];
  int triangles = 0;
  int32_t batch_tile = 0;
  auto flush = [&]() {
    if (triangles == 0) return;
    BindTile(batch_tile);
    device_->DrawPrimitiveUser(pf::Prim::TriangleList, batch, uint32_t(triangles));
    triangles = 0;
  };
  const uint32_t count = tiled->PieceCount();
  for (uint32_t i = 0; i < count; ++i) {
    qnTexturedPiece piece;
    if (!tiled->GetTriangle(int32_t(i), &piece)) break;
    // flush binds batch_tile, so it must run before the next line overwrites it. Pieces on tiles
    // 3, 3, 5 give two draws: two triangles with tile 3, then one with tile 5. The size test also
    // keeps the vertices inside the batch array.
    if (triangles > 0 && (piece.tile_index != batch_tile || triangles == kPlaneBatchTriangles)) flush();
    batch_tile = piece.tile_index;
    BuildTexturedVertices(entry.coord_mode, translation, cut_from, piece, origin, &batch[triangles * 3]);
    ++triangles;
  }
  flush();
}

void qnPlaneManager::DrawMeshEntry(qnPlaneEntry& entry) {
  qn2DModel* mesh = entry.mesh;
  if (textured_state_) {
    device_->SetVertexFormat(kFvfColorScreen);
    UnbindTexture();
    textured_state_ = false;
  }
  device_->SetRenderPreset(entry.blend, 0, 0);
  const pf::Vector4 origin = *mesh->GetOrigin(nullptr), translation = *mesh->GetTranslation(nullptr);
  qnColorScreenVertex batch[kPlaneBatchTriangles * 3];
  int triangles = 0;
  qn2DVertex triangle[3];
  for (int32_t t = 0; mesh->GetTransformedTriangle(triangle, t, 1); ++t) {
    BuildColorVertices(entry.coord_mode, translation, triangle, origin, &batch[triangles * 3]);
    if (++triangles == kPlaneBatchTriangles) {
      device_->DrawPrimitiveUser(pf::Prim::TriangleList, batch, uint32_t(triangles));
      triangles = 0;
    }
  }
  if (triangles) device_->DrawPrimitiveUser(pf::Prim::TriangleList, batch, uint32_t(triangles));
}

void qnPlaneManager::DrawCallbackEntry(qnPlaneEntry& entry) {
  qnModelBase* model = entry.callback_model;
  UnbindTexture();
  // The second argument 1 asks for drawing; CollectEntry passes 0 to ask whether the plane needs a
  // redraw. Draw has already checked that the callback is set.
  model->DrawCallback()(model->CallbackUser(), 1);
  // The callback may leave the device in another state, so preset and format are set again and
  // textured_state_ is made to match.
  device_->SetRenderPreset(0, 0, 0);
  device_->SetVertexFormat(kFvfTexturedScreen);
  textured_state_ = true;
}

void qnPlaneManager::DrawSideBars() {
  device_->SetVertexFormat(kFvfColorScreen);
  UnbindTexture();
  textured_state_ = false;
  // Four triangles are the two quads of BuildSideBars, six vertices each, already in back buffer
  // coordinates.
  device_->DrawPrimitiveUser(pf::Prim::TriangleList, side_bars_, 4);
}

int32_t* qnPlaneManager::Draw(int32_t pair[2], float lower, float upper) {
  std::lock_guard<pf::CriticalSection> hold(lock_);
  if (pair) pair[0] = pair[1] = 0;
  if (upper <= 0 || !device_) return pair;
  SortIfNeeded();
  device_->SetRenderPreset(0, 0, 0);
  device_->SetVertexFormat(kFvfTexturedScreen);
  textured_state_ = true;
  bool ended_early = false;
  for (qnPlaneEntry& entry : entries_) {
    if (!entry.visible) continue;
    const float depth = EntryDepth(entry);
    if (depth < lower) continue;
    // The range takes in lower and leaves out upper: with 100 and 200, depth 100 is drawn and 200
    // ends the pass. Two passes that meet at a limit therefore draw no plane twice.
    if (depth >= upper) {
      ended_early = true;
      break;
    }
    if (entry.tile_mesh) {
      DrawTiledEntry(entry);
    } else if (entry.mesh) {
      DrawMeshEntry(entry);
    } else if (entry.callback_model && entry.callback_model->DrawCallback()) {
      DrawCallbackEntry(entry);
    }
  }
  // A pass stopped by a visible plane at or above upper leaves the bars to a later pass, so that
  // they also cover the planes drawn there.
  if (!ended_early && side_bars_on_) DrawSideBars();
  return pair;
}

int DrawPrimitivesWithPreset(uint32_t blend, const void* vertices, uint32_t count, uint32_t fvf,
                             uint32_t primitive_type) {
  qnD3DDevice* device = qnD3DDevice::Instance();
  if (!vertices || count == 0 || !device) return 0;
  device->SetRenderPreset(blend, 0, 0);
  device->SetVertexFormat(fvf);
  // count is in primitives, not vertices, and the vertices must be laid out as fvf says.
  return device->DrawPrimitiveUser(primitive_type, vertices, count);
}
