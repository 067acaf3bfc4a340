// The UI-script task's frame: the low button, the cursor and the held key
// into the script's variables, the main run with the requests its commands
// queued, a child's exit code, and the realise that shows the result.
#include <cstring>
#include <string>

#include "core/private_messages.h"
#include "core/util_rect.h"
#include "graphics/image_handle.h"
#include "graphics/screen.h"
#include "platform/ui/message.h"
#include "script/natives_resource_path.h"
#include "script/script_task_messages.h"
#include "script/script_vm.h"
#include "task/button_messages.h"
#include "task/image_list_messages.h"
#include "task/input_messages.h"
#include "task/plane_messages.h"
#include "task/task_numbers.h"
#include "uiscript/fe_object_types.h"
#include "uiscript/fe_plane_objects.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_script_task.h"

namespace {

// The virtual button whose holding keeps _CLICK_L_ set (the held key).
constexpr int32_t kFEHeldKeyButton = 12;
// Cursor moves the task asks for take this many steps.
constexpr intptr_t kFECursorMoveSteps = 4;

}  // namespace

// Children update first, and a 0 from them ends this update at once. After that the order matters:
// pointer and held key go into variables before RunFrame so the script's blocks see this frame's
// input, and the realise comes last so it shows what the blocks and their requests changed.
int qnTaskFEScript::Update(int32_t frame_time, uint32_t frame_arg) {
  if (!UpdateChildren(frame_time, frame_arg)) return 0;
  if (first_update_) {
    first_update_ = false;
    // The parent's string variables become the script's "$str<n>" texts.
    qnStrVarTable* table = nullptr;
    // Asked once, on the first update, whether or not the script has started. The table stays null
    // when the parent doesn't answer, and the pointer is kept in str_vars_ even while there is no
    // context to attach it to.
    if (parent()) Ask(parent()->id(), kScriptMsgStringTable, 0, TaskParam(&table));
    if (table) {
      str_vars_ = table;
      if (context_) context_->AttachStrVarTable(str_vars_);
    }
  }
  // This sits before the started check, so the button exists even while the script waits for its
  // start. A failed creation leaves the id at 0 and is tried again in the next update.
  if (!low_button_) MakeLowButton();
  if (!started_ || !context_) return 1;

  int32_t x = 0, y = 0;
  Ask(input_task_, kInputMsgPointerPosition, TaskParam(&x), TaskParam(&y));
  context_->SetVariable("_MOUSE_X_", x);
  context_->SetVariable("_MOUSE_Y_", y);
  realiser_->SavePlaneCounters();
  ReadHeldKey();
  RunFrame(frame_time);
  ReadChildExitCode();
  // The requests may have replaced the context.
  if (!context_) return 1;
  realiser_->ApplyDisplayCounts();
  // The flag has to cover both realise passes, because ControlValue drops whatever arrives while
  // it is set.
  realising_ = true;
  realiser_->RealiseNewObjects();
  realiser_->RealiseChanged();
  realising_ = false;
  realiser_->CheckSoundsEnded();
  return 1;
}

void qnTaskFEScript::MakeLowButton() {
  low_button_ = CreateChild(kTaskTypeButton, "low button");
  if (!low_button_) return;
  int32_t width = 0, height = 0;
  if (screen_) screen_->GetLogicalSize(&width, &height);
  // The rectangle covers the logical screen from 0, 0, or is empty without a screen. Depth() grows
  // with nesting, so a child script's low button registers with a higher number than its parent's.
  qnButtonRegistration registration{{0, 0, width, height}, Depth(), low_button_};
  Ask(low_button_, kPlaneMsgRegisterButton, 0, TaskParam(&registration), 1);
  Ask(low_button_, kButtonMsgEnable, 0, 1, 1);
}

// Acts only when the state changes. For states 0, 1, 1, 0 it writes -1 at the second, nothing at
// the third and 0 at the fourth, so a value the script itself gives _CLICK_L_ while the key is
// held stays.
void qnTaskFEScript::ReadHeldKey() {
  const int32_t state = static_cast<int32_t>(Ask(input_task_, kInputMsgButtonState, kFEHeldKeyButton));
  if (state == held_state_) return;
  qnFERunState& run = context_->run();
  if (state) {
    context_->SetVariable("_CLICK_L_", -1);
    run.click_pending = true;
    run.held = true;
  } else {
    context_->SetVariable("_CLICK_L_", 0);
    run.click_pending = false;
    run.held = false;
  }
  held_state_ = state;
}

