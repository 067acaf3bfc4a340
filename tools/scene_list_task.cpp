/*
 * Runs the scene list window on a thread of its own and passes what is picked there to the parent
 * task on the game thread. A message opens the dialog; Choose leaves the pick in pending_ under
 * choice_lock_, and the next Update takes it out and sends it on. The destructor reads the
 * dialog's controls for the registry before it closes the thread, since both need the window
 * alive.
 */
#include "tools/scene_list_task.h"

#include "core/engine_registry_keys.h"
#include "platform/os/registry.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "script/script_task_messages.h"
#include "script/string_variables.h"
#include "task/task_factory.h"
#include "task/task_numbers.h"
#include "tools/scene_list_dialog.h"

qnTaskSceneList::qnTaskSceneList(uint32_t frame_rate, int32_t id, const char* name, qnWindowHandle window)
    : qnTaskBase(frame_rate, id, name), owner_(static_cast<pf::HWND>(reinterpret_cast<uintptr_t>(window))) {}

qnTaskSceneList::~qnTaskSceneList() {
  // Without a dialog nothing is written, so the registry keeps the values of an earlier run.
  if (const pf::HWND d = dialog()) {
    // The filter as typed and the list shown, for the next run.
    pf::WriteRegistryString(qn::kDebugToolsRegistryKey, qn::kSceneListFilterValue,
                            pf::GetDlgItemText(d, qn::kSceneListFilter));
    const bool entries_shown = pf::IsDlgButtonChecked(d, qn::kSceneListEntryType) == pf::BST_CHECKED;
    pf::WriteRegistryDword(qn::kDebugToolsRegistryKey, qn::kSceneListTypeValue, entries_shown ? 1 : 0);
  }
  // Comes after the reads above, because the controls go with the window. The dialog also holds a
  // pointer to this task, so its thread has to end before the members do.
  thread_.Close(qn::kSceneListDestroy);
}

// A second choice made before the next Update replaces the first; only the latest is sent.
void qnTaskSceneList::Choose(Choice choice) {
  std::lock_guard<std::mutex> lock(choice_lock_);
  pending_ = std::move(choice);
}

bool qnTaskSceneList::choice_pending() {
  std::lock_guard<std::mutex> lock(choice_lock_);
  return pending_.has_value();
}

int qnTaskSceneList::Update(int32_t frame_time, uint32_t frame_arg) {
  std::optional<Choice> choice;
  {
    // The lock covers just the swap, so the dialog thread never waits on it while the parent
    // handles the messages below. The swap leaves pending_ empty, which makes each choice go out
    // once.
    std::lock_guard<std::mutex> lock(choice_lock_);
    choice.swap(pending_);
  }
  // With no parent the choice is dropped, as it has already left pending_.
  if (choice && parent()) {
    const int32_t parent_id = parent()->id();
    intptr_t out = 0;
    // The string variable is set here, on the game thread that owns the
    // table, before the parent hears of the scene.
    if (choice->set_variable) {
      // Stays null when nobody fills it in; the variable is then left alone, but the scene is
      // still requested.
      void* table = nullptr;
      Send(id(), parent_id, kScriptMsgStringTable, 0, TaskParam(&table), 0, &out);
      if (table) static_cast<qnStrVarTable*>(table)->Set(choice->variable, choice->text.c_str());
    }
    // The pointer is into the local choice, so it is good only until this Update returns.
    Send(id(), parent_id, kTaskMsgScriptRequest, 0, TaskParam(choice->scene.c_str()), 0, &out);
  }
  return qnTaskBase::Update(frame_time, frame_arg);
}

intptr_t qnTaskSceneList::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                        intptr_t* out) {
  switch (type) {
    case kTaskMsgSceneList: {
      const pf::HWND owner = owner_;
      thread_.Open([this, owner] {
        // Created inside the thread's function because a window's messages go to the thread that
        // created it.
        const pf::HWND d = pf::CreateDialogParam(qn::kSceneListDialogId, owner, qn::SceneListDialogProc,
                                                 reinterpret_cast<pf::LPARAM>(this));
        if (d) pf::ShowWindow(d, pf::SW_SHOW);
        return d;
      });
      return 0;
    }
    case kTaskMsgSceneListShow:
      if (const pf::HWND d = dialog()) pf::ShowWindow(d, p2 ? pf::SW_SHOW : pf::SW_HIDE);
      return 0;
    default: return qnTaskBase::HandleMessage(sender, type, p1, p2, p3, out);
  }
}

namespace qn {
namespace {
qnTaskBase* MakeSceneListTask(const qnTaskCreateArgs& a) {
  return new qnTaskSceneList(a.frame_rate, a.id, a.name, a.window);
}
}  // namespace

void RegisterSceneListTaskType(qnTaskFactory& factory) { factory.Register(kTaskTypeSceneList, MakeSceneListTask); }
}  // namespace qn
