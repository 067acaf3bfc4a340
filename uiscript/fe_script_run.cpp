// Running a UI script: the main run that continues over frames and waits,
// the short event runs a click or a key starts, and the line executor both
// share.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "script/expr_engine.h"
#include "uiscript/fe_button_object.h"
#include "uiscript/fe_format.h"
#include "uiscript/fe_motion_channels.h"
#include "uiscript/fe_object_commands.h"
#include "uiscript/fe_object_reference.h"
#include "uiscript/fe_object_types.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_sound_objects.h"
#include "uiscript/fe_system_commands.h"

namespace {

// Event types and the blocks they run, "%s" being the object's name.
struct ObjectEventRow {
  int32_t type;
  const char* variable;  // null: none set
  // Whether the event marks the variables for ResetEventVariables to clear. The releases need no
  // mark, as they write 0 themselves.
  bool sets_changed;
  const char* block_format;
};
constexpr ObjectEventRow kObjectEvents[] = {
    {0, nullptr, false, "%s.FOCUS"},         {1, nullptr, false, "%s.UNFOCUS"},
    {2, "_CLICK_L_", true, "%s.PUSH_L"},     {3, "_CLICK_R_", true, "%s.PUSH_R"},
    {4, "_CLICK_L_", false, "%s.RELEASE_L"}, {5, "_CLICK_R_", false, "%s.RELEASE_R"},
    {8, "_SCRL_P_", true, "%s.SCRL_P"},
};

// _CLICK_L_ is left out because ResetEventVariables clears it under a condition of its own.
const char* const kResetAtFrameEnd[] = {"_CLICK_R_", "_SCRL_U_", "_SCRL_D_", "_SCRL_P_", "_PAGE_U_", "_PAGE_D_"};

// Copies a block name into a field of `capacity` bytes. A name that does not
// fit is refused, never cut: the cut name would be another block's (the main
// run's field is shorter than an event run's).
[[nodiscard]] bool CopyBlockName(char* destination, size_t capacity, std::string_view name) {
  // The NUL needs a byte too, so a 32-byte field takes 31 characters. A refusal leaves the
  // destination as it was, which JumpToBlock and FrameEvent rely on.
  if (name.size() >= capacity) return false;
  std::memcpy(destination, name.data(), name.size());
  destination[name.size()] = '\0';
  return true;
}

}  // namespace

void qnFEScriptContext::ReportRunError(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  const std::string message = qn::fe::FormatMessageV(format, args);
  va_end(args);
  source_.ReportError("%s: %s", script_name_.empty() ? "[NO FILE]" : script_name_.c_str(), message.c_str());
}

int32_t qnFEScriptContext::EvaluateText(const char* text) {
  if (!expr_) return Evaluate(text ? text : "");
  SelectScope();
  expr_->set_current_value(run_.current_element);
  return expr_->Evaluate(text ? text : "");
}

void qnFEScriptContext::SetVariable(const char* name, int32_t value) {
  if (!expr_) return;
  SelectScope();
  // Event variables are stored as element 0 of a name, in the same scope as the objects' names, so
  // expressions can read them like any object.
  expr_->SetObjectName(name, 0, value);
}

int32_t qnFEScriptContext::GetVariable(const char* name) const {
  if (!expr_) return 0;
  SelectScope();
  return expr_->FindObject(name, 0);
}

void qnFEScriptContext::RemoveObjects(const char* name, int32_t index) {
  SelectScope();
  const int32_t first = index == -1 ? 0 : index;
  // The range is fixed before the first deletion, so removing elements cannot shorten the walk.
  // When no element has the name it is 0 to -1 and the loop does not run.
  const int32_t last = index == -1 ? objects_.CountOf(name) - 1 : index;
  for (int32_t element = first; element <= last; ++element) {
    qnFEScriptObjBase* object = objects_.Find(name, element);
    if (!object) continue;
    objects_.Delete(object);
    // An entry left here would name an element that no longer exists when the tasks are made.
    std::erase_if(awaiting_, [&](const qnFEAwaitingObject& a) { return a.index == element && a.name == name; });
    if (expr_) expr_->RemoveObjectName(name, element);
  }
}

void qnFEScriptContext::RemoveObject(qnFEScriptObjBase* object) {
  std::string name;
  int32_t index = 0;
  if (object && objects_.NameOf(object, &name, &index)) RemoveObjects(name.c_str(), index);
}

