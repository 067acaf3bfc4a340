// Draw and wipe transitions of a UI script's planes: the effect task, its
// pictures and set-up block when the transition object appears, then one
// step per update: set-up, start, and the end once the effect has run and
// the object's motion is over.
#include <algorithm>
#include <cstring>

#include "core/handle_table.h"
#include "task/effect_blocks.h"
#include "task/image_list_messages.h"
#include "task/task_numbers.h"
#include "uiscript/fe_picture_files.h"
#include "uiscript/fe_plane_objects.h"
#include "uiscript/fe_realiser.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_transition_objects.h"

namespace {

constexpr const char kFEDrawTaskName[] = "FE Draw";
constexpr const char kFEWipeInTaskName[] = "FE Wipe in";
constexpr const char kFEWipeAcrossTaskName[] = "FE Wipe";
constexpr const char kFEWipeOutTaskName[] = "FE Wipe out";

// The states a transition object steps through before its effect runs.
constexpr int32_t kTransitionMade = -2;
// The next pass sends the effect its set-up block and moves on to ready.
constexpr int32_t kTransitionSetUp = -1;
// The start is still to be sent; a state above 0 is the frame time at which the effect was
// started.
constexpr int32_t kTransitionReady = 0;

// The id effects know a picture by; 0 for none.
uint32_t EffectImageId(qnImageHandle* picture) {
  // Each id added here has to be removed again, which ReleaseTransitionIds does; it skips an id of
  // 0.
  return picture ? qn::HandleTable::Global().Add(qn::HandleType::kImage, picture) : 0;
}

}  // namespace

// The caller owns the returned handle. A base without pixels, or a window that lies wholly outside
// it, gives null, and the transition then goes on with picture id 0.
qnImageHandle* qnFERealiser::Snapshot(qnImageHandle* base, const qnFERect& window) {
  if (!base || !base->image || !base->image->pixels) return nullptr;
  // The window comes from script values: only its part inside the base
  // picture is copied.
  uint32_t base_width = 0;
  uint32_t base_height = 0;
  base->GetSize(&base_width, &base_height);
  // The edges are compared in 64 bits because the base size is unsigned: a right edge of -5 has to
  // stay below a width of 640. A window from -10 to 90 is cut to 0 to 90 and gives a copy 90 wide.
  const int64_t left = std::max<int64_t>(window.left, 0);
  const int64_t top = std::max<int64_t>(window.top, 0);
  const int64_t right = std::min<int64_t>(window.right, base_width);
  const int64_t bottom = std::min<int64_t>(window.bottom, base_height);
  if (right <= left || bottom <= top) return nullptr;
  qnImageHandle* snapshot = qnImageHandle::New();
  if (!snapshot->CopyRegionFrom(*base, static_cast<int32_t>(left), static_cast<int32_t>(top),
                                static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top))) {
    // Nothing else knows this handle yet, so a failed copy has to release it here.
    qnImageHandle::Release(snapshot);
    return nullptr;
  }
  return snapshot;
}

// Ids and base picture are cleared as they go, so a second call does nothing. The destructor calls
// this for records of every type; those that never held a transition have only zero ids and a null
// base.
void qnFERealiser::ReleaseTransitionIds(qnFERealisedObject& record) {
  for (uint32_t& id : record.image_ids) {
    if (id) qn::HandleTable::Global().Remove(id, qn::HandleType::kImage);
    id = 0;
  }
  qnImageHandle::ReleaseIfSet(record.base_picture);
  record.base_picture = nullptr;
}

