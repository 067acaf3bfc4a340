/*
 * Runs a 3D scene as one plane of the 2D plane list and turns task messages into calls on that
 * scene. The constructor reserves a hidden plane; a successful Load creates or extends the scene,
 * gives the plane its depth and callback, and shows it. From then on the plane manager drives
 * drawing through DrawCallback. HandleMessage passes scene work to HandleSceneMessage, which does
 * nothing to the scene while none is current. Node references go through SplitNodeReference, so
 * that a bare part name resolves against the scene's first model.
 */
#include "model3d/task_3d_view.h"

#include <cstring>

#include "graphics/d3d_device.h"
#include "graphics/plane_manager.h"
#include "graphics/screen.h"
#include "model3d/model_loader.h"
#include "task/task_factory.h"
#include "task/task_message.h"

namespace {

// Copies at most size - 1 characters of [begin, end) and ends the text.
void CopyBounded(char* dst, size_t size, const char* begin, size_t length) {
  // One byte is kept for the NUL, so size must be at least 1: with 0, size - 1 would wrap round
  // and nothing would be cut.
  if (length > size - 1) length = size - 1;
  std::memcpy(dst, begin, length);
  dst[length] = '\0';
}

const char* Text(intptr_t p) { return TaskParamPtr<const char>(p); }

bool Empty(const char* text) { return !text || !text[0]; }

void Answer(intptr_t* out, intptr_t value) {
  if (out) *out = value;
}

}  // namespace

bool SplitNodeReference(const char* text, const char* root_model, qn3D_NodeReference* out) {
  *out = qn3D_NodeReference{};
  if (Empty(text)) return false;
  const char* colon = std::strchr(text, ':');
  // The split is at the first colon, and later colons stay in the part. For example "car:wheel"
  // gives model "car" and part "wheel", while "wheel" gives part "wheel" and takes root_model as
  // its model.
  const size_t model_length = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
  CopyBounded(out->model, sizeof out->model, text, model_length);
  if (colon) CopyBounded(out->part, sizeof out->part, colon + 1, std::strlen(colon + 1));
  if (!out->part[0]) {
    // "wheel" and "wheel:" name a part of the scene's first model.
    std::memcpy(out->part, out->model, sizeof out->part);
    // The part has to be copied out first, because this overwrites the model buffer. A null
    // root_model leaves an empty name.
    CopyBounded(out->model, sizeof out->model, root_model ? root_model : "", root_model ? std::strlen(root_model) : 0);
  }
  // The result sits in a string of its own, since the buffer it was derived from is overwritten
  // next.
  const std::string file = ModelFileName(out->model);
  CopyBounded(out->model, sizeof out->model, file.data(), file.size());
  return true;
}

qnTask3DView::qnTask3DView(uint32_t frame_rate, int32_t id, const char* name, qnScreen* screen)
    : qnTaskBase(frame_rate, id, name), screen_(screen) {
  qnD3DRenderer* renderer = nullptr;
  // Each early return leaves plane_present_ false and view_ null. HandleMessage tests that flag
  // before it touches either the view or the plane manager.
  if (!screen_ || !screen_->GetRenderer(&renderer) || !renderer || !qnD3DDevice::Instance()) return;
  // The task id doubles as the plane's owner number, and the later plane calls use it to reach
  // this entry.
  if (!screen_->GetPlaneManager(&planes_) || !planes_->AddCallbackPlane(static_cast<uint32_t>(id))) {
    planes_ = nullptr;
    return;
  }
  planes_->SetPlaneVisible(static_cast<uint32_t>(id), 0);
  view_ = std::make_unique<qn3D_View>();
  plane_present_ = true;
}

