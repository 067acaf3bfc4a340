// The sound pages: five volumes (edit, up-down and upside-down track bar
// each), the voice groups to play, the keep-voice switch; and the
// system-voice page's channels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/settings_page.h"

enum class qnVolume { kMaster, kBgm, kSe, kVoice, kBgmDuringVoice };
inline constexpr int kVolumes = 5;
// Edit, up-down and track bar of each volume, in qnVolume order.
inline constexpr int32_t kIdVolumeEdit[kVolumes] = {1086, 1078, 1083, 1089, 1095};
inline constexpr int32_t kIdVolumeUpDown[kVolumes] = {1088, 1079, 1085, 1091, 1097};
inline constexpr int32_t kIdVolumeTrack[kVolumes] = {1090, 1081, 1087, 1093, 1099};
inline constexpr int32_t kIdVoiceGroups = 1101;
inline constexpr int32_t kIdAllOn = 1103;
inline constexpr int32_t kIdAllOff = 1105;
inline constexpr int32_t kIdKeepVoice = 1107;
inline constexpr int32_t kIdSystemVoices = 1301;
inline constexpr int kVolumeEditChars = 3;

// One line of a multi-select list: a name and the entries it stands for.
struct qnPlayLine {
  std::string name;  // Shift-JIS, as stored
  std::vector<int> entries;
  bool selected = false;
};

class qnSoundPageModel : public qnSettingsPage {
 public:
  explicit qnSoundPageModel(int32_t id) : qnSettingsPage(id) {}
  void Load(const qnSettings& from) override;
  void Store(qnSettings& to) const override;

  int volume(qnVolume v) const { return volumes_[static_cast<int>(v)]; }
  // The edit field's text, as the player sees it.
  std::string edit_text(qnVolume v) const { return std::to_string(volume(v)); }
  // The track bar runs upside down: the top is 100.
  int track_position(qnVolume v) const { return 100 - volume(v); }

  // The player types into an edit (at most three characters are taken; a
  // value outside 0-100 shows as 0 or 100), moves a track bar or steps an
  // up-down. Music during a voice never exceeds the music volume.
  void TypeVolume(qnVolume v, std::string_view text);
  void MoveTrack(qnVolume v, int position);
  void Step(qnVolume v, int delta);
  void SetVolume(qnVolume v, int value);

  const std::vector<qnPlayLine>& lines() const { return lines_; }
  void SelectLine(size_t line, bool selected);
  void AllOn();
  void AllOff();
  bool keep_voice() const { return keep_voice_; }
  void SetKeepVoice(bool on) { keep_voice_ = on; }

 private:
  int volumes_[kVolumes] = {};
  std::vector<qnPlayLine> lines_;
  int32_t play_[32] = {};
  bool keep_voice_ = false;
};

class qnSystemVoicePageModel : public qnSettingsPage {
 public:
  explicit qnSystemVoicePageModel(int32_t id) : qnSettingsPage(id) {}
  void Load(const qnSettings& from) override;
  void Store(qnSettings& to) const override;
  const std::vector<qnPlayLine>& lines() const { return lines_; }
  void SelectLine(size_t line, bool selected);
  void AllOn();
  void AllOff();

 private:
  std::vector<qnPlayLine> lines_;
  int32_t play_[32] = {};
};
