// What the object commands share: reading a line's arguments (the words
// after the command, counted from 1), storing into script variables, and
// walking the elements a reference addresses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "uiscript/fe_object_table.h"
#include "uiscript/fe_script_context.h"

class qnFEScriptObjBase;

// Argument k of an object command line is word k + 1 of the line (word 0 the
// object, word 1 the command), with string variables expanded.
class qnFECommandArgs {
 public:
  qnFECommandArgs(qnFEScriptContext* context, const char* text) : context_(context), text_(text ? text : "") {}

  bool Has(int32_t k) const;
  // The word itself; empty when the line has no such argument.
  std::string Text(int32_t k) const;
  // The argument evaluated as an expression, or the default when missing.
  int32_t Value(int32_t k, int32_t fallback = 0) const;
  std::optional<int32_t> OptionalValue(int32_t k) const;
  // How many arguments the line has (bounded by the words a line can hold).
  int32_t Count() const;
  // Stores into the script variable the argument names (its value); an index
  // outside the variable array stores nothing, yet the variables count as
  // changed. Nothing for a missing argument when optional.
  void StoreOptional(int32_t k, int32_t value) const;
  void Store(int32_t k, int32_t value) const;
  // The argument as an object reference: its name and element index (an
  // index for every element of an array stays -1). false when the word is
  // missing or is no reference.
  bool Reference(int32_t k, std::string* name, int32_t* index) const;

  qnFEScriptContext* context() const { return context_; }

 private:
  qnFEScriptContext* context_;
  const char* text_;
};

enum class qnFEWalk {
  kStop,  // the walk ends at the first element that does not exist
  kSkip,  // a missing element is passed over
};

namespace qn::fe {

// The element a "one" command acts on: null for every element (-1) and for
// a missing one.
qnFEScriptObjBase* OneElement(qnFEScriptContext* context, const char* name, int32_t index);

// Calls visit (object) for the addressed element, or for every element 0 to
// CountOf - 1 for -1; visit returns false to end the walk. The count is
// bounded by the table's per-name limit.
template <typename Visit>
void WalkElements(qnFEScriptContext* context, const char* name, int32_t index, qnFEWalk walk, Visit&& visit) {
  qnFEScriptObjTable& objects = context->objects();
  const int32_t first = index == -1 ? 0 : index;
  const int32_t last = index == -1 ? objects.CountOf(name) - 1 : index;
  for (int32_t element = first; element <= last; ++element) {
    qnFEScriptObjBase* object = objects.Find(name, element);
    if (!object) {
      if (walk == qnFEWalk::kStop) return;
      continue;
    }
    if (!visit(object)) return;
  }
}

// The picture types: IMAGE, BUTTON, PANEL and SAVEPANEL.
bool IsPictureType(int32_t type);
// The types whose size and key position commands set: CIMAGE and the
// picture types.
bool IsSizedImageType(int32_t type);

}  // namespace qn::fe
