// The scene debug view (task type 32): the authors' window "デバッグダイアログ"
// beside the game. It shows the running scene file and line, the game's
// integer variables (a double-click edits one), the string variables, the
// graphics parameters and history lines scripts report, a stack value and
// the free texture memory. The task lives on the game thread and reads its
// parent script task's state there; the dialog, on a thread of its own, only
// ever reads the copies the task hands it, and an edited variable is stored
// by the task's update, on the game thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ui_types.h"
#include "task/task_base.h"
#include "task/task_host.h"
#include "tools/dialog_thread.h"

class qnExprContext;
class qnSceneData;
class qnScreen;
class qnStrVarTable;
class qnTaskFactory;

class qnTaskSceneDebug : public qnTaskBase {
 public:
  // What the dialog shows, as the task last copied it.
  struct View {
    std::string scene_name;
    int32_t line = 0;
    std::vector<int32_t> variables;
    std::vector<std::pair<int32_t, std::string>> strings;  // in id order
    uint32_t texture_mb_at_start = 0;
    uint32_t texture_mb_now = 0;
  };

  qnTaskSceneDebug(const char* name, int32_t id, uint32_t frame_rate, qnScreen* screen, qnWindowHandle window);
  ~qnTaskSceneDebug() override;

  int Update(int32_t frame_time, uint32_t frame_arg) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  pf::HWND dialog() const { return thread_.dialog(); }

  // The dialog's side, on its thread.
  View CopyView();
  // The variable at `index` is to take `value`; the next update stores it.
  void RequestEdit(int32_t index, int32_t value);
  // The next update reads the texture memory again for the dialog.
  void RequestTextureRefresh() { texture_refresh_.store(true, std::memory_order_release); }

 private:
  void ReadTextureMemory(uint32_t* at_start, uint32_t* now) const;
  // The parent's variables and scene data as they are now (messages 151, 150).
  void AskParentObjects();
  // Under the view lock.
  void RefreshVariablesLocked();

  qnScreen* const screen_;
  const pf::HWND owner_;
  qn::DialogThread thread_;
  // The parent's, from messages 151 and 150, asked again before each use:
  // the parent may replace them.
  qnExprContext* variables_ = nullptr;
  qnSceneData* scene_ = nullptr;
  std::mutex view_lock_;
  View view_;
  std::optional<std::pair<int32_t, int32_t>> edit_;  // under the view lock
  std::atomic<bool> texture_refresh_{false};
};

namespace qn {
void RegisterSceneDebugTaskType(qnTaskFactory& factory);
}  // namespace qn
