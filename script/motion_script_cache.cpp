/*
 * Looks files up by normalized name in a process-wide list, reading and adding those not yet
 * there.
 */
#include "script/motion_script_cache.h"

#include <string>
#include <string_view>

#include "platform/os/game_name_parts.h"
#include "script/script_holder.h"

namespace qn {
namespace {

struct CachedMotionScript {
  std::string key;  // every spelling of one file meets one entry
  std::vector<uint8_t> bytes;
};

std::vector<CachedMotionScript>& MotionCache() {
  static std::vector<CachedMotionScript> cache;
  return cache;
}

}  // namespace

const std::vector<uint8_t>* FindOrReadMotionScript(const char* name) {
  const std::string key = pf::GameNameKey(name ? name : "");
  for (const CachedMotionScript& cached : MotionCache()) {
    if (cached.key == key) return &cached.bytes;
  }
  std::vector<uint8_t> bytes;
  // Failures are not remembered, so a missing or empty file is tried again on the next request.
  if (!ReadScriptFile(name, &bytes) || bytes.empty()) return nullptr;
  MotionCache().push_back({key, std::move(bytes)});
  // Points into the vector, whose entries may move when another file is added.
  return &MotionCache().back().bytes;
}

void ClearMotionScriptCache() { MotionCache().clear(); }

size_t MotionScriptCacheSize() { return MotionCache().size(); }

}  // namespace qn
