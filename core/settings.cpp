/*
 * Fills the settings record with built-in values and later brings unusable numbers back into
 * range. Filling wipes the whole record, so it has to come before values from any file are stored,
 * and the check belongs after the last of them. The defaults themselves pass the check unchanged.
 */
#include "core/settings.h"
#include "core/text_field.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/xml_document.h"

namespace qn {
namespace {

// The capacity comes from the array's type, so it cannot disagree with the field, and a plain
// pointer does not compile.
template <size_t N>
void SetText(char (&field)[N], const char* text) {
  CopySjisBounded(field, N, text);
}

}  // namespace

void ApplyDefaultSettings(qnSettings& s) {
  // Fields not assigned below keep zero or an empty text. Clearing raw bytes is allowed because
  // the record is trivially copyable, and it covers padding as well.
  std::memset(&s, 0, sizeof(s));

  // The authors' fields.
  s.version_ini = 10;
  s.screen_v_width = kDefaultScreenWidth;
  s.screen_v_height = kDefaultScreenHeight;
  s.screen_list[0] = {kDefaultScreenWidth, kDefaultScreenHeight};
  // Spelled as Shift-JIS bytes, so the text does not depend on the encoding of this source.
  SetText(s.app_brand, "\x82\xCA\x82\xA6\x82\xA9\x82\xB3\x82\xC6\x82\xE7");  // ぬえかさとら
  SetText(s.app_title, "QVR");
  SetText(s.web_url, kDefaultWebUrl);
  s.etc_heap = 262144;
  // Zero is a valid category index, so a free slot needs -1.
  for (int32_t& need : s.int_need) need = -1;
  SetText(s.folder_default, ".");
  s.texture_size_x = 256;
  s.texture_size_y = 256;
  for (qnTextureArea& area : s.texture_area) area = {-1, -1, -1, -1};
  s.config_b_mode = 1;
  s.config_b_key = s.config_b_snd = s.config_b_eff = s.config_b_wnd = s.config_b_mes = s.config_b_font = 1;
  s.svoice_page = 1;
  SetText(s.script_start, "main.qns");
  for (qnSoundGroup& group : s.sound_groups) {
    group.present = 0;
    group.id = group.min = group.max = -1;
  }
  // Copied from the logical size, which must therefore be set before this.
  s.cur_width = s.screen_v_width;
  s.cur_height = s.screen_v_height;
  s.max_rendertargets = 2;

  // The window, device and Direct3D fields.
  s.screen_width = kDefaultScreenWidth;
  s.screen_height = kDefaultScreenHeight;
  s.screen_fps = 60;
  s.window_cursor_mode = 1;
  s.texture_bpp = 32;
  s.texture_dither = 1;
  s.sound_sticky = 1;
  s.sound_stereo = 1;
  s.app_imgcache = 32;
  s.depend_use_z = 1;
  s.window_out_info = 1;
  s.etc_cache = 1;
  s.window_fullscreen = 1;
  s.window_bpp = -1;
  s.d3d_hardtnl = 1;
  s.d3d_backbuffer = 1;
  s.d3d_light = 1;
  s.d3d_antialias = 1;
  s.backbuffer_max_size = -1;
  s.app_dualcore = 1;
  s.etc_dragwnd = 1;

  // The player's fields.
  SetText(s.font_face, "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E");  // ＭＳ ゴシック
  s.font_shadow_around = 1;
  s.font_shadow_rightdown = 1;
  for (qnVoiceEntry& voice : s.sound.voices) {
    voice.play = 1;
    voice.mastervol = 100;
    voice.group = 100;
  }
  s.sound.vol_master = s.sound.vol_bgm = s.sound.vol_se = s.sound.vol_voice = s.sound.vol_play = 100;
  // These agree with the volumes above: channel 100 x master 100 / 100 = 100.
  s.sound.vol_eff_bgm = s.sound.vol_eff_se = s.sound.vol_eff_voice = s.sound.vol_eff_play = 100;
  // Values go by position, so reordering the struct's fields would silently shift them; here base
  // is 15 and char_ is 5.
  s.message = {2, 2, 0, 15, 5, 1, 1, 1};
  s.effect = {0, 1, 1, 1, 5, 0};
  s.game = {0xFFFFFFFFu, 1, 1};
  for (int32_t& play : s.system_voice.play) play = 1;
}

// Lines are appended to `report`, whose earlier text stays; without a report the replacements are
// still made and counted. A second call on the same record returns 0.
int ValidateSettings(qnSettings& s, std::string* report) {
  int replaced = 0;
  auto note = [&](const char* key, long long value, long long used) {
    ++replaced;
    if (!report) return;
    char line[128];
    std::snprintf(line, sizeof(line), "%s %lld is out of range; %lld is used\n", key, value, used);
    *report += line;
  };
  // Takes 16-bit and 32-bit fields alike by widening to long long before comparing. The old value
  // is copied first, so the note can still name it after the field is overwritten: fps 0 becomes
  // 60 and is reported as 0.
  auto within = [&](const char* key, auto& field, long long low, long long high, long long fallback) {
    long long value = field;
    if (value < low || value > high) {
      field = static_cast<std::remove_reference_t<decltype(field)>>(fallback);
      note(key, value, fallback);
    }
  };
  // The frame period is 1000 / fps milliseconds.
  within("SCREEN/fps", s.screen_fps, 1, 60, 60);
  // The script variable block is allocated with this size at start-up.
  within("ETC/heap", s.etc_heap, 1, 64 << 20, 262144);
  // Screen sizes divide in the screen matrix; tile sizes divide the tile grid.
  within("SCREEN/width", s.screen_width, 1, kMaxScreenSize, kDefaultScreenWidth);
  // The 16-bit size fields cannot exceed the upper bound, so in practice only zero is replaced.
  within("SCREEN/height", s.screen_height, 1, kMaxScreenSize, kDefaultScreenHeight);
  within("SCREEN/v_width", s.screen_v_width, 1, kMaxScreenSize, kDefaultScreenWidth);
  within("SCREEN/v_height", s.screen_v_height, 1, kMaxScreenSize, kDefaultScreenHeight);
  // The upper bound is the type's own limit: only zero and negative tile sizes fall back to 256.
  within("TEXTURE/size/x", s.texture_size_x, 1, INT32_MAX, 256);
  within("TEXTURE/size/y", s.texture_size_y, 1, INT32_MAX, 256);
  // Volumes are percentages multiplied as unsigned numbers: clamp, keeping
  // the player's intent (a negative volume is silence, not loudness).
  struct Volume {
    const char* key;
    int32_t* field;
  } volumes[] = {{"VOICE/vol/master", &s.sound.vol_master},
                 {"VOICE/vol/bgm", &s.sound.vol_bgm},
                 {"VOICE/vol/se", &s.sound.vol_se},
                 {"VOICE/vol/voice", &s.sound.vol_voice},
                 {"VOICE/vol/play", &s.sound.vol_play}};
  for (const Volume& v : volumes) {
    // Goes to the nearest bound and not to the default: -20 becomes 0 and 150 becomes 100, where a
    // fallback of 100 would turn -20 into full volume.
    int32_t clamped = std::clamp(*v.field, 0, 100);
    if (clamped != *v.field) {
      note(v.key, *v.field, clamped);
      *v.field = clamped;
    }
  }
  return replaced;
}

}  // namespace qn
