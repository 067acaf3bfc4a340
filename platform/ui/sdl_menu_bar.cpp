#include "platform/ui/sdl_menu_bar.h"

#include <SDL2/SDL.h>

#include "platform/ui/imgui_view.h"
#include "platform/ui/menu.h"
#include "platform/ui/menu_keys.h"
#include "platform/ui/window.h"

namespace pf {

namespace {

// How many frames a menu bar draws after input reached it, whatever the
// game presents: enough for ImGui to open a menu and show it.
constexpr int kMenuFramesAfterInput = 3;

}  // namespace

HWND SdlMenuBar::Owner(HWND hwnd, const NativeWindowState& state) const {
  if (state.dialog) return 0;
  if (state.menu_bar && GetMenu(hwnd) != 0) return hwnd;
  for (HWND owned : OwnedWindows(hwnd)) {
    const auto style = GetWindowLongPtr(owned, GWL_STYLE);
    if ((style & WS_CHILD) && ((style & WS_VISIBLE) || by_keys_) && GetMenu(owned) != 0) return owned;
  }
  return 0;
}

bool SdlMenuBar::BringForAccessKey(HWND hwnd, const NativeWindowState& state, const SDL_Event& e) {
  if (e.type != SDL_KEYDOWN || !(e.key.keysym.mod & KMOD_ALT) || by_keys_) return false;
  const SDL_Keycode code = e.key.keysym.sym;
  if (code < SDLK_a || code > SDLK_z || Owner(hwnd, state) != 0) return false;
  by_keys_ = true;
  const HWND bar = Owner(hwnd, state);
  bool opens = false;
  if (bar != 0) {
    for (const MenuEntry& title : SnapshotMenu(GetMenu(bar))) {
      opens = opens || (title.kind == MenuEntry::Kind::kPopup && !title.grayed &&
                        MenuAccessKey(title.text_utf8) == static_cast<char>(code));
    }
  }
  by_keys_ = opens;
  return opens;
}

void SdlMenuBar::NoteInput() { frames_due_ = kMenuFramesAfterInput; }

bool SdlMenuBar::KeysBarGone(const ImGuiView* view) {
  if (!by_keys_ || menu_open_ || (view && view->MenuKeysActive())) return false;
  by_keys_ = false;
  return true;
}

bool SdlMenuBar::TakeFrame() {
  if (!menu_open_ && frames_due_ <= 0) return false;
  if (frames_due_ > 0) --frames_due_;
  return true;
}

void SdlMenuBar::DrawStrip(SDL_Renderer* renderer, int width, const Packed16Layout* low_depth) {
  // The menu strip; its items are drawn by the menu layer when it is there.
  uint8_t strip_colour[3] = {236, 236, 236};
  if (low_depth) ToNearestSteps(strip_colour, *low_depth);
  SDL_SetRenderDrawColor(renderer, strip_colour[0], strip_colour[1], strip_colour[2], 255);
  SDL_Rect strip{0, 0, width, kMenuBarHeight};
  SDL_RenderFillRect(renderer, &strip);
}

MenuChoice SdlMenuBar::Draw(ImGuiView* view, HWND bar, int width, int height) {
  menu_open_ = false;
  if (bar == 0 || !view) return MenuChoice{};
  uint16_t chosen = 0;
  // Over full screen the renderer's logical size is the client size, so
  // the bar spans the window either way.
  menu_open_ = view->DrawMenuBar(SnapshotMenu(GetMenu(bar)), width, height, kMenuBarHeight, chosen);
  return chosen != 0 ? MenuChoice{bar, chosen} : MenuChoice{};
}

}  // namespace pf
