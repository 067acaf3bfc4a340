// The state behind dialogs and their controls (internal to the user-interface
// layer): one table under one lock, read by the window server for drawing
// and changed by the control procedures on the dialog's thread. No procedure
// is ever called with the lock held.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace pf::ui_detail {

struct ControlItem {
  std::string cp932;
  std::string utf8;
  LPARAM data = 0;
};

struct ControlState {
  HWND dialog = 0;
  int32_t id = -1;
  ControlKind kind = ControlKind::kStatic;
  RECT rect;
  std::string cp932;
  std::string utf8;
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  bool read_only = false;
  bool multiline = false;
  bool new_group = false;
  bool sorted = false;
  uint32_t limit = 0;
  std::vector<ControlItem> items;
  int32_t selection = -1;
  int32_t range_min = 0;
  int32_t range_max = 100;
  int32_t position = 0;
};

struct DialogState {
  int32_t template_id = 0;
  DLGPROC procedure = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  bool close_box = true;
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  std::vector<HWND> controls;  // in template order
  std::deque<DialogInput> inputs;  // posted by other threads
};

struct DialogTable {
  std::mutex mutex;
  std::map<HWND, DialogState> dialogs;
  std::map<HWND, ControlState> controls;
  std::set<HWND> disabled;  // windows other than controls that EnableWindow turned off
  DialogAnswerer answerer;
};

DialogTable& Dialogs();

// The registered message that tells a dialog's thread that inputs wait.
UINT DialogInputMessage();

// Sets a control's text from CP932 (keeping the UTF-8 copy for drawing).
void SetControlText(ControlState& c, std::string_view cp932);

// The window procedure of every control class.
LRESULT ControlWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The class name of a control kind (registered on first use).
const char* ControlClassName(ControlKind kind);

}  // namespace pf::ui_detail
