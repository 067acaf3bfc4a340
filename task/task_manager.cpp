/*
 * Owns the root task and the screen, drives the tree once per frame and turns outside calls into
 * messages. Each sender builds its message on the stack and hands it to the root's Route, so the
 * pointers inside are good only during that call.
 */
#include "task/task_manager.h"

#include "task/task_numbers.h"

qnTaskManager::qnTaskManager(uint32_t frame_rate, qnWindowHandle window, std::unique_ptr<qnTaskScreenPort> screen,
                             const qnTaskFactory* factory, qnTaskSettings* settings)
    : window_(window), screen_(std::move(screen)), frame_rate_(frame_rate), settings_(settings) {
  if (screen_ && screen_->GetPlaneManager()) {
    root_ = new qnTaskTop(0, "BASE TASK", frame_rate, screen_.get(), window, factory, settings);
  } else {
    screen_.reset();
  }
}

qnTaskManager::~qnTaskManager() {
  if (root_) {
    // Requests go out while the whole tree still stands. The screen is freed last because the root
    // was given a plain pointer to it.
    Broadcast(kTaskMsgDelete, 0);
    delete root_;
    root_ = nullptr;
  }
  screen_.reset();
}

void qnTaskManager::RunFrame(int32_t frame_clock) {
  if (!root_) return;
  // Sent before the update, so tasks hear of changed settings before this frame's work.
  if (settings_ && settings_->TakeSettingsChanged()) Broadcast(kTaskMsgSettingsChanged, 0);
  // The root swallows delete requests, so its update always returns 1.
  root_->Update(frame_clock, frame_argument_);
  clock_hold_ = root_->clock_hold();
}

int32_t qnTaskManager::CreateStartScriptTask() {
  if (!root_) return -1;
  static const char kName[] = "START SCRIPT";
  qnTaskMessage msg{root_->id(), kTaskSenderOutside, kTaskMsgCreate, kTaskTypeScript, TaskParam(kName), 0};
  intptr_t out = 0;
  root_->Route(&msg, &out);
  // The root rewrote p1 to the new id; without a task the type is still there.
  return out ? static_cast<int32_t>(msg.p1) : -1;
}

intptr_t qnTaskManager::SendToTask(qnTaskMessageType type, int32_t target, intptr_t p1, intptr_t p2) {
  if (!root_) return 0;
  qnTaskMessage msg{target, kTaskSenderOutside, type, p1, p2, 0};
  intptr_t out = 0;
  // Only Route's result goes back; whatever is written to out is dropped.
  return root_->Route(&msg, &out);
}

intptr_t qnTaskManager::Broadcast(qnTaskMessageType type, intptr_t p2) {
  if (!root_) return 0;
  // Target 0 is a placeholder: Dispatch gives each receiver a copy with its own id.
  qnTaskMessage inner{0, kTaskSenderManager, type, 0, p2, 0};
  qnTaskMessage outer{root_->id(), kTaskSenderManager, kTaskMsgBroadcast, 0, TaskParam(&inner), 0};
  intptr_t out = 0;
  return root_->Route(&outer, &out);
}

intptr_t qnTaskManager::SendToScriptTasks(qnTaskMessageType type, intptr_t p1, intptr_t p2) {
  if (!root_) return 0;
  qnTaskMessage inner{0, kTaskSenderManager, type, p1, p2, 0};
  // The outer p1 selects tasks by type; the caller's p1 travels in the inner message.
  qnTaskMessage outer{root_->id(), kTaskSenderManager, kTaskMsgBroadcastType, kTaskTypeScript, TaskParam(&inner), 0};
  intptr_t out = 0;
  return root_->Route(&outer, &out);
}

int qnTaskManager::SetScriptVariableBlock(uint32_t size, void* block) {
  if (!root_) return 0;
  qnTaskMessage msg{
      root_->id(), kTaskSenderOutside, kTaskMsgSetVariableBlock, static_cast<intptr_t>(size), TaskParam(block), 0};
  intptr_t out = 0;
  // The root comes first because CreateTaskByType reads the block from it for later tasks; the
  // second send is for script tasks already in the tree.
  root_->Route(&msg, &out);
  SendToScriptTasks(kTaskMsgScriptVariableBlock, static_cast<intptr_t>(size), TaskParam(block));
  return 1;
}