qnTask3DView::~qnTask3DView() {
  if (plane_present_) {
    // The plane manager must not call back into a task that is going.
    planes_->SetPlaneVertexCallback(nullptr, nullptr, nullptr, static_cast<uint32_t>(id()));
    planes_->RemovePlane(static_cast<uint32_t>(id()));
  }
  // This pointer refers to the scene that view_ owns, so it is dropped before the view deletes the
  // scene.
  current_scene_ = nullptr;
  view_.reset();
}

// Without a current scene both modes return 0. The query in mode 0 leaves redraw_pending_ set and
// only a draw clears it, so a request made by k3DMsgUpdateNow lasts until the plane is next drawn.
// A draw returns 1 even when draw_enabled is 0 and nothing was rendered.
int qnTask3DView::DrawCallback(qnTaskBase* user, int mode) {
  auto* task = static_cast<qnTask3DView*>(user);
  qn3D_Scene* scene = task->current_scene_;
  if (!scene) return 0;
  if (mode == 0) return scene->NeedsRedraw() | task->redraw_pending_;
  qnD3DDevice* device = qnD3DDevice::Instance();
  // The scene has a depth buffer of its own: the 2D planes under and over
  // it must not cut into it, nor it into them.
  if (device) device->ClearDepth();
  if (task->view_->draw_enabled && task->view_->scene)
    task->view_->scene->Render(static_cast<uint32_t>(task->frame_time()));
  if (device) device->ClearDepth();
  task->redraw_pending_ = 0;
  return 1;
}

void qnTask3DView::Load(const char* path) {
  // LoadModelIntoScene receives the address of this local because it may have to create the scene.
  // If the view owned none, the pointer left here is adopted below; otherwise ownership stays as
  // it was.
  qn3D_Scene* scene = view_->scene.get();
  if (Empty(path) || !LoadModelIntoScene(&scene, path, nullptr)) {
    // A failed load leaves view_->scene owned but no longer current, so scene messages have no
    // effect and DrawCallback returns 0 until a later load succeeds.
    current_scene_ = nullptr;
    return;
  }
  if (!view_->scene) view_->scene.reset(scene);
  current_scene_ = view_->scene.get();
  const uint32_t owner = static_cast<uint32_t>(id());
  // The depth reaches the plane only here, so a value sent with k3DMsgSetup takes effect at the
  // next Load.
  planes_->SetPlaneOrigin(0, owner, 0.0f, 0.0f, plane_depth_);
  planes_->SetPlaneVertexCallback(nullptr, this, &qnTask3DView::DrawCallback, owner);
  planes_->SetPlaneVisible(owner, 1);
}

// Unlike Load, a failure here keeps the current scene, and success leaves the plane's origin,
// callback and visibility as they were.
void qnTask3DView::LoadUnder(const char* path, const char* parent) {
  qn3D_Scene* scene = view_->scene.get();
  if (Empty(path) || !LoadModelIntoScene(&scene, path, parent)) return;
  if (!view_->scene) view_->scene.reset(scene);
  current_scene_ = view_->scene.get();
}

// Reads current_scene_ without a check, so a scene must be current. HandleSceneMessage ensures
// this before it calls here or MoveNode.
qn3D_ObjNode* qnTask3DView::FindNode(const char* reference) const {
  qn3D_NodeReference ref;
  if (!SplitNodeReference(reference, current_scene_->RootModel(), &ref)) return nullptr;
  return current_scene_->FindNode(ref.model, ref.part);
}

void qnTask3DView::MoveNode(const char* reference, const char* parent_reference, bool null_parent_is_root) {
  if (Empty(reference)) return;
  // An empty parent text does nothing for either message. A null one moves the node to the root
  // for k3DMsgMoveNode, but is ignored for k3DMsgReparentNode.
  if (parent_reference ? !parent_reference[0] : !null_parent_is_root) return;
  qn3D_ObjNode* node = FindNode(reference);
  // A parent that does not exist means the root, as a null one does.
  qn3D_ObjNode* parent = parent_reference ? FindNode(parent_reference) : nullptr;
  if (node) current_scene_->MoveNode(node, parent);
}

