#include "uiscript/fe_object_base.h"

qnFEScriptObjBase::qnFEScriptObjBase(qnFEScriptObjBase* parent) : parent_(parent) {
  if (parent_) parent_->children_.insert(this);
}

qnFEScriptObjBase::~qnFEScriptObjBase() {
  if (parent_) parent_->children_.erase(this);
  // Children the table has not deleted first lose their parent rather than
  // keep a pointer to this object.
  for (qnFEScriptObjBase* child : children_) child->parent_ = nullptr;
}

void qnFEScriptObjBase::SetEnabled(int32_t value) {
  if (enabled_ != value) changed_ = 1;
  enabled_ = value;
}
