// Object commands on the picture of image objects: cells, cell tables,
// files, pictures taken from other objects, animations, plane links, tones
// and placement modes.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/ascii_case.h"
#include "uiscript/fe_chtable2_files.h"
#include "uiscript/fe_object_command_args.h"
#include "uiscript/fe_object_command_handlers.h"
#include "uiscript/fe_object_types.h"
#include "uiscript/fe_sound_objects.h"
#include "uiscript/fe_table_objects.h"

namespace qn::fe::objcmd {

QN_FE_OBJECT_COMMAND(SetId) {
  const qnFECommandArgs args(context, text);
  const int32_t cell = args.Value(1);
  WalkElements(context, name, index, qnFEWalk::kStop, [&](qnFEScriptObjBase* object) {
    // The type is tested before AsImage because its result is used without a null check. Sound
    // tables take the same number as a position in their list.
    if (IsPictureType(object->type())) {
      AsImage(object)->SetCell(cell);
    } else if (qnFEScriptObjSndTable* table = AsSndTable(object)) {
      table->SelectPosition(cell);
    }
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(GetId) {
  const qnFEScriptObjBase* object = OneElement(context, name, index);
  // With no single element to read, the handler leaves before the store, so the script's variable
  // keeps its old value.
  if (!object) return 0;
  // An existing object that is neither a picture nor a sound table still stores this 0.
  int32_t value = 0;
  if (IsPictureType(object->type())) {
    value = AsImage(object)->cell();
  } else if (object->type() == kFEObjSndTable) {
    value = static_cast<const qnFEScriptObjSndTable*>(object)->CurrentEntry();
  }
  qnFECommandArgs(context, text).Store(1, value);
  return 0;
}

QN_FE_OBJECT_COMMAND(Load) {
  const qnFECommandArgs args(context, text);
  // The first argument is read as text here and as a number below, because the type of each
  // element decides which form it needs.
  const std::string file = args.Text(1);
  // Table objects take their cell selection from the numbers given, up to
  // the most any table reads.
  const int32_t count = std::min(args.Count(), qn::kFEMaxTableValues);
  std::vector<int32_t> values;
  // Argument k lands in values[k - 1]. Arguments 3 and 7 give a table the values 3 and 7, while a
  // picture takes "3" as its file and 7 as its cell.
  for (int32_t k = 1; k <= count; ++k) values.push_back(args.Value(k));
  const int32_t cell = args.Value(2);
  WalkElements(context, name, index, qnFEWalk::kStop, [&](qnFEScriptObjBase* object) {
    if (qnFEScriptObjTableBase* table = AsTable(object)) {
      // The count must go along with the pointer: without arguments it is 0 and there is nothing
      // to read behind the pointer.
      table->LoadCell(values.data(), count);
    } else if (IsPictureType(object->type())) {
      qnFEScriptObjImage* image = AsImage(object);
      image->SetFileName(file.c_str());
      // The cell is set on every load, so a line without a second argument puts the picture back
      // to cell 0.
      image->SetCell(cell);
    } else if (object->type() == kFEObjSound) {
      AsSound(object)->SetFileName(file.c_str());
    }
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(SetCellTable) {
  const qnFECommandArgs args(context, text);
  const int32_t slot = args.Value(1);
  const int32_t value = args.Value(2);
  // The walk ends at the first missing element: with elements 0 and 2 present and 1 absent, only
  // element 0 is changed. A kSkip walk would reach 2 as well.
  WalkElements(context, name, index, qnFEWalk::kStop, [&](qnFEScriptObjBase* object) {
    if (IsPictureType(object->type())) AsImage(object)->SetCellTableEntry(slot, value);
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(Copy) {
  const qnFECommandArgs args(context, text);
  std::string source;
  int32_t element = 0;
  // Without a readable reference the command ends here, before the rectangle's arguments are
  // evaluated.
  if (!args.Reference(1, &source, &element)) return 0;
  // A copy takes one picture: a reference to every element means the first.
  if (element == -1) element = 0;
  const int32_t x = args.Value(2);
  const int32_t y = args.Value(3);
  const int32_t width = args.Value(4);
  const int32_t height = args.Value(5);
  WalkElements(context, name, index, qnFEWalk::kSkip, [&](qnFEScriptObjBase* object) {
    // The source goes on by name and element and is not looked up here, so this handler does not
    // notice when no such object exists.
    if (IsPictureType(object->type())) AsImage(object)->RequestCopy(source.c_str(), element, x, y, width, height);
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(Reference) {
  const qnFECommandArgs args(context, text);
  std::string source;
  int32_t element = 0;
  if (!args.Reference(1, &source, &element)) return 0;
  WalkElements(context, name, index, qnFEWalk::kSkip, [&](qnFEScriptObjBase* object) {
    // Unlike Copy, an element of -1 is handed on unchanged.
    if (IsPictureType(object->type())) AsImage(object)->RequestReference(source.c_str(), element);
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(SetAnimationFile) {
  const std::string file = qnFECommandArgs(context, text).Text(1);
  WalkElements(context, name, index, qnFEWalk::kSkip, [&](qnFEScriptObjBase* object) {
    // Narrower than IsPictureType on purpose of the test: panels and save panels are pictures too
    // but take no animation file.
    if (object->type() == kFEObjImage || object->type() == kFEObjButton)
      AsImage(object)->SetAnimationFile(file.c_str());
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(Animation) {
  // Only the word STOP, in either case, turns the animation off; any other word, or none at all,
  // turns it on.
  const bool on = !pf::EqualIgnoringAsciiCase(qnFECommandArgs(context, text).Text(1), "STOP");
  WalkElements(context, name, index, qnFEWalk::kSkip, [&](qnFEScriptObjBase* object) {
    if (object->type() == kFEObjImage || object->type() == kFEObjButton) AsImage(object)->SetAnimation(on ? 1 : 0);
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(PlaneLink) {
  std::string plane;
  int32_t element = 0;
  if (!qnFECommandArgs(context, text).Reference(1, &plane, &element)) return 0;
  WalkElements(context, name, index, qnFEWalk::kStop, [&](qnFEScriptObjBase* object) {
    qnFEScriptObjCImage* image = AsCImage(object);
    // An object that is no CImage ends the walk, where Tone and CoordinateMode pass over it. If
    // the second of three elements is one, only the first gets the link.
    if (!image) return false;
    // The plane's element may still be -1 here, as Reference leaves it for an array.
    image->SetPlaneLink(plane.c_str(), element);
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(Tone) {
  const qnFECommandArgs args(context, text);
  // A missing part counts as 100, so a line that gives only 50 sets 50, 100, 100.
  const int32_t red = args.Value(1, 100);
  const int32_t green = args.Value(2, 100);
  const int32_t blue = args.Value(3, 100);
  WalkElements(context, name, index, qnFEWalk::kStop, [&](qnFEScriptObjBase* object) {
    if (qnFEScriptObjCImage* image = AsCImage(object)) image->SetTone(red, green, blue);
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(CoordinateMode) {
  const int32_t mode = qnFECommandArgs(context, text).Value(1);
  WalkElements(context, name, index, qnFEWalk::kStop, [&](qnFEScriptObjBase* object) {
    if (qnFEScriptObjCImage* image = AsCImage(object)) image->SetCoordinateMode(mode);
    return true;
  });
  return 0;
}

}  // namespace qn::fe::objcmd
