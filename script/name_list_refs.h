// String-variable references in story texts ("$str" and a number N, for
// string variable N) kept through a name list: a snapshot stores each
// referenced variable's text on an ordered entry under (position, N); an
// expansion writes those stored texts in place of the references, so a line
// shown again later reads as it read when it was first shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class qnNameList;
class qnStrVarTable;

namespace qn {

// Stores, for every reference whose variable exists, the variable's text
// under (index, position, N).
void SnapshotStringVars(qnNameList* list, const qnStrVarTable& variables, uint32_t index, uint32_t position,
                        std::string_view text);

// What becomes of a reference without a stored text.
enum class UnresolvedRef {
  kRemove,  // it disappears
  kKeep,    // it stays as written
};

// The text with every reference that the list resolves (GetText of index,
// position, N) replaced by the stored text. A null list resolves nothing.
std::string ExpandNameListRefs(const qnNameList* list, uint32_t index, uint32_t position, std::string_view text,
                               UnresolvedRef unresolved);

}  // namespace qn
