/*
 * Hands include names to the platform's game-name reader, adding only the answers for null.
 */
#include "uiscript/fe_include_name.h"

#include <optional>

#include "platform/os/game_name.h"
#include "platform/os/game_name_parts.h"

namespace qn::fe {

bool IsConfinedIncludeName(const char* name) {
  if (!name) return false;
  const std::optional<pf::GameName> split = pf::SplitGameName(name);
  // An empty split result also counts as not confined.
  return split && split->LiesBelowItsStart();
}

std::string IncludeKey(const char* name) { return name ? pf::GameNameKey(name) : std::string(); }

}  // namespace qn::fe
