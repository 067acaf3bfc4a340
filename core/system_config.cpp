#include "core/system_config.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/game_desktop_open.h"
#include "core/save_folder.h"
#include "core/settings_files.h"
#include "core/text_field.h"
#include "core/util_folders.h"
#include "core/xml_document.h"
#include "platform/os/ascii_case.h"
#include "platform/os/console_note.h"
#include "platform/os/fs_file_beneath.h"
#include "platform/os/fs_info.h"
#include "platform/os/fs_path.h"
#include "platform/os/fs_temporary_file.h"
#include "platform/os/fs_user_folders.h"
#include "platform/os/fs_whole_file.h"
#include "platform/os/game_name_parts.h"
#include "platform/os/text_codec.h"

qnSystemConfig* g_system_config = nullptr;
qnSettings* g_settings = nullptr;
qnSettings* g_loaded_settings = nullptr;

namespace {

// Settings files are a few kilobytes; anything far larger is not one.
constexpr uint64_t kMaxSettingsFileSize = 16u << 20;
// A temporary file of the settings or save writer this old has no writer
// left: they finish within moments. A younger one may be another copy's.
constexpr uint32_t kStaleTemporaryAgeSeconds = 60;

// An engine path: a name below a folder; empty when it would not fit a path
// field.
std::string JoinEnginePath(std::string_view folder, std::string_view below) {
  std::string joined = pf::JoinGameName(folder, below);
  return joined.size() < qn::kMaxPathBytes ? joined : std::string();
}

bool ToHostPath(const std::string& engine_path, std::string& out) {
  return !engine_path.empty() && pf::ResolveGamePath(engine_path, out);
}

// True when the file name, lower-cased, starts with `head` byte for byte.
// Lower-casing happens on the fly, so names of any length need no copy.
bool StartsWithLowered(const char* name, std::string_view head) {
  bool trail = false;
  for (size_t i = 0; i < head.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == 0) return false;
    unsigned char lowered = trail ? c : static_cast<unsigned char>(pf::FoldAsciiLetter(static_cast<char>(c)));
    if (lowered != static_cast<unsigned char>(head[i])) return false;
    trail = !trail && pf::IsSjisLeadByte(c);
  }
  return true;
}

std::string EngineSpecialFolder(int kind) {
  char path[qn::kMaxPathBytes];
  return qn::GetSpecialFolder(path, sizeof(path), kind) ? std::string(path) : std::string();
}

}  // namespace

qnConfigEnvironment DefaultConfigEnvironment() {
  qnConfigEnvironment env;
  // The data folder as the system names it: only the game's part of a save
  // folder passes through the engine's text.
  if (!pf::GetSpecialFolderPath(pf::SpecialFolder::kAppData, env.app_data)) env.app_data.clear();
  env.pictures = EngineSpecialFolder(11);
  return env;
}

qnSystemConfig::qnSystemConfig(const qnConfigEnvironment& environment)
    : environment_(environment), root_(qn::SaveRootIn(environment.app_data)) {
  // 1. File names and empty records.
  qn::CopySjisBounded(startup_file_name_, sizeof(startup_file_name_), "startup.xml");
  qn::CopySjisBounded(setup_file_name_, sizeof(setup_file_name_), "setup.xml");
  std::memset(&settings_, 0, sizeof(settings_));
  std::memset(&loaded_, 0, sizeof(loaded_));
  // 2. Defaults.
  ApplyDefaults();
  // 3. The authors' file, checked before it becomes the loaded copy.
  ReadStartupXml();
  ValidateLoaded("startup.xml: ");
  settings_.cur_width = settings_.screen_v_width;
  settings_.cur_height = settings_.screen_v_height;
  // 4. The loaded copy.
  loaded_ = settings_;
  // 5. The save folder, made beneath qvr's root with its parents. Where the
  // game named another, the loaded copy names the one used.
  PlaceSaveFolder();
  std::memcpy(loaded_.folder_save, settings_.folder_save, sizeof(loaded_.folder_save));
  // 6. The player's file.
  if (ReadSetupXml()) {
    ValidateLoaded("setup.xml: ");
    settings_.cur_width = settings_.screen_width;
    settings_.cur_height = settings_.screen_height;
  }
  // 7. Effective volumes.
  UpdateEffectiveVolumes();
}

