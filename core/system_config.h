// The settings object: the one owner of the engine's configuration.
//
// It holds the current settings and a copy made right after the game
// authors' startup.xml was read (the property sheet's reset buttons take
// their values from it), reads the player's setup.xml from the save folder
// and writes it back. Every other component reads the current record through
// the process-wide pointer g_settings.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/save_folder.h"
#include "core/settings.h"

// Where the settings object finds its files and the folders its defaults and
// folder macros name. An empty folder is one that could not be determined.
struct qnConfigEnvironment {
  std::string current_folder = ".";  // holds startup.xml; an engine text (Shift-JIS)
  // The user's data folder, which holds qvr's root of save folders: a Linux
  // path, whatever letters it has.
  std::string app_data;
  std::string pictures;  // the user's pictures folder; an engine text
};

// The folders of the machine the engine runs on (XDG folders).
qnConfigEnvironment DefaultConfigEnvironment();

class qnSystemConfig {
 public:
  // Runs the whole loading sequence: defaults, startup.xml from the current
  // folder, the loaded copy, the save folder (placed below qvr's root of save
  // folders, app_data/qvr/saves, and made there with its parents), setup.xml
  // from it, the effective volumes.
  explicit qnSystemConfig(const qnConfigEnvironment& environment = DefaultConfigEnvironment());
  qnSystemConfig(const qnSystemConfig&) = delete;
  qnSystemConfig& operator=(const qnSystemConfig&) = delete;

  // Reads startup.xml into the current settings. A missing or failed file
  // leaves every key absent and is described in LoadReport().
  void ReadStartupXml();
  // Whether the last read found no startup.xml at all: no game is here.
  bool StartupMissing() const { return startup_missing_; }
  // 1 when setup.xml was read into the current settings, 0 when it is
  // missing or cannot be parsed (the settings are then untouched).
  int ReadSetupXml();
  // Writes setup.xml from the current settings through a temporary file, so
  // a failed write keeps the previous file. 1 on success; 0 also when the
  // last read found a setup.xml that could not be read, which is never
  // replaced (the player was told once at start-up).
  int SaveSetupXml();
  // The same from a copy of the settings: a thread that does not hold the
  // engine lock copies the settings under it and writes outside it.
  int SaveSetupXml(const qnSettings& settings);

  // Effective volume = channel volume x master / 100 for music, sound
  // effects, voices and music-while-voice; the volumes are clamped to 0-100.
  void UpdateEffectiveVolumes();

  // Expands the folder tokens "%USERPROFILE%", "%ProgramData%" and
  // "%ALLUSERSPROFILE%", "%brand%" and "%title%" in a folder text; other
  // tokens stay. A folder token stands for qvr's root of save folders (a
  // game's save folder lies beneath it, whatever it names), and stays when
  // the application-data folder could not be determined. The result ends
  // with two NUL bytes inside `capacity`; 0 (and an empty destination) when
  // it does not fit.
  int ExpandFolderMacros(const char* source, char* destination, size_t capacity) const;

  // The voice entry whose `head` starts the lower-cased file name, -1 when none.
  int FindVoiceByFileName(const char* file_name) const;
  int32_t IsVoicePlayed(const char* file_name) const;         // 0 when none
  int32_t GetVoiceMasterVolume(const char* file_name) const;  // 0 when none
  int32_t GetVoiceGroup(const char* file_name) const;         // -1 when none
  // The effective volume of the voice's sound group ("bgm", "se", "voice"),
  // 100 when no entry, group or type applies.
  int32_t GetVoiceGroupVolume(const char* file_name) const;
  // The category index (0-47) named `category` without regard to case; for
  // "sound" the category of the file's voice entry. -1 when none.
  int FindResourceCategory(const char* category, const char* file_name) const;
  // The first sound group with this id, or null.
  const qnSoundGroup* FindSoundGroup(int32_t id) const;

