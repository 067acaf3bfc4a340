/*
 * Lets scripts drive a software-composed list of layers by message and puts the result on the
 * screen. HandleMessage deals first with the messages that work without a list, then passes the
 * rest of the range to HandleListMessage, whose helpers use list_ unchecked. Animate steps the
 * layers and composes through ComposeNow, which passes upload_ as the target while show_ is set.
 * full_upload_ keeps a request for a whole upload until a composition fulfils it. The frozen
 * picture lives in capture_, outside the list, so it can be put back as layer -1 after a clear.
 */
#include "task/image_list_task.h"

#include <algorithm>
#include <vector>

#include "core/file_manager.h"
#include "core/settings.h"
#include "graphics/image.h"
#include "graphics/image_handle.h"
#include "graphics/screen.h"
#include "graphics/sprite_part.h"
#include "task/image_list_messages.h"
#include "task/plane_messages.h"
#include "task/task_factory.h"
#include "task/task_host.h"
#include "task/task_numbers.h"

namespace {

constexpr char kImageListBasePlaneName[] = "base plane";
// The base plane lies behind everything else the scene shows.
constexpr float kImageListBasePlaneDepth = 1000.0f;
// The values the base plane's geometry carries for the software layer path.
constexpr int32_t kImageListBasePlaneLayerA = 32, kImageListBasePlaneLayerB = 1;
constexpr uint32_t kImageListBasePlaneColour = 0xFFFFFFFFu;

// The clamp works on the unsigned value, before the cast: an alpha of 0xFFFFFFFF becomes 255,
// where casting first would give -1.
qnLayerPlacement ImageListPlacementOf(const qnImageListLayerBlock& block) {
  return {block.x, block.y, static_cast<int32_t>(std::min<uint32_t>(block.alpha, 255)), block.spare, block.visible};
}

// The frozen picture shows at the canvas origin, opaque and visible.
constexpr qnLayerPlacement kImageListCapturePlacement{0, 0, 255, 1, 1};

}  // namespace

void qnTaskImageList::ScreenUpload::UploadCanvas(const qnImageHandle* canvas, int32_t x, int32_t y, int32_t w,
                                                 int32_t h, int32_t dest_x, int32_t dest_y) {
  if (screen_) screen_->UploadImageToTiles(canvas, x, y, w, h, dest_x, dest_y);
}

// No list exists until message 241. upload_ points at a member of this object, so the task must
// stay at its address.
qnTaskImageList::qnTaskImageList(uint32_t frame_rate, int32_t id, const char* name, qnScreen* screen,
                                 qnTaskSettings* settings)
    : qnTaskBase(frame_rate, id, name),
      screen_(screen),
      settings_(settings),
      capture_(qnImageHandle::New()),
      screen_upload_(screen),
      upload_(&screen_upload_) {}

qnTaskImageList::~qnTaskImageList() {
  // The list goes first because its layer -1 may still show the image of capture_. Left to the
  // member destructors, it would outlive the release below.
  list_.reset();
  qnImageHandle::ReleaseIfSet(capture_);
}

// A 0 from the children's pass ends the frame before the list is touched.
int qnTaskImageList::Animate(int32_t frame_time) {
  if (!AnimateChildren(frame_time)) return 0;
  if (enabled_ && list_) {
    list_->StepAll(frame_time);
    ComposeNow();
  }
  return 1;
}

// Needs a list. While hidden, the composition gets no target. The request for a whole upload is
// dropped only when Compose returns nonzero; otherwise it waits for the next composition.
void qnTaskImageList::ComposeNow() {
  if (list_->Compose(show_ ? upload_ : nullptr, full_upload_)) full_upload_ = 0;
}

