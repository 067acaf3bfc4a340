// The IP address control: four fields held as numbers (or blank), its text
// "a.b.c.d", and what a player's typing into a field does.
#include "platform/ui/ip_address.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/ui/dialog_state.h"
#include "platform/ui/message.h"

namespace pf::ui_detail {

namespace {

// A field's text: at most three digits, or nothing (blank); -2 for text
// that is no field.
int32_t FieldValue(std::string_view text) {
  // Blank (-1) and unusable (-2) stay apart because callers accept the first and refuse the
  // second.
  if (text.empty()) return -1;
  // The limit also keeps the number at 999 or less, so it cannot overflow.
  if (text.size() > 3) return -2;
  int32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up: "12a" reads as 12 but stops early, and so gives -2.
  return ec == std::errc() && end == text.data() + text.size() ? v : -2;
}

}  // namespace

// Rebuilds the text from the fields, so it has to follow each change to them. A blank field leaves
// its dots standing: 10, blank, 0, 1 gives "10..0.1".
void SetIpAddressText(ControlState& c) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i) text += '.';
    if (c.fields[i] >= 0) text += std::to_string(c.fields[i]);
  }
  SetControlText(c, text);
}

// Reads all four fields into a local array first, so text that is refused leaves the control as it
// was.
bool ParseIpAddressText(ControlState& c, std::string_view text) {
  int32_t fields[4];
  for (int i = 0; i < 4; ++i) {
    // The last field takes all that remains. In "1.2.3.4.5" that is "4.5", which FieldValue
    // refuses, so a fifth part fails the whole text.
    const size_t dot = i < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return false;
    fields[i] = FieldValue(text.substr(0, dot));
    if (fields[i] == -2 || fields[i] > 255) return false;
    // At the last field dot equals the size, and substr throws for a start beyond the end; the
    // minimum prevents that.
    text = text.substr(std::min(dot + 1, text.size()));
  }
  // A number up to 255 but outside the field's own range is moved to the nearer bound, not
  // refused.
  for (int i = 0; i < 4; ++i)
    c.fields[i] = fields[i] < 0 ? -1 : std::clamp<int32_t>(fields[i], c.field_low[i], c.field_high[i]);
  SetIpAddressText(c);
  return true;
}

LRESULT IpAddressMessage(ControlState& c, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case IPM_CLEARADDRESS:
      for (int32_t& f : c.fields) f = -1;
      SetIpAddressText(c);
      return 0;
    case IPM_SETADDRESS: {
      const uint32_t a = static_cast<uint32_t>(lParam);
      const int32_t v[4] = {FIRST_IPADDRESS(a), SECOND_IPADDRESS(a), THIRD_IPADDRESS(a), FOURTH_IPADDRESS(a)};
      for (int i = 0; i < 4; ++i) c.fields[i] = std::clamp<int32_t>(v[i], c.field_low[i], c.field_high[i]);
      SetIpAddressText(c);
      return 1;
    }
    case IPM_GETADDRESS: {
      uint32_t a = 0;
      LRESULT filled = 0;
      for (int i = 0; i < 4; ++i) {
        a = (a << 8) | static_cast<uint32_t>(std::max(0, c.fields[i]));
        filled += c.fields[i] >= 0;
      }
      // A null pointer is accepted; the caller then gets just the count.
      if (auto* out = reinterpret_cast<uint32_t*>(lParam)) *out = a;
      return filled;
    }
    case IPM_SETRANGE: {
      if (wParam > 3) return 0;
      const int low = static_cast<int>(lParam & 0xFF), high = static_cast<int>((lParam >> 8) & 0xFF);
      if (low > high) return 0;
      c.field_low[wParam] = static_cast<uint8_t>(low);
      c.field_high[wParam] = static_cast<uint8_t>(high);
      // A blank field stays blank under a new range; a number is moved into it at once, which is
      // why the text is rebuilt.
      if (c.fields[wParam] >= 0) c.fields[wParam] = std::clamp(c.fields[wParam], low, high);
      SetIpAddressText(c);
      return 1;
    }
    case IPM_ISBLANK:
      return std::all_of(std::begin(c.fields), std::end(c.fields), [](int32_t f) { return f < 0; }) ? 1 : 0;
    default: return 0;
  }
}

bool IpAddressInput(HWND dialog, HWND control, const ControlState& before, const DialogInput& input) {
  if (input.kind == DialogInput::Kind::kType) {
    // A whole address (as a headless answer gives it): four fields typed in
    // turn, or nothing at all when it is not four fields of digits.
    std::string_view text = input.text_utf8;
    // All four fields are checked before the first is typed, so a malformed address sends no
    // notification and changes nothing. Numbers from 256 to 999 pass here and are later held to
    // the field's upper bound.
    std::string fields[4];
    for (int i = 0; i < 4; ++i) {
      const size_t dot = i < 3 ? text.find('.') : text.size();
      if (dot == std::string_view::npos) return false;
      fields[i] = std::string(text.substr(0, dot));
      if (FieldValue(fields[i]) == -2) return false;
      text = text.substr(std::min(dot + 1, text.size()));
    }
    for (int i = 0; i < 4; ++i) {
      // Goes back through this function as a single field, so each one sends its own
      // IPN_FIELDCHANGED and EN_CHANGE, even when blank.
      if (!IpAddressInput(dialog, control, before,
                          DialogInput{DialogInput::Kind::kField, input.control, fields[i], i})) {
        return false;
      }
    }
    return true;
  }
  if (input.kind != DialogInput::Kind::kField || input.value < 0 || input.value > 3) return false;
  // Typing keeps digits only, three at most.
  std::string digits;
  for (char ch : input.text_utf8) {
    // Other characters are dropped, not refused: "1a2345" becomes "123".
    if (ch >= '0' && ch <= '9' && digits.size() < 3) digits += ch;
  }
  NMIPADDRESS n;
  n.hdr.code = IPN_FIELDCHANGED;
  n.iField = input.value;
  n.iValue = FieldValue(digits);
  // Sent before the value is stored, because the procedure may replace n.iValue, which is read
  // back below.
  SendNotify(dialog, control, before.id, n.hdr);
  const size_t field = static_cast<size_t>(input.value);
  WithControlState(control, [&](ControlState& c) {
    c.fields[field] = n.iValue < 0 ? -1 : std::clamp<int32_t>(n.iValue, c.field_low[field], c.field_high[field]);
    SetIpAddressText(c);
  });
  // Sent after the value is stored, so a procedure that asks for the address now gets the new one.
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(before.id, static_cast<int>(EN_CHANGE)), static_cast<LPARAM>(control));
  return true;
}

}  // namespace pf::ui_detail