// A problem with the player's or the authors' files is worth a line on the
// console: the engine goes on with the values that work.
void qnSystemConfig::Note(const std::string& line) {
  load_report_ += line;
  load_report_ += '\n';
  pf::ConsoleNote("%s", line.c_str());
}

void qnSystemConfig::ValidateLoaded(const char* file_prefix) {
  std::string report;
  qn::ValidateSettings(settings_, &report);
  NoteLines(file_prefix, report);
}

void qnSystemConfig::NoteLines(const char* file_prefix, const std::string& report) {
  size_t start = 0;
  while (start < report.size()) {
    size_t end = report.find('\n', start);
    Note(file_prefix + report.substr(start, end - start));
    start = end + 1;
  }
}

void qnSystemConfig::ApplyDefaults() {
  qn::ApplyDefaultSettings(settings_);
  // Without an application-data folder there is no root to hold it.
  const std::string root = SaveRoot();
  const std::string save = root.empty() ? std::string() : JoinEnginePath(root, qn::kDefaultSaveFolderBelowRoot);
  qn::CopySjisBounded(settings_.folder_save, sizeof(settings_.folder_save), save);
  const std::string& pictures = environment_.pictures.empty() ? environment_.current_folder : environment_.pictures;
  qn::CopySjisBounded(settings_.etc_picture, sizeof(settings_.etc_picture), pictures);
}

void qnSystemConfig::KeepNoSaves(const std::string& why, const std::string& why_for_player) {
  settings_.folder_save[0] = '\0';
  qn::SetSaveFolderBase(qn::SaveFolderBase{});
  Note("the save folder has no place: " + why + ", so nothing is saved");
  save_folder_notice_ = why_for_player + "\nこのプレイでは設定とセーブデータは保存されません。";
}

namespace {

// The settings' folder field, made to hold `text` (or nothing).
void SetFolderField(qnSettings& settings, const std::string& text) {
  qn::CopySjisBounded(settings.folder_save, sizeof(settings.folder_save), text);
}

}  // namespace

void qnSystemConfig::PlaceSaveFolder() {
  qn::SaveFolderRequest request;
  request.named = save_folder_named_;
  request.text = qn::FieldText(settings_.folder_save);
  request.brand = qn::FieldText(settings_.app_brand);
  request.title = qn::FieldText(settings_.app_title);
  qn::SaveFolderChoice choice = qn::ChooseSaveFolder(root_, request);

  const std::string& root = root_.path;
  const std::string& at = choice.root_fault_at;
  switch (choice.root_fault) {
    case qn::SaveRootFault::kNone: break;
    case qn::SaveRootFault::kNoDataFolder:
      KeepNoSaves("the user's data folder is unknown", "ホームフォルダが分からないため、セーブフォルダを作れません。");
      return;
    case qn::SaveRootFault::kNotAFolder:
      KeepNoSaves("the root of save folders, " + root + ", cannot be made: " + at + " is no folder",
                  "セーブフォルダのルート " + root + " を作成できません。" + at + " がフォルダではありません。");
      return;
    case qn::SaveRootFault::kNotWritable:
      KeepNoSaves(
          "the root of save folders, " + root + ", cannot be written: the mode bits of " + at + " forbid writing",
          "セーブフォルダのルート " + root + " に書き込めません。" + at + " のアクセス権が書き込みを許していません。");
      return;
    case qn::SaveRootFault::kNotMade:
      KeepNoSaves("the root of save folders, " + root + ", could not be made",
                  "セーブフォルダのルート " + root + " を作成できませんでした。");
      return;
  }
  qn::SetSaveFolderBase(root_);
  SetFolderField(settings_, choice.engine_name);
  const qn::SaveFolderPlace& place = choice.place;
  const std::string host = place.below.empty() ? place.base : place.base + "/" + place.below;
  if (choice.refusal != qn::SaveFolderRefusal::kNone) {
    const std::string spelt =
        save_folder_unreadable_.empty() ? pf::SjisToUtf8Lossy(save_folder_source_) : save_folder_unreadable_;
    // Every start on the console; in a box at the start that makes the
    // game's own folder, for a player who never sees the console.
    Note("startup.xml: FOLDER/save \"" + spelt + "\" is refused: " + qn::SaveFolderRefusalText(choice.refusal) +
         "; this game's saves go to its own folder, " + host + ", instead");
    if (choice.made)
      save_folder_notice_ = "startup.xml の FOLDER/save「" + spelt + "」は使用できません（" +
                            qn::SaveFolderRefusalTextForPlayer(choice.refusal) +
                            "）。\nこのゲームの設定とセーブデータは、このゲーム専用の " + host + " に保存されます。";
  }
  if (!choice.folder.IsOpen()) {
    Note("the save folder cannot be created: " + host);
    save_folder_notice_ =
        "セーブフォルダ " + host + " を作成できません。\nこのプレイでは設定とセーブデータは保存されません。";
    return;
  }
  // A program killed while it wrote the settings or a save leaves its
  // temporary file behind; nothing else would ever remove it. Only files of
  // qvr's own temporary form go: the player may keep other files there.
  for (const std::string& name : pf::RemoveInterruptedWritesIn(choice.folder, kStaleTemporaryAgeSeconds))
    Note("removed " + host + "/" + name + ", left by an interrupted write");
  NoteOlderSaveFolders(choice, host);
}

