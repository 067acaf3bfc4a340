// The UI-script task's input: presses and releases of the virtual buttons
// (mouse buttons, direction keys, the wheel and page keys, and the keys
// buttons name as their SYSKEY), the pointer entering and leaving buttons,
// and the values and hovers of scroll bars and sliders. Each turns into the
// script's event blocks and variables; what no event takes goes on to the
// next receiver of the input.
#include <string>
#include <vector>

#include "task/button_messages.h"
#include "task/input_messages.h"
#include "task/task_numbers.h"
#include "uiscript/fe_button_object.h"
#include "uiscript/fe_control_objects.h"
#include "uiscript/fe_object_types.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_script_task.h"

namespace {

// Virtual buttons with a meaning of their own here.
constexpr int32_t kFEButtonLeft = 0;
constexpr int32_t kFEButtonRight = 1;
constexpr int32_t kFEButtonUp = 4;        // up, down, left, right: 4 to 7
constexpr int32_t kFEButtonScrollUp = 8;  // scroll up, scroll down, page up, page down: 8 to 11
constexpr int32_t kFEButtonPageDown = 11;

// RunObjectEvent's event types.
constexpr int32_t kFEEventFocus = 0;
constexpr int32_t kFEEventUnfocus = 1;
constexpr int32_t kFEEventPushLeft = 2;
constexpr int32_t kFEEventReleaseLeft = 4;
constexpr int32_t kFEEventScrollPosition = 8;

// The variables of the wheel and page keys, in button order from 8.
const char* const kFEScrollVariables[] = {"_SCRL_U_", "_SCRL_D_", "_PAGE_U_", "_PAGE_D_"};

bool IsFEControl(int32_t type) { return type == kFEObjScroll || type == kFEObjSlider; }

// A focus that is a disabled BUTTON counts as none.
bool IsDisabledFEButton(const qnFEScriptObjBase* object) {
  const qnFEScriptObjButton* button = qn::fe::AsButton(object);
  return button && !button->enabled();
}

}  // namespace

qnFEScriptObjBase* qnTaskFEScript::FocusObject() const {
  if (!context_ || focus_.empty()) return nullptr;
  return context_->objects().Find(focus_.name.c_str(), focus_.index);
}

void qnTaskFEScript::PassOn(int32_t sender) { Ask(sender, kButtonMsgTakeResult, 0, 1, 1); }

void qnTaskFEScript::Press(int32_t sender, int32_t button) {
  if (!context_) {
    PassOn(sender);
    return;
  }
  int32_t ran = 0;
  if (button == kFEButtonLeft || button == kFEButtonRight) {
    const int32_t type = kFEEventPushLeft + button;
    qnFEScriptObjBase* focus = FocusObject();
    if (focus_.empty() || (focus && IsDisabledFEButton(focus))) {
      // No usable focus: only the click variable says the player clicked.
      context_->RunObjectEvent(nullptr, 0, type);
    } else if (focus) {
      const qnFEElementName pressed = focus_;
      ran = context_->RunObjectEvent(pressed.name.c_str(), pressed.index, type);
      // Its release goes to the same element wherever the pointer is then.
      pressed_[button] = pressed;
      pressed_set_[button] = true;
    }
  } else if (button >= kFEButtonUp && button < kFEButtonUp + 4) {
    ran = NavigateFocus(button - kFEButtonUp);
  } else if (button >= kFEButtonScrollUp && button <= kFEButtonPageDown) {
    SetFocusVariable(kFEScrollVariables[button - kFEButtonScrollUp]);
  } else {
    ran = PressSystemKey(button);
  }
  if (!ran) PassOn(sender);
  RealiseChanged();
}

void qnTaskFEScript::Release(int32_t sender, int32_t button) {
  if (!context_) {
    PassOn(sender);
    return;
  }
  int32_t ran = 0;
  if (button == kFEButtonLeft || button == kFEButtonRight) {
    const int32_t type = kFEEventReleaseLeft + button;
    const qnFEElementName target = pressed_set_[button] ? pressed_[button] : focus_;
    pressed_set_[button] = false;
    if (!target.empty() && context_->objects().Find(target.name.c_str(), target.index)) {
      ran = context_->RunObjectEvent(target.name.c_str(), target.index, type);
    } else {
      // The click variable goes back to 0 whatever was pressed.
      context_->RunObjectEvent(nullptr, 0, type);
    }
  }
  if (ran) {
    Ask(input_task_, kInputMsgClearHover);
  } else {
    PassOn(sender);
  }
  RealiseChanged();
}

