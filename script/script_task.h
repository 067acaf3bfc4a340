// qnTaskScript: the task that hosts one byte-code machine in the task tree.
// It loads a compiled script on request (message 135), runs one slice of it
// in every update, turns task messages into the events a waiting script
// receives, answers the hosts' queries of natives and other tasks (146-153),
// and writes its machine into the tree's save state (14, 15).
//
// Script code runs only on the game thread (the thread that runs the update
// pass). The start request, the run and stop requests and the events, when
// they come from any other thread (the debugger link, the shut-down
// broadcast), are kept and carried out at the task's next update, so the
// machine never runs on two threads at once.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/os/sync.h"
#include "script/script_holder.h"
#include "script/script_task_messages.h"
#include "task/task_base.h"
#include "task/task_factory.h"

namespace qn {

// Event codes of the messages a script task turns into events.
enum ScriptEventCode : int32_t {
  kScriptEventButton = -65535,         // 4
  kScriptEventPointer = -65534,        // 5
  kScriptEventPress = -65533,          // 8
  kScriptEventRelease = -65532,        // 9
  kScriptEventHover = -65531,          // 57
  kScriptEventDelete = -65530,         // 3
  kScriptEventNumberedFirst = -65529,  // numbered events 209 to 216: -65529 to -65522
  kScriptEventRequest = -65520,        // 281
  kScriptEventSettings = -65519,       // 18
  kScriptEventResetWindow = -65518,    // 19
  kScriptEventReturnToTitle = -65517,  // 20
  kScriptEventFromTask = -65516,       // 21: a task passes the script a value
  kScriptEventMesListJump = -65515,    // 347
};

// An object of a later family that the script task keeps (expression
// context, scene data, name list, movie player, string variables): destroyed
// with the task unless borrowed from the parent.
struct ScriptTaskObject {
  void* object = nullptr;
  void (*destroy)(void*) = nullptr;
  bool borrowed = false;

  void Reset();
  // Takes an object the task owns; the previous one goes first.
  void Own(void* p, void (*fn)(void*));
  void Borrow(void* p);
};

// The string-variable family makes each new script task's own table with
// this; without it a task starts with none (and borrows its parent's).
using ScriptStringTableMaker = ScriptTaskObject (*)();
void SetScriptStringTableMaker(ScriptStringTableMaker maker);

// Makes the calling thread the one that runs script code. The update pass
// marks its thread on every script task update; a game loop may also mark
// its thread before the first frame.
void MarkScriptGameThread();

// Puts the script task (type 12) and the particle task (16) into the
// factory, and lets script tasks read compiled scripts through the file
// manager (ReadGameScriptFile).
void RegisterScriptTaskTypes(qnTaskFactory& factory);

// A whole compiled script by resource name: the override folder first, then
// the archives. False when it is missing or empty.
bool ReadGameScriptFile(const char* name, std::vector<uint8_t>* out);

}  // namespace qn

class qnTaskScript : public qnTaskBase {
 public:
  static constexpr int kKeptTextSize = 40;
  static constexpr int kSaveFolderSize = 260;
  static constexpr uint32_t kSnapshotSize = 28;

  explicit qnTaskScript(const qnTaskCreateArgs& args);
  ~qnTaskScript() override;

  int Update(int32_t frame_time, uint32_t frame_arg) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  // --- services for natives ---
  // Sends from this task and answers the out word, which starts at `initial`.
  intptr_t Ask(int32_t target, qnTaskMessageType type, intptr_t p1 = 0, intptr_t p2 = 0, intptr_t p3 = 0,
               intptr_t initial = 0);
  qnScriptVm* machine() const { return holder_ ? holder_->machine() : nullptr; }
  qnScriptHolder* holder() const { return holder_.get(); }
  bool running() const { return running_ != 0; }
  // The frame arguments added up over the updates in which the script ran.
  uint32_t tick_counter() const { return tick_counter_; }
  void ResetTickCounter() { tick_counter_ = 0; }
  const char* kept_text() const { return kept_text_; }
  void SetKeptText(const char* text);
  uint8_t* variable_block() const { return variable_block_; }
  uint32_t variable_block_size() const { return variable_block_size_; }
  const char* save_folder() const { return save_folder_; }
  qnScreen* screen() const { return screen_; }
  qnWindowHandle window() const { return window_; }
  int32_t parent_id() const { return parent() ? parent()->id() : -1; }
  // The game's start script: when its script cannot be loaded the game
  // cannot start, and the player is told in a box besides the console.
  void MarkAsGameStart() { game_start_ = true; }
  size_t queued_events() const { return queue_.size(); }