namespace {

// Whether a setup.xml stands in the folder `below` (engine text) beneath
// `base` (a Linux path; a link on the way out of it leads nowhere), and the
// folder's path for the console.
bool SetupFileBeneath(const std::string& base, const std::string& below, std::string& folder_path) {
  std::string found;
  pf::EntryLook look;
  const std::string name = below.empty() ? std::string("setup.xml") : below + "\\setup.xml";
  if (base.empty() || !pf::ResolveConfinedBelow(base, name, found) || !pf::LookBeneath(base, found, look) ||
      look.kind != pf::PathKind::kFile)
    return false;
  const size_t slash = found.rfind('/');
  folder_path = slash == std::string::npos ? base : base + "/" + found.substr(0, slash);
  return true;
}

}  // namespace

void qnSystemConfig::NoteOlderSaveFolders(const qn::SaveFolderChoice& choice, const std::string& host) {
  // Where earlier versions of qvr kept this game's saves, each looked at
  // beneath a folder of qvr's own (the data folder, the root) or the game
  // folder, never by a path a game names. Before every game's lay beneath
  // the root, the folder tokens stood for the data folder, a relative name
  // lay in the game folder, and a game that named none shared the maker's
  // folder in the data folder; after, a relative name lay below the root as
  // it stood, and "." and an empty or a refused name in the shared folder.
  // The player is told while a setup.xml remains there; nothing is moved or
  // copied, since such a folder may be anyone's.
  struct Older {
    std::string base;   // a Linux path
    std::string below;  // engine text
    bool shared;        // other games' saves were kept there too
  };
  std::vector<Older> older;
  std::string game;
  ToHostPath(environment_.current_folder, game);
  // A data folder without a Shift-JIS form held none: qvr had no name for it.
  std::string data_name;
  const bool data_named = pf::LinuxPathToGame(environment_.app_data, data_name) && !data_name.empty();
  const std::string shared = qn::kDefaultSaveFolderBelowRoot;
  switch (choice.kind) {
    case qn::SaveFolderKind::kShared:
      if (data_named) older.push_back({environment_.app_data, shared, false});
      break;
    case qn::SaveFolderKind::kBeneathRoot:
      if (data_named) older.push_back({environment_.app_data, choice.below, false});
      break;
    case qn::SaveFolderKind::kOwn:
      older.push_back({root_.path, choice.relative.empty() ? shared : choice.relative, true});
      older.push_back({game, choice.relative, false});
      break;
    case qn::SaveFolderKind::kRefused: older.push_back({root_.path, shared, true}); break;
    case qn::SaveFolderKind::kNone: break;
  }
  for (const Older& place : older) {
    std::string folder;
    if (!SetupFileBeneath(place.base, place.below, folder) || folder == host) continue;
    Note("older saves and settings of this game " + std::string(place.shared ? "may be" : "are") + " in " + folder +
         ", where qvr kept them before; they stay there, and this game's saves now go to " + host +
         ": move them there to go on with them");
  }
}

std::string qnSystemConfig::StartupFilePath() const {
  std::string host;
  ToHostPath(JoinEnginePath(environment_.current_folder, startup_file_name_), host);
  return host;
}

std::string qnSystemConfig::SetupFilePath() const {
  return qn::SaveFolderPathForPlayer(settings_.folder_save, setup_file_name_);
}