void qnTaskImageList::CreateList(int32_t width, int32_t height) {
  int32_t tile_w = 0, tile_h = 0;
  if (const qnSettings* values = settings_ ? settings_->Values() : nullptr) {
    tile_w = values->texture_size_x;
    tile_h = values->texture_size_y;
  }
  // A refused size leaves the list there is.
  std::unique_ptr<qnImageList> fresh = qnImageList::Create(width, height, tile_w, tile_h);
  if (!fresh) return;
  list_ = std::move(fresh);
  // Senders place the canvas with 245 afterwards; until then it lies at the grid's origin.
  list_->SetOffset(0, 0);
  // Id 0 means no plane yet: a later 241 keeps the first plane and its size, or tries again if the
  // creation had failed.
  if (!base_plane_id_) CreateBasePlane();
}

// The blocks sent from here are locals passed by address, so a receiver has to be done with them
// when Send returns.
void qnTaskImageList::CreateBasePlane() {
  intptr_t created = 0;
  Send(id(), id(), kTaskMsgCreate, kTaskTypeSimplePlane, TaskParam(kImageListBasePlaneName), 0, &created);
  const auto* plane = TaskParamPtr<qnTaskBase>(created);
  if (!plane) return;
  base_plane_id_ = plane->id();
  int32_t w = list_->width(), h = list_->height();
  if (screen_) screen_->GetLogicalSize(&w, &h);
  qnPlaneGeometry geometry{
      0, 0, 0, float(w), float(h), kImageListBasePlaneLayerA, kImageListBasePlaneLayerB, kImageListBasePlaneColour};
  intptr_t ignored = 0;
  Send(id(), base_plane_id_, kPlaneMsgImageRect, 0, TaskParam(&geometry), 0, &ignored);
  // The plane starts hidden; in this class Capture alone shows or hides it later.
  Send(id(), base_plane_id_, kPlaneMsgVisible, 0, 0, 1, &ignored);
  float position[3] = {0, 0, kImageListBasePlaneDepth};
  Send(id(), base_plane_id_, kPlaneMsgOrigin, 0, TaskParam(position), 1, &ignored);
}

void qnTaskImageList::SetBasePlaneVisible(int32_t visible) {
  if (!base_plane_id_) return;
  intptr_t ignored = 0;
  Send(id(), base_plane_id_, kPlaneMsgVisible, 0, visible, 1, &ignored);
}

// Message 242 goes to the Set calls and 244 to the Update calls. In both a non-null image wins: a
// block with image and frames filled in has its frames ignored.
void qnTaskImageList::SetLayerFromBlock(qnTaskMessageType type, int32_t layer_id, const qnImageListLayerBlock* block) {
  // Layer -1 holds the frozen picture; a script's layer never replaces it.
  if (!block || layer_id == kImageListCaptureLayer) return;
  const qnLayerPlacement placement = ImageListPlacementOf(*block);
  if (type == kImageListMsgSetLayer) {
    if (block->image)
      list_->SetLayer(block->image, layer_id, placement);
    else
      list_->SetLayerFrames(block->frames, layer_id, placement);
  } else if (block->image) {
    list_->UpdateLayer(layer_id, block->image, placement, kLayerUpdateAll);
  } else {
    list_->UpdateLayerFrames(layer_id, block->frames, placement, kLayerUpdateAll);
  }
}

// Both 263 and 264 end in the same update call, and a null image is passed on as it is.
void qnTaskImageList::SetTransformedFromBlock(int32_t layer_id, const qnImageListTransformBlock* block) {
  if (!block || layer_id == kImageListCaptureLayer) return;
  qnLayerTransform t;
  t.pivot_x = block->pivot_x;
  t.pivot_y = block->pivot_y;
  t.origin_x = block->origin_x;
  t.origin_y = block->origin_y;
  t.angle = block->angle;
  t.scale_x = block->scale_x;
  t.scale_y = block->scale_y;
  t.alpha = static_cast<int32_t>(std::min<uint32_t>(block->alpha, 255));
  t.visible = block->visible;
  list_->UpdateTransformedLayer(layer_id, block->image, t);
}

