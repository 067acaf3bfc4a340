/*
 * Turns desktop input events into the window messages an engine waits for. Deliver is the way in:
 * it drops events for windows that no longer exist, moves the pointer position below the menu bar
 * and then acts by the kind of event. Keys pass through ScancodeToVirtualKey, and mouse messages
 * take their flags from MouseKeyFlags. The buttons held down are remembered in buttons_ between
 * events, so events have to be delivered in the order they happened.
 */
#include <SDL2/SDL_scancode.h>

#include <algorithm>

#include "platform/os/text_codec.h"
#include "platform/ui/accelerator.h"
#include "platform/ui/input_event.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace pf {

namespace {

// One pair of the table that ScancodeToVirtualKey searches. Several scancodes may share a code
// (both Shift keys give 0x10), so the table cannot be read backwards to a single key.
struct KeyEntry {
  int scancode;
  int vk;
};

// Positions of the Japanese 106-key keyboard, whose codes the games' key
// tables store; letters, digits and the named keys are the same everywhere.
constexpr KeyEntry kNamedKeys[] = {
    {SDL_SCANCODE_RETURN, 0x0D},
    {SDL_SCANCODE_ESCAPE, 0x1B},
    {SDL_SCANCODE_BACKSPACE, 0x08},
    {SDL_SCANCODE_TAB, 0x09},
    {SDL_SCANCODE_SPACE, 0x20},
    {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_EQUALS, 0xDE},
    {SDL_SCANCODE_LEFTBRACKET, 0xC0},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDB},
    {SDL_SCANCODE_BACKSLASH, 0xDD},
    {SDL_SCANCODE_NONUSHASH, 0xDD},
    {SDL_SCANCODE_SEMICOLON, 0xBB},
    {SDL_SCANCODE_APOSTROPHE, 0xBA},
    {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C},
    {SDL_SCANCODE_SCROLLLOCK, 0x91},
    {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_DELETE, 0x2E},
    {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_RIGHT, 0x27},
    {SDL_SCANCODE_LEFT, 0x25},
    {SDL_SCANCODE_DOWN, 0x28},
    {SDL_SCANCODE_UP, 0x26},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_ENTER, 0x0D},
    {SDL_SCANCODE_KP_PERIOD, 0x6E},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
    {SDL_SCANCODE_APPLICATION, 0x5D},
    {SDL_SCANCODE_INTERNATIONAL1, 0xE2},
    {SDL_SCANCODE_INTERNATIONAL2, 0x15},
    {SDL_SCANCODE_INTERNATIONAL3, 0xDC},
    {SDL_SCANCODE_INTERNATIONAL4, 0x1C},
    {SDL_SCANCODE_INTERNATIONAL5, 0x1D},
    {SDL_SCANCODE_LCTRL, 0x11},
    {SDL_SCANCODE_LSHIFT, 0x10},
    {SDL_SCANCODE_LALT, 0x12},
    {SDL_SCANCODE_LGUI, 0x5B},
    {SDL_SCANCODE_RCTRL, 0x11},
    {SDL_SCANCODE_RSHIFT, 0x10},
    {SDL_SCANCODE_RALT, 0x12},
    {SDL_SCANCODE_RGUI, 0x5C},
};

}  // namespace

// Runs of keys that both sides number in sequence are computed; the rest are looked up. The result
// 0 means the key has no code, and Deliver then posts nothing.
int ScancodeToVirtualKey(int scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  // SDL numbers 0 after 9, so it cannot join the range above, where it would come out as ':'
  // instead of '0'.
  if (scancode == SDL_SCANCODE_0) return '0';
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return 0x70 + (scancode - SDL_SCANCODE_F1);
  // SDL leaves a gap between F12 and F13 while the virtual keys run on (0x7B, then 0x7C), hence
  // two ranges.
  if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) return 0x7C + (scancode - SDL_SCANCODE_F13);
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return 0x61 + (scancode - SDL_SCANCODE_KP_1);
  // The keypad's 0 follows its 9 in SDL but comes before 1 here: 5 gives 0x65, and 0 gives 0x60.
  if (scancode == SDL_SCANCODE_KP_0) return 0x60;
  for (const KeyEntry& entry : kNamedKeys) {
    if (entry.scancode == scancode) return entry.vk;
  }
  return 0;
}

