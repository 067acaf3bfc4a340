/*
 * Gives control tasks their common steps: holding a picture file, describing an image-list layer,
 * and exchanging messages with child buttons, the parent and the input task. The messaging helpers
 * speak through the control's own Send or SendToInputTask, so receivers see the control as the
 * sender.
 */
#include "task/control_task_steps.h"

#include "core/file_manager.h"
#include "core/shared_buffer.h"
#include "graphics/image.h"
#include "task/button_messages.h"
#include "task/plane_messages.h"
#include "task/task_base.h"
#include "task/task_numbers.h"

namespace qn {

qnSharedBufferRef* ReadControlPicture(char (&name)[260]) {
  name[sizeof name - 1] = '\0';
  qnSharedBufferRef* picture = qnSharedBufferRef::New();
  if (!picture) return nullptr;
  // A failed read gives the holder up and nulls picture, so the caller gets either a filled holder
  // or null.
  if (!ReadWholeFileInto(kOpenModeFolderFirst, name, kImageMaxBytes, *picture)) ReleaseControlPicture(picture);
  return picture;
}

void ReleaseControlPicture(qnSharedBufferRef*& picture) {
  if (!picture) return;
  // With a holder_count of 2, the first release leaves 1 and the buffer lives on; the next one
  // deletes it.
  if (--picture->holder_count == 0) qnSharedBufferRef::Delete(picture);
  picture = nullptr;
}

qnImageListLayerBlock ControlLayer(qnImage* image, int32_t x, int32_t y) {
  qnImageListLayerBlock layer{};
  layer.image = image;
  layer.x = x;
  layer.y = y;
  layer.alpha = 255;
  layer.spare = 1;
  layer.visible = 1;
  return layer;
}

int32_t CreateControlChild(qnTaskBase& control, int32_t type, const char* name) {
  // Starts at 0 so that a creation nobody answers reads as a null child and gives -1.
  intptr_t out = 0;
  control.Send(control.id(), control.id(), kTaskMsgCreate, type, TaskParam(name), 0, &out);
  auto* child = TaskParamPtr<qnTaskBase>(out);
  return child ? child->id() : -1;
}

void RegisterControlButton(qnTaskBase& control, int32_t button, int32_t left, int32_t top, int32_t right,
                           int32_t bottom, int32_t priority) {
  if (button < 0) return;
  qnButtonRegistration block{{left, top, right, bottom}, priority, button};
  intptr_t ignored = 0;
  // The button takes the sender as its notify target, which is how its events reach the control.
  control.Send(control.id(), button, kPlaneMsgRegisterButton, 0, TaskParam(&block), 0, &ignored);
}

void RefuseButtonEvent(qnTaskBase& control, int32_t sender) {
  intptr_t ignored = 0;
  control.Send(control.id(), sender, kButtonMsgTakeResult, 0, 1, 0, &ignored);
}

intptr_t AskInputTask(qnTaskBase& control, qnTaskMessageType type, intptr_t p1, intptr_t p2) {
  intptr_t out = 0;
  control.SendToInputTask(type, p1, p2, 0, &out);
  return out;
}

void NotifyControlParent(qnTaskBase& control, qnTaskMessageType type, intptr_t value) {
  if (!control.parent()) return;
  intptr_t ignored = 0;
  control.Send(control.id(), control.parent()->id(), type, 0, value, 0, &ignored);
}

}  // namespace qn
