// The system commands that leave their work to the UI-script task: ending
// child scripts, the base image, cursor and focus moves, the settings sheet,
// the low button's priority and messages to the parent or child script.
#include <algorithm>
#include <cstdint>
#include <string>

#include "uiscript/fe_image_objects.h"
#include "uiscript/fe_object_types.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_system_command_rows.h"

namespace qn::fesys {
namespace {

void QueueKind(qnFEScriptContext* context, int32_t kind, int32_t value = 0) {
  qnFEScriptRequest request;
  request.kind = kind;
  request.value = value;
  context->QueueRequest(std::move(request));
}

// The object word k names: kParsed with the object (null when it does not
// exist), or kUnparsed for a word that is no object reference.
enum class ObjectWord { kAbsent, kUnparsed, kParsed };
ObjectWord ReferencedObject(qnFEScriptContext* context, const char* text, int32_t k, std::string* name, int32_t* index,
                            qnFEScriptObjBase** object) {
  const std::string word = Word(context, text, k);
  if (word.empty()) return ObjectWord::kAbsent;
  if (!context->ParseObjectReference(word.c_str(), name, index)) return ObjectWord::kUnparsed;
  *object = context->objects().Find(name->c_str(), *index);
  return ObjectWord::kParsed;
}

// The types whose picture can become the base image and whose place the
// cursor can be moved onto.
bool HasPlacedPicture(int32_t type) {
  return type == kFEObjCImage || type == kFEObjImage || type == kFEObjButton || type == kFEObjPanel ||
         type == kFEObjSavePanel;
}

// Where the cursor lands on a side of the given size: near the far end of a
// large object, in the middle of a small one. Held in int32 for any size.
int32_t CursorPoint(int32_t position, int32_t size) {
  int64_t point = position;
  if (size > 32) {
    point += int64_t{size} - 16;
  } else if (size > 16) {
    point += int64_t{size} - 8;
  } else {
    point += size / 2;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(point, INT32_MIN, INT32_MAX));
}

void EndChild(qnFEScriptContext* context, int32_t kind) {
  QueueKind(context, kind);
  context->SetVariable("_EXITCODE_", -1);
}

}  // namespace

int32_t EndFes(qnFEScriptContext* context, char*, int32_t*, const char*, int32_t*) {
  EndChild(context, kFERequestEndFes);
  return 1;
}

int32_t EndQns(qnFEScriptContext* context, char*, int32_t*, const char*, int32_t*) {
  EndChild(context, kFERequestEndQns);
  return 1;
}

int32_t BaseImage(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  std::string name;
  int32_t index = 0;
  qnFEScriptObjBase* object = nullptr;
  switch (ReferencedObject(context, text, 1, &name, &index, &object)) {
    case ObjectWord::kAbsent: QueueKind(context, kFERequestBaseImage); return kFEYield;
    case ObjectWord::kUnparsed: return kFEYield;
    case ObjectWord::kParsed: break;
  }
  if (!object) return 0;
  if (HasPlacedPicture(object->type())) {
    context->QueueRequest(MakeFEObjectRequest(kFERequestBaseImage, name, index));
  } else if (object->type() == kFEObjPlane) {
    context->QueueRequest(MakeFEObjectRequest(kFERequestPlaneImage, name, index));
  }
  return kFEYield;
}

int32_t ConfigOpen(qnFEScriptContext* context, char*, int32_t*, const char*, int32_t*) {
  QueueKind(context, kFERequestSettingsSheet);
  return kFEYield;
}

int32_t AutoMove(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  std::string name;
  int32_t index = 0;
  qnFEScriptObjBase* object = nullptr;
  if (ReferencedObject(context, text, 1, &name, &index, &object) != ObjectWord::kParsed || !object ||
      !HasPlacedPicture(object->type())) {
    return 0;
  }
  const qnFEScriptObjCImage* image = qn::fe::AsCImage(object);
  if (!image) return 0;
  int32_t x = 0;
  int32_t y = 0;
  image->GetAbsolutePosition(&x, &y);
  qnFEScriptRequest request;
  request.kind = kFERequestMoveCursor;
  request.value = CursorPoint(x, image->width());
  request.aux = CursorPoint(y, image->height());
  context->QueueRequest(std::move(request));
  return 0;
}

int32_t RestoreMove(qnFEScriptContext* context, char*, int32_t*, const char*, int32_t*) {
  QueueKind(context, kFERequestRestoreCursor);
  return 0;
}

int32_t React(qnFEScriptContext* context, char*, int32_t*, const char*, int32_t*) {
  QueueKind(context, kFERequestReact);
  return kFEYield;
}

int32_t BaseButtonPriority(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  int32_t priority = kFELowButtonDepth;
  WordValue(context, text, 1, &priority);
  QueueKind(context, kFERequestLowButtonPriority, priority);
  return kFEYield;
}

int32_t Send(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  qnFEScriptRequest request;
  if (!WordValue(context, text, 1, &request.value)) return 0;
  int32_t first = 0;
  int32_t second = 0;
  int32_t to_parent = 0;
  WordValue(context, text, 2, &first);
  WordValue(context, text, 3, &second);
  WordValue(context, text, 4, &to_parent);
  request.kind = to_parent != 0 ? kFERequestSendParent : kFERequestSendChild;
  SetFERequestWords(&request, first, second);
  context->QueueRequest(std::move(request));
  return kFEYield;
}

int32_t ResetActive(qnFEScriptContext* context, char*, int32_t*, const char*, int32_t*) {
  context->QueueRequest(MakeFEObjectRequest(kFERequestFocus, "", 0));
  return 0;
}

}  // namespace qn::fesys