// Returns 0 for a message handled here and 1 for one left to others. A value asked for travels
// through out, not through the return value.
intptr_t qnTask3DView::HandleMessage(int32_t, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t,
                                     intptr_t* out) {
  if (!plane_present_) return 1;
  switch (type) {
    case k3DMsgSetup:
      if (const auto* setup = TaskParamPtr<const qn3D_ViewSetupRecord>(p2)) plane_depth_ = setup->depth;
      return 0;
    case k3DMsgLoad: Load(Text(p2)); return 0;
    case k3DMsgLoadUnder: LoadUnder(Text(p1), Text(p2)); return 0;
    case k3DMsgSetDrawEnabled: view_->draw_enabled = static_cast<int>(p2); return 0;
    case k3DMsgDrawEnabled: Answer(out, view_->draw_enabled); return 0;
    case k3DMsgRemoveNode:
    case k3DMsgSetVisible:
    case k3DMsgIsVisible:
    case k3DMsgSelectCamera:
    case k3DMsgMoveNode:
    case k3DMsgAdjustNode:
    case k3DMsgReparentNode:
    case k3DMsgSetTexture:
    case k3DMsgClearTexture:
    case k3DMsgSetParameter:
    case k3DMsgSetFog:
    case k3DMsgSetMaterialColor:
    case k3DMsgGetMaterialColor:
    case k3DMsgUpdateNow:
    case k3DMsgPlayAnimation:
    case k3DMsgIsAnimating:
    case k3DMsgSeekAnimation:
    case k3DMsgAnimationPosition:
    case kTaskMsg3DRestoreSceneState:
    case kTaskMsg3DWriteSceneState: return HandleSceneMessage(type, p1, p2, out);
    default: return 1;
  }
}