  // Image handles kept alive for the script; released with the task and
  // when a new script starts.
  void HoldImage(void* image, void (*release)(void*));
  // Releases one held image early and forgets it; false when it is not held.
  bool ReleaseHeldImage(void* image);
  size_t held_image_count() const { return held_images_.size(); }

  qn::ScriptTaskObject& expression_context() { return expr_context_; }
  qn::ScriptTaskObject& scene_data() { return scene_data_; }
  qn::ScriptTaskObject& name_list() { return name_list_; }
  qn::ScriptTaskObject& movie_player() { return movie_player_; }
  qn::ScriptTaskObject& string_table() { return string_table_; }
  void set_string_vars_changed(bool changed) { string_vars_changed_ = changed; }

  // The debugger link's stored values (never called or consulted here).
  intptr_t break_context() const { return break_context_; }
  intptr_t break_function() const { return break_function_; }
  intptr_t breakpoint_list() const { return breakpoint_list_; }

 protected:
  uint32_t SaveDataSize() const override;
  uint32_t SaveDataWord() const override;
  void WriteSaveData(uint8_t* dst) const override;

 private:
  struct QueuedEvent {
    qnScriptEvent event;
    // Bytes that reach the script as a heap copy whose address becomes p2
    // (281: the text with two NULs) or p1-sized block (218 from another thread).
    std::vector<uint8_t> copy;
  };
  // A message from another thread, carried out at the next update: 135
  // (p1 = run now, path), 136 (p1, p2), 137, or (any other type) an event to
  // queue.
  struct Deferred {
    qnTaskMessageType type{};
    intptr_t p1 = 0, p2 = 0;
    std::vector<uint8_t> path;
    QueuedEvent event{};
  };

  void StartScript(const char* path, bool run_now);
  // The machine runs only through these; they keep a replaced holder alive
  // until the outermost call returns.
  int32_t RunSlice();
  int32_t DeliverToMachine(qnScriptEvent* event);
  void EndMachineCall();
  // Tells the author once when a fault stopped the machine the holder runs.
  void ReportFault(const qnScriptHolder* holder, const qnScriptVm* machine);
  // Delivers at once on the game thread; from another thread queues it.
  int32_t DeliverOrQueue(const qnScriptEvent& event);
  void Queue(const qnScriptEvent& event, std::vector<uint8_t> copy = {});
  void DeliverQueuedEvents();
  int32_t DeliverBlockEvent(int32_t sender, int32_t code, const void* data, uint32_t size);
  void ReleaseHeldImages();
  // True when a deferred start ran a first slice.
  bool ApplyDeferred();
  void Defer(Deferred item);
  bool OnGameThread() const;
  void AnswerSymbol(qnScriptSymbolRecord* record) const;
  void HandleScriptRequest(intptr_t p1, const char* text, intptr_t* out);

  std::unique_ptr<qnScriptHolder> holder_;
  std::vector<std::unique_ptr<qnScriptHolder>> retired_;
  int machine_calls_ = 0;
  const qnScriptVm* reported_fault_ = nullptr;  // the machine whose fault was told
  bool game_start_ = false;
  qnScreen* screen_;
  qnWindowHandle window_;
  int32_t running_ = 0;
  uint8_t* variable_block_;
  uint32_t variable_block_size_;
  struct HeldImage {
    void* image;
    void (*release)(void*);
  };
  std::vector<HeldImage> held_images_;
  qn::ScriptTaskObject expr_context_;
  qn::ScriptTaskObject scene_data_;
  qn::ScriptTaskObject name_list_;
  qn::ScriptTaskObject movie_player_;
  qn::ScriptTaskObject string_table_;
  bool string_vars_changed_ = false;
  std::deque<QueuedEvent> queue_;
  bool first_update_ = true;
  char save_folder_[kSaveFolderSize] = {};
  char kept_text_[kKeptTextSize] = {};
  uint32_t tick_counter_ = 0;
  intptr_t break_context_ = 0;
  intptr_t break_function_ = 0;
  intptr_t breakpoint_list_ = 0;

  pf::CriticalSection deferred_lock_;
  std::vector<Deferred> deferred_;
};
