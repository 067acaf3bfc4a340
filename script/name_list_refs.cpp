#include "script/name_list_refs.h"

#include <string>

#include "core/util_number.h"
#include "script/name_list.h"
#include "script/string_variables.h"

namespace qn {
namespace {

// The reference starting at `at` of the NUL-terminated copy: true, its
// variable number and its length ("$str" and the number's characters).
bool StringVarRefAt(const std::string& text, size_t at, int32_t* number, size_t* length) {
  if (text.compare(at, 4, "$str") != 0) return false;
  int used = 0;
  if (!ParseInteger(&used, text.c_str() + at + 4, number)) return false;
  *length = 4 + size_t(used);
  return true;
}

}  // namespace

void SnapshotStringVars(qnNameList* list, const qnStrVarTable& variables, uint32_t index, uint32_t position,
                        std::string_view text) {
  const std::string copy(text.substr(0, text.find('\0')));
  std::string value;
  for (size_t at = 0; at < copy.size();) {
    int32_t number = 0;
    size_t length = 0;
    if (copy[at] == '$' && StringVarRefAt(copy, at, &number, &length)) {
      if (variables.Get(number, &value)) list->SetText(index, position, number, value);
      at += length;
    } else {
      ++at;
    }
  }
}

std::string ExpandNameListRefs(const qnNameList* list, uint32_t index, uint32_t position, std::string_view text,
                               UnresolvedRef unresolved) {
  const std::string copy(text.substr(0, text.find('\0')));
  std::string out;
  out.reserve(copy.size());
  char stored[sizeof(qnNameText::text)];
  for (size_t at = 0; at < copy.size();) {
    int32_t number = 0;
    size_t length = 0;
    // A '$' is never the trail byte of a double-byte character, so the walk
    // may go byte by byte.
    if (copy[at] != '$' || !StringVarRefAt(copy, at, &number, &length)) {
      out += copy[at++];
      continue;
    }
    if (list && list->GetText(index, position, number, stored)) {
      out += stored;
      at += length;
    } else if (unresolved == UnresolvedRef::kRemove) {
      at += length;
    } else {
      out += copy[at++];
    }
  }
  return out;
}

}  // namespace qn
