/*
 * Makes, finds, walks and deletes the objects of a script. Create enters each new object in four
 * maps (ordered by key, hashed by key, by object and by value), and DeleteOne takes it out of all
 * four, so the maps must change together. Deletion runs through Delete, which empties a subtree
 * before its top. The ordered map serves the walks with First and Next, the hashed one the lookups
 * by name. The recorded counts are kept apart and outlive the objects until Destroy.
 */
#include "uiscript/fe_object_table.h"

#include <climits>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "core/util_text.h"
#include "uiscript/fe_button_object.h"
#include "uiscript/fe_control_objects.h"
#include "uiscript/fe_image_objects.h"
#include "uiscript/fe_panel_objects.h"
#include "uiscript/fe_plane_objects.h"
#include "uiscript/fe_sound_objects.h"
#include "uiscript/fe_table_objects.h"
#include "uiscript/fe_transition_objects.h"

namespace {

constexpr const char kRootName[] = "_TOPOBJ_";

}  // namespace

// Sorting by name first keeps the elements of one name side by side in the walk, in index order.
bool qnFEScriptObjTable::KeyLess::operator()(const Key& a, const Key& b) const {
  const int order = qn::CompareText(a.name.c_str(), b.name.c_str());
  if (order != 0) return order < 0;
  return a.index < b.index;
}

size_t qnFEScriptObjTable::KeyHash::operator()(const Key& key) const {
  return std::hash<std::string_view>()(key.name.view()) * 31 + static_cast<uint32_t>(key.index);
}

bool qnFEScriptObjTable::KeyEqual::operator()(const Key& a, const Key& b) const {
  // Names are held with their unused bytes zeroed, so equal names have equal fields.
  return a.index == b.index && std::memcmp(a.name.text, b.name.text, sizeof a.name.text) == 0;
}

bool qnFEScriptObjTable::MakeKey(const char* name, int32_t index, Key* key) {
  // A name too long for the key is refused: cut, it could name another object.
  if (!name || !key->name.Assign(name)) return false;
  key->index = index;
  return true;
}

// The root goes through Create like other objects and, being the first, gets value 1. It has no
// parent.
qnFEScriptObjTable::qnFEScriptObjTable() {
  Create(kRootName, kFEObjBase, 1, nullptr);
  root_ = Find(kRootName, 0);
}

qnFEScriptObjTable::~qnFEScriptObjTable() { Destroy(); }

qnFEScriptObjBase* qnFEScriptObjTable::NewObject(int32_t type, qnFEScriptObjBase* parent) const {
  qnFEScriptObjBase* object = nullptr;
  switch (type) {
    case kFEObjCImage: return new qnFEScriptObjCImage(parent);
    case kFEObjImage: return new qnFEScriptObjImage(parent);
    case kFEObjCPlane: return new qnFEScriptObjCPlane(parent);
    case kFEObjPlane: return new qnFEScriptObjPlane(parent);
    case kFEObjButton: return new qnFEScriptObjButton(parent);
    case kFEObjDraw: return new qnFEScriptObjDraw(parent);
    case kFEObjWipe: return new qnFEScriptObjWipe(parent);
    case kFEObjSound: return new qnFEScriptObjSound(parent);
    case kFEObjSndTable: return new qnFEScriptObjSndTable(parent);
    case kFEObjScroll: return new qnFEScriptObjScroll(parent);
    case kFEObjSlider: return new qnFEScriptObjSlider(parent);
    case kFEObjBgTable: return new qnFEScriptObjBgTable(parent);
    case kFEObjBgTable2: return new qnFEScriptObjBgTable2(parent);
    case kFEObjChTable: return new qnFEScriptObjChTable(parent);
    case kFEObjChTable2: return new qnFEScriptObjChTable2(parent);
    case kFEObjPanel: return new qnFEScriptObjPanel(parent);
    case kFEObjSavePanel: return new qnFEScriptObjSavePanel(parent, save_folder_.c_str());
    // BASE and VIEW are plain objects that group others.
    case kFEObjBase:
    // BASE and VIEW share one class, which cannot tell by itself which of them was asked for, so
    // they alone go on to SetType below.
    case kFEObjView: object = new qnFEScriptObjBase(parent); break;
    default: return nullptr;
  }
  object->SetType(type);
  return object;
}

