// Motion-script files by the name they were added with (letter case
// ignored), kept for the whole process so that each is read from the
// archives once however many objects run it. Each object loads its own
// machine from the cached bytes. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qn {

// The file's bytes, read through the script file reader on first use; null
// when it is missing or empty. Valid until the next call.
const std::vector<uint8_t>* FindOrReadMotionScript(const char* name);
// Forgets every file (destroying any motion set does this).
void ClearMotionScriptCache();
size_t MotionScriptCacheSize();

}  // namespace qn