namespace {

// Reads and parses a settings file found as `below` beneath `base`; a
// missing file is quietly absent, any other failure goes to `error`.
// `unreadable` tells a file that is there but could not be read
// (permissions, an I/O error) from one that was read.
bool LoadSettingsFile(const std::string& base, std::string_view below, qnXmlDocument& doc, std::string& error,
                      bool* unreadable = nullptr) {
  std::string bytes;
  switch (pf::ReadWholeFileBeneath(base, below, kMaxSettingsFileSize, bytes)) {
    case pf::WholeFileResult::kOk: break;
    case pf::WholeFileResult::kMissing: return false;
    case pf::WholeFileResult::kTooLarge: error = "larger than 16 MiB"; return false;
    default:
      error = "cannot be read";
      if (unreadable) *unreadable = true;
      return false;
  }
  if (!doc.ParseMemory(bytes.data(), bytes.size())) {
    error = doc.LastError();
    return false;
  }
  return doc.BuildNodeTable() == 1;
}

// The same for a file named by its host path, read beneath its folder:
// startup.xml is the game's own file, and a link in its place leads nowhere
// out of the game folder.
bool LoadSettingsFile(const std::string& host_path, qnXmlDocument& doc, std::string& error) {
  const size_t slash = host_path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : host_path.substr(0, slash == 0 ? 1 : slash);
  const std::string_view name = std::string_view(host_path).substr(slash == std::string::npos ? 0 : slash + 1);
  return LoadSettingsFile(folder, name, doc, error);
}

// Whether anything stands at the settings file's name, looked at beneath its
// folder as LoadSettingsFile reads it.
bool StartupNameTaken(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : host_path.substr(0, slash == 0 ? 1 : slash);
  pf::EntryLook look;
  return pf::LookBeneath(folder, std::string_view(host_path).substr(slash == std::string::npos ? 0 : slash + 1), look);
}

}  // namespace

void qnSystemConfig::ReadStartupXml() {
  qnXmlDocument doc;
  std::string error;
  // Without a document every key reads as absent, which still sets the
  // fields that have a fixed value when absent.
  const std::string path = StartupFilePath();
  // Missing as the read found it, beneath the game folder: a link out of it
  // is missing, whatever lies where it leads.
  startup_missing_ = !LoadSettingsFile(path, doc, error) && !StartupNameTaken(path);
  if (startup_missing_) {
    // Without it there is no game here: no archives, no start script. The
    // engine still starts with the defaults, so the player is told why
    // nothing shows.
    Note("startup.xml: not found in the current folder; qvr must be started in a game's folder");
  }
  if (!error.empty()) Note("startup.xml: " + error + "; its settings are not used");

  char save_source[260];
  std::string report;
  qn::ReadStartupKeys(doc, settings_, save_source, sizeof(save_source), &report, &save_folder_unreadable_);
  NoteLines("startup.xml: ", report);
  save_folder_source_ = qn::FieldText(save_source);
  // Whether the game names a folder at all: an empty name is one (its own).
  char named[2];
  save_folder_named_ = !save_folder_unreadable_.empty()                               ? qn::SaveFolderNamed::kNotText
                       : doc.ReadString(named, sizeof(named), "", {"FOLDER", "save"}) ? qn::SaveFolderNamed::kText
                                                                                      : qn::SaveFolderNamed::kNothing;
  char expanded[260];
  if (ExpandFolderMacros(save_source, expanded, sizeof(expanded))) {
    qn::CopySjisBounded(settings_.folder_save, sizeof(settings_.folder_save), expanded);
  } else if (save_folder_named_ == qn::SaveFolderNamed::kText) {
    // Refused as every other name the game's folder cannot take: the
    // settings object says so once it places the folder.
    save_folder_named_ = qn::SaveFolderNamed::kTooLong;
  }

  // The manual is looked at as the stream classes look at a file of the game
  // folder: beneath it, a link out of it missing. A rooted name is not looked
  // at outside: the menu keeps its command, whose opener refuses it and tells
  // the player why.
  const std::string manual(qn::FieldText(settings_.manual_path));
  std::string game_folder, below;
  pf::EntryLook look;
  const bool there = ToHostPath(environment_.current_folder, game_folder) &&
                     pf::ResolveConfinedBelow(game_folder, manual, below) &&
                     pf::LookBeneath(game_folder, below, look) && look.kind == pf::PathKind::kFile;
  settings_.manual_found = !manual.empty() && (qn::IsRootedName(manual) || there) ? 1 : 0;
}

