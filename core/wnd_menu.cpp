/*
 * Owns one menu handle: loading destroys the previous menu first, so a failed load leaves none.
 */
#include "core/wnd_menu.h"

qnWndMenu::~qnWndMenu() {
  if (menu_ != 0) pf::DestroyMenu(menu_);
}

pf::LRESULT qnWndMenu::OnMessage(pf::HWND, pf::WindowMessage, pf::WPARAM, pf::LPARAM) { return 0; }

int qnWndMenu::LoadMenu(int32_t menu_id) {
  if (menu_ != 0) pf::DestroyMenu(menu_);
  menu_ = pf::LoadMenu(menu_id);
  return menu_ != 0 ? 1 : 0;
}
