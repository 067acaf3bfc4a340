// The object commands that start or end motions. pos, color and blend set
// their value at once and run a short motion script that carries it
// through the object's motions; arc and pend start the built-in movement
// scripts, one-shot (group 0) or continuing (group 1); stop finishes every
// motion of an object's subtree. The scripts are game data in the "mot"
// category: the engine hands them their parameters only.
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "script/natives_resource_path.h"
#include "uiscript/fe_control_objects.h"
#include "uiscript/fe_image_objects.h"
#include "uiscript/fe_object_command_args.h"
#include "uiscript/fe_object_command_handlers.h"
#include "uiscript/fe_object_types.h"
#include "uiscript/fe_plane_objects.h"
#include "uiscript/fe_sound_objects.h"

namespace qn::fe::objcmd {

namespace {

constexpr float kMotionDegreesToRadians = 3.1415927f / 180.0f;
constexpr int32_t kOneShotMotionGroup = 0;
constexpr int32_t kContinuingMotionGroup = 1;
constexpr int32_t kDefaultMotionFrames = 30;

// The motion script's resolved path; false when the name does not resolve.
struct MotionScriptPath {
  char path[260] = {};
  bool found = false;
  explicit MotionScriptPath(const char* script) {
    found = qn::ResolveScriptResourcePath(script, "mot", path, sizeof path) != 0;
  }
};

// Starts the script on the object with the floats as its parameters (each
// passed as its bit pattern, as motion scripts read them).
void StartMotionScript(qnFEScriptObjBase* object, const MotionScriptPath& script, const std::vector<float>& values,
                       int32_t group) {
  if (!script.found) return;
  std::vector<int32_t> params(values.size());
  if (!values.empty()) std::memcpy(params.data(), values.data(), values.size() * sizeof(float));
  object->StartMotion(script.path, params.data(), static_cast<int32_t>(params.size()), group);
}

float Radians(int32_t degrees) { return static_cast<float>(degrees) * kMotionDegreesToRadians; }

float ColourByte(uint32_t colour, int shift) { return static_cast<float>((colour >> shift) & 0xffu); }

// Frames of a built-in movement: 30 when not given, never below 0.
int32_t MovementFrames(const qnFECommandArgs& args) {
  const int32_t frames = args.Value(1, kDefaultMotionFrames);
  return frames < 0 ? 0 : frames;
}

void StartMovement(qnFEScriptContext* context, const char* name, int32_t index, const char* script,
                   const std::vector<float>& values, int32_t group) {
  const MotionScriptPath path(script);
  WalkElements(context, name, index, qnFEWalk::kStop, [&](qnFEScriptObjBase* object) {
    StartMotionScript(object, path, values, group);
    return true;
  });
}

// arc and mcarc: frames, two angles and two values.
void StartArc(qnFEScriptContext* context, const char* text, const char* name, int32_t index, const char* script,
              int32_t group) {
  const qnFECommandArgs args(context, text);
  StartMovement(context, name, index, script,
                {static_cast<float>(MovementFrames(args)), Radians(args.Value(2)), Radians(args.Value(3)),
                 static_cast<float>(args.Value(4)), static_cast<float>(args.Value(5)), 0.0f},
                group);
}

}  // namespace

QN_FE_OBJECT_COMMAND(Position) {
  const qnFECommandArgs args(context, text);
  const std::optional<int32_t> x = args.OptionalValue(1);
  const std::optional<int32_t> y = args.OptionalValue(2);
  const std::optional<int32_t> z = args.OptionalValue(3);
  const MotionScriptPath path("pPos");
  WalkElements(context, name, index, qnFEWalk::kSkip, [&](qnFEScriptObjBase* object) {
    if (qnFEScriptObjScroll* scroll = AsScroll(object)) {
      scroll->SetValue(x.value_or(0));
    } else if (qnFEScriptObjSlider* slider = AsSlider(object)) {
      slider->SetValue(x.value_or(0));
    } else if (qnFEScriptObjCPlane* plane = AsCPlane(object)) {
      // A coordinate not given stays where it is, as a whole number.
      const qnFEVector4& at = plane->position();
      const int32_t px = x.value_or(qn::FETruncate(at[0]));
      const int32_t py = y.value_or(qn::FETruncate(at[1]));
      const int32_t pz = z.value_or(qn::FETruncate(at[2]));
      plane->SetPosition({static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz), 1.0f});
      StartMotionScript(object, path, {static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz)},
                        kOneShotMotionGroup);
    } else if (qnFEScriptObjCImage* image = AsCImage(object)) {
      const int32_t px = x.value_or(qn::FETruncate(image->position_x()));
      const int32_t py = y.value_or(qn::FETruncate(image->position_y()));
      image->SetPosition(static_cast<float>(px), static_cast<float>(py));
      StartMotionScript(object, path, {static_cast<float>(px), static_cast<float>(py), 0.0f}, kOneShotMotionGroup);
    }
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(Colour) {
  const auto colour = static_cast<uint32_t>(qnFECommandArgs(context, text).Value(1));
  const std::vector<float> values{ColourByte(colour, 24), ColourByte(colour, 16), ColourByte(colour, 8),
                                  ColourByte(colour, 0)};
  const MotionScriptPath path("pColor");
  WalkElements(context, name, index, qnFEWalk::kSkip, [&](qnFEScriptObjBase* object) {
    if (IsSizedImageType(object->type())) {
      AsCImage(object)->SetColour(colour);
    } else if (qnFEScriptObjCPlane* plane = AsCPlane(object)) {
      plane->SetColour(colour);
    } else {
      return true;
    }
    StartMotionScript(object, path, values, kOneShotMotionGroup);
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(Blend) {
  const qnFECommandArgs args(context, text);
  const MotionScriptPath path("pColor");
  WalkElements(context, name, index, qnFEWalk::kSkip, [&](qnFEScriptObjBase* object) {
    const int32_t type = object->type();
    if (!IsImageFamily(type) && !IsPlaneFamily(type) && !IsSoundFamily(type)) return true;
    // Evaluated for each element: the argument may count or step.
    const int32_t alpha = args.Value(1, 255);
    std::vector<float> values{static_cast<float>(alpha), 0.0f, 0.0f, 0.0f};
    if (qnFEScriptObjCPlane* plane = AsCPlane(object)) {
      const uint32_t colour = (plane->colour() & 0x00ffffffu) | (static_cast<uint32_t>(alpha & 0xff) << 24);
      plane->SetColour(colour);
      values = {static_cast<float>(alpha), ColourByte(colour, 16), ColourByte(colour, 8), ColourByte(colour, 0)};
    } else if (qnFEScriptObjSound* sound = AsSound(object)) {
      sound->SetLevel(alpha);
    } else {
      AsCImage(object)->SetBlend(alpha);
    }
    StartMotionScript(object, path, values, kOneShotMotionGroup);
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(Arc) {
  StartArc(context, text, name, index, "motArc", kOneShotMotionGroup);
  return 0;
}

QN_FE_OBJECT_COMMAND(ContinuingArc) {
  StartArc(context, text, name, index, "mcArc", kContinuingMotionGroup);
  return 0;
}

QN_FE_OBJECT_COMMAND(Pendulum) {
  const qnFECommandArgs args(context, text);
  StartMovement(context, name, index, "motPend",
                {static_cast<float>(MovementFrames(args)), static_cast<float>(args.Value(2, 1)), Radians(args.Value(3)),
                 Radians(args.Value(4)), Radians(args.Value(5))},
                kOneShotMotionGroup);
  return 0;
}

QN_FE_OBJECT_COMMAND(ContinuingPendulum) {
  const qnFECommandArgs args(context, text);
  StartMovement(context, name, index, "mcPend",
                {static_cast<float>(MovementFrames(args)), Radians(args.Value(2)), Radians(args.Value(3)),
                 Radians(args.Value(4))},
                kContinuingMotionGroup);
  return 0;
}

QN_FE_OBJECT_COMMAND(Stop) {
  (void)text;
  WalkElements(context, name, index, qnFEWalk::kSkip, [&](qnFEScriptObjBase* object) {
    // Asked to finish, the scripts run once more and leave their final
    // state on the subtree; then the object's own motions go.
    object->StopMotions();
    object->AdvanceMotion(0);
    object->ClearMotions();
    if (qnFEScriptObjSound* sound = AsSound(object)) sound->RequestStop();
    return true;
  });
  return 0;
}

}  // namespace qn::fe::objcmd
