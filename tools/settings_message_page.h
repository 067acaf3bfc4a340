// The message pages: display and auto-mode speeds (upside-down track bars
// 0-4), the auto-mode waits as seconds with one or two decimals, and three
// switches. The detailed page may set the waits by hand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/settings_page.h"

inline constexpr int32_t kIdDisplaySpeed = 1109;
inline constexpr int32_t kIdSampleText = 1128;
inline constexpr int32_t kIdAutoSpeed = 1111;
inline constexpr int32_t kIdAutoSpeedSimple = 1136;
inline constexpr int32_t kIdDetailedTiming = 1113;
inline constexpr int32_t kIdBaseWaitEdit = 1115;
inline constexpr int32_t kIdBaseWaitUpDown = 1117;
inline constexpr int32_t kIdCharWaitEdit = 1080;
inline constexpr int32_t kIdCharWaitUpDown = 1082;
inline constexpr int32_t kIdReadInstant = 1084;
inline constexpr int32_t kIdAutoAfterChoice = 1086;
inline constexpr int32_t kIdAutoWaitsVoice = 1088;
// The sample text types one double-byte character per this many ms per speed step.
inline constexpr int kSampleTickMsPerSpeed = 17;

struct qnAutoPreset {
  int32_t base;      // tenths of a second
  int32_t per_char;  // hundredths of a second
};

namespace qn {
// The waits each auto-mode speed (0-4) brings.
qnAutoPreset AutoModePreset(int speed);
// Seconds as the player types them, read with at most `decimals` digits after
// the point (missing ones count 0) into units of 10^-decimals s, kept 0-100.
int ParseSeconds(std::string_view text, int decimals);
std::string FormatSeconds(int value, int decimals);  // "%d.%d" or "%d.%02d"
}  // namespace qn

class qnMessagePageModel : public qnSettingsPage {
 public:
  explicit qnMessagePageModel(int32_t id) : qnSettingsPage(id) {}
  bool detailed_page() const { return id() == kPageMessage; }
  void Load(const qnSettings& from) override;
  void Store(qnSettings& to) const override;

  const qnMessageSettings& values() const { return values_; }
  int display_track() const { return 4 - values_.speed; }
  int auto_track() const { return 4 - values_.auto_p; }
  void MoveDisplayTrack(int position);
  // Moves the auto-mode speed and brings its preset waits.
  void MoveAutoTrack(int position);
  void SetDetailedTiming(bool on);
  // The auto-speed bar is live only without detailed timing, the waits only with it.
  bool auto_track_enabled() const { return values_.ind == 0; }
  bool waits_enabled() const { return detailed_page() && values_.ind != 0; }
  void TypeBaseWait(std::string_view text) { values_.base = qn::ParseSeconds(text, 1); }
  void TypeCharWait(std::string_view text) { values_.char_ = qn::ParseSeconds(text, 2); }
  std::string base_text() const { return qn::FormatSeconds(values_.base, 1); }
  std::string char_text() const { return qn::FormatSeconds(values_.char_, 2); }
  void StepBaseWait(int delta);
  void StepCharWait(int delta);
  void SetFlag(int32_t id, bool on);

  // The sample's typing: ms per double-byte character, 0 = shown whole.
  int sample_tick_ms() const { return values_.speed * kSampleTickMsPerSpeed; }

 private:
  qnMessageSettings values_ = {};
};
