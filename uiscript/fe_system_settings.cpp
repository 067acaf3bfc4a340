// The settings commands: config reads a volume; getconf and setconf read
// and write the player's settings by key. Only the keys of the table below
// reach the settings record, and the indexed ones only inside their arrays.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "core/system_config.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_system_command_rows.h"

namespace qn::fesys {
namespace {

// The indexed keys reach only inside the settings record's own arrays.
constexpr int64_t kVoiceEntries = std::extent_v<decltype(qnSoundSettings::voices)>;
constexpr int64_t kSystemVoiceEntries = std::extent_v<decltype(qnSystemVoiceSettings::play)>;

// The field a key names, with the two index words i and j; null for a key
// not in the table or an index outside its array.
int32_t* SettingsField(qnSettings& s, const std::string& key, int64_t i, int64_t j) {
  struct Row {
    const char* key;
    int32_t* field;
  };
  const Row rows[] = {
      {"vol_master", &s.sound.vol_master}, {"vol_bgm", &s.sound.vol_bgm},   {"vol_se", &s.sound.vol_se},
      {"vol_voice", &s.sound.vol_voice},   {"vol_play", &s.sound.vol_play}, {"messpd", &s.message.speed},
      {"autospd", &s.message.auto_p},      {"stillread", &s.message.still}, {"contauto", &s.message.cont},
      {"waitpcm", &s.message.waitpcm},     {"autocur", &s.effect.auto_c},   {"dorama", &s.effect.dramatic},
      {"effspd", &s.effect.speed},         {"autodel", &s.effect.auto_cd},  {"dragwnd", &s.game.enabledrag},
      {"wndframe", &s.game.drawwnd},
  };
  for (const Row& row : rows)
    if (key == row.key) return row.field;
  if (key == "wndcolor") return reinterpret_cast<int32_t*>(&s.game.wndcolor);
  if (key == "play") {
    const int64_t n = i + j;
    return n >= 0 && n < kVoiceEntries ? &s.sound.voices[n].play : nullptr;
  }
  if (key == "sysplay") return i >= 0 && i < kSystemVoiceEntries ? &s.system_voice.play[i] : nullptr;
  return nullptr;
}

// The key (word 2) and the index words i and j (words 3 and 4, 0 when absent).
int32_t* KeyedField(qnFEScriptContext* context, const char* text, qnSettings& settings) {
  int32_t i = 0;
  int32_t j = 0;
  WordValue(context, text, 3, &i);
  WordValue(context, text, 4, &j);
  return SettingsField(settings, Word(context, text, 2), i, j);
}

}  // namespace

int32_t Config(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  int32_t variable = 0;
  if (!WordValue(context, text, 1, &variable) || !g_system_config) return 0;
  const qnSoundSettings& sound = g_system_config->settings().sound;
  const std::string key = Word(context, text, 2);
  if (key == "vol_bgm") {
    StoreVariable(context, variable, sound.vol_bgm);
  } else if (key == "vol_se") {
    StoreVariable(context, variable, sound.vol_se);
  } else if (key == "vol_pcm") {
    StoreVariable(context, variable, sound.vol_voice);
  }
  return 0;
}

int32_t GetConf(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  int32_t variable = 0;
  if (!WordValue(context, text, 1, &variable) || Word(context, text, 2).empty() || !g_system_config) return 0;
  if (const int32_t* field = KeyedField(context, text, g_system_config->settings())) {
    int32_t value = 0;
    std::memcpy(&value, field, sizeof value);
    StoreVariable(context, variable, value);
  }
  // Scripts read the settings back after a settings screen changed them:
  // the running tasks are told to take them up, whatever the key.
  g_system_config->SetSettingsChanged();
  return 0;
}

int32_t SetConf(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  int32_t value = 0;
  if (!WordValue(context, text, 1, &value) || Word(context, text, 2).empty() || !g_system_config) return 0;
  if (int32_t* field = KeyedField(context, text, g_system_config->settings())) std::memcpy(field, &value, sizeof value);
  return 0;
}

}  // namespace qn::fesys
