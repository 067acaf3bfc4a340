/*
 * Answers yes when either of two fixed key heads contains the given key.
 */
#include "core/engine_registry_keys.h"

#include "platform/os/registry.h"

namespace qn {

bool IsEngineRegistryKey(std::string_view key) {
  return pf::RegistryKeyIsWithin(key, kSaveFolderOverrideKeyHead) ||
         pf::RegistryKeyIsWithin(key, kDebugToolsRegistryKey);
}

}  // namespace qn
