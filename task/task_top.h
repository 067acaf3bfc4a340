// The root of the task tree, "BASE TASK" (id 0, type 1): the one task that
// creates tasks. It keeps the ids of its two fixed children, the save folder,
// the script variable block and the clock hold, and writes the tree's state
// file on request.
#pragma once

#include <cstdint>

#include "task/task_base.h"
#include "task/task_factory.h"
#include "task/task_host.h"

class qnTaskTop : public qnTaskBase {
 public:
  static constexpr int kSaveFolderSize = 260;

  // Creates "INPUT TASK" (type 11) and "SOUND TASK" (type 13) as its first
  // children; a fixed child whose class is not registered is missing, and its
  // id reads -1. `factory` and `settings` must outlive the root.
  qnTaskTop(int32_t id, const char* name, uint32_t frame_rate, qnTaskScreenPort* screen, qnWindowHandle window,
            const qnTaskFactory* factory, qnTaskSettings* settings);
  ~qnTaskTop() override;

  // Create requests (type 1) are made here and travel on as add-child
  // records; everything else is dispatched from the root.
  intptr_t Route(qnTaskMessage* msg, intptr_t* out) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  qnTaskScreenPort* screen_port() const { return screen_; }
  qnWindowHandle window() const { return window_; }
  const qnTaskFactory* factory() const { return factory_; }
  qnTaskSettings* settings() const { return settings_; }
  void* variable_block() const { return variable_block_; }
  uint32_t variable_block_size() const { return variable_block_size_; }
  int32_t input_task_id() const { return input_task_id_; }
  int32_t sound_task_id() const { return sound_task_id_; }
  const char* save_folder() const { return save_folder_; }
  int32_t clock_hold() const { return clock_hold_; }
  // Why the last create request made nothing (kCreated after a success).
  qnTaskCreateStatus last_create_status() const { return last_create_status_; }
  int32_t last_create_type() const { return last_create_type_; }

 protected:
  uint32_t SaveDataSize() const override;
  void WriteSaveData(uint8_t* dst) const override;

 private:
  int32_t CreateFixedChild(const char* name, int32_t type);

  qnTaskScreenPort* screen_;
  qnWindowHandle window_;
  const qnTaskFactory* factory_;
  qnTaskSettings* settings_;
  void* variable_block_ = nullptr;
  uint32_t variable_block_size_ = 0;
  int32_t input_task_id_ = -1;
  int32_t sound_task_id_ = -1;
  char save_folder_[kSaveFolderSize] = ".";
  int32_t clock_hold_ = 0;
  qnTaskCreateStatus last_create_status_ = qnTaskCreateStatus::kCreated;
  int32_t last_create_type_ = 0;
};
