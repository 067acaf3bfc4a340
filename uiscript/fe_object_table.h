// qnFEScriptObjTable: the objects of one UI script by name and element
// index, and the factory that makes them. A name keeps the element count it
// was defined with, also after elements are deleted, so commands that address
// every element still know how many there were.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "uiscript/fe_fixed_text.h"
#include "uiscript/fe_object_base.h"

namespace qn {

// Object names are keys of 32 bytes: 31 characters and a NUL.
inline constexpr size_t kFEObjectNameSize = 32;
// At most this many elements under one name, and objects in one table: a
// count from a script beyond them is refused, not allocated.
inline constexpr int32_t kFEMaxElementsPerName = 65536;
inline constexpr size_t kFEMaxObjects = 262144;

}  // namespace qn

class qnFEScriptObjTable {
 public:
  // An empty table with its root, "_TOPOBJ_" element 0, of type BASE.
  qnFEScriptObjTable();
  ~qnFEScriptObjTable();
  qnFEScriptObjTable(const qnFEScriptObjTable&) = delete;
  qnFEScriptObjTable& operator=(const qnFEScriptObjTable&) = delete;

  // Makes count objects of the type under the name, elements 0 to count - 1,
  // as children of the parent, and records the count. A name defined again
  // keeps its objects and its first count; only elements it did not have are
  // made. 0 (nothing made) for a type outside the table, a name that does
  // not fit a key, a count below 0 or above the per-name limit, or a table
  // that would grow past its limit. The indexes of the elements made now
  // are appended to `made` when it is given.
  int Create(const char* name, int32_t type, int32_t count, qnFEScriptObjBase* parent,
             std::vector<int32_t>* made = nullptr);
  // The object of (name, index), or null.
  qnFEScriptObjBase* Find(const char* name, int32_t index) const;
  // The object scripts hold as this value, or null.
  qnFEScriptObjBase* FromValue(int32_t value) const;
  // The count the name was created with; 0 for a name never created.
  int32_t CountOf(const char* name) const;
  // 1 and the object's name and index when it is in the table, else 0.
  int NameOf(const qnFEScriptObjBase* object, std::string* name, int32_t* index) const;
  // Deletes the object and its whole subtree, children first.
  void Delete(qnFEScriptObjBase* object);
  // The objects in key order (name byte by byte as signed chars, then
  // index). Deleting objects between the calls is safe.
  qnFEScriptObjBase* First();
  qnFEScriptObjBase* Next();
  // Calls visit (name, index, object) for every object in key order,
  // leaving the First/Next cursor where it is. The objects must not be
  // deleted meanwhile.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (const auto& [key, object] : objects_) visit(key.name.c_str(), key.index, object);
  }
  // Deletes the root (so every object) and forgets every name.
  void Destroy();

  qnFEScriptObjBase* root() const { return root_; }
  size_t size() const { return objects_.size(); }
  // Changes whenever an object is made or deleted: an object found by name
  // stays the one that name finds until then.
  uint64_t generation() const { return generation_; }
  const char* save_folder() const { return save_folder_.c_str(); }
  // The folder SAVEPANEL objects take at their creation; false when it does
  // not fit 260 bytes.
  bool SetSaveFolder(const char* folder) { return save_folder_.Assign(folder ? folder : ""); }

 private:
  struct Key {
    qnFEFixedText<qn::kFEObjectNameSize> name;
    int32_t index;
  };
  struct KeyLess {
    bool operator()(const Key& a, const Key& b) const;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const;
  };
  struct KeyEqual {
    bool operator()(const Key& a, const Key& b) const;
  };
  using ObjectMap = std::map<Key, qnFEScriptObjBase*, KeyLess>;

  static bool MakeKey(const char* name, int32_t index, Key* key);
  // The object of one type, or null for a type outside the table.
  qnFEScriptObjBase* NewObject(int32_t type, qnFEScriptObjBase* parent) const;
  // Removes one object whose children are already gone.
  void DeleteOne(qnFEScriptObjBase* object);

  ObjectMap objects_;
  // The same objects by hash: every line and every realised object looks an
  // object up by name each frame, and a search of the ordered map compared
  // names along its whole depth.
  std::unordered_map<Key, qnFEScriptObjBase*, KeyHash, KeyEqual> by_key_;
  std::map<std::string, int32_t, std::less<>> counts_;
  // Where each object sits in the map, so a deletion finds its entry at once.
  std::unordered_map<const qnFEScriptObjBase*, Key> keys_;
  std::unordered_map<int32_t, qnFEScriptObjBase*> by_value_;
  int32_t last_value_ = 0;
  uint64_t generation_ = 0;
  qnFEScriptObjBase* root_ = nullptr;
  qnFEFixedText<260> save_folder_;
  // The key the iteration stands at.
  bool iterating_ = false;
  Key cursor_{};
};