int32_t qnTaskFEScript::NavigateFocus(int32_t direction) {
  bool navigate = true;
  if (!FocusObject()) {
    int32_t x = 0, y = 0;
    Ask(input_task_, kInputMsgPointerPosition, TaskParam(&x), TaskParam(&y));
    if (const qnFERealisedObject* under = realiser_->FindButtonAt(x, y)) {
      focus_.name = under->name;
      focus_.index = under->index;
    } else {
      focus_ = default_focus_;
      navigate = false;
    }
  }
  if (navigate) {
    std::string name;
    int32_t index = 0;
    if (context_->NavigateKey(direction, focus_.name.c_str(), focus_.index, &name, &index) &&
        focus_.name.Assign(name)) {
      focus_.index = index;
    } else if (!context_->IsEnabledButton(focus_.name.c_str(), focus_.index)) {
      focus_ = default_focus_;
    }
  }
  // The pointer follows the focus onto the object's key position.
  const qnFEScriptObjCImage* image = qn::fe::AsCImage(FocusObject());
  if (!image) return 0;
  int32_t x = 0, y = 0;
  image->GetAbsolutePosition(&x, &y);
  Ask(input_task_, kInputMsgMovePointer, 1,
      PackInputPoint(qn::FEAddHeld(x, image->key_x()), qn::FEAddHeld(y, image->key_y())));
  return 1;
}

int32_t qnTaskFEScript::PressSystemKey(int32_t button) {
  // The buttons are chosen first: their PUSH_L blocks may change them.
  std::vector<qnFEElementName> keyed;
  for (const qnFERealisedObject& record : realiser_->records()) {
    if (record.type != kFEObjButton) continue;
    const qnFEScriptObjButton* object = qn::fe::AsButton(context_->objects().Find(record.name.c_str(), record.index));
    if (object && object->enabled() && object->system_key() != -1 && object->system_key() == button)
      keyed.push_back({record.name, record.index});
  }
  int32_t ran = 0;
  for (const qnFEElementName& element : keyed)
    if (context_->RunObjectEvent(element.name.c_str(), element.index, kFEEventPushLeft)) ran = 1;
  return ran;
}

void qnTaskFEScript::SetFocusVariable(const char* variable) {
  int32_t value = -1;
  if (!focus_.empty()) {
    const qnFEScriptObjBase* focus = FocusObject();
    if (!focus) return;
    if (!IsDisabledFEButton(focus)) value = focus->value();
  }
  context_->SetVariable(variable, value);
  context_->run().event_variables_changed = true;
}

void qnTaskFEScript::Hover(int32_t button_task, bool entered) {
  if (!context_ || !realiser_) return;
  const qnFERealisedObject* record = realiser_->FindButtonByTask(button_task);
  if (!record) return;
  const qnFEElementName button{record->name, record->index};
  focus_.Clear();
  if (entered) {
    focus_ = button;
    context_->RunObjectEvent(button.name.c_str(), button.index, kFEEventFocus);
  } else {
    context_->RunObjectEvent(button.name.c_str(), button.index, kFEEventUnfocus);
  }
  RealiseChanged();
}

void qnTaskFEScript::ControlValue(int32_t sender, int32_t value) {
  // A control answers the value the realise sends it with this message:
  // that echo is not the player's, and taking it would send the value back
  // and run the SCRL_P block again in every frame.
  if (!context_ || !realiser_ || realising_) return;
  std::vector<qnFEElementName> controls;
  for (const qnFERealisedObject& record : realiser_->records())
    if (IsFEControl(record.type) && record.control_task == sender) controls.push_back({record.name, record.index});
  for (const qnFEElementName& element : controls) {
    qnFEScriptObjBase* object = context_->objects().Find(element.name.c_str(), element.index);
    if (qnFEScriptObjScroll* scroll = qn::fe::AsScroll(object)) {
      scroll->SetValue(value);
    } else if (qnFEScriptObjSlider* slider = qn::fe::AsSlider(object)) {
      slider->SetValue(value);
    } else {
      continue;
    }
    context_->RunObjectEvent(element.name.c_str(), element.index, kFEEventScrollPosition);
  }
}

void qnTaskFEScript::ControlHover(int32_t sender, bool entered) {
  if (!context_ || !realiser_) return;
  std::vector<qnFEElementName> controls;
  for (const qnFERealisedObject& record : realiser_->records())
    if (IsFEControl(record.type) && record.control_task == sender) controls.push_back({record.name, record.index});
  for (const qnFEElementName& element : controls)
    context_->RunObjectEvent(element.name.c_str(), element.index, entered ? kFEEventFocus : kFEEventUnfocus);
}