int qnSystemConfig::ReadSetupXml() {
  qnXmlDocument doc;
  std::string error;
  bool unreadable = false;
  qn::SaveFolderPlace place;
  std::string below;
  if (!qn::FindSaveFolderPlace(settings_.folder_save, place)) return 0;
  bool read = false;
  if (!qn::FindInSaveFolder(place, setup_file_name_, below)) {
    // Something stands at its name that leads nowhere beneath the base (a
    // link out, a loop of links): not read, and never written over.
    error = "cannot be read";
    unreadable = true;
  } else {
    read = LoadSettingsFile(place.base, below, doc, error, &unreadable);
  }
  if (!read) {
    // The player's choices are still in a file we could not read: writing
    // the defaults over it at exit would lose them for good.
    if (unreadable) {
      setup_unreadable_ = true;
      Note("setup.xml: " + error + "; the player's settings are not used and the file is left as it is");
    } else if (!error.empty()) {
      Note("setup.xml: " + error + "; the player's settings are not used");
    }
    return 0;
  }
  setup_unreadable_ = false;
  std::string report;
  qn::ReadSetupKeys(doc, settings_, &report);
  NoteLines("setup.xml: ", report);
  settings_.cur_width = settings_.screen_width;
  settings_.cur_height = settings_.screen_height;
  settings_.screen_offset_x = 0;
  settings_.screen_offset_y = 0;
  return 1;
}

int qnSystemConfig::SaveSetupXml() { return SaveSetupXml(settings_); }

int qnSystemConfig::SaveSetupXml(const qnSettings& settings) {
  if (setup_unreadable_) return 0;
  qnXmlDocument doc;
  if (!doc.NewDocument()) return 0;
  qn::WriteSetupKeys(doc, settings);
  // Replaced beneath the save folder's base, where its name was found: a
  // link swapped in on the folder's way since leads the file nowhere else.
  qn::SaveFolderPlace place;
  std::string below, bytes;
  if (!qn::FindSaveFolderPlace(settings.folder_save, place) || !qn::FindInSaveFolder(place, setup_file_name_, below) ||
      !doc.SaveToBytes(bytes))
    return 0;
  return pf::WriteWholeFileBeneath(place.base, below, bytes) == pf::WholeFileResult::kOk ? 1 : 0;
}

bool qnSystemConfig::TakeSettingsChanged() {
  if (settings_changed_.exchange(0, std::memory_order_acq_rel) == 0) return false;
  UpdateEffectiveVolumes();
  return true;
}

void qnSystemConfig::UpdateEffectiveVolumes() {
  qnSoundSettings& s = settings_.sound;
  // A script may have written any number; a percentage outside 0-100 would
  // wrap in the unsigned product.
  for (int32_t* volume : {&s.vol_master, &s.vol_bgm, &s.vol_se, &s.vol_voice, &s.vol_play}) {
    *volume = std::clamp(*volume, 0, 100);
  }
  auto effective = [&](int32_t channel) {
    return static_cast<int32_t>(static_cast<uint32_t>(channel) * static_cast<uint32_t>(s.vol_master) / 100u);
  };
  s.vol_eff_bgm = effective(s.vol_bgm);
  s.vol_eff_se = effective(s.vol_se);
  s.vol_eff_voice = effective(s.vol_voice);
  s.vol_eff_play = effective(s.vol_play);
}

int qnSystemConfig::ExpandFolderMacros(const char* source, char* destination, size_t capacity) const {
  return ExpandFolderTokens(source, SaveRoot(), destination, capacity);
}

int qnSystemConfig::ExpandFolderTokens(const char* source, std::string_view folder, char* destination,
                                       size_t capacity) const {
  if (!destination || capacity == 0) return 0;
  destination[0] = '\0';
  if (!source) return 0;
  std::string out;
  std::string_view text(source);
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out += text[i++];
      continue;
    }
    // A token runs from '%' to the next '%' inclusive, or to the end.
    size_t close = text.find('%', i + 1);
    size_t end = close == std::string_view::npos ? text.size() : close + 1;
    std::string_view token = text.substr(i, end - i);
    std::string_view replacement = token;
    const bool folder_token = token == "%USERPROFILE%" || token == "%ProgramData%" || token == "%ALLUSERSPROFILE%";
    if (folder_token && !folder.empty()) {
      replacement = folder;
    } else if (token == "%brand%") {
      replacement = qn::FieldText(settings_.app_brand);
    } else if (token == "%title%") {
      replacement = qn::FieldText(settings_.app_title);
    }
    out += replacement;
    i = end;
  }
  if (out.size() + 2 > capacity) return 0;
  std::memcpy(destination, out.data(), out.size());
  destination[out.size()] = '\0';
  destination[out.size() + 1] = '\0';
  return 1;
}