// Starts from buttons_, which already holds MK_ bits, and adds Shift and Control from the event's
// own modifiers. Alt has no flag in these messages.
WPARAM InputTranslator::MouseKeyFlags(uint32_t mods) const {
  WPARAM flags = buttons_;
  if (mods & InputEvent::kShift) flags |= MK_SHIFT;
  if (mods & InputEvent::kControl) flags |= MK_CONTROL;
  return flags;
}

void InputTranslator::Deliver(const InputEvent& e) {
  const HWND hwnd = e.hwnd;
  if (!IsWindow(hwnd)) return;
  // The event's y counts from above the menu bar, while messages count from the client area below
  // it. Popup windows get no offset.
  const int menu_offset =
      HasWindowMenuBar(hwnd) && !(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_POPUP) ? kMenuBarHeight : 0;
  const int cx = e.x;
  // Negative while the pointer is over the menu bar; the mouse move case tests for this.
  const int cy = e.y - menu_offset;
  switch (e.kind) {
    case InputEvent::Kind::kKeyDown:
    case InputEvent::Kind::kKeyUp: {
      const int vk = ScancodeToVirtualKey(e.scancode);
      if (vk == 0) return;
      const bool down = e.kind == InputEvent::Kind::kKeyDown;
      // The key carries the modifiers of its own moment: a thread that takes
      // it late must not meet the release of Alt that followed it.
      const auto modifiers = static_cast<uint8_t>(((e.mods & InputEvent::kShift) ? Accelerator::kShift : 0) |
                                                  ((e.mods & InputEvent::kControl) ? Accelerator::kControl : 0) |
                                                  ((e.mods & InputEvent::kAlt) ? Accelerator::kAlt : 0));
      // Alt combinations and F10 are system keys, as on the original platform.
      const bool alt = (e.mods & InputEvent::kAlt) != 0;
      const bool system = alt || vk == VK_F10;
      // The low word is a repeat count of 1, and bits 16 to 23 hold the low byte of the scancode.
      // The A key (scancode 4) gives 0x00040001 when first pressed and 0xC0040001 when released.
      uint32_t bits = 1u | (static_cast<uint32_t>(e.scancode & 0xFF) << 16);
      if (alt) bits |= 1u << 29;
      if (!down || e.repeat) bits |= 1u << 30;  // previous state: down
      if (!down) bits |= 1u << 31;              // transition: released
      const WindowMessage message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
      PostKeyMessage(hwnd, message, static_cast<WPARAM>(vk), static_cast<LPARAM>(static_cast<int32_t>(bits)),
                     modifiers);
      return;
    }
    case InputEvent::Kind::kText: {
      // Characters go to an engine of code page 932 byte by byte, a double-byte
      // character as its lead and then its trail byte.
      const std::string sjis = Utf8ToSjisLossy(e.text);
      // The bytes must be unsigned: a signed 0x82 would widen to a huge wParam. The kana "あ"
      // arrives as two messages, 0x82 and then 0xA0.
      for (unsigned char c : sjis) PostMessage(hwnd, WM_CHAR, c, 1);
      return;
    }
    case InputEvent::Kind::kMouseMove:
      PostMessage(hwnd, WM_MOUSEMOVE, MouseKeyFlags(e.mods), MAKELPARAM(cx, cy));
      // The cursor is asked for only over the client area, not over the menu bar. The low word of
      // lParam is the hit test, the high word the mouse message that caused it.
      if (cy >= 0)
        PostMessage(hwnd, WM_SETCURSOR, hwnd,
                    HTCLIENT | (static_cast<LPARAM>(WindowMessageNumber(WM_MOUSEMOVE)) << 16));
      return;
    case InputEvent::Kind::kButtonDown:
    case InputEvent::Kind::kButtonUp: {
      const bool down = e.kind == InputEvent::Kind::kButtonDown;
      WPARAM flag = 0;
      WindowMessage message = WM_NULL;
      WPARAM extra = 0;
      switch (e.button) {
        case InputEvent::kLeft:
          flag = MK_LBUTTON;
          message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
          break;
        case InputEvent::kMiddle:
          flag = MK_MBUTTON;
          message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
          break;
        case InputEvent::kRight:
          flag = MK_RBUTTON;
          message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
          break;
        case InputEvent::kExtra1:
          flag = MK_XBUTTON1;
          message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
          extra = XBUTTON1;
          break;
        case InputEvent::kExtra2:
          flag = MK_XBUTTON2;
          message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
          extra = XBUTTON2;
          break;
        // Leaves before buttons_ is touched, so an unknown button changes nothing.
        default: return;
      }
      // Updated before the flags are built below, so a press message includes its own button and a
      // release message does not.
      if (down) {
        buttons_ |= static_cast<uint32_t>(flag);
      } else {
        buttons_ &= ~static_cast<uint32_t>(flag);
      }
      PostMessage(hwnd, message, MouseKeyFlags(e.mods) | (extra << 16), MAKELPARAM(cx, cy));
      return;
    }
    case InputEvent::Kind::kWheel: {
      if (e.wheel == 0) return;
      const int notches = e.flipped ? -e.wheel : e.wheel;
      // With WHEEL_DELTA at 120, 273 notches make 32760, which fits a signed 16-bit word; 274
      // would make 32880 and turn negative.
      const int delta = std::clamp(notches, -273, 273) * WHEEL_DELTA;  // stays in 16 bits
      POINT screen{cx, cy};
      // The wheel message carries screen coordinates, unlike the other mouse messages here.
      ClientToScreen(hwnd, screen);
      // The mask keeps a negative delta inside the high word: -120 becomes 0xFF88.
      PostMessage(hwnd, WM_MOUSEWHEEL, MouseKeyFlags(e.mods) | (static_cast<WPARAM>(delta & 0xFFFF) << 16),
                  MAKELPARAM(screen.x, screen.y));
      return;
    }
    case InputEvent::Kind::kFocusGained:
      // Noted before the message is posted, so whoever handles WM_ACTIVATE finds the foreground
      // state already changed.
      NoteWindowForeground(hwnd, true);
      PostMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
      return;
    case InputEvent::Kind::kFocusLost:
      NoteWindowForeground(hwnd, false);
      // A button let go while another window has the focus may never be reported here. Without
      // this reset it would show as held in later mouse messages.
      buttons_ = 0;
      PostMessage(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
      return;
    case InputEvent::Kind::kExposed: InvalidateRect(hwnd); return;
    case InputEvent::Kind::kEnlarge: PostMessage(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0); return;
    // A window is given back from its enlarged state as from a minimised
    // one: the window procedure tells them apart by which it was.
    case InputEvent::Kind::kLeaveFullScreen:
      // A minimised window is left alone, since SC_RESTORE would then mean bringing it back from
      // its icon.
      if (!IsIconic(hwnd)) PostMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
      return;
    case InputEvent::Kind::kMinimised:
      // The desktop minimised it: the command comes with its effect already
      // done, so the default handling finds nothing left to do.
      if (NoteWindowMinimised(hwnd, true)) {
        PostMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        PostMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
      }
      return;
    case InputEvent::Kind::kRestored:
      if (NoteWindowMinimised(hwnd, false)) {
        // Read after the window is noted as restored, so that WM_SIZE carries the client size of
        // that moment.
        RECT client;
        GetClientRect(hwnd, client);
        PostMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        PostMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
      }
      return;
    // Only a request: the window procedure decides whether the window is destroyed.
    case InputEvent::Kind::kClose: PostMessage(hwnd, WM_CLOSE, 0, 0); return;
  }
}

}  // namespace pf