bool qnFEScriptContext::PopRequest(qnFEScriptRequest* request) {
  // Popping moves an index forward instead of shifting the vector, and requests queued in between
  // are appended behind it. Once the index meets the end both start over: after three requests and
  // three pops the vector is empty and the index 0.
  if (requests_head_ >= requests_.size()) return false;
  *request = std::move(requests_[requests_head_++]);
  if (requests_head_ == requests_.size()) {
    requests_.clear();
    requests_head_ = 0;
  }
  return true;
}

int qnFEScriptContext::JumpToBlock(const char* name) {
  // The copy comes last in the test, so a missing block or an overlong name leaves the main run
  // where it stands. The call stack and the wait state are not touched either way.
  if (!name || !source_.HasBlock(name) || !CopyBlockName(run_.block, sizeof run_.block, name)) return 0;
  run_.line = 1;
  return 1;
}

// Both run loops reset lines_run and budget_reported before their first line. What a refusal means
// is up to the caller: FrameEvent keeps its position and goes on next frame, RunEventBlock gives
// the event up.
bool qnFEScriptContext::TakeLine(const char* block) {
  if (run_.lines_run < qn::kFEMaxLinesPerRun) {
    ++run_.lines_run;
    return true;
  }
  if (!run_.budget_reported) {
    ReportRunError("block %s ran more than %lld lines in one run; stopped until the next frame", block,
                   static_cast<long long>(qn::kFEMaxLinesPerRun));
    run_.budget_reported = true;
  }
  return false;
}

// Word 0 is tried as an object before the system commands, so an existing object hides a command
// of the same name. When the element does not exist, the line falls through to SystemCommand. A
// handler that moves the run itself says so through jumped; otherwise the caller advances the
// line.
int32_t qnFEScriptContext::ExecuteLine(int32_t* jumped, char* block, int32_t* line, const char* text) {
  SelectScope();
  char line_text[qn::kFEWordSize];
  if (!text) {
    text = source_.GetBlockLine(block, *line, line_text, sizeof line_text);
    if (!text) return 0;
    text = line_text;
  }
  char word[qn::kFEWordSize];
  // A line without a word 0 gives 1, not 0: the main run pauses there for a frame, and an event
  // run ends.
  if (!source_.GetWordExpanded(text, 0, word, sizeof word)) return 1;

  std::string name;
  std::string index_text;
  if (std::strcmp(word, "@") == 0) {
    name = run_.current_name.c_str();
    index_text = std::to_string(run_.current_element);
  } else if (qn::fe::SplitObjectReference(word, &name, &index_text, &source_)) {
    if (index_text == "@") index_text = std::to_string(run_.current_element);
  } else {
    name.clear();
  }
  // Set even when no index is evaluated, because ComputeSubcommandValues later passes expr_ on
  // without setting the value of "@" itself.
  if (expr_) expr_->set_current_value(run_.current_element);
  if (!name.empty()) {
    int32_t index = index_text.empty() ? -1 : EvaluateText(index_text.c_str());
    // A bare name is looked up by its element 0 and stays -1, every element, unless the name has a
    // single element; then it becomes 0.
    if (objects_.Find(name.c_str(), index == -1 ? 0 : index)) {
      if (objects_.CountOf(name.c_str()) == 1) index = 0;
      return ObjectCommand(text, name.c_str(), index);
    }
  }
  return SystemCommand(line, jumped, block, text);
}

int32_t qnFEScriptContext::SystemCommand(int32_t* line, int32_t* jumped, char* block, const char* text) {
  char word[qn::kFEWordSize];
  if (!source_.GetWordExpanded(text, 0, word, sizeof word)) return 1;
  if (const qnFESystemCommandRow* row = FindFESystemCommand(word)) return row->handler(this, block, line, text, jumped);
  EvaluateText(text);
  return 0;
}

int32_t qnFEScriptContext::ObjectCommand(const char* text, const char* name, int32_t index) {
  char word[qn::kFEWordSize];
  if (!source_.GetWordExpanded(text, 1, word, sizeof word)) return 0;
  // The fixed commands are looked up first, so a script's motion named like one of them is not
  // reached from here.
  if (const qnFEObjectCommandRow* row = FindFEObjectCommand(word)) return row->handler(this, text, name, index);
  if (const qnFESubcommand* record = FindSubcommand(word)) ApplySubcommand(*record, text, name, index);
  return 0;
}

