/*
 * Resolves paths through a process-wide atomic hook, or the file manager while that is null.
 */
#include "script/natives_resource_path.h"

#include <atomic>

#include "core/file_manager.h"

namespace qn {
namespace {
std::atomic<ScriptResourceResolver> g_resolver{nullptr};
}

void SetScriptResourceResolver(ScriptResourceResolver resolver) { g_resolver.store(resolver); }

int32_t ResolveScriptResourcePath(const char* name, const char* category, char* destination, size_t capacity) {
  if (!destination || capacity == 0) return 0;
  // A null name or category still leaves an empty string.
  destination[0] = 0;
  if (!name || !category) return 0;
  // Loaded once, so a concurrent reset cannot null it between test and call.
  const ScriptResourceResolver resolver = g_resolver.load();
  return resolver ? resolver(name, category, destination, capacity)
                  : ::ResolveResourcePath(name, category, destination, capacity);
}

}  // namespace qn
