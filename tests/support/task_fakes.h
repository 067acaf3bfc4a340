// Fakes for running the task tree without a screen or a settings object, and a
// recording task class whose behaviour tests configure.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "task/task_base.h"
#include "task/task_factory.h"
#include "task/task_host.h"
#include "task/task_manager.h"
#include "tests/support/wire_message.h"

namespace qvrtest {

// A screen whose plane manager is a non-null token (never dereferenced)
// unless `with_plane_manager` is false.
class FakeScreenPort : public qnTaskScreenPort {
 public:
  explicit FakeScreenPort(bool with_plane_manager = true, bool* destroyed = nullptr, qnScreen* screen = nullptr)
      : with_plane_manager_(with_plane_manager), destroyed_(destroyed), screen_(screen) {}
  ~FakeScreenPort() override {
    if (destroyed_) *destroyed_ = true;
  }
  qnScreen* GetScreen() override { return screen_; }
  qnPlaneManager* GetPlaneManager() override {
    return with_plane_manager_ ? reinterpret_cast<qnPlaneManager*>(&token_) : nullptr;
  }
  qnWindowHandle GetWindow() override { return &token_; }

 private:
  bool with_plane_manager_;
  bool* destroyed_;
  qnScreen* screen_;  // handed to the tasks that draw; null for a tree without one
  int token_ = 0;
};

class FakeTaskSettings : public qnTaskSettings {
 public:
  bool TakeSettingsChanged() override {
    bool was = changed;
    changed = false;
    return was;
  }
  int32_t EffectSpeed() const override { return effect_speed; }
  int32_t AutoPointerMove() const override { return auto_pointer_move; }
  const qnSettings* Values() const override { return values; }
  void StorePicturesFolder(const char* folder) override { stored_pictures_folders.push_back(folder); }
  bool changed = false;
  std::vector<std::string> stored_pictures_folders;
  int32_t effect_speed = 0;
  int32_t auto_pointer_move = 0;
  const qnSettings* values = nullptr;  // the test's own record, when it sets one
};

// One thing a recording task saw: a message, an update or a second pass.
struct TaskEvent {
  int32_t task = 0;
  char kind = 'm';  // 'm' message, 'u' update, 'a' second pass, 'd' destructor
  int32_t sender = 0;
  qnTaskMessageType type{};
  intptr_t p1 = 0, p2 = 0, p3 = 0;
};

// A task that logs everything into a shared journal and does what the test
// tells it: handle a set of types (answering from `answers`), mark itself for
// deletion on a given type, carry save data.
class RecordingTask : public qnTaskBase {
 public:
  RecordingTask(uint32_t frame_rate, int32_t id, const char* name, std::vector<TaskEvent>* journal)
      : qnTaskBase(frame_rate, id, name), journal_(journal) {}
  ~RecordingTask() override;

  int Update(int32_t frame_time, uint32_t frame_arg) override;
  int Animate(int32_t frame_time) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  std::set<TestMessage> handled;  // answered 0 (with answers[type] when present)
  std::map<TestMessage, intptr_t> answers;
  std::optional<TestMessage> delete_self_on;  // a type that makes the task send itself message 3
  std::string save_data;                      // written behind the save record
  int32_t save_size_lie = 0;                  // added to the announced data size
  int32_t create_on_update = -1;              // a task type to create under itself in its next update
  int32_t created_id = -1;                    // the id that creation got (-1 when refused)

 protected:
  uint32_t SaveDataSize() const override { return static_cast<uint32_t>(save_data.size()); }
  void WriteSaveData(uint8_t* dst) const override;

 private:
  std::vector<TaskEvent>* journal_;
};

// A tree as the engine builds it, with recording tasks registered for the
// input (11), sound (13), script (12) and network (14) types besides the task
// system's own types.
struct TaskTreeFixture {
  // `customise` changes the factory before the tree is built (a test's own
  // fixed children, for instance); `window` is the main window the tree's
  // tasks are given; `screen` is handed to the tasks that draw.
  explicit TaskTreeFixture(bool register_fixed_children = true, uint32_t frame_rate = 60,
                           void (*customise)(qnTaskFactory&) = nullptr, qnWindowHandle window = nullptr,
                           qnScreen* screen = nullptr);
  ~TaskTreeFixture();

  qnTaskTop* root() const { return manager->root(); }
  // Creates a task of `type` under `parent` as a script would (message 1 from
  // the parent, routed to the root); the new id or -1.
  int32_t Create(int32_t parent, int32_t type, const char* name = "test");
  qnTaskBase* Find(int32_t id) const;
  RecordingTask* Rec(int32_t id) const;
  intptr_t SendFrom(int32_t sender, int32_t target, TestMessage type, intptr_t p1 = 0, intptr_t p2 = 0, intptr_t p3 = 0,
                    intptr_t* out = nullptr);
  // Ids in the journal for events of `kind` (and `type`, for messages).
  std::vector<int32_t> Seen(char kind, std::optional<TestMessage> type = std::nullopt) const;

  std::vector<TaskEvent> journal;
  FakeTaskSettings settings;
  qnTaskFactory factory;
  std::unique_ptr<qnTaskManager> manager;
};

}  // namespace qvrtest