void qnFEScriptContext::ComputeSubcommandValues(const qnFESubcommand& record, const char* text,
                                                const qnFEScriptObjBase& object, float* values) {
  const qnFEChannelState state = object.ChannelState();
  // Words 0 and 1 are the object and the motion, so arguments start at word 2. The cursor moves
  // only for argument slots: with the kinds argument, literal, argument, words 2 and 3 fill values
  // 0 and 2.
  int32_t cursor = 2;
  const int32_t count = std::clamp(record.value_count, 0, qn::kFEMaxSubcommandSlots);
  for (int32_t j = 0; j < count; ++j) {
    const int32_t number = record.value_numbers[j];
    switch (record.value_kinds[j]) {
      case kFEValueArgument: {
        char word[qn::kFEWordSize];
        const bool given = source_.GetWordExpanded(text, cursor++, word, sizeof word) != 0;
        // A value naming a slot the record does not have gives nothing.
        if (number < 0 || number >= std::min(record.channel_count, qn::kFEMaxSubcommandSlots)) {
          values[j] = 0.0f;
          break;
        }
        // An argument the line leaves out takes the slot's default text, and both are computed
        // against the object's present state.
        const char* value_text = given ? word : record.default_texts[number].c_str();
        values[j] = qn::fe::ComputeChannelValue(expr_, state, record.channel_ids[number], value_text);
        break;
      }
      case kFEValueAlpha:
      // The colour is packed with alpha in the top byte: 0x80FF4000 gives alpha 128, red 255,
      // green 64 and blue 0.
      case kFEValueAlphaKey: values[j] = static_cast<float>((state.colour >> 24) & 0xff); break;
      case kFEValueRed: values[j] = static_cast<float>((state.colour >> 16) & 0xff); break;
      case kFEValueGreen: values[j] = static_cast<float>((state.colour >> 8) & 0xff); break;
      case kFEValueBlue: values[j] = static_cast<float>(state.colour & 0xff); break;
      case kFEValueLiteral: values[j] = static_cast<float>(number); break;
      default: values[j] = 0.0f; break;
    }
  }
}

void qnFEScriptContext::ApplySubcommand(const qnFESubcommand& record, const char* text, const char* name,
                                        int32_t index) {
  const int32_t first = index == -1 ? 0 : index;
  const int32_t last = index == -1 ? objects_.CountOf(name) - 1 : index;
  for (int32_t element = first; element <= last; ++element) {
    qnFEScriptObjBase* object = objects_.Find(name, element);
    if (!object) continue;
    float values[qn::kFEMaxSubcommandSlots] = {};
    // Worked out anew for each element, since the values can depend on that element's own colour
    // and channel state.
    ComputeSubcommandValues(record, text, *object, values);
    int32_t params[qn::kFEMaxSubcommandSlots];
    // The floats travel as raw bits in 32-bit integers and are not converted: 1.0 arrives as
    // 0x3F800000. Slots past the value count hold 0.
    std::memcpy(params, values, sizeof params);
    object->StartMotion(record.motion_file.c_str(), params,
                        std::clamp(record.value_count, 0, qn::kFEMaxSubcommandSlots), record.continue_flag);
  }
}

void qnFEScriptContext::RunEventBlock(const char* start) {
  char block[qn::kFEEventBlockSize];
  if (!CopyBlockName(block, sizeof block, start) || !source_.HasBlock(block)) return;
  // Frames already on the stack belong to the main run or an outer one; this run returns only
  // through frames above this depth.
  const size_t depth = run_.call_stack.size();
  int32_t line = 1;
  run_.lines_run = 0;
  run_.budget_reported = false;
  for (;;) {
    if (line < 0 || line >= source_.BlockLength(block)) {
      if (run_.call_stack.size() <= depth) break;
      const qnFECallFrame frame = run_.call_stack.back();
      run_.call_stack.pop_back();
      // Event frames hold names of an event block's size.
      if (!CopyBlockName(block, sizeof block, frame.block.c_str())) break;
      line = frame.line;
      continue;
    }
    if (!TakeLine(block)) break;
    int32_t jumped = 0;
    const int32_t result = ExecuteLine(&jumped, block, &line, nullptr);
    // Any nonzero result ends the event: it has to finish inside the frame, so no wait is kept for
    // it.
    if (result != 0) break;
    if (!jumped) line = source_.NextLine(block, line);
    // Another block at the starting depth was reached without a call, which would have pushed a
    // frame. Inside a called block a change of block stays part of the event and returns through
    // the stack.
    if (std::strcmp(block, start) != 0 && run_.call_stack.size() == depth) {
      // A "next" to another block: the main run goes on there.
      if (CopyBlockName(run_.block, sizeof run_.block, block)) {
        run_.line = line < 0 ? 1 : line;
        run_.wait_state = 0;
      }
      break;
    }
  }
  // Frames an event run pushed and did not return from belong to it alone.
  if (run_.call_stack.size() > depth) run_.call_stack.resize(depth);
}

