// A task tree for the UI-script task: the real task (type 34) with the real
// button, slider and scroll tasks, under doubles that stand for the compiled
// script (its parent, type 12), the input task, the sound task and the image
// list. The doubles note every message they get and answer the queries the
// task makes (the pointer, the held key, the parent's kept text, the image
// list's canvas). The script files lie in a game folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "authoring/fes_writer.h"
#include "core/file_manager.h"
#include "graphics/image_codecs.h"
#include "graphics/image_handle.h"
#include "script/expr_engine.h"
#include "script/natives_resource_path.h"
#include "script/script_task_messages.h"
#include "script/script_vm.h"
#include "script/string_variables.h"
#include "task/image_list_messages.h"
#include "task/input_messages.h"
#include "task/sound_messages.h"
#include "task/task_numbers.h"
#include "tests/support/sjis_text.h"
#include "tests/support/table_file_resolver.h"
#include "tests/support/task_fakes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_folder.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_script_task.h"

namespace qvrtest {

// One message a double received.
struct FeTaskSeen {
  int32_t task;
  int32_t sender;
  qnTaskMessageType type;
  intptr_t p1, p2, p3;
  std::string text;  // a path or a kept text p2 carried (135, 24)
};

// What the doubles answer and what they saw, shared by the tree's doubles.
struct FeTaskWorld {
  std::vector<FeTaskSeen> seen;
  int32_t pointer_x = 0;
  int32_t pointer_y = 0;
  std::map<intptr_t, int32_t> button_state;  // by virtual button
  std::string parent_text;                   // what the parent's message 23 writes, NUL included
  qnExprContext* expr = nullptr;
  const qnStrVarTable* strings = nullptr;
  qnImageHandle* canvas = nullptr;                         // the image list's base picture
  std::vector<qnScriptEvent> events;                       // records of message 147, by arrival
  std::map<const void*, int32_t> layers;                   // the image list's layers by picture
  std::map<intptr_t, qnImageListLayerBlock> layer_blocks;  // the last block each layer was set or updated with
  int32_t sound_playing = 1;                               // the sound task's answer for every channel
};

inline FeTaskWorld*& CurrentFeTaskWorld() {
  static FeTaskWorld* world = nullptr;
  return world;
}

// Stands for the compiled script, the input task, the sound task and the
// image list, by its task type.
class FeTaskDouble : public qnTaskBase {
 public:
  using qnTaskBase::qnTaskBase;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override {
    FeTaskWorld& world = *CurrentFeTaskWorld();
    std::string text;
    if ((type == kTaskMsgStartScript || type == kTaskMsgSetText) && p2) text = TaskParamPtr<const char>(p2);
    world.seen.push_back({id(), sender, type, p1, p2, p3, text});
    switch (task_type()) {
      case kTaskTypeInput:
        if (type == kInputMsgPointerPosition) {
          if (p1) *TaskParamPtr<int32_t>(p1) = world.pointer_x;
          if (p2) *TaskParamPtr<int32_t>(p2) = world.pointer_y;
          return 0;
        }
        if (type == kInputMsgButtonState) {
          *out = world.button_state[p1];
          return 0;
        }
        break;
      case kTaskTypeSound:
        if (type == kSoundMsgIsPlaying) {
          *out = world.sound_playing;
          return 0;
        }
        break;
      case kTaskTypeImageList:
        if ((type == kImageListMsgSetLayer || type == kImageListMsgUpdateLayer) && p2)
          world.layer_blocks[p1] = *TaskParamPtr<const qnImageListLayerBlock>(p2);
        if (type == kImageListMsgSetLayer && p2) {
          world.layers[TaskParamPtr<const qnImageListLayerBlock>(p2)->image] = static_cast<int32_t>(p1);
          return 0;
        }
        if (type == kImageListMsgFindImage && p2) {
          const auto it = world.layers.find(TaskParamPtr<const void>(p1));
          if (it == world.layers.end()) return 0;
          *TaskParamPtr<int32_t>(p2) = it->second;
          *out = 1;
          return 0;
        }
        if (type == kImageListMsgGetCanvas && p2) {
          if (world.canvas) world.canvas->AddRef();
          *TaskParamPtr<qnImageHandle*>(p2) = world.canvas;
          return 0;
        }
        break;
      case kTaskTypeScript:
        if (type == kTaskMsgGetText && p2) {
          std::memcpy(TaskParamPtr<char>(p2), world.parent_text.data(), world.parent_text.size());
          return 0;
        }
        if (type == kScriptMsgExprContext && p2) {
          *TaskParamPtr<qnExprContext*>(p2) = world.expr;
          return 0;
        }
        if (type == kScriptMsgStringTable && p2) {
          *TaskParamPtr<const qnStrVarTable*>(p2) = world.strings;
          return 0;
        }
        if (type == kScriptMsgEventNow && p2) {
          world.events.push_back(*TaskParamPtr<const qnScriptEvent>(p2));
          return 0;
        }
        break;
      default: break;
    }
    return 1;
  }
};

inline qnTaskBase* MakeFeTaskDouble(const qnTaskCreateArgs& a) { return new FeTaskDouble(a.frame_rate, a.id, a.name); }

inline void RegisterFeTaskDoubles(qnTaskFactory& factory) {
  for (int32_t type : {kTaskTypeInput, kTaskTypeSound, kTaskTypeScript, kTaskTypeImageList})
    factory.Register(type, MakeFeTaskDouble);
  qn::RegisterFEScriptTaskType(factory);
}

class FeScriptTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentFeTaskWorld() = &world_;
    RegisterPictureCodecs();
    game_ = dir_.Join("game");
    game_folder_.Enter(game_);
    qn::SetScriptResourceResolver(ResolveTableFilesForTests);
    world_.expr = &expr_;
    world_.canvas = qnImageHandle::New();
    world_.canvas->CreateBlank(320, 240, 4);
    tree_ = std::make_unique<TaskTreeFixture>(true, 60, RegisterFeTaskDoubles);
    parent_ = tree_->Create(0, kTaskTypeScript, "START SCRIPT");
    list_ = tree_->Create(0, kTaskTypeImageList, "layers");
    ASSERT_GT(parent_, 0);
    ASSERT_GT(list_, 0);
  }
  void TearDown() override {
    tree_.reset();
    qnImageHandle::Release(world_.canvas);
    qn::SetScriptResourceResolver(nullptr);
    game_folder_.Leave();
    CurrentFeTaskWorld() = nullptr;
  }

  // A script file of the game folder, from UTF-8 lines.
  void WriteScript(const std::string& name, const std::vector<std::string>& lines) {
    std::vector<std::string> sjis;
    for (const std::string& line : lines) sjis.push_back(Sjis(line));
    dir_.WriteFile("game/" + name, qvrauthor::FesText(sjis));
  }
  // A UI-script task under `parent` as a compiled script makes one: the
  // expression context, the image list, the file, then the start.
  int32_t Open(const std::string& file, int32_t parent = -1, bool start = true) {
    if (parent < 0) parent = parent_;
    const int32_t id = tree_->Create(parent, kTaskTypeFEScript, "FE Script");
    EXPECT_GT(id, 0);
    Send(parent, id, kFEScriptMsgCreateContext, 0, TaskParam(&expr_));
    Send(parent, id, kFEScriptMsgImageList, 0, list_);
    Send(parent, id, kFEScriptMsgLoadFile, 0, TaskParam(file.c_str()));
    if (start) Send(parent, id, kFEScriptMsgStart);
    return id;
  }
  intptr_t Send(int32_t from, int32_t to, qvrtest::TestMessage type, intptr_t p1 = 0, intptr_t p2 = 0,
                intptr_t p3 = 0) {
    intptr_t out = 0;
    tree_->SendFrom(from, to, type, p1, p2, p3, &out);
    return out;
  }
  // The answer a receiver gives the input task (0: the input was taken).
  intptr_t Input(int32_t receiver, qvrtest::TestMessage message, intptr_t p1 = 0, intptr_t p2 = 0) {
    intptr_t out = 1;
    tree_->SendFrom(input(), receiver, message, p1, p2, 0, &out);
    return out;
  }
  void Frame() { tree_->manager->RunFrame(++clock_); }

  qnTaskFEScript* Task(int32_t id) const { return dynamic_cast<qnTaskFEScript*>(tree_->Find(id)); }
  int32_t Var(int32_t id, const char* name) const { return Task(id)->context()->GetVariable(name); }
  int32_t input() const { return static_cast<int32_t>(tree_->root()->input_task_id()); }
  int32_t sound() const { return static_cast<int32_t>(tree_->root()->sound_task_id()); }
  // The messages of a type that a double got, in order.
  std::vector<FeTaskSeen> Got(int32_t task, qvrtest::TestMessage type) const {
    std::vector<FeTaskSeen> out;
    for (const FeTaskSeen& s : world_.seen)
      if (s.task == task && s.type == type) out.push_back(s);
    return out;
  }
  const qnFERealisedObject* Record(int32_t id, const char* name, int32_t index = 0) const {
    for (const qnFERealisedObject& r : Task(id)->realiser()->records())
      if (r.index == index && std::strcmp(r.name.c_str(), name) == 0) return &r;
    return nullptr;
  }

  TempDir dir_;
  std::string game_;
  qnFileManager manager_;
  FeTaskWorld world_;
  qnExprContext expr_{64};
  std::unique_ptr<TaskTreeFixture> tree_;
  int32_t parent_ = -1;
  int32_t list_ = -1;
  int32_t clock_ = 0;

 private:
  WorkingFolder game_folder_;
};

}  // namespace qvrtest
