// The main window's menu object: menu 105 in debug mode, else 104, and the
// dispatcher that carries out its commands, the accelerators' commands and
// the menu's private messages (1124 greys or enables "return to title", 1125
// opens the settings sheet). Everything runs on the user-interface thread;
// whatever reaches the task tree or switches the display holds the engine
// lock.
#pragma once

#include "core/wnd_menu.h"

struct qnApplication;

class MainWndMenu : public qnWndMenu {
 public:
  // Loads the menu for the settings' debug flag; without a manual file the
  // manual command is removed.
  explicit MainWndMenu(qnApplication* app);

  pf::LRESULT OnMessage(pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam) override {
    return Dispatch(hwnd, message, wParam, lParam);
  }
  pf::LRESULT Dispatch(pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam);

  // Loads the menu again for the debug flag as it is now: 1 when loaded.
  int Reload();

 private:
  pf::LRESULT Command(pf::HWND hwnd, uint16_t command);
  qnApplication* app_;
};

namespace qn {

// Screen capture (command 40030): the picture of the next frame as
// "cap%04d.bmp" in the current folder, with the first number that names no
// file. False when there is no picture or every number from 0 to 9999 is
// taken: a capture never writes over an earlier one.
bool CaptureScreenToFile(qnApplication* app);

}  // namespace qn
