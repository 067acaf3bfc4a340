// The UI-script task's life: creation by the factory, the context and its
// file, the messages its creator and the engine send it, and the order in
// which it takes everything down again.
#include "uiscript/fe_script_task.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "core/file_manager.h"
#include "graphics/image_handle.h"
#include "graphics/screen.h"
#include "script/script_task_messages.h"
#include "task/image_list_messages.h"
#include "task/input_messages.h"
#include "task/plane_messages.h"
#include "task/task_numbers.h"
#include "uiscript/fe_control_objects.h"
#include "uiscript/fe_object_types.h"
#include "uiscript/fe_picture_files.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_sound_objects.h"

namespace {

// The script's files come through the file manager: the override folder
// first, then the archives.
int64_t ReadFEScriptTaskFile(void* /*context*/, const char* name, uint8_t* destination, uint64_t destination_size) {
  qnFileManager* manager = qnFileManager::Instance();
  if (!name || !manager) return -1;
  std::unique_ptr<qnFileBase> file(manager->Lookup(name, kOpenModeFolderFirst));
  if (!file) return -1;
  const int32_t size = file->GetSize();
  if (size < 0) return -1;
  if (destination && destination_size >= static_cast<uint64_t>(size) && size > 0) {
    if (file->Read(destination, static_cast<uint32_t>(size)) != size) return -1;
  }
  return size;
}

qnTaskBase* MakeFEScriptTask(const qnTaskCreateArgs& args) { return new qnTaskFEScript(args); }

}  // namespace

namespace qn {

void RegisterFEScriptTaskType(qnTaskFactory& factory) { factory.Register(kTaskTypeFEScript, MakeFEScriptTask); }

}  // namespace qn

intptr_t qnTaskFEScript::Link::Send(int32_t target, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                    intptr_t* out) {
  intptr_t scratch = 0;
  return task_.qnTaskBase::Send(task_.id(), target, type, p1, p2, p3, out ? out : &scratch);
}

int32_t qnTaskFEScript::Link::CreateChild(int32_t type, const char* name) { return task_.CreateChild(type, name); }

qnTaskFEScript::qnTaskFEScript(const qnTaskCreateArgs& args)
    : qnTaskBase(args.frame_rate, args.id, args.name),
      screen_(args.screen),
      window_(args.window),
      settings_(args.settings),
      pictures_(std::make_unique<qnFEPictureFiles>(args.screen ? args.screen->ImageCache() : nullptr)),
      variable_block_(args.variable_block),
      variable_block_size_(args.variable_block_size) {
  if (args.name) std::memcpy(script_name_, args.name, strnlen(args.name, kScriptNameSize - 1));
  if (args.save_folder) std::memcpy(save_folder_, args.save_folder, strnlen(args.save_folder, kSaveFolderSize - 1));
}

qnTaskFEScript::~qnTaskFEScript() {
  // The image list goes back to showing its work, and the input the low
  // button took goes to the receivers below it.
  if (image_list_) Ask(image_list_, kImageListMsgShow, 0, 1);
  if (low_button_) Ask(low_button_, kTaskMsgDelete);
  // The parent owns the expression context; when it goes as well, the
  // context may already be gone.
  if (context_ && parent() && parent()->marked_for_deletion()) context_->DetachExprContext();
  DropContext();
  pictures_.reset();
}

intptr_t qnTaskFEScript::Ask(int32_t target, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                             intptr_t initial) {
  intptr_t out = initial;
  qnTaskBase::Send(id(), target, type, p1, p2, p3, &out);
  return out;
}

int32_t qnTaskFEScript::CreateChild(int32_t type, const char* name) {
  const auto* task = TaskParamPtr<qnTaskBase>(Ask(id(), kTaskMsgCreate, type, TaskParam(name)));
  return task ? task->id() : 0;
}

bool qnTaskFEScript::HasChild(int32_t id) const {
  if (id <= 0) return false;
  const auto it = routes().find(id);
  return it != routes().end() && it->second && it->second->id() == id && it->second->parent() == this &&
         !it->second->marked_for_deletion();
}

