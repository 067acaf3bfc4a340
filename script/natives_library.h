// The run-time library natives that every game script uses: texts, lists,
// memory, files, maths and dictionaries. Each family's file fills its numbers.
#pragma once

#include "script/script_native.h"

namespace qn {

void RegisterTextNatives(qnScriptNative* table);
void RegisterTextListNatives(qnScriptNative* table);
void RegisterMemoryNatives(qnScriptNative* table);
void RegisterFileNatives(qnScriptNative* table);
void RegisterMathNatives(qnScriptNative* table);
void RegisterDictionaryNatives(qnScriptNative* table);

// All of the above.
inline void RegisterLibraryNatives(qnScriptNative* table) {
  RegisterTextNatives(table);
  RegisterTextListNatives(table);
  RegisterMemoryNatives(table);
  RegisterFileNatives(table);
  RegisterMathNatives(table);
  RegisterDictionaryNatives(table);
}

}  // namespace qn
