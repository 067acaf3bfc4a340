// Desktop input as the window server reads it, and its translation into the
// window messages the engine handles (numbers and parameters as the engine's
// code expects them). The SDL server and the fake server of tests both feed
// events through the same translation.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/ui_types.h"

namespace pf {

struct InputEvent {
  enum class Kind {
    kKeyDown,
    kKeyUp,
    kText,  // typed characters, UTF-8
    kMouseMove,
    kButtonDown,
    kButtonUp,
    kWheel,
    kFocusGained,
    kFocusLost,
    kExposed,
    kMinimised,
    kRestored,
    kClose,  // the desktop asks the window to close (also the quit request)
    // The player asked the window manager to make the window full screen or
    // maximise it; the window server took that back.
    kEnlarge,
    // The player asked the window manager to take its full screen off the
    // window while the engine showed it full screen.
    kLeaveFullScreen,
  };
  // Modifier bits of `mods`.
  static constexpr uint32_t kShift = 1, kControl = 2, kAlt = 4;
  // Buttons: 1 left, 2 middle, 3 right, 4 first extra, 5 second extra.
  static constexpr int kLeft = 1, kMiddle = 2, kRight = 3, kExtra1 = 4, kExtra2 = 5;

  Kind kind = Kind::kMouseMove;
  HWND hwnd = 0;
  int scancode = 0;     // USB usage id of the key (the desktop's scancode)
  bool repeat = false;  // key held down: the desktop repeats it
  uint32_t mods = 0;
  int button = 0;
  int x = 0, y = 0;      // position in the window, menu strip included
  int wheel = 0;         // notches, positive away from the user
  bool flipped = false;  // the desktop reports the wheel inverted
  std::string text;
};

// The virtual-key code of a desktop scancode; 0 for keys the engine has no
// code for.
int ScancodeToVirtualKey(int scancode);

// Turns desktop events into posted window messages, tracking the buttons held
// (mouse messages carry them) and the keys down. One per server.
class InputTranslator {
 public:
  void Deliver(const InputEvent& event);

 private:
  WPARAM MouseKeyFlags(uint32_t mods) const;
  uint32_t buttons_ = 0;  // MK_ flags of the mouse buttons held
};

}  // namespace pf
