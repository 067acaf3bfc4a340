/*
 * Creates the short-lived objects behind the draw and wipe commands and manages the pictures they
 * hold. Both commands first find the target plane, then define an object under it with a frame
 * count and a motion. A wipe also stores its pattern name and queues a request for the task.
 * Picture fields change through Hold, which keeps the reference counts balanced up to the
 * destructors.
 */
#include "uiscript/fe_transition_objects.h"

#include <algorithm>
#include <cstring>

#include "graphics/image_handle.h"
#include "script/natives_resource_path.h"
#include "uiscript/fe_plane_objects.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_script_request.h"

qnFEScriptObjTransition::~qnFEScriptObjTransition() { Hold(&snapshot_, nullptr); }

// The new picture gains its reference before the old one is released, so it stays alive even if
// the old picture was what kept it. Setting the same picture again leaves the count unchanged.
void qnFEScriptObjTransition::Hold(qnImageHandle** field, qnImageHandle* picture) {
  if (*field == picture) return;
  if (picture) picture->AddRef();
  qnImageHandle::ReleaseIfSet(*field);
  *field = picture;
}

void qnFEScriptObjTransition::SetEffectBlock(const void* block, size_t size) {
  if (!block || size == 0) {
    effect_block_.clear();
    return;
  }
  const auto* bytes = static_cast<const uint8_t*>(block);
  // The bytes are copied, so the caller's block need not outlive this call.
  effect_block_.assign(bytes, bytes + size);
}

qnFEScriptObjDraw::qnFEScriptObjDraw(qnFEScriptObjBase* parent) : qnFEScriptObjTransition(parent) {
  SetType(kFEObjDraw);
}

qnFEScriptObjWipe::qnFEScriptObjWipe(qnFEScriptObjBase* parent) : qnFEScriptObjTransition(parent) {
  SetType(kFEObjWipe);
}

// Releases just the pattern; the base destructor runs afterwards and releases the snapshot.
qnFEScriptObjWipe::~qnFEScriptObjWipe() { Hold(&pattern_, nullptr); }

namespace {

// The plane a transition command addresses, or null when it addresses an
// array, a missing element, or another type.
qnFEScriptObjPlane* TransitionPlane(qnFEScriptContext& context, const char* name, int32_t index,
                                    const char* transition) {
  if (!name || index < 0) return nullptr;
  // One transition of each kind at a time.
  if (context.objects().Find(transition, 0)) return nullptr;
  return qn::fe::AsPlane(context.objects().Find(name, index));
}

// Defines the transition object under the plane and starts its motion.
qnFEScriptObjTransition* MakeTransition(qnFEScriptContext& context, qnFEScriptObjPlane* plane, const char* name,
                                        int32_t type, int32_t frames) {
  if (!context.DefineObjects(name, type, 1, plane)) return nullptr;
  auto* transition = static_cast<qnFEScriptObjTransition*>(context.objects().Find(name, 0));
  // The type is checked before the object is used as a transition, and StartWipe relies on this
  // for its own cast.
  if (!transition || transition->type() != type) return nullptr;
  transition->SetFrames(frames);
  char path[260];
  // If the path cannot be resolved, the object is still returned, without a motion.
  if (qn::ResolveScriptResourcePath(qn::kFETransitionMotion, "mot", path, sizeof path))
    transition->AddMotion(path, nullptr, 0, 0);
  return transition;
}

}  // namespace

namespace qn::fe {

int StartDraw(qnFEScriptContext& context, const char* name, int32_t index, const int32_t* frames) {
  qnFEScriptObjPlane* plane = TransitionPlane(context, name, index, kFEDrawObjectName);
  if (!plane) return 0;
  // A given 0 or -5 becomes 1, while a null pointer gives the default of 30.
  const int32_t length = frames ? std::max(*frames, 1) : kFEDefaultTransitionFrames;
  return MakeTransition(context, plane, kFEDrawObjectName, kFEObjDraw, length) ? 1 : 0;
}

int StartWipe(qnFEScriptContext& context, const char* name, int32_t index, const int32_t* frames, const char* pattern) {
  qnFEScriptObjPlane* plane = TransitionPlane(context, name, index, kFEWipeObjectName);
  if (!plane) return 0;
  // A null pattern becomes an empty name. The length is tested before the object is made, so a
  // refused name leaves nothing behind: 63 bytes pass, 64 do not.
  const char* pattern_name = pattern ? pattern : "";
  // A name cut to fit would load another pattern.
  if (std::strlen(pattern_name) >= sizeof(qnFEFixedText<64>::text)) {
    context.ReportRunError("wipe %s: a pattern name holds at most 63 bytes", pattern_name);
    return 0;
  }
  auto* wipe = static_cast<qnFEScriptObjWipe*>(
      MakeTransition(context, plane, kFEWipeObjectName, kFEObjWipe, frames ? *frames : kFEDefaultTransitionFrames));
  if (!wipe) return 0;
  wipe->SetPatternFile(pattern_name);
  // Queued only once the wipe object exists, so a failed command asks nothing of the task.
  qnFEScriptRequest request;
  request.kind = kFERequestComposing;
  request.value = 1;
  context.QueueRequest(std::move(request));
  return 1;
}

// The previous count is tested first: 0 then 3 gives in, and so does 0 then 0. After that only the
// present count matters: 2 then 3 gives across, 2 then 0 gives out.
qnFEWipeChoice ChooseWipe(int32_t previous_shown_images, int32_t shown_images) {
  if (previous_shown_images == 0) return qnFEWipeChoice::kIn;
  if (shown_images != 0) return qnFEWipeChoice::kAcross;
  return qnFEWipeChoice::kOut;
}

}  // namespace qn::fe
