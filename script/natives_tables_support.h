// Reading whole files for the table, seen-image and XML natives, and their
// registration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/script_native.h"

namespace qn {

// No table a script loads is larger than this.
inline constexpr uint32_t kMaxScriptTableFileBytes = 64u << 20;

// The whole file of the name resolved in a resource category, read through
// the file manager (the folder first, then the archives). False when it
// cannot be read.
bool ReadScriptResourceWhole(const char* name, const char* category, std::vector<uint8_t>* out);
// The whole file of a path, through the file manager with the open mode.
bool ReadScriptFileWhole(const char* path, uint32_t mode, std::vector<uint8_t>* out);
// The whole file a script names by path: refused (with a line on the
// console) unless it lies in the game or the save folder of the script task.
bool ReadConfinedScriptFile(void* host, const char* name, std::vector<uint8_t>* out);

void RegisterTableNatives(qnScriptNative* table);
void RegisterSeenImageNatives(qnScriptNative* table);
void RegisterXmlNatives(qnScriptNative* table);

}  // namespace qn