// Each round runs the main run once and then empties the request queue, so a yielding block finds
// its requests done when it runs again. A block that yields twice and then finishes takes three
// rounds, each given the same `time`.
void qnTaskFEScript::RunFrame(int32_t time) {
  for (int32_t round = 0; round < qn::kFEMaxYieldsPerUpdate && context_; ++round) {
    qnFEScriptContext* context = context_.get();
    context->run().yield = false;
    context->FrameEvent(time);
    qnFEScriptRequest request;
    // A request may replace the context (a message it sends comes back);
    // the old queue goes with the old context.
    while (context_.get() == context && context->PopRequest(&request)) CarryOut(request);
    // The pointers are compared first because `context` is no longer owned here once it has been
    // replaced, and its yield flag must not be read then.
    if (context_.get() != context || !context->run().yield) break;
  }
}

// Ids of children that are gone are cleared before asking. -1 means no exit code yet, so
// _EXITCODE_ then keeps its earlier value, as it does after the child has ended.
void qnTaskFEScript::ReadChildExitCode() {
  if (child_fes_ && !HasChild(child_fes_)) child_fes_ = 0;
  if (child_qns_ && !HasChild(child_qns_)) child_qns_ = 0;
  const int32_t child = child_fes_ ? child_fes_ : child_qns_;
  if (!child || !context_) return;
  const intptr_t index = Ask(child, kTaskMsgQueryIndex, 0, 0, 0, -1);
  if (index != -1) context_->SetVariable("_EXITCODE_", static_cast<int32_t>(index));
}

void qnTaskFEScript::CarryOut(const qnFEScriptRequest& request) {
  switch (request.kind) {
    case qn::kFERequestBaseImage: SetBaseImage(request); break;
    case qn::kFERequestPlaneImage: SetBaseImageFromPlane(request); break;
    case qn::kFERequestExecFes: StartChildUIScript(request.text.c_str()); break;
    case qn::kFERequestEndFes: EndChild(&child_fes_); break;
    case qn::kFERequestExecQns: StartChildCompiledScript(request.text.c_str()); break;
    case qn::kFERequestEndQns: EndChild(&child_qns_); break;
    // The code is kept as this task's index, which is what a parent UI script queries in
    // ReadChildExitCode.
    case qn::kFERequestExit: set_index(request.value); break;
    case qn::kFERequestDefaultFocus:
      if (request.text.empty() || !default_focus_.name.Assign(request.text)) {
        default_focus_.Clear();
      } else {
        default_focus_.index = request.aux;
      }
      break;
    case qn::kFERequestSettingsSheet:
      if (window_)
        pf::PostMessage(static_cast<pf::HWND>(reinterpret_cast<uintptr_t>(window_)), kMsgOpenSettingsSheet, 0, 0);
      break;
    case qn::kFERequestMoveCursor: MoveCursor(request.value, request.aux); break;
    case qn::kFERequestRestoreCursor: RestoreCursor(); break;
    case qn::kFERequestFocus: ChangeFocus(request); break;
    case qn::kFERequestReact:
      // Event type 0 is the focus event, so the focused element's block runs again without an
      // unfocus before it.
      if (!focus_.empty()) context_->RunObjectEvent(focus_.name.c_str(), focus_.index, 0);
      break;
    case qn::kFERequestComposing: Ask(image_list_, kImageListMsgShow, 0, request.value); break;
    case qn::kFERequestLowButtonPriority:
      // A value of -1 puts back the level MakeLowButton registered the button with.
      Ask(input_task_, kInputMsgReceiverPriority, low_button_, request.value == -1 ? Depth() : request.value);
      break;
    case qn::kFERequestSendChild:
      if (child_qns_ && HasChild(child_qns_)) SendRecord(child_qns_, request);
      break;
    case qn::kFERequestSendParent:
      if (parent()) SendRecord(parent()->id(), request);
      break;
    default: break;
  }
}

// An empty name sends a null picture, while a name without a shown picture sends nothing and
// leaves the base image alone.
void qnTaskFEScript::SetBaseImage(const qnFEScriptRequest& request) {
  qnImageHandle* picture = nullptr;
  if (!request.text.empty()) {
    const qnFERealisedObject* record = nullptr;
    for (const qnFERealisedObject& r : realiser_->records())
      if (r.index == request.aux && r.name.view() == request.text) record = &r;
    // An object without a picture on show has nothing to freeze.
    if (!record || !record->picture) return;
    picture = record->picture;
  }
  Ask(image_list_, kImageListMsgCapture, 0, TaskParam(picture), 1);
}

// The image list composes before its canvas is fetched, and the plane's area is then captured from
// that canvas. A 100 by 50 plane at 10, 20 gives the rectangle 10, 20, 110, 70. The canvas handle
// is released only after the capture has used it.
void qnTaskFEScript::SetBaseImageFromPlane(const qnFEScriptRequest& request) {
  const qnFEScriptObjPlane* plane = qn::fe::AsPlane(context_->objects().Find(request.text.c_str(), request.aux));
  if (!plane) return;
  Ask(image_list_, kImageListMsgCompose);
  qnImageHandle* base = nullptr;
  Ask(image_list_, kImageListMsgGetCanvas, 0, TaskParam(&base));
  const int32_t x = qn::FETruncate(plane->position()[0]);
  const int32_t y = qn::FETruncate(plane->position()[1]);
  qnRect rect{x, y, qn::FEAddHeld(x, plane->width()), qn::FEAddHeld(y, plane->height())};
  Ask(image_list_, kImageListMsgCapture, TaskParam(&rect), TaskParam(base));
  qnImageHandle::ReleaseIfSet(base);
}

