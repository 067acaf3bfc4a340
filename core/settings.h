// The settings record: every configurable value of the engine in one flat
// record of numbers and fixed-capacity Shift-JIS texts (NUL included in each
// capacity). Filled from built-in defaults, then the game authors'
// startup.xml and the player's setup.xml; read by every component.
//
// Scripts copy some blocks of this record as raw bytes (the sound, message,
// effect, message-window and system-voice blocks), so their layouts are fixed
// and pinned below. Field names follow the XML keys ("SCREEN/v_width" is
// screen_v_width); where startup.xml and setup.xml differ the startup.xml key
// names the field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

// One selectable screen size (SCREEN/list/type%d/w, h).
struct qnScreenSize {
  int32_t w;
  int32_t h;
};

// A resource category of the file manager (INT/int%02d).
struct qnResourceCategory {
  char int_[32];  // key "int": the archive mounted for the category
  char ext[8];    // default extension
  char dir[260];  // override folder
  char name[32];  // the category's name ("image", "sound")
};

// A configured texture tile rectangle (TEXTURE/area%02d).
struct qnTextureArea {
  int32_t sx;
  int32_t sy;
  int32_t dx;
  int32_t dy;
};

// A sound group (SOUNDGROUP/group%02d); channels min (first) to max.
struct qnSoundGroup {
  int32_t present;  // 1 when id is not -1
  char type[16];    // "bgm", "se", "voice", "pcm"
  int32_t id;
  int32_t min;
  int32_t max;
};

// A virtual button (KEYCUSTOMIZE/key%02d): the inputs bound to it and their
// repeat switches, one byte each.
struct qnButtonDefinition {
  int32_t enabled;  // 1 when the button has a name
  uint8_t keyboard1;
  uint8_t keyboard2;
  uint8_t mouse1;
  uint8_t mouse2;
  uint8_t joypad1;
  uint8_t joypad2;
  uint8_t rep_keyboard1;
  uint8_t rep_keyboard2;
  uint8_t rep_mouse1;
  uint8_t rep_mouse2;
  uint8_t rep_joypad1;
  uint8_t rep_joypad2;
};

// A character's voice (VOICE/v%02d). Scripts write these raw, so a text may
// lack its NUL: read them with qn::FieldText.
struct qnVoiceEntry {
  int32_t play;       // 1 = played, 0 = muted
  char voice[32];     // the character's name on the sound page
  int32_t mastervol;  // percent
  char head[12];      // prefix of the character's voice file names
  int32_t group;      // sound-group id whose type selects the effective volume
  char int_[32];      // key "int": category of the voice files, lower case
};

// The sound block, copied raw by scripts.
struct qnSoundSettings {
  int32_t vol_eff_bgm;  // effective volumes: channel x master / 100
  int32_t vol_eff_se;
  int32_t vol_eff_voice;
  int32_t vol_eff_play;
  int32_t cont_voice;  // a voice runs until the next one starts
  qnVoiceEntry voices[32];
  int32_t vol_master;  // percent, 0-100
  int32_t vol_bgm;
  int32_t vol_se;
  int32_t vol_voice;
  int32_t vol_play;  // music while a voice plays
};

// The message block (MESSAGE), copied raw by scripts.
struct qnMessageSettings {
  int32_t speed;
  int32_t auto_p;
  int32_t ind;
  int32_t base;
  int32_t char_;  // key "CHAR": auto-mode wait per character
  int32_t still;
  int32_t cont;
  int32_t waitpcm;
};

// The option block (EFFECT), copied raw by scripts.
struct qnEffectSettings {
  int32_t speed;  // 0, 1, 2 = x1.0, x1.5, x2.0
  int32_t help;
  int32_t auto_c;
  int32_t auto_cd;
  int32_t auto_cds;
  int32_t dramatic;
};

