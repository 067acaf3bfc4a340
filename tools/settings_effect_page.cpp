/*
 * Edits the page's own copy of the effect settings and keeps the hide delay within 1 to 99 whether
 * it is loaded, typed or stepped.
 */
#include "tools/settings_effect_page.h"

#include <algorithm>
#include <cstdlib>

void qnEffectPageModel::Load(const qnSettings& from) {
  values_ = from.effect;
  values_.auto_cds = std::clamp(values_.auto_cds, 1, 99);
}

void qnEffectPageModel::ChooseSpeed(int speed) {
  if (speed >= 0 && speed <= 2) values_.speed = speed;
}

void qnEffectPageModel::SetFlag(int32_t id, bool on) {
  const int32_t v = on ? 1 : 0;
  if (id == kIdButtonHelp) values_.help = v;
  if (id == kIdAutoCursor) values_.auto_c = v;
  if (id == kIdAutoHide) values_.auto_cd = v;
  if (id == kIdDramatic) values_.dramatic = v;
}

void qnEffectPageModel::TypeHideSeconds(std::string_view text) {
  const std::string kept(text.substr(0, 2));
  // Text that doesn't start with a number reads as 0, which the clamp raises to 1.
  values_.auto_cds = static_cast<int32_t>(std::clamp(std::strtol(kept.c_str(), nullptr, 10), 1L, 99L));
}

void qnEffectPageModel::StepHideSeconds(int delta) { values_.auto_cds = std::clamp(values_.auto_cds + delta, 1, 99); }
