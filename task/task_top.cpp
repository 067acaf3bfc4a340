#include "task/task_top.h"

#include <cstring>
#include <limits>

#include "task/sound_messages.h"
#include "task/task_numbers.h"
#include "task/task_state_file.h"

qnTaskTop::qnTaskTop(int32_t id, const char* name, uint32_t frame_rate, qnTaskScreenPort* screen, qnWindowHandle window,
                     const qnTaskFactory* factory, qnTaskSettings* settings)
    : qnTaskBase(frame_rate, id, name), screen_(screen), window_(window), factory_(factory), settings_(settings) {
  set_task_type(kTaskTypeTop);
  input_task_id_ = CreateFixedChild("INPUT TASK", kTaskTypeInput);
  sound_task_id_ = CreateFixedChild("SOUND TASK", kTaskTypeSound);
}

qnTaskTop::~qnTaskTop() = default;

int32_t qnTaskTop::CreateFixedChild(const char* name, int32_t type) {
  int32_t new_id = -1;
  qnTaskBase* task = CreateTaskByType(name, this, type, &new_id, &last_create_status_);
  last_create_type_ = type;
  if (!task) return -1;
  qnTaskMessage add{id(), id(), kTaskMsgAddChild, new_id, TaskParam(task), 0};
  intptr_t out = 0;
  Dispatch(&add, &out);
  if (task->parent() != this) {
    EraseRouteDown(new_id);
    delete task;
    last_create_status_ = qnTaskCreateStatus::kParentRefused;
    return -1;
  }
  return new_id;
}

intptr_t qnTaskTop::Route(qnTaskMessage* msg, intptr_t* out) {
  if (msg->type != kTaskMsgCreate) return Dispatch(msg, out);

  intptr_t scratch = 0;
  if (!out) out = &scratch;
  *out = 0;
  const intptr_t requested = msg->p1;
  const int32_t type =
      (requested >= std::numeric_limits<int32_t>::min() && requested <= std::numeric_limits<int32_t>::max())
          ? static_cast<int32_t>(requested)
          : -1;
  last_create_type_ = type;

  // A parent that is gone, cleared or marked for deletion could never link the
  // child: refuse before anything is built.
  qnTaskBase* parent = nullptr;
  if (!FindTask(msg->target, &parent) || !parent || parent->marked_for_deletion()) {
    last_create_status_ = qnTaskCreateStatus::kParentNotLive;
    return 0;
  }

  int32_t new_id = -1;
  qnTaskBase* task = CreateTaskByType(TaskParamPtr<const char>(msg->p2), this, type, &new_id, &last_create_status_);
  if (!task) return 0;

  msg->type = kTaskMsgAddChild;
  msg->p1 = new_id;
  msg->p2 = TaskParam(task);
  *out = TaskParam(task);
  intptr_t result = Dispatch(msg, out);

  // A parent whose class takes message 2 itself may still not link the child;
  // the routes the record laid down lead nowhere and go with the task.
  if (task->parent() == nullptr) {
    EraseRouteDown(new_id);
    delete task;
    *out = 0;
    last_create_status_ = qnTaskCreateStatus::kParentRefused;
    return 0;
  }
  return result;
}

intptr_t qnTaskTop::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                  intptr_t* out) {
  (void)sender;
  (void)p3;
  switch (type) {
    case kTaskMsgCreate:
    case kTaskMsgAddChild:
    case kTaskMsgSaveSize:
    case kTaskMsgSaveWrite: return 1;
    case kTaskMsgSetVariableBlock:
      // The block is the application's; a size that cannot be a block's is
      // taken as no block.
      if (p2 && p1 > 0 && static_cast<uint64_t>(p1) <= std::numeric_limits<uint32_t>::max()) {
        variable_block_ = TaskParamPtr<void>(p2);
        variable_block_size_ = static_cast<uint32_t>(p1);
      } else {
        variable_block_ = nullptr;
        variable_block_size_ = 0;
      }
      return 0;
    case kTaskMsgIsKnownId:
      *out = (p1 >= std::numeric_limits<int32_t>::min() && p1 <= std::numeric_limits<int32_t>::max() &&
              routes().count(static_cast<int32_t>(p1)))
                 ? 1
                 : 0;
      return 0;
    case kTaskMsgInputTaskId: *out = input_task_id_; return 0;
    case kTaskMsgSoundTaskId: *out = sound_task_id_; return 0;
    case kTaskMsgWriteStateFile:
      // A failure writes nothing and keeps any earlier file; the request still
      // counts as handled.
      WriteTaskStateFile(this, save_folder_, TaskParamPtr<const char>(p2), static_cast<uint32_t>(p1));
      return 0;
    case kTaskMsgSetSaveFolder:
      if (const char* text = TaskParamPtr<const char>(p2)) {
        size_t n = strnlen(text, kSaveFolderSize - 1);
        std::memcpy(save_folder_, text, n);
        save_folder_[n] = 0;
      }
      return 0;
    case kTaskMsgGetSaveFolder:
      if (char* buffer = TaskParamPtr<char>(p2)) std::memcpy(buffer, save_folder_, strlen(save_folder_) + 1);
      return 0;
    case kTaskMsgStopAllSounds:
      if (sound_task_id_ >= 0) {
        intptr_t ignored = 0;
        Send(id(), sound_task_id_, kSoundMsgStopAll, 0, 0, 0, &ignored);
      }
      return 0;
    case kTaskMsgClockHold: clock_hold_ = static_cast<int32_t>(p2); return 0;
    default:
      // Everything else stops here, the delete request included: the root is
      // destroyed by the task manager only, never by a request from the tree.
      return 0;
  }
}

uint32_t qnTaskTop::SaveDataSize() const { return variable_block_ ? variable_block_size_ : 0; }

void qnTaskTop::WriteSaveData(uint8_t* dst) const {
  if (variable_block_) std::memcpy(dst, variable_block_, variable_block_size_);
}
