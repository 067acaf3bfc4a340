// The steps the scroll-bar and slider tasks take alike: reading the picture
// their set-up names, the image-list layer that shows a part of it, the child
// buttons that take the player's input, and their words to the input task,
// to a button and to their parent.
#pragma once

#include <cstdint>

#include "task/image_list_messages.h"

class qnTaskBase;
class qnImage;
struct qnSharedBufferRef;

namespace qn {

// The picture file a control's set-up block names, read whole into a holder
// of its own; null when it cannot be read. The name is ended inside its field
// first: the sender's need not be.
qnSharedBufferRef* ReadControlPicture(char (&name)[260]);
// Drops the control's use of the picture and nulls the pointer; null does nothing.
void ReleaseControlPicture(qnSharedBufferRef*& picture);

// A shown, opaque layer of the image at (x, y).
qnImageListLayerBlock ControlLayer(qnImage* image, int32_t x, int32_t y);

// A child task of the control; its id, or -1 when it could not be made.
int32_t CreateControlChild(qnTaskBase& control, int32_t type, const char* name);
// Registers the rectangle with a child button of the control (-1: none);
// the button reports the control's clicks with its own id as the user value.
void RegisterControlButton(qnTaskBase& control, int32_t button, int32_t left, int32_t top, int32_t right,
                           int32_t bottom, int32_t priority);
// Tells the button that sent an event that the control does not take it, so
// that it goes on to the buttons below.
void RefuseButtonEvent(qnTaskBase& control, int32_t sender);
// The input task's answer to the control's message.
intptr_t AskInputTask(qnTaskBase& control, qnTaskMessageType type, intptr_t p1, intptr_t p2);
// Tells the control's parent (when it has one) of a value or a hover.
void NotifyControlParent(qnTaskBase& control, qnTaskMessageType type, intptr_t value);

}  // namespace qn
