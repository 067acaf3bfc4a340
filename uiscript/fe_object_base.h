// qnFEScriptObjBase: what every object of a UI script has. Objects are plain
// data with change flags: they never make tasks or planes themselves; the
// UI-script task reads the flags once per frame and pushes the changes to
// the tasks that show the objects, then clears them.
//
// Objects form a tree through their parents; the object table owns them and
// deletes a subtree children first.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "uiscript/fe_motion_channels.h"
#include "uiscript/fe_object_types.h"

class qnScriptObjectSet;
struct qnFEScriptParamRecord;

class qnFEScriptObjBase {
 public:
  // Joins the parent's children when a parent is given.
  explicit qnFEScriptObjBase(qnFEScriptObjBase* parent);
  // Leaves the parent's children; the children themselves are deleted by the
  // object table before their parent.
  virtual ~qnFEScriptObjBase();
  qnFEScriptObjBase(const qnFEScriptObjBase&) = delete;
  qnFEScriptObjBase& operator=(const qnFEScriptObjBase&) = delete;

  // Takes the values of an #OBJECT line (the record's flags say which were
  // given): each class sets the fields its parameters name, leaving the
  // others as they are. BASE, VIEW, DRAW and WIPE objects take nothing.
  virtual void SetUpFromParameters(const qnFEScriptParamRecord& record) { (void)record; }

  // Copies the object's visible values into the base state of its motions.
  // Objects outside the image, plane and sound families show nothing that
  // moves.
  virtual void WriteMotionState() {}
  // The values a named motion's channels start from (and the colour its
  // colour keys read); objects that show nothing that moves read as the
  // record's defaults.
  virtual qnFEChannelState ChannelState() const { return {}; }

  // Runs the motions of the object's subtree for one frame, every child's
  // before its parent's, so an object applies its own result after its
  // subtree has moved. 1 when this object's own motions ran.
  int32_t AdvanceMotion(uint32_t time);

  // 1 when a motion of the object or of any object below it is active.
  int32_t IsMotionActive() const;
  // The same over the children's subtrees only.
  int32_t IsChildMotionActive() const;
  // Asks every motion of the subtree to finish.
  void StopMotions();
  // Removes every motion of the object's own set.
  void ClearMotions();
  // Adds a motion script (a resolved name) with its parameters; 1 when added.
  int32_t AddMotion(const char* path, const int32_t* params, int32_t count, int32_t group);
  // Starts a motion from the object's present values: when nothing in the
  // subtree moves yet they become the motions' base state first.
  int32_t StartMotion(const char* path, const int32_t* params, int32_t count, int32_t group);
  // The object's motion set, made when first asked for: most objects of a
  // screen never move, and a set of their own for each would only take room.
  qnScriptObjectSet& motions();

  int32_t type() const { return type_; }
  // The object as scripts hold it: a nonzero number its table gives it,
  // unique in that table for the table's life (0 outside a table).
  int32_t value() const { return value_; }
  qnFEScriptObjBase* parent() const { return parent_; }
  // Ordered by address.
  const std::set<qnFEScriptObjBase*>& children() const { return children_; }

  int32_t changed() const { return changed_; }
  void SetChanged(int32_t value) { changed_ = value; }
  int32_t enabled() const { return enabled_; }
  // Marks the object changed when the value differs.
  void SetEnabled(int32_t value);
  int32_t rebuild() const { return rebuild_; }
  void SetRebuild(int32_t value) { rebuild_ = value; }
  void ClearRebuild() { rebuild_ = 0; }

 protected:
  // Each class's constructor sets its type last.
  void SetType(int32_t type) { type_ = type; }
  // One frame of the object's own motions: 0 when none is active, else the
  // set's run result (the set is emptied once nothing in it is active). The
  // families extend it to apply the computed state to their fields.
  virtual int32_t AdvanceOwnMotion(uint32_t time);

 private:
  int32_t type_ = kFEObjBase;
  int32_t value_ = 0;
  std::set<qnFEScriptObjBase*> children_;
  qnFEScriptObjBase* parent_;
  // Null until motions() makes it; a missing set holds no motion.
  std::unique_ptr<qnScriptObjectSet> motions_;
  int32_t changed_ = 0;
  int32_t enabled_ = 1;
  int32_t rebuild_ = 0;

  friend class qnFEScriptObjTable;  // numbers its objects, and makes plain ones for types without a class
};
