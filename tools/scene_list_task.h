// The scene list (task type 33): the authors' window "シーンリスト" from which
// any scene file is started. It shows the game's scene files matching a
// filter, or the hand-made list of scenelist.csv; a double-click asks the
// parent script task to run the chosen scene (message 281). The filter and
// the list type are kept in the registry. The dialog runs on a thread of its
// own; the choice reaches the game thread through the task's update.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ui_types.h"
#include "task/task_base.h"
#include "task/task_host.h"
#include "tools/dialog_thread.h"
#include "tools/scene_list_file.h"

class qnTaskFactory;

class qnTaskSceneList : public qnTaskBase {
 public:
  // What the player chose: the scene to run and, for a scene-list entry
  // with a text B, the string variable to set first.
  struct Choice {
    std::string scene;
    bool set_variable = false;
    int32_t variable = 0;
    std::string text;
  };

  qnTaskSceneList(uint32_t frame_rate, int32_t id, const char* name, qnWindowHandle window);
  // Keeps the filter and list type in the registry, then closes the dialog
  // and waits for its thread.
  ~qnTaskSceneList() override;

  int Update(int32_t frame_time, uint32_t frame_arg) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  pf::HWND dialog() const { return thread_.dialog(); }

  // The dialog's side, on its thread. The choice is written whole before it
  // is marked pending, so the game thread never sends half of one.
  void Choose(Choice choice);
  // A choice made and not yet sent.
  bool choice_pending();
  std::vector<qnSceneListEntry>& entries() { return entries_; }

 private:
  const pf::HWND owner_;
  qn::DialogThread thread_;
  std::mutex choice_lock_;
  std::optional<Choice> pending_;
  std::vector<qnSceneListEntry> entries_;  // the dialog thread's
};

namespace qn {
// The values where the scene list keeps its state, in qvr's own key
// kDebugToolsRegistryKey (core/engine_registry_keys.h).
inline constexpr char kSceneListFilterValue[] = "list filter";
inline constexpr char kSceneListTypeValue[] = "list type";

void RegisterSceneListTaskType(qnTaskFactory& factory);
}  // namespace qn