// One child script of either kind may run at a time. The request has already left the queue, so a
// refused start is dropped and not tried again later.
int32_t qnTaskFEScript::CreateScriptChild(const char* file, const char* category, int32_t type, const char* task_name,
                                          char* path, size_t path_size) {
  if (HasChild(child_fes_) || HasChild(child_qns_)) return 0;
  // A name whose resolved path does not fit is dropped, never cut: a cut
  // name could start another script.
  if (!qn::ResolveScriptResourcePath(file, category, path, path_size)) return 0;
  const int32_t child = CreateChild(type, task_name);
  if (child) Ask(child, kTaskMsgSetText, 0, TaskParam(kept_text_));
  return child;
}

// The child shares this task's expression context and image list. Start goes last, once the
// context, the image list and the file are in place.
void qnTaskFEScript::StartChildUIScript(const char* file) {
  char path[qn::kFERequestNameSize] = {};
  const int32_t child = CreateScriptChild(file, "fes", kTaskTypeFEScript, "FE Script", path, sizeof path);
  if (!child) return;
  Ask(child, kFEScriptMsgCreateContext, 0, TaskParam(expr_));
  Ask(child, kFEScriptMsgImageList, 0, image_list_);
  Ask(child, kFEScriptMsgLoadFile, 0, TaskParam(path));
  Ask(child, kFEScriptMsgStart);
  child_fes_ = child;
}

void qnTaskFEScript::StartChildCompiledScript(const char* file) {
  char path[qn::kFERequestNameSize] = {};
  const int32_t child = CreateScriptChild(file, "qns", kTaskTypeScript, "QNS Script", path, sizeof path);
  if (!child) return;
  Ask(child, kTaskMsgStartScript, 1, TaskParam(path));
  Ask(child, kTaskMsgScriptVariableBlock, static_cast<intptr_t>(variable_block_size_), TaskParam(variable_block_));
  child_qns_ = child;
}

// Takes the member's address so that the id is cleared even when the child is already gone.
void qnTaskFEScript::EndChild(int32_t* id) {
  if (!*id) return;
  if (HasChild(*id)) Ask(*id, kTaskMsgDelete);
  *id = 0;
}

// The position is saved before the move, and there is room for one only: after two moves,
// RestoreCursor returns to where the pointer was when the second began. With automatic pointer
// movement off, nothing is saved or moved.
void qnTaskFEScript::MoveCursor(int32_t x, int32_t y) {
  if (!settings_ || !settings_->AutoPointerMove()) return;
  Ask(input_task_, kInputMsgPointerPosition, TaskParam(&saved_cursor_x_), TaskParam(&saved_cursor_y_));
  Ask(input_task_, kInputMsgAutoMovePointer, kFECursorMoveSteps, PackInputPoint(x, y));
}

void qnTaskFEScript::RestoreCursor() {
  if (!settings_ || !settings_->AutoPointerMove()) return;
  Ask(input_task_, kInputMsgAutoMovePointer, kFECursorMoveSteps, PackInputPoint(saved_cursor_x_, saved_cursor_y_));
}

// The unfocus event (1) runs while focus_ still names the old element, the focus event (0) after
// the new one is set. An empty name, or one Assign refuses, leaves no focus and clears the hover.
void qnTaskFEScript::ChangeFocus(const qnFEScriptRequest& request) {
  if (!focus_.empty()) context_->RunObjectEvent(focus_.name.c_str(), focus_.index, 1);
  // The UNFOCUS block may have queued or replaced things; the focus is the
  // request's object from here on.
  if (!context_) return;
  if (request.text.empty() || !focus_.name.Assign(request.text)) {
    focus_.Clear();
    Ask(input_task_, kInputMsgClearHover, 0, 1, 1);
    return;
  }
  focus_.index = request.aux;
  context_->RunObjectEvent(focus_.name.c_str(), focus_.index, 0);
}

// The record is a local passed by address, so the receiver has to read it before the call returns.
// Its first field tells the receiver which task sent it.
void qnTaskFEScript::SendRecord(int32_t target, const qnFEScriptRequest& request) {
  qnScriptEvent record{id(), request.value, qn::FERequestWord(request, 0), qn::FERequestWord(request, 1)};
  Ask(target, kScriptMsgEventNow, 0, TaskParam(&record));
}