void qnTaskImageList::LoadAnm(int32_t layer_id, const char* name) {
  if (!name || !list_->layer(layer_id)) return;
  // The read without a buffer yields the size, which is checked before memory is taken: a file of
  // 16777216 bytes is still read, one byte more is not.
  const int32_t size = ReadWholeFile(kOpenModeFolderFirst, name, nullptr, 0);
  if (size <= 0 || size > kMaxAnmFileBytes) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  const int32_t got = ReadWholeFile(kOpenModeFolderFirst, name, bytes.data(), static_cast<uint32_t>(size));
  if (got <= 0) return;
  list_->LoadLayerAnm(bytes.data(), static_cast<size_t>(got), layer_id);
}

void qnTaskImageList::ShowCapture() {
  list_->SetLayer(capture_->image, kImageListCaptureLayer, kImageListCapturePlacement);
}

// A null source, one without pixels, an empty region and a failed copy all end alike: layer -1 is
// gone, the base plane is hidden and an earlier frozen picture does not return.
void qnTaskImageList::Capture(const qnRect* rect, const qnImageHandle* source) {
  list_->RemoveLayer(kImageListCaptureLayer);
  bool copied = false;
  if (source && source->image && source->image->pixels) {
    if (!rect) {
      copied = capture_->CopyFrom(*source) != nullptr;
    } else {
      // The region is kept inside the source; an empty one freezes nothing.
      const int64_t w = source->image->width, h = source->image->height;
      // In a 100 by 100 source the rectangle -10, 5, 50, 400 is cut to 0, 5, 50, 100, which copies
      // 50 by 95 pixels. The copy shows at canvas 0, 0 wherever it was taken from.
      const int64_t left = std::max<int64_t>(rect->left, 0), top = std::max<int64_t>(rect->top, 0);
      const int64_t right = std::min<int64_t>(rect->right, w), bottom = std::min<int64_t>(rect->bottom, h);
      if (right > left && bottom > top)
        copied = capture_->CopyRegionFrom(*source, int32_t(left), int32_t(top), int32_t(right - left),
                                          int32_t(bottom - top)) != nullptr;
    }
  }
  if (copied) {
    ShowCapture();
    SetBasePlaneVisible(1);
    capture_active_ = 1;
  } else {
    SetBasePlaneVisible(0);
    capture_active_ = 0;
  }
}

