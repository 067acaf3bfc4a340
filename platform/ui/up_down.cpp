// The up-down control: its range and position, its buddy field, and the
// steps a player's arrows make.
#include "platform/ui/up_down.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/ui/dialog_state.h"
#include "platform/ui/message.h"

namespace pf::ui_detail {

namespace {

// The range may be set with its ends reversed. Low and High sort them, because std::clamp needs
// its lower bound first.
int32_t Low(const ControlState& c) { return std::min(c.range_min, c.range_max); }
int32_t High(const ControlState& c) { return std::max(c.range_min, c.range_max); }

// The number the buddy field shows; false when it shows none.
bool BuddyNumber(DialogTable& t, const ControlState& c, int32_t& out) {
  auto it = t.controls.find(c.buddy);
  if (it == t.controls.end()) return false;
  const std::string& text = it->second.cp932;
  // The whole text must be one number: "12" gives 12, while "12a", an empty text or a leading
  // space gives false. When it returns false, out must not be used.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Clamps into the range and returns the position held before, which is the answer of the set
// messages. With range 0 to 10, setting 15 stores 10 and puts "10" in buddy_text. Without a buddy,
// buddy_text stays as it was.
LRESULT SetPosition(ControlState& c, int64_t position, std::string& buddy_text) {
  const int32_t previous = c.position;
  c.position = static_cast<int32_t>(std::clamp<int64_t>(position, Low(c), High(c)));
  if (c.buddy != 0) buddy_text = std::to_string(c.position);
  return previous;
}

}  // namespace

LRESULT UpDownMessage(DialogTable& t, ControlState& c, WindowMessage message, WPARAM wParam, LPARAM lParam,
                      std::string& buddy_text) {
  switch (message) {
    case UDM_SETRANGE:
      // The cast to int16_t restores the sign, so a word of 0xFFFF is the end -1.
      c.range_max = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)));
      c.range_min = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)));
      // The new range may leave the old position outside it. Only the position is pulled in here;
      // buddy_text is not filled.
      c.position = std::clamp(c.position, Low(c), High(c));
      return 0;
    case UDM_SETRANGE32:
      c.range_min = static_cast<int32_t>(static_cast<intptr_t>(wParam));
      c.range_max = static_cast<int32_t>(lParam);
      c.position = std::clamp(c.position, Low(c), High(c));
      return 0;
    case UDM_GETRANGE: return MAKELPARAM(c.range_max, c.range_min);
    case UDM_GETRANGE32:
      if (auto* low = reinterpret_cast<int32_t*>(wParam)) *low = c.range_min;
      if (auto* high = reinterpret_cast<int32_t*>(lParam)) *high = c.range_max;
      return 0;
    case UDM_SETPOS: return SetPosition(c, static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))), buddy_text);
    case UDM_SETPOS32: return SetPosition(c, static_cast<int32_t>(lParam), buddy_text);
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      // With a buddy, its text is the position (when it is a number in range).
      bool error = false;
      if (c.buddy != 0) {
        int32_t shown = 0;
        if (BuddyNumber(t, c, shown) && shown >= Low(c) && shown <= High(c)) {
          // Asking for the position also stores what the player typed. Unusable text leaves the
          // last good position in place and is reported as an error.
          c.position = shown;
        } else {
          error = true;
        }
      }
      if (message == UDM_GETPOS32) {
        if (auto* out = reinterpret_cast<bool*>(lParam)) *out = error;
        return c.position;
      }
      return MAKELPARAM(c.position, error ? 1 : 0);
    }
    case UDM_SETBUDDY: {
      const HWND previous = c.buddy;
      const HWND buddy = static_cast<HWND>(wParam);
      // Only a control known to the dialog table can be a buddy; other handles leave the control
      // without one.
      c.buddy = t.controls.count(buddy) ? buddy : 0;
      return static_cast<LRESULT>(previous);
    }
    case UDM_GETBUDDY: return static_cast<LRESULT>(c.buddy);
    default: return 0;
  }
}

// Turns one arrow press into messages to the control and its dialog. Returns false only for input
// that is not a single step. With a lower end of 100 and an upper end of 0, the up arrow steps by
// -1.
bool UpDownInput(HWND dialog, HWND control, const ControlState& before, const DialogInput& input) {
  if (input.kind != DialogInput::Kind::kSpin || (input.value != 1 && input.value != -1)) return false;
  // The up arrow goes toward the upper end, wherever that lies.
  const int32_t step = before.range_max >= before.range_min ? input.value : -input.value;
  int32_t position = before.position;
  // The player may have typed into the buddy since the last step, so the step starts from the
  // number shown there.
  if (before.buddy != 0) position = static_cast<int32_t>(SendMessage(control, UDM_GETPOS32, 0, 0));
  NMUPDOWN n;
  n.hdr.code = UDN_DELTAPOS;
  n.iPos = position;
  n.iDelta = step;
  if (SendNotify(dialog, control, before.id, n.hdr) != 0) return true;  // refused
  // Uses n.iDelta and not step, since the dialog procedure may have changed it while handling the
  // notification.
  SendMessage(control, UDM_SETPOS32, 0, static_cast<LPARAM>(static_cast<int64_t>(position) + n.iDelta));
  // Read back because the control clamps: a step up from 10 in a range of 0 to 10 still reports
  // 10.
  const int32_t now = static_cast<int32_t>(SendMessage(control, UDM_GETPOS32, 0, 0));
  SendMessage(dialog, WM_VSCROLL, MAKEWPARAM(static_cast<int>(SB_THUMBPOSITION), now), static_cast<LPARAM>(control));
  SendMessage(dialog, WM_VSCROLL, MAKEWPARAM(static_cast<int>(SB_ENDSCROLL), now), static_cast<LPARAM>(control));
  return true;
}

}  // namespace pf::ui_detail
