/*
 * Gives a list view its two columns and then one item per row, with the label as the item's text
 * and the value as subitem 1.
 */
#include "tools/info_list.h"

#include <string>

#include "platform/os/text_codec.h"
#include "platform/ui/dialog.h"
#include "platform/ui/list_view.h"

namespace qn {

// Expects an empty list: a second call would insert the two columns again and put the new rows
// above the old ones.
void FillInfoList(pf::HWND dialog, int32_t list_id, int32_t value_width, const std::vector<qnSystemInfoRow>& rows) {
  const char* labels[] = {"項目", "内容"};
  const int32_t widths[] = {140, value_width};
  for (int i = 0; i < 2; ++i) {
    std::string text = pf::Utf8ToSjisLossy(labels[i]);
    pf::LVCOLUMN column;
    column.mask = pf::LVCF_TEXT | pf::LVCF_WIDTH;
    column.cx = widths[i];
    // The converted text is a local that lives until the message has been sent, which is as long
    // as the pointer is needed.
    column.pszText = text.data();
    pf::SendDlgItemMessage(dialog, list_id, pf::LVM_INSERTCOLUMN, i, reinterpret_cast<pf::LPARAM>(&column));
  }
  int32_t row = 0;
  for (const qnSystemInfoRow& r : rows) {
    std::string label = pf::Utf8ToSjisLossy(r.label_utf8);
    std::string value = pf::Utf8ToSjisLossy(r.value_utf8);
    pf::LVITEM item;
    item.mask = pf::LVIF_TEXT;
    item.iItem = row;
    item.pszText = label.data();
    pf::SendDlgItemMessage(dialog, list_id, pf::LVM_INSERTITEM, 0, reinterpret_cast<pf::LPARAM>(&item));
    item.iSubItem = 1;
    item.pszText = value.data();
    // The value goes to the item just inserted, so the row number here must equal iItem above.
    pf::SendDlgItemMessage(dialog, list_id, pf::LVM_SETITEMTEXT, row, reinterpret_cast<pf::LPARAM>(&item));
    ++row;
  }
}

}  // namespace qn