// The caller guarantees a list and a non-null out, so the cases use both without a test.
bool qnTaskImageList::HandleListMessage(qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t* out) {
  // For 257 and 261 p1 is an address; they read it again in full and leave this narrowed value
  // alone.
  const auto layer_id = static_cast<int32_t>(p1);
  switch (type) {
    case kImageListMsgSetLayer:
    case kImageListMsgUpdateLayer:
      SetLayerFromBlock(type, layer_id, TaskParamPtr<const qnImageListLayerBlock>(p2));
      return true;
    case kImageListMsgRemoveLayer:
      if (layer_id != kImageListCaptureLayer) list_->RemoveLayer(layer_id);
      return true;
    case kImageListMsgGetCanvas:
      // With a null slot no use is added, as nobody would release it.
      if (auto** slot = TaskParamPtr<qnImageHandle*>(p2)) {
        // The receiver holds one use of its own, so a later 241 cannot pull the canvas away from it.
        list_->canvas()->AddRef();
        *slot = list_->canvas();
      }
      return true;
    case kImageListMsgLayerVisible: list_->SetLayerVisible(layer_id, static_cast<int32_t>(p2)); return true;
    case kImageListMsgLayerCount: *out = static_cast<intptr_t>(list_->layer_count()); return true;
    case kImageListMsgLayerClip: list_->SetLayerClip(layer_id, TaskParamPtr<const qnRect>(p2)); return true;
    case kImageListMsgCompose:
      enabled_ = 1;
      ComposeNow();
      return true;
    case kImageListMsgClear:
      list_->ClearLayers();
      // Clearing takes layer -1 along with the rest, so the frozen picture is put back from
      // capture_.
      if (capture_active_) ShowCapture();
      return true;
    case kImageListMsgRedrawAll:
      enabled_ = 1;
      // upload_ is passed whatever show_ says; after a redraw that succeeds no full upload is owed
      // any more.
      if (list_->RedrawAll(upload_)) full_upload_ = 0;
      return true;
    case kImageListMsgLoadAnm: LoadAnm(layer_id, TaskParamPtr<const char>(p2)); return true;
    case kImageListMsgPlay: list_->PlayLayer(layer_id, static_cast<int32_t>(p2), frame_time()); return true;
    case kImageListMsgCapture:
      Capture(TaskParamPtr<const qnRect>(p1), TaskParamPtr<const qnImageHandle>(p2));
      return true;
    case kImageListMsgGetDepth: {
      const qnSpritePart* part = list_->layer(layer_id);
      auto* depth = TaskParamPtr<int32_t>(p2);
      if (part && depth) *depth = part->depth();
      *out = part ? 1 : 0;
      return true;
    }
    case kImageListMsgSetDepth: *out = list_->SetLayerDepth(layer_id, static_cast<int32_t>(p2)); return true;
    case kImageListMsgFindImage: {
      int32_t found = 0;
      const int ok = list_->FindLayerByImage(TaskParamPtr<const qnImage>(p1), &found);
      if (auto* slot = TaskParamPtr<int32_t>(p2); ok && slot) *slot = found;
      *out = ok;
      return true;
    }
    case kImageListMsgSetTransformed:
    case kImageListMsgUpdateTransformed:
      SetTransformedFromBlock(layer_id, TaskParamPtr<const qnImageListTransformBlock>(p2));
      return true;
    default: return false;
  }
}

intptr_t qnTaskImageList::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                        intptr_t* out) {
  switch (type) {
    case kTaskMsgSettingsChanged: return 0;
    case kImageListMsgCreate: CreateList(static_cast<int32_t>(p1), static_cast<int32_t>(p2)); return 0;
    case kImageListMsgOffset:
      offset_x_ = static_cast<int32_t>(p1);
      offset_y_ = static_cast<int32_t>(p2);
      if (list_) list_->SetOffset(offset_x_, offset_y_);
      return 0;
    case kImageListMsgShow: {
      const auto show = static_cast<int32_t>(p2);
      // Going from 0 to nonzero asks for a whole upload, because compositions made while hidden
      // changed the canvas without reaching the tiles.
      full_upload_ = show_ == 0 && show != 0 ? 1 : 0;
      show_ = show;
      if (show) enabled_ = 1;
      return 0;
    }
    case kImageListMsgEnabled: enabled_ = static_cast<int32_t>(p2); return 0;
    default: break;
  }
  if (qn::kImageListMessageRange.Holds(type)) {
    // Lets the cases write their answer even when the sender gave no place for one.
    intptr_t scratch = 0;
    if (!out) out = &scratch;
    if (list_) {
      HandleListMessage(type, p1, p2, out);
    } else if (type == kImageListMsgLayerCount || type == kImageListMsgGetDepth || type == kImageListMsgSetDepth ||
               type == kImageListMsgFindImage) {
      *out = 0;  // without a list every other message of the range does nothing
    }
    // Messages of the range end here and do not reach the base class.
    return 0;
  }
  return qnTaskBase::HandleMessage(sender, type, p1, p2, p3, out);
}

namespace {

qnTaskBase* MakeImageListTask(const qnTaskCreateArgs& a) {
  return new qnTaskImageList(a.frame_rate, a.id, a.name, a.screen, a.settings);
}

}  // namespace

void RegisterImageListTaskType(qnTaskFactory& factory) { factory.Register(kTaskTypeImageList, MakeImageListTask); }
