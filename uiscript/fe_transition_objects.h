// Transition objects of a PLANE: `draw` makes the plane's new contents
// appear over a number of frames, `wipe` runs a wipe with a pattern. Each
// command makes a short-lived object under the plane ("__drawobj__" of type
// DRAW, "__wipeobj__" of type WIPE) holding a "dummy" motion; the UI-script
// task starts the effect task for it, follows the effect while the motion
// runs and then deletes the object. At most one of each kind exists at a
// time.
#pragma once

#include <cstdint>
#include <vector>

#include "uiscript/fe_fixed_text.h"
#include "uiscript/fe_object_base.h"

class qnFEScriptContext;
struct qnImageHandle;

namespace qn {

inline constexpr const char kFEDrawObjectName[] = "__drawobj__";
inline constexpr const char kFEWipeObjectName[] = "__wipeobj__";
// The motion a transition object holds while its effect runs.
inline constexpr const char kFETransitionMotion[] = "dummy";
inline constexpr int32_t kFEDefaultTransitionFrames = 30;
// The effect kinds of a wipe: the task types of the effect tasks.
inline constexpr int32_t kFEWipeInOrOut = 28;
inline constexpr int32_t kFEWipeAcross = 26;

}  // namespace qn

// What draw and wipe objects share: the effect's length and task, the
// state the task steps it through, the snapshot of the plane's window and
// the block sent with the effect's set-up.
class qnFEScriptObjTransition : public qnFEScriptObjBase {
 public:
  explicit qnFEScriptObjTransition(qnFEScriptObjBase* parent) : qnFEScriptObjBase(parent) {}
  ~qnFEScriptObjTransition() override;

  // A copy of size bytes of the block (none given, or size 0, clears it).
  void SetEffectBlock(const void* block, size_t size);
  // Keeps a reference to the picture (null releases the present one).
  void SetSnapshot(qnImageHandle* picture) { Hold(&snapshot_, picture); }

  void SetFrames(int32_t frames) { frames_ = frames; }
  void SetEffectTask(int32_t id) { effect_task_ = id; }
  void SetState(int32_t state) { state_ = state; }
  int32_t frames() const { return frames_; }
  int32_t effect_task() const { return effect_task_; }
  int32_t state() const { return state_; }
  qnImageHandle* snapshot() const { return snapshot_; }
  const std::vector<uint8_t>& effect_block() const { return effect_block_; }

 protected:
  static void Hold(qnImageHandle** field, qnImageHandle* picture);

 private:
  int32_t frames_ = qn::kFEDefaultTransitionFrames;
  int32_t effect_task_ = 0;
  int32_t state_ = 0;  // the task sets it when it makes the effect task
  qnImageHandle* snapshot_ = nullptr;
  std::vector<uint8_t> effect_block_;
};

class qnFEScriptObjDraw : public qnFEScriptObjTransition {
 public:
  explicit qnFEScriptObjDraw(qnFEScriptObjBase* parent);

  // The value the image list gave for the plane's surface.
  void SetSurfaceValue(int32_t value) { surface_value_ = value; }
  int32_t surface_value() const { return surface_value_; }

 private:
  int32_t surface_value_ = 0;
};

class qnFEScriptObjWipe : public qnFEScriptObjTransition {
 public:
  explicit qnFEScriptObjWipe(qnFEScriptObjBase* parent);
  ~qnFEScriptObjWipe() override;

  // false (nothing changed) for a name of 64 bytes or more.
  bool SetPatternFile(const char* name) { return pattern_file_.Assign(name ? name : ""); }
  void SetPattern(qnImageHandle* picture) { Hold(&pattern_, picture); }
  void SetEffectKind(int32_t kind) { effect_kind_ = kind; }
  const char* pattern_file() const { return pattern_file_.c_str(); }
  qnImageHandle* pattern() const { return pattern_; }
  int32_t effect_kind() const { return effect_kind_; }

 private:
  qnImageHandle* pattern_ = nullptr;
  qnFEFixedText<64> pattern_file_;
  int32_t effect_kind_ = 0;
};

// Which wipe a plane gets, by the images it showed at the task's last look
// and shows now.
enum class qnFEWipeChoice { kIn, kAcross, kOut };

namespace qn::fe {

// `draw` [frames] on the element (index -1, every element of an array,
// does nothing): a PLANE gets "__drawobj__" with the frames (30 when not
// given, at least 1) and the "dummy" motion, unless one exists already.
// 1 when the object was made.
int StartDraw(qnFEScriptContext& context, const char* name, int32_t index, const int32_t* frames);
// `wipe` [frames] [pattern]: as draw, with "__wipeobj__", the frames as
// given (30 when not given) and the pattern file; it also asks the task to
// set its image list composing. A pattern name of 64 bytes or more is
// reported and makes nothing.
int StartWipe(qnFEScriptContext& context, const char* name, int32_t index, const int32_t* frames, const char* pattern);
// Wipe in while the plane showed nothing; across while it shows something
// now; out otherwise.
qnFEWipeChoice ChooseWipe(int32_t previous_shown_images, int32_t shown_images);

}  // namespace qn::fe