int qnSystemConfig::FindVoiceByFileName(const char* file_name) const {
  if (!file_name) return -1;
  for (int i = 0; i < 32; ++i) {
    std::string_view head = qn::FieldText(settings_.sound.voices[i].head);
    if (!head.empty() && StartsWithLowered(file_name, head)) return i;
  }
  return -1;
}

int32_t qnSystemConfig::IsVoicePlayed(const char* file_name) const {
  int i = FindVoiceByFileName(file_name);
  return i < 0 ? 0 : settings_.sound.voices[i].play;
}

int32_t qnSystemConfig::GetVoiceMasterVolume(const char* file_name) const {
  int i = FindVoiceByFileName(file_name);
  return i < 0 ? 0 : settings_.sound.voices[i].mastervol;
}

int32_t qnSystemConfig::GetVoiceGroup(const char* file_name) const {
  int i = FindVoiceByFileName(file_name);
  return i < 0 ? -1 : settings_.sound.voices[i].group;
}

int32_t qnSystemConfig::GetVoiceGroupVolume(const char* file_name) const {
  int32_t group_id = GetVoiceGroup(file_name);
  if (group_id == -1) return 100;
  const qnSoundGroup* group = FindSoundGroup(group_id);
  if (!group) return 100;
  std::string_view type = qn::FieldText(group->type);
  if (pf::EqualIgnoringAsciiCaseInSjis(type, "bgm")) return settings_.sound.vol_eff_bgm;
  if (pf::EqualIgnoringAsciiCaseInSjis(type, "se")) return settings_.sound.vol_eff_se;
  if (pf::EqualIgnoringAsciiCaseInSjis(type, "voice")) return settings_.sound.vol_eff_voice;
  return 100;
}

int qnSystemConfig::FindResourceCategory(const char* category, const char* file_name) const {
  if (!category) return -1;
  std::string_view wanted = category;
  if (pf::EqualIgnoringAsciiCaseInSjis(wanted, "sound")) {
    // Voices live in the category their voice entry names.
    int voice = FindVoiceByFileName(file_name);
    if (voice < 0) return -1;
    wanted = qn::FieldText(settings_.sound.voices[voice].int_);
  }
  for (int i = 0; i < 48; ++i) {
    if (pf::EqualIgnoringAsciiCaseInSjis(qn::FieldText(settings_.categories[i].name), wanted)) return i;
  }
  return -1;
}

const qnSoundGroup* qnSystemConfig::FindSoundGroup(int32_t id) const {
  for (const qnSoundGroup& group : settings_.sound_groups) {
    if (group.id == id) return &group;
  }
  return nullptr;
}

qnSettings* CreateSystemConfig(const qnConfigEnvironment& environment) {
  DestroySystemConfig();
  g_system_config = new qnSystemConfig(environment);
  g_settings = &g_system_config->settings();
  g_loaded_settings = &g_system_config->loaded();
  return g_loaded_settings;
}

void DestroySystemConfig() {
  delete g_system_config;
  g_system_config = nullptr;
  g_settings = nullptr;
  g_loaded_settings = nullptr;
}

int32_t IsVoicePlayed(const char* file_name) { return g_system_config ? g_system_config->IsVoicePlayed(file_name) : 0; }

int32_t GetVoiceMasterVolume(const char* file_name) {
  return g_system_config ? g_system_config->GetVoiceMasterVolume(file_name) : 0;
}

int32_t GetVoiceGroup(const char* file_name) {
  return g_system_config ? g_system_config->GetVoiceGroup(file_name) : -1;
}

int32_t GetVoiceGroupVolume(const char* file_name) {
  return g_system_config ? g_system_config->GetVoiceGroupVolume(file_name) : 100;
}

int FindResourceCategory(const char* category, const char* file_name) {
  return g_system_config ? g_system_config->FindResourceCategory(category, file_name) : -1;
}
