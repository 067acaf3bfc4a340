// One page of the settings sheet as a model without pixels: it copies its
// block of the working copy into its own values when made, writes them back
// when left, and reloads from the authors' settings on "初期値に戻す".
#pragma once

#include <cstdint>

#include "core/settings.h"
#include "platform/ui/ui_types.h"

// The sheet's pages, by dialog number.
inline constexpr int32_t kPageModeChoice = 1053;  // "モード変更"
inline constexpr int32_t kPageSystemInfo = 1061;  // "システム情報"
inline constexpr int32_t kPageInput = 1047;
inline constexpr int32_t kPageSound = 1048;
inline constexpr int32_t kPageMessage = 1049;
inline constexpr int32_t kPageEffect = 1050;
inline constexpr int32_t kPageFont = 1051;
inline constexpr int32_t kPageWindow = 1052;
inline constexpr int32_t kPageSystemVoice = 1062;
inline constexpr int32_t kPageSoundSimple = 1054;
inline constexpr int32_t kPageMessageSimple = 1055;
inline constexpr int32_t kPageEffectSimple = 1056;
inline constexpr int32_t kPageFontSimple = 1057;
inline constexpr int32_t kPageWindowSimple = 1058;
inline constexpr int32_t kPageSystemVoiceSimple = 1063;

// The page's own window message: redraw the controls from the model.
#define QN_SETTINGS_PAGE_MESSAGES(X) X(kMsgRedrawPage, pf::UserMessageNumber(1))
PF_DEFINE_WINDOW_MESSAGES(kSettingsPageMessages, QN_SETTINGS_PAGE_MESSAGES)

// Control ids the pages share.
inline constexpr int32_t kIdResetPage = 1131;  // "初期値に戻す"
inline constexpr int32_t kIdTypeSimple = 1134;
inline constexpr int32_t kIdTypeDetailed = 1135;

class qnSettingsPage {
 public:
  explicit qnSettingsPage(int32_t id) : id_(id) {}
  virtual ~qnSettingsPage() = default;
  int32_t id() const { return id_; }
  // The page is made (and "初期値に戻す" with the authors' settings).
  virtual void Load(const qnSettings& from) = 0;
  // The page is left: its values go into the working copy.
  virtual void Store(qnSettings& to) const = 0;
  virtual void Reset(const qnSettings& loaded) { Load(loaded); }

 private:
  int32_t id_;
};
