/*
 * Finds the control in its page's template to choose a text number, then reads that text from the
 * string table; an empty text counts as none.
 */
#include "tools/settings_tooltips.h"

#include "platform/ui/resource_store.h"

namespace qn {

bool FindControlTooltip(int32_t page_template, int32_t control_id, std::string& utf8) {
  utf8.clear();
  int32_t text_id = control_id;
  if (const pf::DialogTemplate* page = pf::FindDialogTemplate(page_template)) {
    for (const pf::ControlTemplate& c : page->controls) {
      // A negative tip_id names no text, so the control's own id stays in use.
      if (c.id == control_id && c.tip_id >= 0) {
        text_id = c.tip_id;
        break;
      }
    }
  }
  return pf::FindStringResource(text_id, utf8) && !utf8.empty();
}

}  // namespace qn
