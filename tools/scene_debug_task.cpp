/*
 * Feeds the debug window from the game thread. Each update asks the parent script task for its
 * variables and scene data, compares them with the view last handed over, copies what differs and
 * posts the dialog one redraw naming the changed parts. The view and the pending edit are shared
 * with the dialog's thread under view_lock_, while the texture refresh request is an atomic flag.
 * Open must come first: until the dialog exists, updates copy nothing and the other window
 * messages have no effect.
 */
#include "tools/scene_debug_task.h"

#include "graphics/d3d_device.h"
#include "graphics/d3d_renderer.h"
#include "graphics/screen.h"
#include "platform/os/ascii_case.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "script/expr_engine.h"
#include "script/scene_data.h"
#include "script/script_task_messages.h"
#include "script/string_variables.h"
#include "task/scene_debug_messages.h"
#include "task/task_factory.h"
#include "task/task_numbers.h"
#include "tools/scene_debug_dialog.h"

qnTaskSceneDebug::qnTaskSceneDebug(const char* name, int32_t id, uint32_t frame_rate, qnScreen* screen,
                                   qnWindowHandle window)
    : qnTaskBase(frame_rate, id, name),
      screen_(screen),
      owner_(static_cast<pf::HWND>(reinterpret_cast<uintptr_t>(window))) {}

// A window can be destroyed only by the thread that created it, so the dialog is given a message
// to do it itself. This happens in the destructor's body, while the view and lock the dialog uses
// still exist.
qnTaskSceneDebug::~qnTaskSceneDebug() { thread_.Close(qn::kSceneDebugDestroy); }

qnTaskSceneDebug::View qnTaskSceneDebug::CopyView() {
  std::lock_guard<std::mutex> lock(view_lock_);
  return view_;
}

// There is one slot: a second edit made before the next update replaces the first. While the
// parent offers no variables, the edit stays pending.
void qnTaskSceneDebug::RequestEdit(int32_t index, int32_t value) {
  std::lock_guard<std::mutex> lock(view_lock_);
  edit_ = std::make_pair(index, value);
}

// Leaves both values as they were when there is no screen, renderer or device, so callers set them
// beforehand.
void qnTaskSceneDebug::ReadTextureMemory(uint32_t* at_start, uint32_t* now) const {
  qnD3DRenderer* renderer = nullptr;
  if (screen_ && screen_->GetRenderer(&renderer) && renderer && renderer->Device())
    renderer->Device()->GetTextureMemoryMB(at_start, now);
}

void qnTaskSceneDebug::AskParentObjects() {
  // Cleared first, so a missing parent, or one that does not answer, leaves null and not a pointer
  // from an earlier frame.
  variables_ = nullptr;
  scene_ = nullptr;
  if (!parent()) return;
  intptr_t ignored = 0;
  void* expr = nullptr;
  Send(id(), parent()->id(), kScriptMsgExprContext, 0, TaskParam(&expr), 0, &ignored);
  void* scene = nullptr;
  void* names = nullptr;
  Send(id(), parent()->id(), kScriptMsgSceneAndNames, TaskParam(&scene), TaskParam(&names), 0, &ignored);
  variables_ = static_cast<qnExprContext*>(expr);
  scene_ = static_cast<qnSceneData*>(scene);
}

// The caller holds view_lock_ and has checked that variables_ is not null. A negative count is
// taken as 0 and gives an empty list.
void qnTaskSceneDebug::RefreshVariablesLocked() {
  view_.variables.assign(static_cast<size_t>(std::max(0, variables_->variable_count())), 0);
  variables_->GetVariables(0, static_cast<int32_t>(view_.variables.size()), view_.variables.data());
}