// The message-window block (GAME), copied raw by scripts.
struct qnGameWindowSettings {
  uint32_t wndcolor;  // ARGB
  int32_t enabledrag;
  int32_t drawwnd;
};

// The system voices (SYSTEMVOICE/ch%02d), copied raw by scripts.
struct qnSystemVoiceSettings {
  char name[32][32];  // empty = no such voice
  int32_t play[32];
  char int_[32][32];  // key "int": category of the voice files
};

struct qnSettings {
  int16_t version_ini;
  char app_v_code[260];
  uint16_t screen_v_width;
  uint16_t screen_v_height;
  qnScreenSize screen_list[5];
  char app_brand[260];
  char app_title[260];
  char app_mutex[260];
  char app_mutex_cfg[260];
  uint16_t version_major;
  uint16_t version_minor;
  char web_url[256];
  int32_t etc_heap;
  char cursor_default[260];
  int32_t cursor_hx;
  int32_t cursor_hy;
  char folder_save[260];
  qnResourceCategory categories[48];  // INT/int%02d
  int32_t int_need[32];               // INT/need%02d: category indices, -1 = free
  char folder_default[260];
  int32_t texture_size_x;
  int32_t texture_size_y;
  int32_t texture_vt_x;
  int32_t texture_vt_y;
  qnTextureArea texture_area[8];
  int32_t texture_bpp32y;
  int32_t texture_bpp16y;
  int32_t shader_vertex_ma;
  int32_t shader_vertex_mi;
  int32_t shader_pixel_ma;
  int32_t pixel_minor;  // key SHADER/PIXEL_MI
  char manual_path[260];
  int32_t manual_found;
  char disc_root[260];
  char app_cdid[64];
  int32_t screen_no_skip;
  char app_icon[260];
  int32_t app_iconno;
  char app_banner[260];
  int32_t config_b_mode;
  int32_t config_b_key;
  int32_t config_b_snd;
  int32_t config_b_eff;
  int32_t config_b_wnd;
  int32_t config_b_mes;
  int32_t config_b_font;
  int32_t svoice_page;
  int32_t debugger_on;
  uintptr_t debugger_window;  // a window handle: pointer-wide
  char script_start[64];
  int32_t debugger_step;
  qnSoundGroup sound_groups[8];  // SOUNDGROUP/group%02d
  int32_t screen_offset_x;
  int32_t screen_offset_y;
  uint16_t cur_width;
  uint16_t cur_height;
  int32_t debug_mode;
  int32_t max_rendertargets;
  int32_t window_setmode;
  uint16_t screen_width;   // setup.xml WINDOW/width
  uint16_t screen_height;  // setup.xml WINDOW/height
  int32_t window_full_wide;
  int32_t screen_fps;  // setup.xml WINDOW/fps
  int32_t window_cursor_mode;
  int32_t texture_bpp;
  int32_t texture_filter_min;  // setup.xml TEXTURE/min
  int32_t texture_filter_mag;  // setup.xml TEXTURE/mag
  int32_t texture_dither;
  int32_t sound_use3d;  // setup.xml SOUND/ds3d
  int32_t sound_sticky;
  int32_t sound_stereo;
  int32_t app_imgcache;         // megabytes; setup.xml ETC/imgcache
  int32_t general_screensaver;  // setup.xml WINDOW/screensaver
  int32_t general_camouflage;   // setup.xml WINDOW/camouflage
  int32_t depend_gdi_cap;
  int32_t depend_z32;
  int32_t depend_use_z;
  int32_t window_out_info;
  int32_t etc_cache;
  char etc_picture[260];
  int32_t window_mode;
  int32_t window_fullscreen;
  int32_t window_bpp;
  int32_t d3d_hardtnl;
  int32_t d3d_backbuffer;
  int32_t d3d_light;
  int32_t d3d_vsync;
  int32_t d3d_antialias;
  int32_t backbuffer_max_size;
  int32_t app_dualcore;  // setup.xml ETC/dualcore
  int32_t etc_disablemovie;
  int32_t config_type;
  int32_t etc_dragwnd;
  char font_face[64];
  char font_faceruby[64];
  int32_t font_shadow_around;
  int32_t font_shadow_rightdown;
  int32_t font_bold;
  int32_t font_proportional;
  int32_t font_fixed;
  char key_names[64][32];       // KEYCUSTOMIZE/key%02d/name
  qnButtonDefinition keys[64];  // KEYCUSTOMIZE/key%02d
  qnSoundSettings sound;
  qnMessageSettings message;
  qnEffectSettings effect;
  qnGameWindowSettings game;
  qnSystemVoiceSettings system_voice;
};

