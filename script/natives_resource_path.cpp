#include "script/natives_resource_path.h"

#include <atomic>

namespace qn {
namespace {
std::atomic<ScriptResourceResolver> g_resolver{nullptr};
}

void SetScriptResourceResolver(ScriptResourceResolver resolver) { g_resolver.store(resolver); }

int32_t ResolveScriptResourcePath(const char* name, const char* category, char* destination, size_t capacity) {
  if (!destination || capacity == 0) return 0;
  destination[0] = 0;
  const ScriptResourceResolver resolver = g_resolver.load();
  if (!name || !category || !resolver) return 0;
  return resolver(name, category, destination, capacity);
}

}  // namespace qn
