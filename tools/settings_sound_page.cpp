/*
 * Each of the two page models copies its part of the settings into its own fields on Load, takes
 * the player's edits there, and writes them out on Store. Named entries become list lines, and a
 * line's selected state stands for the play flags of the entry numbers it holds. Those numbers
 * index the settings arrays, so Load has to come before Store. Typed text, track moves and steps
 * all end in SetVolume, which keeps the values in range.
 */
#include "tools/settings_sound_page.h"

#include <algorithm>
#include <cstring>

#include <cstdlib>

namespace {

int Clamp100(long value) { return static_cast<int>(std::clamp(value, 0L, 100L)); }

// Names may fill their field without a NUL (scripts write the block raw).
std::string Name(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

void SetAll(std::vector<qnPlayLine>& lines, bool on) {
  for (qnPlayLine& line : lines) line.selected = on;
}

// Entries with the same name share one line, and the first of them decides whether it starts
// selected. If entries 2 and 5 share a name and have flags 1 and 0, the line holds {2, 5}, is
// selected, and Store writes 1 to both.
void AddLine(std::vector<qnPlayLine>& lines, const std::string& name, int entry, bool played) {
  for (qnPlayLine& line : lines) {
    if (line.name == name) {
      line.entries.push_back(entry);
      return;
    }
  }
  lines.push_back(qnPlayLine{name, {entry}, played});
}

}  // namespace

void qnSoundPageModel::Load(const qnSettings& from) {
  const qnSoundSettings& s = from.sound;
  volumes_[0] = Clamp100(s.vol_master);
  volumes_[1] = Clamp100(s.vol_bgm);
  volumes_[2] = Clamp100(s.vol_se);
  volumes_[3] = Clamp100(s.vol_voice);
  volumes_[4] = Clamp100(s.vol_play);
  keep_voice_ = s.cont_voice != 0;
  lines_.clear();
  for (int i = 0; i < 32; ++i) {
    play_[i] = s.voices[i].play;
    const std::string name = Name(s.voices[i].voice, sizeof(s.voices[i].voice));
    if (!name.empty()) AddLine(lines_, name, i, s.voices[i].play != 0);
  }
}

void qnSoundPageModel::Store(qnSettings& to) const {
  qnSoundSettings& s = to.sound;
  s.vol_master = volumes_[0];
  s.vol_bgm = volumes_[1];
  s.vol_se = volumes_[2];
  s.vol_voice = volumes_[3];
  s.vol_play = volumes_[4];
  s.cont_voice = keep_voice_ ? 1 : 0;
  // The loaded flags go in first and the lines then overwrite the entries they hold, so the lines
  // must be written last.
  for (int i = 0; i < 32; ++i) {
    // An entry without a name is always played.
    s.voices[i].play = s.voices[i].voice[0] == 0 ? 1 : play_[i];
  }
  for (const qnPlayLine& line : lines_)
    for (int entry : line.entries) s.voices[entry].play = line.selected ? 1 : 0;
}

void qnSoundPageModel::SetVolume(qnVolume v, int value) {
  const int i = static_cast<int>(v);
  volumes_[i] = Clamp100(value);
  const int bgm = static_cast<int>(qnVolume::kBgm);
  const int during = static_cast<int>(qnVolume::kBgmDuringVoice);
  // The volume just set wins and the other follows. From music 80 and during-voice 60, music set
  // to 50 pulls during-voice down to 50; during-voice then set to 70 lifts music to 70.
  if (v == qnVolume::kBgm && volumes_[during] > volumes_[bgm]) volumes_[during] = volumes_[bgm];
  if (v == qnVolume::kBgmDuringVoice && volumes_[during] > volumes_[bgm]) volumes_[bgm] = volumes_[during];
}

void qnSoundPageModel::TypeVolume(qnVolume v, std::string_view text) {
  // The cut comes before the parse, so "1000" is read as 100. Text without leading digits parses
  // as 0, and "-5" is clamped to 0.
  const std::string kept(text.substr(0, kVolumeEditChars));
  SetVolume(v, static_cast<int>(std::strtol(kept.c_str(), nullptr, 10)));
}

void qnSoundPageModel::MoveTrack(qnVolume v, int position) { SetVolume(v, 100 - std::clamp(position, 0, 100)); }

void qnSoundPageModel::Step(qnVolume v, int delta) { SetVolume(v, volume(v) + delta); }

void qnSoundPageModel::SelectLine(size_t line, bool selected) {
  if (line < lines_.size()) lines_[line].selected = selected;
}
void qnSoundPageModel::AllOn() { SetAll(lines_, true); }
void qnSoundPageModel::AllOff() { SetAll(lines_, false); }

void qnSystemVoicePageModel::Load(const qnSettings& from) {
  const qnSystemVoiceSettings& s = from.system_voice;
  lines_.clear();
  for (int i = 0; i < 32; ++i) {
    play_[i] = s.play[i];
    const std::string name = Name(s.name[i], sizeof(s.name[i]));
    // Unlike the voice groups, each named channel gets its own line, even when two names are
    // equal.
    if (!name.empty()) lines_.push_back(qnPlayLine{name, {i}, s.play[i] != 0});
  }
}

void qnSystemVoicePageModel::Store(qnSettings& to) const {
  qnSystemVoiceSettings& s = to.system_voice;
  for (int i = 0; i < 32; ++i) s.play[i] = s.name[i][0] == 0 ? 1 : play_[i];
  for (const qnPlayLine& line : lines_)
    for (int entry : line.entries) s.play[entry] = line.selected ? 1 : 0;
}

void qnSystemVoicePageModel::SelectLine(size_t line, bool selected) {
  if (line < lines_.size()) lines_[line].selected = selected;
}
void qnSystemVoicePageModel::AllOn() { SetAll(lines_, true); }
void qnSystemVoicePageModel::AllOff() { SetAll(lines_, false); }