// The raw blocks are interfaces with scripts: their sizes and offsets never move.
static_assert(sizeof(qnVoiceEntry) == 88 && offsetof(qnVoiceEntry, mastervol) == 36 &&
              offsetof(qnVoiceEntry, head) == 40 && offsetof(qnVoiceEntry, group) == 52 &&
              offsetof(qnVoiceEntry, int_) == 56);
static_assert(sizeof(qnSoundSettings) == 2856 && offsetof(qnSoundSettings, cont_voice) == 16 &&
              offsetof(qnSoundSettings, voices) == 20 && offsetof(qnSoundSettings, vol_master) == 2836 &&
              offsetof(qnSoundSettings, vol_play) == 2852);
static_assert(sizeof(qnMessageSettings) == 32 && offsetof(qnMessageSettings, waitpcm) == 28);
static_assert(sizeof(qnEffectSettings) == 24 && offsetof(qnEffectSettings, dramatic) == 20);
static_assert(sizeof(qnGameWindowSettings) == 12);
static_assert(sizeof(qnSystemVoiceSettings) == 2176 && offsetof(qnSystemVoiceSettings, play) == 1024 &&
              offsetof(qnSystemVoiceSettings, int_) == 1152);
static_assert(sizeof(qnButtonDefinition) == 16 && sizeof(qnSoundGroup) == 32 && sizeof(qnResourceCategory) == 332);
// The blocks follow one another as the record lists them.
static_assert(offsetof(qnSettings, message) == offsetof(qnSettings, sound) + sizeof(qnSoundSettings) &&
              offsetof(qnSettings, effect) == offsetof(qnSettings, message) + sizeof(qnMessageSettings) &&
              offsetof(qnSettings, game) == offsetof(qnSettings, effect) + sizeof(qnEffectSettings) &&
              offsetof(qnSettings, system_voice) == offsetof(qnSettings, game) + sizeof(qnGameWindowSettings));
static_assert(std::is_standard_layout_v<qnSettings> && std::is_trivially_copyable_v<qnSettings>);

namespace qn {

// Screen and window sizes: the defaults, and the largest size a 16-bit field holds.
inline constexpr int32_t kDefaultScreenWidth = 800;
inline constexpr int32_t kDefaultScreenHeight = 600;
inline constexpr int32_t kMaxScreenSize = 0xFFFF;

// The web address of the maker, the default of web_url.
inline constexpr const char kDefaultWebUrl[] = "https://www.nuekasatora.example/";

// Fills every field with its built-in default, except the two folders that
// depend on the machine (folder_save, etc_picture), which the settings object
// fills. Zero bytes first, so the record compares byte for byte.
void ApplyDefaultSettings(qnSettings& settings);

// Values that later code uses as sizes, divisors or percentages are replaced
// when out of range: fps outside 1-60, a heap outside 1 byte-64 MiB, a zero
// screen, logical screen or texture tile size take their defaults, and the
// five volumes are clamped to 0-100. Every other value is kept. Returns the
// number of values replaced and, when `report` is given, appends a line per
// value ("SCREEN/fps 0 is out of range; 60 is used").
int ValidateSettings(qnSettings& settings, std::string* report = nullptr);

}  // namespace qn