int qnFEScriptContext::RunEvent(const char* name, int32_t index, const char* event) {
  SelectScope();
  std::string block;
  if (name && *name) {
    block = std::string(name) + "." + (event ? event : "");
    run_.current_name.Assign(name);
    run_.current_element = index;
  } else {
    block = event ? event : "";
    run_.current_name.Clear();
    run_.current_element = 0;
  }
  // A block name of 64 bytes or more is not run, yet the result is still 1.
  if (block.size() < qn::kFEEventBlockSize) RunEventBlock(block.c_str());
  return 1;
}

// Sets the event's variable before its blocks run, so they can read it. Without a name only that
// part happens, a press or a scroll storing -1, and the result is 0. A type without a row does
// nothing more than check that the object exists.
int qnFEScriptContext::RunObjectEvent(const char* name, int32_t index, int32_t type) {
  SelectScope();
  const ObjectEventRow* row = nullptr;
  for (const ObjectEventRow& r : kObjectEvents)
    if (r.type == type) row = &r;
  const qnFEScriptObjBase* object = nullptr;
  if (name) {
    object = objects_.Find(name, index);
    if (!object) return 0;
  }
  if (row && row->variable) {
    const bool release = type == 4 || type == 5;
    SetVariable(row->variable, release ? 0 : (object ? object->value() : -1));
    if (row->sets_changed) run_.event_variables_changed = true;
    // Lets WaitEnds take this left click as a skip; FrameEvent drops it at the end of the frame
    // unless keyskip_cont or held is set.
    if (type == 2) run_.click_pending = true;
  }
  if (!name || !row) return name ? 1 : 0;
  run_.current_name.Assign(name);
  run_.current_element = index;
  char block[qn::kFEEventBlockSize];
  // A button's event alias (its DEFAULT name) shares its blocks with other
  // buttons: the alias's block runs first, then the button's own.
  if (const qnFEScriptObjButton* button = qn::fe::AsButton(object); button && *button->default_name()) {
    // snprintf returns the length it needed, so 64 or more means the name was cut, and a cut name
    // is not run. With ".RELEASE_L" the name may have 53 characters: 53 + 10 = 63, plus the NUL.
    if (std::snprintf(block, sizeof block, row->block_format, button->default_name()) < static_cast<int>(sizeof block))
      RunEventBlock(block);
  }
  if (std::snprintf(block, sizeof block, row->block_format, name) < static_cast<int>(sizeof block))
    RunEventBlock(block);
  return 1;
}

int qnFEScriptContext::RunSoundEvent(int32_t index, const char* name, qnFESoundEvent event) {
  SelectScope();
  if (!name || !qn::fe::AsSound(objects_.Find(name, index))) return 0;
  run_.current_name.Assign(name);
  run_.current_element = index;
  char block[qn::kFEEventBlockSize];
  const char* format = event == qnFESoundEvent::kPlay ? "%s.PLAY" : "%s.STOP";
  if (std::snprintf(block, sizeof block, format, name) < static_cast<int>(sizeof block)) RunEventBlock(block);
  return 1;
}

int qnFEScriptContext::OnSoundStarted(const qnFEScriptObjBase* object) {
  std::string name;
  int32_t index = 0;
  if (!object || !objects_.NameOf(object, &name, &index)) return 0;
  return RunSoundEvent(index, name.c_str(), qnFESoundEvent::kPlay);
}

// An element that no longer exists counts as idle, so a wait on a deleted object ends instead of
// lasting forever.
bool qnFEScriptContext::WaitObjectBusy() const {
  const char* name = run_.wait_object.c_str();
  const int32_t count = objects_.CountOf(name);
  for (int32_t j = 0; j < count; ++j) {
    if (run_.wait_element != -1 && j != run_.wait_element) continue;
    const qnFEScriptObjBase* object = objects_.Find(name, j);
    if (!object) continue;
    if (const qnFEScriptObjSound* sound = qn::fe::AsSound(object)) {
      if (sound->playing()) return true;
    } else if (object->IsMotionActive()) {
      return true;
    }
  }
  return false;
}

