// The assembler lines of a script's call of a native, as tests of natives
// write them: the argument words pushed as written ("s:5", "G4", ...), the
// call by number with their byte count, and, when the native pushes a
// result, its store at G<store>.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/script_native_table.h"

namespace qvrtest {

inline std::string NativeCallLines(uint32_t native, const std::vector<std::string>& words, uint32_t store = 0) {
  std::string lines;
  for (const std::string& w : words) lines += "  push " + w + "\n";
  lines += "  native " + std::to_string(native) + " " + std::to_string(4 * words.size()) + "\n";
  if (qn::GetScriptNativeRow(native).pushes_result) lines += "  popto G" + std::to_string(store) + "\n";
  return lines;
}

}  // namespace qvrtest