intptr_t qnTask3DView::HandleSceneMessage(qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t* out) {
  // These messages get the answer 0 up front, so out holds a defined value when there is no scene,
  // the reference is empty or the record is null. The cases below overwrite it when they have a
  // result.
  switch (type) {
    case k3DMsgIsVisible:
    case k3DMsgIsAnimating:
    case k3DMsgSeekAnimation:
    case k3DMsgAnimationPosition:
    case kTaskMsg3DRestoreSceneState:
    case kTaskMsg3DWriteSceneState: Answer(out, 0); break;
    default: break;
  }
  qn3D_Scene* scene = current_scene_;
  if (!scene) return 0;
  const uint32_t time = static_cast<uint32_t>(frame_time());
  // Only some messages carry a node reference in p1; the others carry numbers.
  qn3D_NodeReference ref;
  // A lambda, so that p1 is read as text only in the cases that call it. ref holds a usable name
  // only after this has returned true.
  auto named = [&] { return SplitNodeReference(Text(p1), scene->RootModel(), &ref); };
  switch (type) {
    case k3DMsgRemoveNode:
      if (Text(p2)) scene->RemoveNode(Text(p1), Text(p2));
      break;
    case k3DMsgSetVisible:
      if (qn3D_ObjNode* node = FindNode(Text(p1))) node->SetVisible(static_cast<int>(p2));
      break;
    case k3DMsgIsVisible: {
      qn3D_ObjNode* node = FindNode(Text(p1));
      // The tree is a chain of parent links that the scene keeps acyclic.
      bool visible = node != nullptr;
      // A node counts as visible only when it and all its ancestors are; the walk stops at the
      // first hidden one.
      for (const qn3D_ObjNode* n = node; n && visible; n = n->parent) visible = n->visible != 0;
      Answer(out, visible ? 1 : 0);
      break;
    }
    case k3DMsgSelectCamera:
      if (Text(p1)) scene->SelectCamera(Text(p1));
      break;
    case k3DMsgMoveNode: MoveNode(Text(p1), Text(p2), true); break;
    case k3DMsgReparentNode: MoveNode(Text(p1), Text(p2), false); break;
    case k3DMsgAdjustNode:
      if (const auto* record = TaskParamPtr<const qn3D_NodeAdjustRecord>(p2); record && named()) {
        qn3D_NodeAdjust adjust;
        std::memcpy(adjust.offset, record->offset, sizeof adjust.offset);
        std::memcpy(adjust.scale, record->scale, sizeof adjust.scale);
        adjust.rotation = {record->rotation[0], record->rotation[1], record->rotation[2], record->rotation[3]};
        scene->SetNodeAdjust(ref.model, ref.part, adjust);
      }
      break;
    case k3DMsgSetTexture: scene->SetTextureSlot(static_cast<int>(p1), Text(p2)); break;
    case k3DMsgClearTexture: scene->SetTextureSlot(static_cast<int>(p1), nullptr); break;
    case k3DMsgSetParameter:
      if (named()) scene->SetParameter(ref.model, ref.part, Text(p2));
      break;
    case k3DMsgSetFog: {
      const uint32_t colour = static_cast<uint32_t>(p2);
      const uint32_t range = static_cast<uint32_t>(p1);
      // Four colour bytes, lowest first, are scaled to 0..1, and the two halves of p1 follow as
      // plain numbers. For example p2 = 0xFF804020 gives about 0.125, 0.251, 0.502 and 1.0, and p1
      // = 0x03E80064 gives 100 and then 1000.
      scene->SetFog(static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                    static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>(colour >> 24) / 255.0f,
                    static_cast<float>(range & 0xFFFF), static_cast<float>(range >> 16));
      break;
    }
    case k3DMsgSetMaterialColor:
      if (const auto* colour = TaskParamPtr<const float>(p2); colour && Text(p1))
        scene->SetMaterialColor(Text(p1), colour);
      break;
    case k3DMsgGetMaterialColor:
      if (auto* colour = TaskParamPtr<float>(p2); colour && Text(p1)) scene->GetMaterialColor(Text(p1), colour);
      break;
    case k3DMsgUpdateNow:
      scene->UpdateNow(time);
      // Makes the next mode 0 query report a redraw even if the scene itself reports none.
      redraw_pending_ = 1;
      break;
    case k3DMsgPlayAnimation:
      if (!named()) break;
      // p2 is both switch and argument: 0 stops the animation, and any other value starts it and
      // is passed on.
      if (p2)
        scene->PlayAnimation(ref.model, ref.part, time, static_cast<int32_t>(p2));
      else
        scene->StopAnimation(ref.model, ref.part);
      break;
    case k3DMsgIsAnimating:
      if (named()) Answer(out, scene->IsAnimating(ref.model, ref.part));
      break;
    case k3DMsgSeekAnimation:
      // Seeking produces no result of its own, so the 0 stored at the top stands as the answer.
      if (named()) scene->SeekAnimation(ref.model, ref.part, time, static_cast<int32_t>(p2));
      break;
    case k3DMsgAnimationPosition:
      if (named()) Answer(out, scene->GetAnimationPosition(ref.model, ref.part, time));
      break;
    case kTaskMsg3DRestoreSceneState:
      // A record with a wrong size word still resets the slot and the
      // overrides, as saved games expect; the scene reads no further then.
      if (const auto* record = TaskParamPtr<const qn3D_SceneState>(p2)) Answer(out, scene->RestoreState(record));
      break;
    case kTaskMsg3DWriteSceneState:
      if (auto* record = TaskParamPtr<qn3D_SceneState>(p2)) Answer(out, scene->WriteState(record));
      break;
    default: break;
  }
  return 0;
}

namespace {

qnTaskBase* Make3DViewTask(const qnTaskCreateArgs& a) { return new qnTask3DView(a.frame_rate, a.id, a.name, a.screen); }

}  // namespace

void Register3DViewTaskType(qnTaskFactory& factory) { factory.Register(kTaskType3DView, Make3DViewTask); }
