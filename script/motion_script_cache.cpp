#include "script/motion_script_cache.h"

#include <string>
#include <string_view>

#include "script/script_holder.h"

namespace qn {
namespace {

struct CachedMotionScript {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<CachedMotionScript>& MotionCache() {
  static std::vector<CachedMotionScript> cache;
  return cache;
}

bool SameMotionName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

const std::vector<uint8_t>* FindOrReadMotionScript(const char* name) {
  for (const CachedMotionScript& cached : MotionCache()) {
    if (SameMotionName(cached.name, name)) return &cached.bytes;
  }
  std::vector<uint8_t> bytes;
  if (!ReadScriptFile(name, &bytes) || bytes.empty()) return nullptr;
  MotionCache().push_back({name, std::move(bytes)});
  return &MotionCache().back().bytes;
}

void ClearMotionScriptCache() { MotionCache().clear(); }

size_t MotionScriptCacheSize() { return MotionCache().size(); }

}  // namespace qn
