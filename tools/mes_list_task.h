// The message list (task type 44): the authors' window "メッセージリスト"
// showing every message of a scene data, filtered by speaker and by text; a
// double-click asks the parent script task to jump to that message (message
// 347). The dialog runs on a thread of its own and reads the scene data
// under the engine lock; the task keeps a reference to the scene data, so a
// reader the script deletes leaves nothing dangling.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/ui_types.h"
#include "task/task_base.h"
#include "task/task_host.h"
#include "tools/dialog_thread.h"
#include "tools/mes_list_records.h"

class qnSceneData;
class qnTaskFactory;

class qnTaskMesList : public qnTaskBase {
 public:
  qnTaskMesList(uint32_t frame_rate, int32_t id, const char* name, qnWindowHandle window);
  ~qnTaskMesList() override;

  int Update(int32_t frame_time, uint32_t frame_arg) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  pf::HWND dialog() const { return thread_.dialog(); }

  // The dialog's side, on its thread.
  std::shared_ptr<const qnSceneData> scene();
  void Jump(int32_t scene) { jump_.store(scene, std::memory_order_release); }
  const std::atomic<bool>& closing() const { return thread_.closing(); }
  std::vector<qnMesListRecord>& records() { return records_; }

 private:
  const pf::HWND owner_;
  qn::DialogThread thread_;
  std::mutex scene_lock_;
  std::shared_ptr<const qnSceneData> scene_;
  std::atomic<int32_t> jump_{-1};
  std::vector<qnMesListRecord> records_;  // the dialog thread's
};

namespace qn {
void RegisterMesListTaskType(qnTaskFactory& factory);
}  // namespace qn
