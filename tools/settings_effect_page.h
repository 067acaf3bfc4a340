// The screen-effect pages: effect speed, cursor moving and hiding, the
// dramatic mode. The simple page shows only some switches; the others keep
// their values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/settings_page.h"

inline constexpr int32_t kIdEffectSpeed[3] = {1090, 1092, 1094};  // x1.0, x1.5, x2.0
inline constexpr int32_t kIdButtonHelp = 1096;                    // hidden
inline constexpr int32_t kIdAutoCursor = 1098;
inline constexpr int32_t kIdAutoHide = 1100;
inline constexpr int32_t kIdHideSecondsEdit = 1102;
inline constexpr int32_t kIdHideSecondsUpDown = 1104;
inline constexpr int32_t kIdDramatic = 1106;

class qnEffectPageModel : public qnSettingsPage {
 public:
  explicit qnEffectPageModel(int32_t id) : qnSettingsPage(id) {}
  void Load(const qnSettings& from) override;
  void Store(qnSettings& to) const override { to.effect = values_; }
  const qnEffectSettings& values() const { return values_; }
  void ChooseSpeed(int speed);
  void SetFlag(int32_t id, bool on);
  bool hide_seconds_enabled() const { return values_.auto_cd != 0; }
  // Two characters; 100 or more shows 99, 0 or less shows 1.
  void TypeHideSeconds(std::string_view text);
  void StepHideSeconds(int delta);
  std::string hide_seconds_text() const { return std::to_string(values_.auto_cds); }

 private:
  qnEffectSettings values_ = {};
};
