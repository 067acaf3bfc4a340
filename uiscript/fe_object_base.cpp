/*
 * Keeps the tree links of script objects and runs the motions attached to them. Each object
 * creates its motion set on first use; advancing, stopping and activity checks cover the whole
 * subtree, descendants before the object itself, while clearing touches one object only. Parent
 * and child pointers are unlinked from both ends on destruction, so either may go first.
 */
#include "uiscript/fe_object_base.h"

#include <vector>

#include "script/script_object_set.h"

namespace {

// Every object below `top` (not `top` itself), each after its children,
// siblings in children-set order.
std::vector<qnFEScriptObjBase*> DescendantsChildrenFirst(const qnFEScriptObjBase* top) {
  // A walk with a list of our own, so a tree of any depth costs no stack.
  std::vector<qnFEScriptObjBase*> order;
  // The flag tells whether the object's children are already queued. For children A and B, with C
  // under A, the result is C, A, B.
  std::vector<std::pair<qnFEScriptObjBase*, bool>> pending;
  auto push_children = [&pending](const qnFEScriptObjBase* object) {
    const auto& children = object->children();
    // Pushed in reverse because the list is popped from the back.
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.emplace_back(*it, false);
  };
  push_children(top);
  while (!pending.empty()) {
    auto [object, expanded] = pending.back();
    pending.pop_back();
    if (expanded) {
      order.push_back(object);
      continue;
    }
    pending.emplace_back(object, true);
    push_children(object);
  }
  return order;
}

}  // namespace

qnFEScriptObjBase::qnFEScriptObjBase(qnFEScriptObjBase* parent) : parent_(parent) {
  if (parent_) parent_->children_.insert(this);
}

qnFEScriptObjBase::~qnFEScriptObjBase() {
  if (parent_) parent_->children_.erase(this);
  // Children the table has not deleted first lose their parent rather than
  // keep a pointer to this object.
  for (qnFEScriptObjBase* child : children_) child->parent_ = nullptr;
  // Children are not deleted here; only the motion set belongs to this object.
  if (motions_) motions_->Destroy();
}

void qnFEScriptObjBase::SetEnabled(int32_t value) {
  if (enabled_ != value) changed_ = 1;
  enabled_ = value;
}

int32_t qnFEScriptObjBase::AdvanceOwnMotion(uint32_t time) {
  if (!motions_ || !motions_->IsAnyActive()) return 0;
  const int32_t ran = motions_->Advance(static_cast<int32_t>(time), 0);
  // Finished motions are cleared only once none in the set is active, so one still running keeps
  // the whole set.
  if (ran && !motions_->IsAnyActive()) motions_->Clear();
  return ran;
}

int32_t qnFEScriptObjBase::AdvanceMotion(uint32_t time) {
  // The pointers are collected before anything runs, so no listed object may be deleted during the
  // loop. The descendants' results are dropped; the return value speaks for this object alone.
  for (qnFEScriptObjBase* object : DescendantsChildrenFirst(this)) object->AdvanceOwnMotion(time);
  return AdvanceOwnMotion(time);
}

int32_t qnFEScriptObjBase::IsChildMotionActive() const {
  for (const qnFEScriptObjBase* object : DescendantsChildrenFirst(this)) {
    if (object->motions_ && object->motions_->IsAnyActive()) return 1;
  }
  return 0;
}

int32_t qnFEScriptObjBase::IsMotionActive() const {
  return (motions_ && motions_->IsAnyActive()) || IsChildMotionActive() ? 1 : 0;
}

void qnFEScriptObjBase::StopMotions() {
  for (qnFEScriptObjBase* object : DescendantsChildrenFirst(this))
    if (object->motions_) object->motions_->StopAll();
  if (motions_) motions_->StopAll();
}

void qnFEScriptObjBase::ClearMotions() {
  if (motions_) motions_->Clear();
}

// Other methods test the pointer instead of calling this, so objects that never move get no set.
qnScriptObjectSet& qnFEScriptObjBase::motions() {
  if (!motions_) motions_ = std::make_unique<qnScriptObjectSet>();
  return *motions_;
}

int32_t qnFEScriptObjBase::AddMotion(const char* path, const int32_t* params, int32_t count, int32_t group) {
  return motions().Add(params, nullptr, path, count, 0, group, 0, 0) != 0 ? 1 : 0;
}

int32_t qnFEScriptObjBase::StartMotion(const char* path, const int32_t* params, int32_t count, int32_t group) {
  // Must come before the add, which could itself make the object count as moving. A start while
  // anything in the subtree still moves skips the write.
  if (!IsMotionActive()) WriteMotionState();
  return AddMotion(path, params, count, group);
}
