#include "tools/settings_tooltips.h"

#include "platform/ui/resource_store.h"

namespace qn {

bool FindControlTooltip(int32_t control_id, std::string& utf8) {
  utf8.clear();
  return pf::FindStringResource(control_id, utf8) && !utf8.empty();
}

}  // namespace qn
