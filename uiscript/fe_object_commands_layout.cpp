// Object commands on where objects stand and how large they are: sizes,
// positions read back into variables, visibility, clips and the key point.
#include "uiscript/fe_control_objects.h"
#include "uiscript/fe_image_objects.h"
#include "uiscript/fe_object_command_args.h"
#include "uiscript/fe_object_command_handlers.h"
#include "uiscript/fe_object_types.h"
#include "uiscript/fe_plane_objects.h"

namespace qn::fe::objcmd {

namespace {

// Up to three values into the variables arguments 1 to 3 name; a missing
// argument stores nothing.
void StoreLayoutTriple(const qnFECommandArgs& args, int32_t a, int32_t b, int32_t c) {
  // The arguments are evaluated and stored one after the other. When two of them name the same
  // variable the later value stays, and an expression in a later argument already sees what the
  // earlier ones stored.
  args.StoreOptional(1, a);
  args.StoreOptional(2, b);
  args.StoreOptional(3, c);
}

// The value of a scroll bar or slider, its changed flag cleared; false for
// other objects.
bool TakeControlValue(qnFEScriptObjBase* object, int32_t* value) {
  // Reading has a side effect, since TakeValue also clears the changed flag, so a handler should
  // call this at most once for each command. The value is left untouched when false is returned.
  if (qnFEScriptObjScroll* scroll = AsScroll(object)) {
    *value = scroll->TakeValue();
    return true;
  }
  if (qnFEScriptObjSlider* slider = AsSlider(object)) {
    *value = slider->TakeValue();
    return true;
  }
  return false;
}

// What the key point moves by along one side: well inside a large object,
// less inside a small one.
int32_t KeyOffset(int32_t extent) {
  // Both limits are exclusive: 100 gives 84 and 33 gives 17, but 32 gives 24, 17 gives 9 and 16
  // gives 8. The last branch is a whole-number division, so 5 gives 2.
  if (extent > 32) return extent - 16;
  if (extent > 16) return extent - 8;
  return extent / 2;
}

}  // namespace

QN_FE_OBJECT_COMMAND(Size) {
  const qnFECommandArgs args(context, text);
  const int32_t width = args.Value(1);
  const int32_t height = args.Value(2);
  WalkElements(context, name, index, qnFEWalk::kStop, [&](qnFEScriptObjBase* object) {
    if (IsSizedImageType(object->type())) {
      AsCImage(object)->SetSize(width, height);
    } else if (qnFEScriptObjCPlane* plane = AsCPlane(object)) {
      plane->SetPlaneSize(width, height);
    } else {
      // An object of any other type ends the walk, so the elements after it keep their size even
      // when they could take one.
      return false;
    }
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(GetSize) {
  qnFEScriptObjBase* object = OneElement(context, name, index);
  // A reference to every element also leaves here, with the script's variables unchanged.
  if (!object) return 0;
  const qnFECommandArgs args(context, text);
  int32_t value = 0;
  if (const qnFEScriptObjCPlane* plane = AsCPlane(object)) {
    StoreLayoutTriple(args, plane->width(), plane->height(), 0);
  } else if (TakeControlValue(object, &value)) {
    // Scroll bars and sliders report their value in place of a size, with 0 for the second and
    // third variable.
    StoreLayoutTriple(args, value, 0, 0);
  } else if (const qnFEScriptObjCImage* image = AsCImage(object)) {
    StoreLayoutTriple(args, image->width(), image->height(), 0);
  }
  return 0;
}

QN_FE_OBJECT_COMMAND(GetPosition) {
  qnFEScriptObjBase* object = OneElement(context, name, index);
  if (!object) return 0;
  const qnFECommandArgs args(context, text);
  int32_t value = 0;
  if (const qnFEScriptObjCPlane* plane = AsCPlane(object)) {
    const qnFEVector4& p = plane->position();
    // Script variables take whole numbers, so each coordinate goes through FETruncate first. Only
    // planes have a third coordinate to report; the other branches store 0 there.
    StoreLayoutTriple(args, qn::FETruncate(p[0]), qn::FETruncate(p[1]), qn::FETruncate(p[2]));
  } else if (TakeControlValue(object, &value)) {
    StoreLayoutTriple(args, value, 0, 0);
  } else if (const qnFEScriptObjCImage* image = AsCImage(object)) {
    StoreLayoutTriple(args, qn::FETruncate(image->position_x()), qn::FETruncate(image->position_y()), 0);
  }
  return 0;
}

QN_FE_OBJECT_COMMAND(GetAbsolutePosition) {
  qnFEScriptObjBase* object = OneElement(context, name, index);
  if (!object) return 0;
  const qnFECommandArgs args(context, text);
  // TakeControlValue is not used here, so unlike GetPosition this command does not read a
  // control's value in place of its position.
  if (const qnFEScriptObjCPlane* plane = AsCPlane(object)) {
    const qnFEVector4 p = plane->GetWorldPosition();
    StoreLayoutTriple(args, qn::FETruncate(p[0]), qn::FETruncate(p[1]), qn::FETruncate(p[2]));
  } else if (const qnFEScriptObjCImage* image = AsCImage(object)) {
    int32_t x = 0;
    int32_t y = 0;
    // The image gives whole numbers already, so no truncation follows as it does for planes.
    image->GetAbsolutePosition(&x, &y);
    StoreLayoutTriple(args, x, y, 0);
  }
  return 0;
}

QN_FE_OBJECT_COMMAND(Display) {
  const qnFECommandArgs args(context, text);
  WalkElements(context, name, index, qnFEWalk::kStop, [&](qnFEScriptObjBase* object) {
    switch (object->type()) {
      case kFEObjView:
      case kFEObjDraw:
      case kFEObjWipe:
      case kFEObjSound:
      // These types leave before the argument is evaluated, so they do not advance an argument
      // that steps. In an array of one sound and two images it is evaluated twice, once for each
      // image.
      case kFEObjSndTable: return true;
      default: break;
    }
    // Evaluated for each element: the argument may count or step.
    const int32_t shown = args.Value(1, 1) != 0 ? 1 : 0;
    // A line without the argument shows the object, since the fallback is 1, and any nonzero
    // number counts as 1. The first class that fits takes the value and the later ones are not
    // tried.
    if (qnFEScriptObjCPlane* plane = AsCPlane(object)) {
      plane->SetShown(shown);
    } else if (qnFEScriptObjScroll* scroll = AsScroll(object)) {
      scroll->SetShown(shown);
    } else if (qnFEScriptObjSlider* slider = AsSlider(object)) {
      slider->SetShown(shown);
    } else if (qnFEScriptObjCImage* image = AsCImage(object)) {
      image->SetShown(shown);
    }
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(Clip) {
  qnFEScriptObjBase* object = OneElement(context, name, index);
  if (!object || !IsSizedImageType(object->type())) return 0;
  const qnFECommandArgs args(context, text);
  const std::optional<int32_t> x = args.OptionalValue(1);
  const std::optional<int32_t> y = args.OptionalValue(2);
  const std::optional<int32_t> width = args.OptionalValue(3);
  const std::optional<int32_t> height = args.OptionalValue(4);
  // All four numbers are needed. A line with only three leaves the present clip alone instead of
  // taking 0 for the missing one; the arguments given have been evaluated by then all the same.
  if (!x || !y || !width || !height) return 0;
  AsCImage(object)->SetClip(*x, *y, *width, *height);
  return 0;
}

QN_FE_OBJECT_COMMAND(KeyPosition) {
  const qnFECommandArgs args(context, text);
  const int32_t fixed = args.Value(1);
  const int32_t x = args.Value(2);
  const int32_t y = args.Value(3);
  WalkElements(context, name, index, qnFEWalk::kStop, [&](qnFEScriptObjBase* object) {
    // Other types are passed over and the walk goes on, whereas Size ends at them.
    if (!IsSizedImageType(object->type())) return true;
    qnFEScriptObjCImage* image = AsCImage(object);
    // Set in both cases, before the key point is read below, so a zero also takes back an earlier
    // fixed setting.
    image->SetKeyPositionFixed(fixed);
    if (fixed != 0) {
      image->SetKeyPosition(x, y);
    } else {
      // Without a fixed point, x and y from the line are ignored and the offset is added to the
      // key point the image has now. An image 100 wide and 20 high moves its point by 84 and 12.
      // Because the start is the present point and not the image's corner, the order of this
      // command and others that set the point matters.
      image->SetKeyPosition(qn::FEAddHeld(image->key_x(), KeyOffset(image->width())),
                            qn::FEAddHeld(image->key_y(), KeyOffset(image->height())));
    }
    return true;
  });
  return 0;
}

}  // namespace qn::fe::objcmd
