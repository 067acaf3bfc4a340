// The task factory: a table from task type to constructor.
//
// The task system sits below the libraries whose classes it must make
// (script, UI script, sound, 3D, network, tools), so each of them registers its
// own entries into the table at start-up; nothing links upward. A type whose
// class has no entry yet is refused with a reason the caller can report.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "task/task_host.h"

class qnTaskBase;
class qnTaskTop;

// What a constructor receives from the root. Beyond name, id, frame rate and
// settings, only the fields that its type takes are filled
// (TaskTypeConstructorInputs); the others stay null.
struct qnTaskCreateArgs {
  const char* name = "";
  int32_t id = 0;
  uint32_t frame_rate = 0;
  qnTaskSettings* settings = nullptr;
  // kTaskInputScreen
  qnScreen* screen = nullptr;
  qnTaskScreenPort* screen_port = nullptr;
  // kTaskInputWindow
  qnWindowHandle window = nullptr;
  // kTaskInputScriptContext
  const char* save_folder = nullptr;
  void* variable_block = nullptr;
  uint32_t variable_block_size = 0;
  // kTaskInputScreenWindow
  qnWindowHandle screen_window = nullptr;
};

// Returns the new task, or null when construction failed.
using qnTaskConstructor = qnTaskBase* (*)(const qnTaskCreateArgs& args);

enum class qnTaskCreateStatus {
  kCreated,
  kNoSuchType,          // a number without a class
  kClassNotAvailable,   // a class whose library has registered no entry
  kConstructionFailed,  // the entry returned null
  kRootOnly,            // type 1: the tree has exactly one root, made by the manager
  kParentNotLive,       // the parent id names no live task, or one marked for deletion
  kParentRefused,       // the parent did not take the new task as its child
};

class qnTaskFactory {
 public:
  // Later registrations replace earlier ones (tests put fakes in place).
  void Register(int32_t type, qnTaskConstructor ctor);
  bool IsRegistered(int32_t type) const;
  qnTaskBase* Construct(int32_t type, const qnTaskCreateArgs& args, qnTaskCreateStatus* status) const;

  // A sentence for a failed creation, e.g. for a debug view or a test log.
  static std::string DescribeFailure(int32_t type, qnTaskCreateStatus status);

 private:
  std::array<qnTaskConstructor, 46> entries_{};
};

// Registers the classes of the task system itself that exist: the plain task
// (type 0), the effect classes without behaviour (17, 21 to 25), the input
// task (11), the button task (6), the image plane task (2), the string
// plane tasks (8, 45), the image-list task (15), the scroll bar (40), the
// slider (41), the render post effects (35 to 39) and the wallpaper task (43).
void RegisterTaskSystemTypes(qnTaskFactory& factory);

// The lowest id that no live or cleared entry of the tree uses.
int32_t FindLowestFreeTaskId(const qnTaskBase* root);

// Makes a task of `type` for the root's tree with the lowest free id, the
// root's frame rate, frame time and services. Null on failure, with the
// reason in `status` when given.
qnTaskBase* CreateTaskByType(const char* name, qnTaskTop* root, int32_t type, int32_t* out_id,
                             qnTaskCreateStatus* status = nullptr);