int qnFEScriptObjTable::Create(const char* name, int32_t type, int32_t count, qnFEScriptObjBase* parent,
                               std::vector<int32_t>* made) {
  Key key;
  if (!MakeKey(name, 0, &key)) return 0;
  if (type < kFEObjBase || type >= kFEObjTypeEnd) return 0;
  if (count < 0 || count > qn::kFEMaxElementsPerName) return 0;
  // Elements that already exist are counted again here, so defining a name anew near the limit can
  // be refused even if it would add little.
  if (objects_.size() + static_cast<size_t>(count) > qn::kFEMaxObjects) return 0;
  for (int32_t i = 0; i < count; ++i) {
    key.index = i;
    // An element that exists keeps its object: a second one under the same
    // key could never be found, yet would live on under its parent.
    if (by_key_.count(key)) continue;
    qnFEScriptObjBase* object = NewObject(type, parent);
    if (!object) continue;
    // Values count up from 1 and are not given twice while their object
    // lives; after the largest they start again from 1.
    do {
      // The largest value is tested before adding, as adding 1 to it would overflow. 0 is not
      // given to any object.
      last_value_ = last_value_ == INT32_MAX ? 1 : last_value_ + 1;
    } while (by_value_.count(last_value_));
    object->value_ = last_value_;
    by_value_.emplace(last_value_, object);
    objects_.emplace(key, object);
    by_key_.emplace(key, object);
    keys_.emplace(object, key);
    ++generation_;
    if (made) made->push_back(i);
  }
  // emplace leaves an existing entry alone: a name made with 3 elements and defined again with 5
  // gains elements 3 and 4, but CountOf still gives 3.
  counts_.emplace(name, count);
  return 1;
}

// A value whose object was deleted gives null, until the numbering has wrapped round and handed it
// out again.
qnFEScriptObjBase* qnFEScriptObjTable::FromValue(int32_t value) const {
  const auto it = by_value_.find(value);
  return it == by_value_.end() ? nullptr : it->second;
}

qnFEScriptObjBase* qnFEScriptObjTable::Find(const char* name, int32_t index) const {
  Key key;
  if (!MakeKey(name, index, &key)) return nullptr;
  const auto it = by_key_.find(key);
  return it == by_key_.end() ? nullptr : it->second;
}

int32_t qnFEScriptObjTable::CountOf(const char* name) const {
  if (!name) return 0;
  // The map's transparent comparison allows a search by string_view, without building a
  // std::string.
  const auto it = counts_.find(std::string_view(name));
  return it == counts_.end() ? 0 : it->second;
}

int qnFEScriptObjTable::NameOf(const qnFEScriptObjBase* object, std::string* name, int32_t* index) const {
  // The pointer is used as a key and not followed, so asking about an object already deleted is
  // allowed. On 0 the outputs are untouched.
  const auto it = keys_.find(object);
  if (it == keys_.end()) return 0;
  if (name) *name = it->second.name.c_str();
  if (index) *index = it->second.index;
  return 1;
}

void qnFEScriptObjTable::DeleteOne(qnFEScriptObjBase* object) {
  const auto key = keys_.find(object);
  if (key != keys_.end()) {
    // The key belongs to the keys_ entry, so that entry must go last; erased first, it would leave
    // the other two erasures reading freed memory.
    objects_.erase(key->second);
    by_key_.erase(key->second);
    keys_.erase(key);
  }
  // Reads the value from the object, so it must come before the delete.
  by_value_.erase(object->value());
  ++generation_;
  if (object == root_) root_ = nullptr;
  delete object;
}

void qnFEScriptObjTable::Delete(qnFEScriptObjBase* object) {
  if (!object) return;
  // Children before their parent, with a list of our own rather than
  // recursion, so a chain of any depth is deleted.
  std::vector<qnFEScriptObjBase*> pending{object};
  // For a parent P with child A and grandchild B the list grows to P, A, B and then B, A and P are
  // deleted. The loop depends on a deleted child leaving its parent's children(); otherwise it
  // would pick the same child again.
  while (!pending.empty()) {
    qnFEScriptObjBase* top = pending.back();
    if (top->children().empty()) {
      pending.pop_back();
      DeleteOne(top);
    } else {
      pending.push_back(*top->children().begin());
    }
  }
}

qnFEScriptObjBase* qnFEScriptObjTable::First() {
  iterating_ = !objects_.empty();
  if (!iterating_) return nullptr;
  // The walk remembers a copy of the key, not an iterator, so deleting the current object does not
  // break it.
  cursor_ = objects_.begin()->first;
  return objects_.begin()->second;
}

qnFEScriptObjBase* qnFEScriptObjTable::Next() {
  if (!iterating_) return nullptr;
  // Finds the first key above the remembered one, whether or not that one still exists. An object
  // made during the walk is visited if its key lies ahead.
  const auto it = objects_.upper_bound(cursor_);
  if (it == objects_.end()) {
    iterating_ = false;
    return nullptr;
  }
  cursor_ = it->first;
  return it->second;
}

void qnFEScriptObjTable::Destroy() {
  Delete(root_);
  // Objects made under no parent are not in the root's subtree.
  while (!objects_.empty()) Delete(objects_.begin()->second);
  objects_.clear();
  by_key_.clear();
  keys_.clear();
  by_value_.clear();
  // The counts do not go with the objects, so they are cleared here. last_value_ and generation_
  // run on, so old values are not soon reused. The root is not made again.
  counts_.clear();
  iterating_ = false;
}