int qnTaskSceneDebug::Update(int32_t frame_time, uint32_t frame_arg) {
  const pf::HWND d = dialog();
  if (d && !marked_for_deletion()) {
    // The parent may have replaced its scene data or variables since the
    // last frame (a script makes fresh ones): they are asked for again.
    AskParentObjects();
    uint32_t parts = 0;
    std::unique_lock<std::mutex> lock(view_lock_);
    if (scene_) {
      if (!pf::EqualIgnoringAsciiCase(scene_->current_name(), view_.scene_name)) {
        view_.scene_name = scene_->current_name();
        parts |= qn::kSceneDebugPartSceneName;
      }
      if (scene_->current_number() != view_.line) {
        view_.line = scene_->current_number();
        parts |= qn::kSceneDebugPartLine;
      }
    }
    if (variables_) {
      // A value the player typed is stored here, on the game thread that
      // owns the variables.
      if (edit_) {
        variables_->SetVariable(edit_->first, edit_->second);
        edit_.reset();
      }
      // While the window is hidden the changed flag is left set, so the change is still noticed
      // once the window is visible.
      if (pf::IsWindowVisible(d) && variables_->changed()) {
        variables_->set_changed(false);
        RefreshVariablesLocked();
        parts |= qn::kSceneDebugPartVariables;
      }
    }
    // The lock is not recursive. A message to the parent that led back to this task's show handler
    // would block for good if the lock were still held.
    lock.unlock();
    if (parent() && !parent()->marked_for_deletion()) {
      const int32_t parent_id = parent()->id();
      int32_t changed = 0;
      intptr_t out = 0;
      Send(id(), parent_id, kScriptMsgStringsChanged, 0, TaskParam(&changed), 0, &out);
      if (changed) {
        void* table = nullptr;
        Send(id(), parent_id, kScriptMsgStringTable, 0, TaskParam(&table), 0, &out);
        Send(id(), parent_id, kScriptMsgStringsChanged, 1, TaskParam(&changed), 0, &out);
        // The table is read into a local list without the lock and then moved into the view, so
        // the dialog never sees a half-filled list and waits only for the move.
        std::vector<std::pair<int32_t, std::string>> strings;
        if (const auto* t = static_cast<const qnStrVarTable*>(table)) {
          for (int32_t n = 0; n < t->Count(); ++n) {
            std::pair<int32_t, std::string> entry;
            t->GetNth(n, &entry.second, &entry.first);
            strings.push_back(std::move(entry));
          }
        }
        lock.lock();
        view_.strings = std::move(strings);
        lock.unlock();
        parts |= qn::kSceneDebugPartStrings;
      }
    }
    // The exchange reads and clears the flag in one step: several clicks between two updates cause
    // one reading, and a click arriving after it is kept for the next update.
    if (texture_refresh_.exchange(false, std::memory_order_acq_rel)) {
      uint32_t at_start = 0, now = 0;
      ReadTextureMemory(&at_start, &now);
      lock.lock();
      view_.texture_mb_at_start = at_start;
      view_.texture_mb_now = now;
      lock.unlock();
      parts |= qn::kSceneDebugPartTexture;
    }
    // Posted, not sent, so the game thread does not wait for the drawing. A new line and new
    // strings together go out as one message with 2 | 8 = 10.
    if (parts) pf::PostMessage(d, qn::kSceneDebugRedraw, 0, static_cast<pf::LPARAM>(parts));
  }
  return qnTaskBase::Update(frame_time, frame_arg);
}

intptr_t qnTaskSceneDebug::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                         intptr_t* out) {
  const pf::HWND d = dialog();
  switch (type) {
    case kSceneDebugMsgOpen: {
      if (d || !parent()) return 0;
      AskParentObjects();
      {
        // The view is filled before the thread starts, because the dialog shows the texture
        // figures as soon as it is initialised.
        std::lock_guard<std::mutex> lock(view_lock_);
        if (variables_) RefreshVariablesLocked();
        ReadTextureMemory(&view_.texture_mb_at_start, &view_.texture_mb_now);
      }
      const pf::HWND owner = owner_;
      thread_.Open([this, owner] {
        return pf::CreateDialogParam(qn::kSceneDebugDialogId, owner, qn::SceneDebugDialogProc,
                                     reinterpret_cast<pf::LPARAM>(this));
      });
      return 0;
    }
    case kSceneDebugMsgShow:
      if (d) {
        AskParentObjects();
        // Updates skip the variables while the window is hidden, so they are copied afresh on
        // showing, whether or not the changed flag is set.
        if (p2 && variables_) {
          {
            std::lock_guard<std::mutex> lock(view_lock_);
            RefreshVariablesLocked();
          }
          pf::PostMessage(d, qn::kSceneDebugRedraw, 0, qn::kSceneDebugPartVariables);
        }
        pf::ShowWindow(d, p2 ? pf::SW_SHOW : pf::SW_HIDE);
      }
      return 0;
    case kSceneDebugMsgGraphicsParams:
      // Sent, so the caller's record stays valid until the dialog has read it. view_lock_ must not
      // be held across these sends: the dialog may be waiting for it in CopyView, and each thread
      // would then wait for the other.
      if (d && p2) pf::SendMessage(d, qn::kSceneDebugGraphicsRow, 0, static_cast<pf::LPARAM>(p2));
      return 0;
    case kSceneDebugMsgHistoryAdd:
      if (d && p2) pf::SendMessage(d, qn::kSceneDebugHistoryAdd, 0, static_cast<pf::LPARAM>(p2));
      return 0;
    case kSceneDebugMsgHistoryClear:
      if (d) pf::SendMessage(d, qn::kSceneDebugHistoryClear, 0, 0);
      return 0;
    case kSceneDebugMsgStackValue:
      if (d) pf::SendMessage(d, qn::kSceneDebugStackValue, 0, static_cast<pf::LPARAM>(p2));
      return 0;
    default: return qnTaskBase::HandleMessage(sender, type, p1, p2, p3, out);
  }
}

namespace qn {
namespace {
qnTaskBase* MakeSceneDebugTask(const qnTaskCreateArgs& a) {
  return new qnTaskSceneDebug(a.name, a.id, a.frame_rate, a.screen, a.window);
}
}  // namespace

void RegisterSceneDebugTaskType(qnTaskFactory& factory) { factory.Register(kTaskTypeSceneDebug, MakeSceneDebugTask); }
}  // namespace qn
