/*
 * Builds a task tree whose recording tasks log what reaches them into the fixture's journal, and
 * drives it with messages. The plain creation function finds that journal through a thread-local
 * pointer, which the constructor and Create set before they cause tasks to be made; each recording
 * task then keeps the pointer it was given. Tests set a task's public fields to choose its
 * behaviour, then read the journal back, for instance through Seen.
 */
#include "tests/support/task_fakes.h"

#include <cstring>

#include "task/task_numbers.h"
#include "task/task_top.h"

namespace qvrtest {
namespace {

// The journal of the fixture being built: factory entries are plain
// functions, so they find it here.
thread_local std::vector<TaskEvent>* g_journal = nullptr;

qnTaskBase* MakeRecording(const qnTaskCreateArgs& a) {
  return new RecordingTask(a.frame_rate, a.id, a.name, g_journal);
}

}  // namespace

// Writes to the journal while dying, so the journal has to outlive the task.
RecordingTask::~RecordingTask() {
  if (journal_) journal_->push_back({id(), 'd'});
}

int RecordingTask::Update(int32_t frame_time, uint32_t frame_arg) {
  // In a 'u' event p1 holds the frame time and p2 the frame argument.
  if (journal_) journal_->push_back({id(), 'u', 0, {}, frame_time, frame_arg});
  if (create_on_update >= 0) {
    intptr_t out = 0;
    Send(id(), id(), kTaskMsgCreate, create_on_update, TaskParam("made in update"), 0, &out);
    // Cleared so that one request creates one task, not one in each update.
    create_on_update = -1;
    created_id = out ? TaskParamPtr<qnTaskBase>(out)->id() : -1;
  }
  return UpdateChildren(frame_time, frame_arg);
}

int RecordingTask::Animate(int32_t frame_time) {
  if (journal_) journal_->push_back({id(), 'a', 0, {}, frame_time});
  return AnimateChildren(frame_time);
}

intptr_t RecordingTask::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                      intptr_t* out) {
  if (journal_) journal_->push_back({id(), 'm', sender, type, p1, p2, p3});
  // Sending the delete does not end the handling; the original message goes on to the checks
  // below.
  if (type == delete_self_on) {
    intptr_t ignored = 0;
    Send(id(), id(), kTaskMsgDelete, 0, 0, 0, &ignored);
  }
  if (type == kTaskMsgSaveSize && save_size_lie) {
    // Announces a size that differs from what message 15 will write.
    qnTaskMessage msg{id(), sender, type, p1, p2, p3};
    // The base handler fills in the size first; a lie of 4 then announces 4 bytes more than that.
    HandleBaseMessage(&msg, out);
    *out += save_size_lie;
    return 0;
  }
  // 1 means not handled. A handled type without an entry in `answers` returns 0 and leaves *out as
  // it was.
  if (!handled.count(type)) return 1;
  auto it = answers.find(type);
  if (it != answers.end()) *out = it->second;
  return 0;
}

void RecordingTask::WriteSaveData(uint8_t* dst) const { std::memcpy(dst, save_data.data(), save_data.size()); }

TaskTreeFixture::TaskTreeFixture(bool register_fixed_children, uint32_t frame_rate, void (*customise)(qnTaskFactory&),
                                 qnWindowHandle window, qnScreen* screen) {
  RegisterTaskSystemTypes(factory);
  if (register_fixed_children) {
    factory.Register(kTaskTypeInput, MakeRecording);
    factory.Register(kTaskTypeSound, MakeRecording);
  }
  factory.Register(kTaskTypeScript, MakeRecording);
  factory.Register(kTaskTypeNetwork, MakeRecording);
  // Runs after the default registrations but before the manager exists, so a test's changes are in
  // place when the tree is built.
  if (customise) customise(factory);
  g_journal = &journal;
  manager = std::make_unique<qnTaskManager>(frame_rate, window, std::make_unique<FakeScreenPort>(true, nullptr, screen),
                                            &factory, &settings);
}

TaskTreeFixture::~TaskTreeFixture() {
  manager.reset();
  g_journal = nullptr;
}

int32_t TaskTreeFixture::Create(int32_t parent, int32_t type, const char* name) {
  // Another fixture built on this thread may have redirected or cleared the pointer.
  g_journal = &journal;
  qnTaskBase* from = Find(parent);
  intptr_t out = 0;
  if (from) {
    from->Send(parent, parent, kTaskMsgCreate, type, TaskParam(name), 0, &out);
  } else {
    // With no such parent, the root routes the message as if it came from outside the tree.
    qnTaskMessage msg{parent, kTaskSenderOutside, kTaskMsgCreate, type, TaskParam(name), 0};
    root()->Route(&msg, &out);
  }
  auto* task = TaskParamPtr<qnTaskBase>(out);
  return task ? task->id() : -1;
}

qnTaskBase* TaskTreeFixture::Find(int32_t id) const {
  qnTaskBase* task = nullptr;
  if (!root() || !root()->FindTask(id, &task)) return nullptr;
  return task;
}

RecordingTask* TaskTreeFixture::Rec(int32_t id) const { return dynamic_cast<RecordingTask*>(Find(id)); }

intptr_t TaskTreeFixture::SendFrom(int32_t sender, int32_t target, TestMessage type, intptr_t p1, intptr_t p2,
                                   intptr_t p3, intptr_t* out) {
  intptr_t scratch = 0;
  qnTaskBase* from = Find(sender);
  // A message from an unknown sender goes out through the root, still under the id that was given.
  if (!from) from = root();
  return from->Send(sender, target, type, p1, p2, p3, out ? out : &scratch);
}

// Ids come in journal order, repeated once per matching event.
std::vector<int32_t> TaskTreeFixture::Seen(char kind, std::optional<TestMessage> type) const {
  std::vector<int32_t> ids;
  for (const TaskEvent& e : journal)
    if (e.kind == kind && (!type || e.type == type->message())) ids.push_back(e.task);
  return ids;
}

}  // namespace qvrtest