// The parent must be a PLANE, which MakeEngineSide checks before the call; the cast below rests on
// it. Missing pictures do not stop the making: their ids are 0 and the result is still true.
bool qnFERealiser::MakeTransition(qnFERealisedObject& record, qnFEScriptObjTransition& transition) {
  const auto* plane = static_cast<const qnFEScriptObjPlane*>(transition.parent());
  const int32_t x = qn::FETruncate(plane->view_offset()[0]);
  const int32_t y = qn::FETruncate(plane->view_offset()[1]);
  const int32_t width = plane->width();
  const int32_t height = plane->height();
  // The right and bottom edges lie just outside the window: an offset of 100 and a width of 200
  // give 100 to 300, and Snapshot takes the difference as the width.
  const qnFERect window{x, y, qn::FEAddHeld(x, width), qn::FEAddHeld(y, height)};
  transition.SetState(kTransitionMade);

  qnImageHandle* base = nullptr;
  // The image list writes its base picture through the pointer. If it writes none, base stays
  // null, and both the snapshot and the base id come out empty.
  Send(image_list_, kImageListMsgGetCanvas, 0, TaskParam(&base));
  record.base_picture = base;

  if (transition.type() == kFEObjDraw) {
    record.effect_task = link_.CreateChild(kTaskTypeEff2DFade, kFEDrawTaskName);
    record.picture = Snapshot(base, window);
    transition.SetSnapshot(record.picture);
    record.image_ids[0] = EffectImageId(record.picture);
    record.image_ids[1] = EffectImageId(base);
    // The snapshot holds just the window and is addressed from 0, 0, while the base picture is
    // addressed at the window's place x, y.
    qnFadeBlock block{transition.frames(), record.image_ids[0], 0, 0, record.image_ids[1], x, y, x, y, width, height};
    // The object keeps the set-up data because it is sent only in a later pass, when
    // RealiseTransition reaches the set-up state.
    transition.SetEffectBlock(&block, sizeof block);
  } else {
    auto& wipe = static_cast<qnFEScriptObjWipe&>(transition);
    record.second_picture = qnImageHandle::New();
    // A pattern that cannot be loaded leaves an emptied picture rather than none, so the wipe is
    // still made and the handle is still registered below.
    if (!pictures_ || !pictures_->LoadObjectPicture(wipe.pattern_file(), record.second_picture, 0)) {
      record.second_picture->ResetEmpty();
    }
    wipe.SetPattern(record.second_picture);
    record.image_ids[1] = EffectImageId(base);
    record.image_ids[2] = EffectImageId(record.second_picture);
    // The wipe follows from two counts of the plane: the one SavePlaneCounters stored and the
    // present one, which ApplyDisplayCounts changes.
    const qnFEWipeChoice choice = qn::fe::ChooseWipe(plane->previous_shown_image_count(), plane->shown_image_count());
    // A wipe in uses only the base picture and the pattern, so no snapshot is taken and
    // image_ids[0] stays 0.
    if (choice != qnFEWipeChoice::kIn) {
      record.picture = Snapshot(base, window);
      wipe.SetSnapshot(record.picture);
      record.image_ids[0] = EffectImageId(record.picture);
    }
    const uint32_t snapshot = record.image_ids[0];
    const uint32_t base_id = record.image_ids[1];
    const uint32_t pattern = record.image_ids[2];
    const int32_t frames = wipe.frames();
    // In and out share one type of effect task and across has another. The kind stored with each
    // block lets RealiseTransition pick the set-up message that fits the block's layout, so task,
    // block and kind must change together.
    switch (choice) {
      case qnFEWipeChoice::kIn: {
        record.effect_task = link_.CreateChild(kTaskTypeEff2DWipeAlpha, kFEWipeInTaskName);
        qnWipeAlphaBlock block{frames, {base_id, x, y, pattern, x, y, width, height, 1, 0, 0}};
        wipe.SetEffectBlock(&block, sizeof block);
        wipe.SetEffectKind(qn::kFEWipeInOrOut);
        break;
      }
      case qnFEWipeChoice::kAcross: {
        record.effect_task = link_.CreateChild(kTaskTypeEff2DWipe, kFEWipeAcrossTaskName);
        qnWipeBlock block{frames, {snapshot, 0, 0, base_id, x, y, pattern, x, y, width, height, 0, 0}};
        wipe.SetEffectBlock(&block, sizeof block);
        wipe.SetEffectKind(qn::kFEWipeAcross);
        break;
      }
      case qnFEWipeChoice::kOut: {
        record.effect_task = link_.CreateChild(kTaskTypeEff2DWipeAlpha, kFEWipeOutTaskName);
        qnWipeAlphaBlock block{frames, {snapshot, 0, 0, pattern, x, y, width, height, 0, 0, 0}};
        wipe.SetEffectBlock(&block, sizeof block);
        wipe.SetEffectKind(qn::kFEWipeInOrOut);
        break;
      }
    }
  }
  transition.SetEffectTask(record.effect_task);
  // The image list stops composing while the effect shows the change.
  Send(image_list_, kImageListMsgShow, 0, 0);
  return true;
}

// Takes one step per pass: state -2 becomes -1, then the block is sent and the state becomes 0,
// then the start is sent and the state becomes, say, 1200. From then on each pass asks the effect
// whether it still runs.
void qnFERealiser::RealiseTransition(qnFERealisedObject& record, qnFEScriptObjTransition& transition) {
  const int32_t task = record.effect_task;
  switch (transition.state()) {
    case kTransitionMade: transition.SetState(kTransitionSetUp); return;
    case kTransitionSetUp: {
      qnTaskMessageType message = kTaskMsgEff2DFadeSetup;
      if (transition.type() == kFEObjWipe) {
        message = static_cast<qnFEScriptObjWipe&>(transition).effect_kind() == qn::kFEWipeAcross
                      ? kTaskMsgEff2DWipeSetup
                      : kTaskMsgEff2DWipeAlphaSetup;
      }
      Send(task, message, 0, TaskParam(transition.effect_block().data()));
      transition.SetState(kTransitionReady);
      return;
    }
    // A frame time of 0 is raised to 1. Stored as 0 it would read as ready again, and the next
    // pass would start the effect a second time.
    case kTransitionReady: {
      // The start time is a positive frame time: the states below it are
      // the steps before the start.
      transition.SetState(std::max(link_.FrameTime(), 1));
      Send(task, kTaskMsgEffectStart);
      return;
    }
    default: break;
  }
  const bool running = Send(task, kTaskMsgEffectRunning) != 0;
  if (running) {
    // Once the motion is over the effect is told to stop, but the object stays until a later pass
    // finds the effect no longer running. An effect that ends by itself removes the object whether
    // or not the motion is over.
    if (!transition.IsMotionActive()) Send(task, kTaskMsgEffectStop);
    return;
  }
  // The object goes; its record and effect task go with the next realise.
  context_.RemoveObject(&transition);
  // Undoes the hiding done in MakeTransition. The transition must not be used after its removal,
  // so this line needs only the realiser's own fields.
  Send(image_list_, kImageListMsgShow, 0, 1);
}