int32_t qnTaskFEScript::Depth() const {
  int32_t depth = 0;
  for (const qnTaskBase* t = this; t->parent(); t = t->parent()) ++depth;
  return depth;
}

void qnTaskFEScript::SetKeptText(const char* text) {
  std::memset(kept_text_, 0, sizeof kept_text_);
  if (text) std::memcpy(kept_text_, text, strnlen(text, sizeof kept_text_ - 1));
}

void qnTaskFEScript::CreateContext(qnExprContext* expr) {
  // A second context replaces the first, with every object it showed.
  DropContext();
  expr_ = expr;
  context_ = std::make_unique<qnFEScriptContext>(expr);
  // A key held now reaches the new context at its first update.
  held_state_ = 0;
  context_->SetReadCallback(ReadFEScriptTaskFile, this);
  // The script's own faults are not shown to the player; the console names
  // each once.
  context_->SetErrorCallback(qn::fe::ConsoleErrors::Print, &console_errors_);
  context_->SetScriptName(script_name_);
  context_->AttachStrVarTable(str_vars_);
  // Saves the script tests and writes, and its save panels, live in the
  // save folder the task was made with.
  context_->objects().SetSaveFolder(save_folder_);
  context_->SetVariable("_EXITCODE_", exit_code_reference_);
  context_->SetVariable("_SAVEOBJ_", 0);
  sound_task_ = static_cast<int32_t>(Ask(kRootId, kTaskMsgSoundTaskId));
  input_task_ = static_cast<int32_t>(Ask(kRootId, kTaskMsgInputTaskId));
  realiser_ = std::make_unique<qnFERealiser>(*context_, link_, pictures_.get());
  realiser_->SetSoundTask(sound_task_);
  realiser_->SetInputTask(input_task_);
  realiser_->SetImageList(image_list_, base_rect_);
  // The parent's kept text, read into room for any sender's text and cut
  // to this task's field.
  std::memset(kept_text_, 0, sizeof kept_text_);
  if (parent()) {
    char parents[256] = {};
    Ask(parent()->id(), kTaskMsgGetText, 0, TaskParam(parents));
    parents[sizeof parents - 1] = 0;
    SetKeptText(parents);
  }
}

void qnTaskFEScript::LoadFile(const char* path) {
  if (!context_ || !path) return;
  console_errors_.SetScript(path);
  if (!context_->ParseFile(path)) return;
  pictures_->Preload(*context_);
  realising_ = true;
  realiser_->RealiseNewObjects();
  realising_ = false;
}

void qnTaskFEScript::SetImageList(int32_t id) {
  image_list_ = id;
  base_rect_ = {};
  qnImageHandle* base = nullptr;
  Ask(id, kImageListMsgGetCanvas, 0, TaskParam(&base));
  if (base) {
    uint32_t width = 0, height = 0;
    base->GetSize(&width, &height);
    base_rect_ = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    qnImageHandle::Release(base);
  }
  if (realiser_) realiser_->SetImageList(image_list_, base_rect_);
}

void qnTaskFEScript::DropContext() {
  if (!context_) return;
  // Every object goes, then the realise takes their engine sides (tasks,
  // layers, channels) down with them.
  std::set<std::string> names;
  context_->objects().ForEach([&](const char* name, int32_t, const qnFEScriptObjBase* object) {
    if (object != context_->objects().root()) names.insert(name);
  });
  for (const std::string& name : names) context_->RemoveObjects(name.c_str(), -1);
  RealiseChanged();
  realiser_.reset();
  context_.reset();
  focus_.Clear();
  default_focus_.Clear();
  pressed_set_[0] = pressed_set_[1] = false;
}

void qnTaskFEScript::RealiseChanged() {
  if (!realiser_) return;
  realising_ = true;
  realiser_->RealiseChanged();
  realising_ = false;
}

