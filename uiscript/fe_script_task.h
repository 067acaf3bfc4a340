// qnTaskFEScript (task type 34, "FE Script"): runs one UI script inside the
// task tree. It owns the script's context, turns input into the script's
// events and variables, runs the script's main run once per frame, carries
// out the requests the script's commands queue (child scripts, cursor moves,
// focus changes, exit codes) and pushes changed objects to their engine
// tasks after every update and input event.
//
// Its creator (a compiled script's natives, or a parent UI script through
// execfes) hands it the expression context (282), the file (283), the image
// list its pictures are layers of (285) and then starts it (284). Input
// arrives through a full-screen "low button" child and through the buttons
// the script's BUTTON objects are shown as.
//
// Everything runs on the game thread: the update in the tree's update pass,
// the messages when they are delivered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "task/fe_script_messages.h"
#include "task/task_base.h"
#include "task/task_factory.h"
#include "uiscript/fe_console_errors.h"
#include "uiscript/fe_fixed_text.h"
#include "uiscript/fe_image_objects.h"
#include "uiscript/fe_realiser.h"
#include "uiscript/fe_script_request.h"

class qnExprContext;
class qnFEScriptContext;
class qnFEPictureFiles;
class qnScreen;
class qnStrVarTable;

namespace qn {

// The times one update may run the main run again after a yielding line
// (-3) has had its requests carried out: a block that yields forever ends
// the frame there instead of holding it.
inline constexpr int32_t kFEMaxYieldsPerUpdate = 1024;

// Puts the UI-script task (type 34) into the factory.
void RegisterFEScriptTaskType(qnTaskFactory& factory);

}  // namespace qn

// An object element the task keeps by name: the focus, the default focus,
// the object a mouse button went down on.
struct qnFEElementName {
  qnFEFixedText<32> name;
  int32_t index = 0;
  bool empty() const { return name.c_str()[0] == 0; }
  void Clear() {
    name.Clear();
    index = 0;
  }
};

class qnTaskFEScript : public qnTaskBase {
 public:
  static constexpr size_t kKeptTextSize = 32;
  static constexpr size_t kScriptNameSize = 260;
  static constexpr size_t kSaveFolderSize = 260;

  explicit qnTaskFEScript(const qnTaskCreateArgs& args);
  ~qnTaskFEScript() override;

  int Update(int32_t frame_time, uint32_t frame_arg) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  // What tests and the debug views look at.
  qnFEScriptContext* context() const { return context_.get(); }
  const qnFERealiser* realiser() const { return realiser_.get(); }
  bool started() const { return started_; }
  int32_t image_list() const { return image_list_; }
  const qnFERect& base_rect() const { return base_rect_; }
  int32_t sound_task() const { return sound_task_; }
  int32_t input_task() const { return input_task_; }
  int32_t low_button() const { return low_button_; }
  int32_t child_fes() const { return child_fes_; }
  int32_t child_qns() const { return child_qns_; }
  const char* kept_text() const { return kept_text_; }
  const qnFEElementName& focus() const { return focus_; }
  const qnFEElementName& default_focus() const { return default_focus_; }
  const char* script_name() const { return script_name_; }
  qnExprContext* expr() const { return expr_; }
  const qnStrVarTable* string_table() const { return str_vars_; }

 private:
  // The realiser's way into the tree: every message leaves as this task.
  class Link : public qnFETaskLink {
   public:
    explicit Link(qnTaskFEScript& task) : task_(task) {}
    intptr_t Send(int32_t target, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                  intptr_t* out) override;
    int32_t CreateChild(int32_t type, const char* name) override;
    int32_t FrameTime() const override { return task_.frame_time(); }

   private:
    qnTaskFEScript& task_;
  };

  // Sends as this task; the answer comes back (`initial` when nobody wrote one).
  intptr_t Ask(int32_t target, qnTaskMessageType type, intptr_t p1 = 0, intptr_t p2 = 0, intptr_t p3 = 0,
               intptr_t initial = 0);
  // A child of the type and name under this task; its id, or 0.
  int32_t CreateChild(int32_t type, const char* name);
  // True when the id names a live direct child of this task.
  bool HasChild(int32_t id) const;
  // Levels below the root (1 for a child of the root).
  int32_t Depth() const;
  void SetKeptText(const char* text);