  // Raised by whoever changes settings that running tasks use; the task
  // manager tests and clears it once per frame (another thread may raise it).
  void SetSettingsChanged() { settings_changed_.store(1, std::memory_order_release); }
  bool IsSettingsChanged() const { return settings_changed_.load(std::memory_order_acquire) != 0; }
  void ClearSettingsChanged() { settings_changed_.store(0, std::memory_order_release); }
  // The task manager's once-per-frame look at the flag: clears it and, when
  // it was raised, brings the effective volumes up to the volumes as they now
  // stand (a settings screen may have written them, as getconf/setconf do,
  // without recomputing), so the tasks told of the change read current
  // values. On the game thread, under the engine lock.
  bool TakeSettingsChanged();

  qnSettings& settings() { return settings_; }
  const qnSettings& settings() const { return settings_; }
  const qnSettings& loaded() const { return loaded_; }
  qnSettings& loaded() { return loaded_; }

  // What went wrong while loading (unreadable or malformed files, values out
  // of range that were replaced), one line each; empty when all was well.
  const std::string& LoadReport() const { return load_report_; }
  // What the player is told in a box about this run's save folder (Japanese,
  // UTF-8): that it keeps no saves, or that the game's FOLDER/save was
  // refused and which folder is used instead. Empty when all is well. The
  // console has its own line for each.
  const std::string& SaveFolderNotice() const { return save_folder_notice_; }

  // Host paths of the two files (for messages and tests); empty for a
  // setup.xml that has no place.
  std::string StartupFilePath() const;
  std::string SetupFilePath() const;

 private:
  void ApplyDefaults();
  // The engine name of qvr's root of save folders; empty without a data
  // folder.
  const std::string& SaveRoot() const { return root_.engine_name; }
  // Places the game's save folder below the root by the one order of
  // decisions (qn::ChooseSaveFolder), tells the console and the player what
  // it met, and removes what interrupted writes left in the folder.
  void PlaceSaveFolder();
  // This run keeps no saves: said on the console and, for a box, to the player.
  void KeepNoSaves(const std::string& why, const std::string& why_for_player);
  // Tells of saves left where earlier versions kept this game's (the save
  // folder made now at `save_folder_host`).
  void NoteOlderSaveFolders(const qn::SaveFolderChoice& choice, const std::string& save_folder_host);
  // ExpandFolderMacros with the folder tokens standing for `folder`.
  int ExpandFolderTokens(const char* source, std::string_view folder, char* destination, size_t capacity) const;
  void Note(const std::string& line);
  // Replaces values that cannot work and notes each one.
  void ValidateLoaded(const char* file_prefix);
  // Notes each line of a report, prefixed with the file it is about.
  void NoteLines(const char* file_prefix, const std::string& report);

  char startup_file_name_[260];
  char setup_file_name_[260];
  std::atomic<int32_t> settings_changed_{0};
  qnSettings settings_;
  qnSettings loaded_;
  qnConfigEnvironment environment_;
  qn::SaveFolderBase root_;
  std::string load_report_;
  std::string save_folder_notice_;
  std::string save_folder_source_;      // FOLDER/save as startup.xml spells it (or the default)
  std::string save_folder_unreadable_;  // FOLDER/save as startup.xml spells it (UTF-8) when it is no engine text
  qn::SaveFolderNamed save_folder_named_ = qn::SaveFolderNamed::kNothing;  // what FOLDER/save gave
  bool setup_unreadable_ = false;
  bool startup_missing_ = false;
};

// The process-wide settings object and its two records; null before
// CreateSystemConfig and after DestroySystemConfig.
extern qnSystemConfig* g_system_config;
extern qnSettings* g_settings;
extern qnSettings* g_loaded_settings;

// Makes the settings object (running its loading sequence), sets the three
// pointers and returns the loaded copy.
qnSettings* CreateSystemConfig(const qnConfigEnvironment& environment = DefaultConfigEnvironment());
// Deletes the object and clears the pointers (after setup.xml was written).
void DestroySystemConfig();

// The voice look-ups through the process-wide object, for the sound code and
// the script natives; the "none" result when there is no object.
int32_t IsVoicePlayed(const char* file_name);
int32_t GetVoiceMasterVolume(const char* file_name);
int32_t GetVoiceGroup(const char* file_name);
int32_t GetVoiceGroupVolume(const char* file_name);
int FindResourceCategory(const char* category, const char* file_name);
