/*
 * Links the message list's dialog, which runs on its own thread, with the game's tasks. Task
 * messages open the dialog, show or hide it, ask for a rebuild and supply the scene data. A jump
 * asked for in the dialog comes back through jump_, which Update passes on to the parent task.
 */
#include "tools/mes_list_task.h"

#include "platform/ui/dialog.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "task/mes_list_messages.h"
#include "task/task_factory.h"
#include "task/task_numbers.h"
#include "tools/mes_list_dialog.h"

qnTaskMesList::qnTaskMesList(uint32_t frame_rate, int32_t id, const char* name, qnWindowHandle window)
    : qnTaskBase(frame_rate, id, name), owner_(static_cast<pf::HWND>(reinterpret_cast<uintptr_t>(window))) {}

// The thread must end before the fields go: the dialog's procedure holds a pointer to this task
// and uses its records.
qnTaskMesList::~qnTaskMesList() { thread_.Close(qn::kMesListDestroy); }

std::shared_ptr<const qnSceneData> qnTaskMesList::scene() {
  std::lock_guard<std::mutex> lock(scene_lock_);
  // The returned pointer shares ownership, so the dialog's thread can go on reading this scene
  // data after another has been set.
  return scene_;
}

int qnTaskMesList::Update(int32_t frame_time, uint32_t frame_arg) {
  // Taking the request leaves -1, meaning none, so it is sent once. Without a parent it is
  // dropped.
  const int32_t jump = jump_.exchange(-1, std::memory_order_acq_rel);
  if (jump != -1 && parent()) {
    intptr_t out = 0;
    Send(id(), parent()->id(), kTaskMsgMesListJump, 0, jump, 0, &out);
  }
  return qnTaskBase::Update(frame_time, frame_arg);
}

intptr_t qnTaskMesList::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                      intptr_t* out) {
  switch (type) {
    case kMesListMsgOpen: {
      const pf::HWND owner = owner_;
      // The task's address becomes the parameter of WM_INITDIALOG, from which the dialog's
      // procedure finds the task later.
      thread_.Open([this, owner] {
        return pf::CreateDialogParam(qn::kMesListDialogId, owner, qn::MesListDialogProc,
                                     reinterpret_cast<pf::LPARAM>(this));
      });
      return 0;
    }
    case kTaskMsgMesListShow:
      if (const pf::HWND d = dialog()) {
        // The list is read again before it appears; the read is the dialog
        // thread's, so this thread, which holds the engine lock, never waits
        // for it.
        if (p2) pf::PostMessage(d, qn::kMesListRebuild, 0, 0);
        pf::ShowWindow(d, p2 ? pf::SW_SHOW : pf::SW_HIDE);
      }
      return 0;
    case kMesListMsgRebuild:
      if (const pf::HWND d = dialog()) pf::PostMessage(d, qn::kMesListRebuild, 0, 0);
      return 0;
    case kMesListMsgSceneData: {
      const auto* source = TaskParamPtr<const qnMesListSceneSource>(p2);
      std::lock_guard<std::mutex> lock(scene_lock_);
      // A null source leaves no scene, and the next rebuild then gives an empty list. Setting the
      // scene does not itself start a rebuild.
      scene_ = source ? source->scene : nullptr;
      return 0;
    }
    default: return qnTaskBase::HandleMessage(sender, type, p1, p2, p3, out);
  }
}

namespace qn {
namespace {
qnTaskBase* MakeMesListTask(const qnTaskCreateArgs& a) {
  return new qnTaskMesList(a.frame_rate, a.id, a.name, a.window);
}
}  // namespace

void RegisterMesListTaskType(qnTaskFactory& factory) { factory.Register(kTaskTypeMesList, MakeMesListTask); }
}  // namespace qn