  // --- fe_script_task.cpp: set-up and the messages ---
  void CreateContext(qnExprContext* expr);
  void LoadFile(const char* path);
  void SetImageList(int32_t id);
  // Removes every object and its engine side, then the context.
  void DropContext();
  // Pushes every change to the engine sides (see realising_).
  void RealiseChanged();
  void OnSettingsChanged();
  void RunEventMessage(const qnFEScriptObjectRef* object, const char* event);

  // --- fe_script_task_update.cpp: the frame and the requests ---
  void MakeLowButton();
  void ReadHeldKey();
  void RunFrame(int32_t time);
  void ReadChildExitCode();
  void CarryOut(const qnFEScriptRequest& request);
  void SetBaseImage(const qnFEScriptRequest& request);
  void SetBaseImageFromPlane(const qnFEScriptRequest& request);
  // A child of the type for the script file of the category, given this
  // task's kept text: its id, the resolved path in `path`; 0 while a child
  // script runs or when the name does not resolve.
  int32_t CreateScriptChild(const char* file, const char* category, int32_t type, const char* task_name, char* path,
                            size_t path_size);
  void StartChildUIScript(const char* file);
  void StartChildCompiledScript(const char* file);
  void EndChild(int32_t* id);
  void MoveCursor(int32_t x, int32_t y);
  void RestoreCursor();
  void ChangeFocus(const qnFEScriptRequest& request);
  void SendRecord(int32_t target, const qnFEScriptRequest& request);

  // --- fe_script_task_input.cpp: press, release, hover, control values ---
  void Press(int32_t sender, int32_t button);
  void Release(int32_t sender, int32_t button);
  void Hover(int32_t button_task, bool entered);
  void ControlValue(int32_t sender, int32_t value);
  void ControlHover(int32_t sender, bool entered);
  // The focus element when it exists, or null.
  qnFEScriptObjBase* FocusObject() const;
  // 1 when an event ran.
  int32_t NavigateFocus(int32_t direction);
  int32_t PressSystemKey(int32_t button);
  // The focus's object value into the variable (-1 without a usable focus).
  void SetFocusVariable(const char* variable);
  // The input goes on to the next receiver.
  void PassOn(int32_t sender);

  std::unique_ptr<qnFEScriptContext> context_;
  qnScreen* screen_;
  qnWindowHandle window_;
  qnTaskSettings* settings_;
  Link link_{*this};
  std::unique_ptr<qnFEPictureFiles> pictures_;
  std::unique_ptr<qnFERealiser> realiser_;
  bool started_ = false;
  qnFERect base_rect_;
  int32_t image_list_ = 0;
  int32_t sound_task_ = 0;
  int32_t input_task_ = 0;
  int32_t low_button_ = 0;
  int32_t child_fes_ = 0;
  int32_t child_qns_ = 0;
  int32_t exit_code_reference_ = -1;
  qnExprContext* expr_ = nullptr;  // not owned
  void* variable_block_;
  uint32_t variable_block_size_;
  char kept_text_[kKeptTextSize] = {};
  qnFEElementName focus_;
  qnFEElementName default_focus_;
  char script_name_[kScriptNameSize] = {};
  // The root's save folder when the task was made.
  char save_folder_[kSaveFolderSize] = {};
  int32_t held_state_ = 0;
  int32_t saved_cursor_x_ = 0;
  int32_t saved_cursor_y_ = 0;
  qnStrVarTable* str_vars_ = nullptr;
  // The script's errors on the console, each once for the task's life.
  qn::fe::ConsoleErrors console_errors_;
  bool first_update_ = true;
  // The elements the left and right mouse buttons went down on, so that
  // their release reaches them even when the focus moved meanwhile.
  qnFEElementName pressed_[2];
  bool pressed_set_[2] = {};
  // Set while the realiser pushes values to the engine sides: a control
  // reports back the value it is given, and that echo is not input.
  bool realising_ = false;
};
