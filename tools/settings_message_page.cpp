/*
 * Keeps the message speeds and waits as whole numbers and converts them to and from track
 * positions and typed seconds. The base wait counts tenths of a second and the per-character wait
 * hundredths, both held to 0 to 100, so the decimals passed to ParseSeconds and FormatSeconds must
 * match the field.
 */
#include "tools/settings_message_page.h"

#include <algorithm>
#include <cstdio>

namespace qn {

qnAutoPreset AutoModePreset(int speed) {
  static constexpr qnAutoPreset kPresets[] = {{5, 7}, {8, 8}, {15, 5}, {17, 12}, {25, 10}};
  // Speed 0, for example, gives {5, 7}: a base of 0.5 s and 0.07 s per character.
  return kPresets[std::clamp(speed, 0, 4)];
}

int ParseSeconds(std::string_view text, int decimals) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long whole = 0;
  // Three whole digits already exceed the range; more would only overflow.
  int digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (digits++ < 4) whole = whole * 10 + (text[i] - '0');
  long fraction = 0;
  int taken = 0;
  if (i < text.size() && text[i] == '.') {
    // Digits past the wanted decimals are dropped, not rounded: "0.75" with one decimal gives 7.
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9' && taken < decimals; ++i, ++taken)
      fraction = fraction * 10 + (text[i] - '0');
  }
  // Missing decimals count as zeros: "0.5" with two decimals becomes 50, not 5.
  for (; taken < decimals; ++taken) fraction *= 10;
  long scale = 1;
  for (int d = 0; d < decimals; ++d) scale *= 10;
  long value = whole * scale + fraction;
  if (negative) value = -value;
  // A negative entry ends as 0, and "1.5" with two decimals, 150, ends as 100.
  return static_cast<int>(std::clamp(value, 0L, 100L));
}

std::string FormatSeconds(int value, int decimals) {
  char text[32];
  if (decimals == 1)
    std::snprintf(text, sizeof(text), "%d.%d", value / 10, value % 10);
  else
    std::snprintf(text, sizeof(text), "%d.%02d", value / 100, value % 100);
  return text;
}

}  // namespace qn

void qnMessagePageModel::Load(const qnSettings& from) {
  values_ = from.message;
  values_.speed = std::clamp(values_.speed, 0, 4);
  values_.auto_p = std::clamp(values_.auto_p, 0, 4);
  values_.base = std::clamp(values_.base, 0, 100);
  values_.char_ = std::clamp(values_.char_, 0, 100);
  if (!detailed_page()) values_.ind = 0;
}

void qnMessagePageModel::Store(qnSettings& to) const { to.message = values_; }

// The bar runs upside down: position 0 is speed 4 and position 4 is speed 0.
void qnMessagePageModel::MoveDisplayTrack(int position) { values_.speed = 4 - std::clamp(position, 0, 4); }

void qnMessagePageModel::MoveAutoTrack(int position) {
  values_.auto_p = 4 - std::clamp(position, 0, 4);
  // The preset replaces both waits, including ones set by hand.
  const qnAutoPreset preset = qn::AutoModePreset(values_.auto_p);
  values_.base = preset.base;
  values_.char_ = preset.per_char;
}

void qnMessagePageModel::SetDetailedTiming(bool on) {
  if (detailed_page()) values_.ind = on ? 1 : 0;
}

void qnMessagePageModel::StepBaseWait(int delta) { values_.base = std::clamp(values_.base + delta, 0, 100); }
void qnMessagePageModel::StepCharWait(int delta) { values_.char_ = std::clamp(values_.char_ + delta, 0, 100); }

void qnMessagePageModel::SetFlag(int32_t id, bool on) {
  const int32_t v = on ? 1 : 0;
  if (id == kIdReadInstant) values_.still = v;
  if (id == kIdAutoAfterChoice) values_.cont = v;
  if (id == kIdAutoWaitsVoice) values_.waitpcm = v;
}