bool qnFEScriptContext::WaitEnds(int32_t time) {
  qnFEScriptObjBase* root = objects_.root();
  const bool key = run_.keyskip_ctrl ? run_.held : run_.click_pending;
  switch (run_.wait_state) {
    case qn::kFEWaitObject:
      // A pending click decides before the object is asked: it ends the wait at once, or under
      // keyskip_ctrl only while the key is held.
      if (run_.click_pending) return !run_.keyskip_ctrl || run_.held;
      return !WaitObjectBusy();
    case qn::kFEWaitFrameCount:
      // Counts from the reference frame, not from when the wait began: with reference 99 and a
      // count of 30, the wait ends at frame time 129.
      if (run_.frame_now - run_.reference_frame >= run_.wait_frame_count) return true;
      if (run_.keyskip_on && key) {
        if (root) root->StopMotions();
        return true;
      }
      return false;
    case qn::kFEWaitMotions:
      if (!root || !root->IsMotionActive()) {
        run_.wait_state = 0;
        return false;  // the run goes on next frame
      }
      // The skip stops the motions but does not end the wait itself; a later frame that finds none
      // active clears it.
      if (run_.keyskip_on && key) root->StopMotions();
      return false;
    default:
      // wait_state is a frame time here. Skipping needs a pending click, and under keyskip_ctrl
      // the held key as well.
      if (time >= run_.wait_state) return true;
      if (run_.keyskip_on && run_.click_pending && (!run_.keyskip_ctrl || run_.held)) {
        if (root) root->StopMotions();
        return true;
      }
      return false;
  }
}

void qnFEScriptContext::ResetEventVariables() {
  if (!run_.event_variables_changed) return;
  // Under keyskip_ctrl a held key keeps _CLICK_L_ set beyond this frame; a release event writes
  // the 0 later.
  if (!(run_.keyskip_ctrl && run_.held)) SetVariable("_CLICK_L_", 0);
  for (const char* name : kResetAtFrameEnd) SetVariable(name, 0);
  run_.event_variables_changed = false;
}

int qnFEScriptContext::FrameEvent(int32_t time) {
  SelectScope();
  // Starts one before the present time, so a first call at time 1000 gives reference 999 and
  // _FRAME_ 1.
  if (run_.reference_frame == 0) run_.reference_frame = time - 1;
  run_.frame_now = time;
  SetVariable("_FRAME_", time - run_.reference_frame);

  // A wait on motions that finds none ends here, and the run goes on from
  // the next frame.
  bool go_on = run_.wait_state == 0;
  if (!go_on && WaitEnds(time)) {
    run_.wait_state = 0;
    go_on = true;
  }
  if (go_on) {
    int32_t result = 0;
    run_.lines_run = 0;
    run_.budget_reported = false;
    while (result == 0) {
      if (run_.line < 0 || run_.line >= source_.BlockLength(run_.block)) {
        if (run_.call_stack.empty()) {
          // The end of a block with nothing to return to starts the same block over on the next
          // frame: a result of 1 at time 500 gives wait_state 501.
          run_.line = 1;
          result = 1;
          if (!run_.keyskip_cont && !run_.held) run_.click_pending = false;
          ResetEventVariables();
          break;
        }
        const qnFECallFrame frame = run_.call_stack.back();
        run_.call_stack.pop_back();
        // The main run pushes only its own block names, which fit; a frame
        // that does not ends the run as an empty stack does.
        if (!CopyBlockName(run_.block, sizeof run_.block, frame.block.c_str())) {
          // With the stack empty the next pass takes the branch above, since block and line are
          // still those of the ended block.
          run_.call_stack.clear();
          continue;
        }
        run_.line = frame.line;
        continue;
      }
      if (!TakeLine(run_.block)) {
        result = 1;  // the rest waits for the next frame
        break;
      }
      int32_t jumped = 0;
      result = ExecuteLine(&jumped, run_.block, &run_.line, nullptr);
      // The line moves on even when the result is a wait, so the run resumes behind the waiting
      // line and does not wait there again.
      if (!jumped) run_.line = source_.NextLine(run_.block, run_.line);
    }
    // A yield skips the motions and the resets below and stores no wait, so another call to
    // FrameEvent goes straight on from where the run stopped.
    if (result == qn::kFEYield) {
      run_.yield = true;
      return 1;
    }
    if (result == qn::kFEWaitMotions || result == qn::kFEWaitFrameCount || result == qn::kFEWaitObject) {
      run_.wait_state = result;
    } else {
      run_.wait_state = time + result;
    }
  }

  // Motions advance after the lines have run, so one started in this frame is brought to this
  // frame's time as well.
  if (qnFEScriptObjBase* root = objects_.root()) root->AdvanceMotion(static_cast<uint32_t>(time));
  // Reached on waiting frames too, so a click made during a wait does not carry over to a later
  // frame unless keyskip_cont or held keeps it.
  if (!run_.keyskip_cont && !run_.held) run_.click_pending = false;
  ResetEventVariables();
  return 1;
}