void qnTaskFEScript::OnSettingsChanged() {
  if (!context_ || !realiser_) return;
  for (const qnFERealisedObject& record : realiser_->records()) {
    if (!qn::fe::IsSoundFamily(record.type)) continue;
    if (qnFEScriptObjSound* sound = qn::fe::AsSound(context_->objects().Find(record.name.c_str(), record.index)))
      sound->MarkSettingsChanged();
  }
}

void qnTaskFEScript::RunEventMessage(const qnFEScriptObjectRef* object, const char* event) {
  if (!context_ || !event) return;
  if (object) {
    const std::string name(object->name, strnlen(object->name, sizeof object->name));
    context_->RunEvent(name.c_str(), object->index, event);
  } else {
    context_->RunEvent(nullptr, 0, event);
  }
}

intptr_t qnTaskFEScript::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2,
                                       intptr_t /*p3*/, intptr_t* out) {
  switch (type) {
    case kTaskMsgDelete:
      if (context_) {
        // A parent that goes first tells its children to go while the
        // expression context it owns may already be gone.
        if (parent() && parent()->marked_for_deletion()) context_->DetachExprContext();
        context_->SetVariable("_EXITCODE_", -1);
        if (realiser_) realiser_->StopAllSounds();
      }
      return 1;  // the base handling marks the task for deletion
    case kTaskMsgButtonPressed: Press(sender, static_cast<int32_t>(p2)); return 0;
    case kTaskMsgButtonReleased: Release(sender, static_cast<int32_t>(p2)); return 0;
    case kTaskMsgSettingsChanged: OnSettingsChanged(); return 0;
    case kTaskMsgGetText:
      if (char* destination = TaskParamPtr<char>(p2)) std::memcpy(destination, kept_text_, std::strlen(kept_text_) + 1);
      return 0;
    case kTaskMsgSetText: SetKeptText(TaskParamPtr<const char>(p2)); return 0;
    case kTaskMsgControlValue: ControlValue(sender, static_cast<int32_t>(p2)); return 0;
    case kTaskMsgControlHover: ControlHover(sender, p2 != 0); return 0;
    case kPlaneMsgButtonHover: Hover(static_cast<int32_t>(p1), p2 == 1); return 0;
    case kScriptMsgExprContext:
      if (p2) *TaskParamPtr<qnExprContext*>(p2) = expr_;
      return 0;
    case kScriptMsgStringTable:
      if (p2) *TaskParamPtr<const qnStrVarTable*>(p2) = str_vars_;
      return 0;
    case kFEScriptMsgCreateContext: CreateContext(TaskParamPtr<qnExprContext>(p2)); return 0;
    case kFEScriptMsgLoadFile: LoadFile(TaskParamPtr<const char>(p2)); return 0;
    case kFEScriptMsgStart: started_ = true; return 0;
    case kFEScriptMsgImageList: SetImageList(static_cast<int32_t>(p2)); return 0;
    case kFEScriptMsgJumpToBlock:
      if (context_ && p2) context_->JumpToBlock(TaskParamPtr<const char>(p2));
      return 0;
    case kFEScriptMsgSaveObject:
      if (context_) context_->SetVariable("_SAVEOBJ_", static_cast<int32_t>(p2));
      return 0;
    case kFEScriptMsgRunEvent:
      RunEventMessage(TaskParamPtr<const qnFEScriptObjectRef>(p1), TaskParamPtr<const char>(p2));
      return 0;
    case kFEScriptMsgDefineObjects:
      if (const auto* block = TaskParamPtr<const qnFEScriptDefineBlock>(p1); block && context_) {
        const std::string name(block->name, strnlen(block->name, sizeof block->name));
        context_->DefineObjects(name.c_str(), static_cast<int32_t>(p2), block->count, nullptr);
      }
      return 0;
    case kFEScriptMsgParameterLine:
      if (context_ && p1 && p2)
        context_->ApplyParameterLine(TaskParamPtr<const char>(p1), TaskParamPtr<const char>(p2));
      return 0;
    default: (void)out; return 1;
  }
}
