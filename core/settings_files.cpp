/*
 * Copies settings between XML documents and the settings record. ReadStartupKeys runs three
 * reading groups over startup.xml, while setup.xml has a single key list, VisitSetupKeys, that a
 * KeyReader or a KeyWriter walks depending on the direction. A field's current value is usually
 * the default for a missing key, so what was in the record before a read matters. The startup
 * groups also set the enabled flag of each button, which the setup list tests, so the startup keys
 * belong in the record before setup.xml is read or written.
 */
#include "core/settings_files.h"

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/text_field.h"
#include "core/util_text.h"
#include "core/xml_document.h"

namespace qn {
namespace {

using Names = std::initializer_list<std::string_view>;

// A short element name with an index, such as "key07" or "type3".
struct IndexedName {
  // The longest names built here, such as "kb1r_63", take 8 bytes with the terminator; snprintf
  // would cut a longer one instead of overrunning.
  char text[24];
  IndexedName(const char* format, int index) { std::snprintf(text, sizeof(text), format, index); }
  // The view points into this object. A temporary inside a braced path lives until the call it is
  // passed to has returned, so a callee must not keep the view.
  operator std::string_view() const { return text; }
};

// Reads keys into fields: the field's current value is the default unless a
// fixed value applies when the key is absent.
class KeyReader {
 public:
  // Both arguments are kept by address and must outlive the reader. With a null report, replaced
  // sizes go unmentioned.
  KeyReader(const qnXmlDocument& doc, std::string* report) : doc_(doc), report_(report) {}

  // With the field at 5 and the key missing, the result is 5, or 0 if the call passes 0 as the
  // absent value.
  void Value(int32_t& field, Names path, std::optional<int32_t> absent = {}) {
    field = doc_.ReadInt(absent.value_or(field), path);
  }
  void Value(uint32_t& field, Names path, std::optional<int32_t> absent = {}) {
    // The default goes through int32_t and back without losing bits: 0xFFFFFFFF is passed as -1
    // and returns as 0xFFFFFFFF.
    field = static_cast<uint32_t>(doc_.ReadInt(absent.value_or(static_cast<int32_t>(field)), path));
  }
  void Value(int16_t& field, Names path, std::optional<int32_t> absent = {}) {
    // Only the low 16 bits survive, so 70000 is stored as 4464. Size exists for the fields where
    // that must not happen.
    field = static_cast<int16_t>(doc_.ReadInt(absent.value_or(field), path));
  }
  void Value(uint16_t& field, Names path, std::optional<int32_t> absent = {}) {
    field = static_cast<uint16_t>(doc_.ReadInt(absent.value_or(field), path));
  }
  void Value(uint8_t& field, Names path, std::optional<int32_t> absent = {}) {
    // Keeps the low byte: 300 is stored as 44 and -1 as 255.
    field = static_cast<uint8_t>(doc_.ReadInt(absent.value_or(field), path));
  }
  // The capacity is deduced from the array itself, so it cannot drift from the field's
  // declaration. A bare pointer has to go through Text with an explicit capacity.
  template <size_t N>
  void Value(char (&field)[N], Names path, const char* absent = nullptr) {
    Text(field, N, path, absent);
  }
  void Text(char* field, size_t capacity, Names path, const char* absent = nullptr) {
    // Without an absent text, the field is passed as both target and default, so ReadString has to
    // cope with the two being the same buffer.
    doc_.ReadString(field, capacity, absent ? absent : field, path);
  }
  // A screen or window size: checked in full before it is narrowed, so that
  // 100000 is refused rather than wrapped into a size that no display has.
  void Size(uint16_t& field, Names path, int32_t fallback) {
    // The current value is the default here too, and it is checked like a read one: a missing key
    // with the field at 0 ends in the fallback and a report line.
    const int32_t value = doc_.ReadInt(field, path);
    if (value >= 1 && value <= kMaxScreenSize) {
      field = static_cast<uint16_t>(value);
      return;
    }
    // The fallback is stored before the report is tested, so the field is corrected even when
    // nobody asked for a report.
    field = static_cast<uint16_t>(fallback);
    if (!report_) return;
    std::string key;
    for (std::string_view part : path) {
      // The separator goes in front of every part but the first, giving "WINDOW/width".
      if (!key.empty()) key += '/';
      key += part;
    }
    char line[160];
    // A line longer than the buffer would be cut and lose its newline; the keys passed to Size are
    // short enough to stay well below that.
    std::snprintf(line, sizeof(line), "%s %d is out of range; %d is used\n", key.c_str(), value, fallback);
    *report_ += line;
  }

 private:
  const qnXmlDocument& doc_;
  std::string* report_;
};

// Writes fields as keys: numbers as signed decimal, one-byte codes as 0-255.
class KeyWriter {
 public:
  // Holds the document by reference, so it must outlive the writer.
  explicit KeyWriter(qnXmlDocument& doc) : doc_(doc) {}

  // The unnamed last parameter takes the absent value that the shared key list passes for some
  // keys; it has no meaning when writing. An unsigned 0xFFFFFFFF is written as -1, which the
  // reader turns back into the same bits.
  template <class T>
  void Value(const T& field, Names path, std::optional<int32_t> = {}) {
    doc_.WriteInt(static_cast<int32_t>(field), path);
  }
  // Overload resolution prefers this more specialised template for char arrays; the numeric one
  // could not convert them.
  template <size_t N>
  void Value(const char (&field)[N], Names path) {
    doc_.WriteString(FieldText(field), path);
  }
  // Writes the size unchecked and ignores the fallback. The range check happens when the key is
  // read back.
  void Size(uint16_t field, Names path, int32_t) { doc_.WriteInt(field, path); }

 private:
  qnXmlDocument& doc_;
};

// setup.xml, in the order of the written file; reading takes the same list,
// so every written key reads back into the field it came from.
template <class Settings, class Visitor>
void VisitSetupKeys(Settings& s, Visitor& v) {
  // Settings is deduced as const when writing and as non-const when reading, so each call in this
  // list has to compile with both visitors. A key added here is at once read and written.
  v.Size(s.screen_width, {"WINDOW", "width"}, kDefaultScreenWidth);
  v.Size(s.screen_height, {"WINDOW", "height"}, kDefaultScreenHeight);
  v.Value(s.screen_fps, {"WINDOW", "fps"});
  v.Value(s.window_mode, {"WINDOW", "mode"});
  v.Value(s.window_bpp, {"WINDOW", "bpp"});
  v.Value(s.window_full_wide, {"WINDOW", "full_wide"});
  v.Value(s.window_cursor_mode, {"WINDOW", "cursor_mode"});
  // The startup file keeps this same field under GENERAL/screensaver. Several fields below also
  // have a different path in each file, so renaming a key in one list must not be copied blindly
  // to the other.
  v.Value(s.general_screensaver, {"WINDOW", "screensaver"});
  v.Value(s.general_camouflage, {"WINDOW", "camouflage"});
  v.Value(s.window_out_info, {"WINDOW", "out_info"});
  v.Value(s.window_fullscreen, {"WINDOW", "fullscreen"});
  v.Value(s.window_setmode, {"WINDOW", "setmode"});

  v.Value(s.texture_bpp, {"TEXTURE", "bpp"});
  v.Value(s.texture_filter_min, {"TEXTURE", "min"});
  v.Value(s.texture_filter_mag, {"TEXTURE", "mag"});
  v.Value(s.texture_dither, {"TEXTURE", "dither"});

  v.Value(s.sound_use3d, {"SOUND", "ds3d"});
  v.Value(s.sound_sticky, {"SOUND", "sticky"});
  v.Value(s.sound_stereo, {"SOUND", "stereo"});

  v.Value(s.etc_cache, {"ETC", "cache"});
  v.Value(s.app_imgcache, {"ETC", "imgcache"});
  v.Value(s.app_dualcore, {"ETC", "dualcore"});
  // Unlike its neighbours, this field does not keep its earlier value when the key is missing: it
  // becomes 0.
  v.Value(s.etc_disablemovie, {"ETC", "disablemovie"}, 0);
  v.Value(s.etc_picture, {"ETC", "picture"});

  v.Value(s.depend_gdi_cap, {"DEPEND", "gdi_cap"});
  v.Value(s.depend_z32, {"DEPEND", "z32"});
  v.Value(s.depend_use_z, {"DEPEND", "use_z"});

  v.Value(s.d3d_backbuffer, {"D3D", "backbuffer"});
  v.Value(s.d3d_hardtnl, {"D3D", "hardTnL"});
  v.Value(s.d3d_light, {"D3D", "light"});
  v.Value(s.d3d_vsync, {"D3D", "vsync"});
  v.Value(s.d3d_antialias, {"D3D", "antialias"});

  v.Value(s.config_type, {"CONFIG", "type"});

  v.Value(s.font_face, {"FONT", "face"});
  v.Value(s.font_faceruby, {"FONT", "faceruby"});
  v.Value(s.font_shadow_rightdown, {"FONT", "shadow", "rightdown"});
  v.Value(s.font_shadow_around, {"FONT", "shadow", "around"});
  v.Value(s.font_bold, {"FONT", "bold"});
  v.Value(s.font_proportional, {"FONT", "proportional"});
  v.Value(s.font_fixed, {"FONT", "fixed"});

  // Only named buttons are the player's to change.
  for (int i = 0; i < 64; ++i) {
    auto& key = s.keys[i];
    // A skipped button keeps the codes it already has when reading and gets no keys when writing.
    // The test is for exactly 1, the value ReadStartupPlayerGroup stores for a named button.
    if (key.enabled != 1) continue;
    // Button 7 uses KEY/kb1_07 here but KEYCUSTOMIZE/key07/keyboard1 in startup.xml, whose code
    // stays in force if this key is missing.
    v.Value(key.keyboard1, {"KEY", IndexedName("kb1_%02d", i)});
    v.Value(key.keyboard2, {"KEY", IndexedName("kb2_%02d", i)});
    v.Value(key.mouse1, {"KEY", IndexedName("ms1_%02d", i)});
    v.Value(key.mouse2, {"KEY", IndexedName("ms2_%02d", i)});
    v.Value(key.joypad1, {"KEY", IndexedName("jp1_%02d", i)});
    v.Value(key.joypad2, {"KEY", IndexedName("jp2_%02d", i)});
    v.Value(key.rep_keyboard1, {"KEY", IndexedName("kb1r_%02d", i)});
    v.Value(key.rep_keyboard2, {"KEY", IndexedName("kb2r_%02d", i)});
    v.Value(key.rep_mouse1, {"KEY", IndexedName("ms1r_%02d", i)});
    v.Value(key.rep_mouse2, {"KEY", IndexedName("ms2r_%02d", i)});
    v.Value(key.rep_joypad1, {"KEY", IndexedName("jp1r_%02d", i)});
    v.Value(key.rep_joypad2, {"KEY", IndexedName("jp2r_%02d", i)});
  }

  // The volumes are flat keys here, whereas startup.xml nests them as VOICE/vol/bgm.
  v.Value(s.sound.vol_bgm, {"VOICE", "vol_bgm"});
  v.Value(s.sound.vol_se, {"VOICE", "vol_se"});
  v.Value(s.sound.vol_voice, {"VOICE", "vol_voice"});
  v.Value(s.sound.vol_play, {"VOICE", "vol_play"});
  v.Value(s.sound.vol_master, {"VOICE", "vol_master"});
  // A missing key leaves the flag that the startup read derived from the voice name.
  for (int i = 0; i < 32; ++i) v.Value(s.sound.voices[i].play, {"VOICE", IndexedName("play%02d", i)});
  v.Value(s.sound.cont_voice, {"VOICE", "cont_voice"});

  v.Value(s.message.speed, {"MESSAGE", "speed"});
  v.Value(s.message.auto_p, {"MESSAGE", "auto_p"});
  v.Value(s.message.base, {"MESSAGE", "base"});
  v.Value(s.message.char_, {"MESSAGE", "CHAR"});
  v.Value(s.message.ind, {"MESSAGE", "ind"});
  v.Value(s.message.cont, {"MESSAGE", "cont"});
  v.Value(s.message.still, {"MESSAGE", "still"});
  v.Value(s.message.waitpcm, {"MESSAGE", "waitpcm"});

  v.Value(s.effect.speed, {"EFFECT", "speed"});
  v.Value(s.effect.help, {"EFFECT", "help"});
  v.Value(s.effect.auto_c, {"EFFECT", "auto_c"});
  v.Value(s.effect.auto_cd, {"EFFECT", "auto_cd"});
  v.Value(s.effect.auto_cds, {"EFFECT", "auto_cds"});
  v.Value(s.effect.dramatic, {"EFFECT", "dramatic"});

  // The colour as one signed number: -1 is opaque white.
  v.Value(s.game.wndcolor, {"GAME", "wndcolor"});
  v.Value(s.game.enabledrag, {"GAME", "enabledrag"});
  v.Value(s.game.drawwnd, {"GAME", "drawwnd"});

  for (int i = 0; i < 32; ++i) v.Value(s.system_voice.play[i], {"SYSTEMVOICE", IndexedName("play%02d", i)});
}

// Needs the document as well as the reader because the save folder goes into the caller's buffer
// and not into the record.
void ReadGameGroup(const qnXmlDocument& doc, KeyReader& r, qnSettings& s, char* save_folder_source,
                   size_t save_folder_capacity) {
  r.Value(s.version_ini, {"VERSION", "ini"}, 10);
  r.Size(s.screen_v_width, {"SCREEN", "v_width"}, kDefaultScreenWidth);
  r.Size(s.screen_v_height, {"SCREEN", "v_height"}, kDefaultScreenHeight);
  // Copied only after Size has run, so the current size starts from the corrected value and not
  // from an out-of-range one.
  s.cur_width = s.screen_v_width;
  s.cur_height = s.screen_v_height;
  for (int i = 0; i < 5; ++i) {
    IndexedName type("type%d", i);
    r.Value(s.screen_list[i].w, {"SCREEN", "list", type, "w"});
    r.Value(s.screen_list[i].h, {"SCREEN", "list", type, "h"});
  }
  // Brand and title come before the save folder, whose macros use them.
  r.Value(s.app_brand, {"APP", "brand"});
  r.Value(s.app_title, {"APP", "title"});
  r.Value(s.app_mutex, {"APP", "mutex"});
  r.Value(s.app_mutex_cfg, {"APP", "mutex_cfg"});
  r.Value(s.app_v_code, {"APP", "v_code"});
  r.Value(s.screen_no_skip, {"SCREEN", "no_skip"}, 0);
  r.Value(s.version_major, {"VERSION", "major"});
  r.Value(s.version_minor, {"VERSION", "minor"});
  r.Value(s.web_url, {"WEB", "url"});
  r.Value(s.etc_heap, {"ETC", "heap"});
  r.Value(s.script_start, {"SCRIPT", "start"});
  r.Value(s.cursor_default, {"CURSOR", "default"});
  r.Value(s.cursor_hx, {"CURSOR", "hx"}, 0);
  r.Value(s.cursor_hy, {"CURSOR", "hy"}, 0);
  // The default comes from a different place than the target: a missing key copies s.folder_save
  // into the buffer, and the record's own folder stays unchanged.
  doc.ReadString(save_folder_source, save_folder_capacity, s.folder_save, {"FOLDER", "save"});
  r.Value(s.app_icon, {"APP", "icon"}, "");
  r.Value(s.app_iconno, {"APP", "iconno"}, 0);
  r.Value(s.app_banner, {"APP", "banner"}, "");
  r.Value(s.texture_size_x, {"TEXTURE", "size", "x"});
  r.Value(s.texture_size_y, {"TEXTURE", "size", "y"});
  r.Value(s.texture_vt_x, {"TEXTURE", "vt", "x"});
  r.Value(s.texture_vt_y, {"TEXTURE", "vt", "y"});
  for (int i = 0; i < 8; ++i) {
    // One name serves four keys, so it is a local variable: index 3 gives TEXTURE/area03/sx and
    // its siblings.
    IndexedName area("area%02d", i);
    r.Value(s.texture_area[i].sx, {"TEXTURE", area, "sx"});
    r.Value(s.texture_area[i].sy, {"TEXTURE", area, "sy"});
    r.Value(s.texture_area[i].dx, {"TEXTURE", area, "dx"});
    r.Value(s.texture_area[i].dy, {"TEXTURE", area, "dy"});
  }
  r.Value(s.texture_bpp32y, {"TEXTURE", "bpp32y"});
  r.Value(s.texture_bpp16y, {"TEXTURE", "bpp16y"});
  r.Value(s.shader_vertex_ma, {"SHADER", "VERTEX_MA"});
  r.Value(s.shader_vertex_mi, {"SHADER", "VERTEX_MI"});
  r.Value(s.shader_pixel_ma, {"SHADER", "PIXEL_MA"});
  r.Value(s.pixel_minor, {"SHADER", "PIXEL_MI"});
  for (int i = 0; i < 32; ++i) r.Value(s.int_need[i], {"INT", IndexedName("need%02d", i)});
  for (int i = 0; i < 48; ++i) {
    // The entries share the INT section with the need keys above; index 5 reads INT/int05/dir, one
    // level deeper than INT/need05.
    IndexedName entry("int%02d", i);
    qnResourceCategory& c = s.categories[i];
    r.Value(c.int_, {"INT", entry, "int"});
    r.Value(c.ext, {"INT", entry, "ext"});
    r.Value(c.dir, {"INT", entry, "dir"});
    r.Value(c.name, {"INT", entry, "name"});
  }
  r.Value(s.folder_default, {"FOLDER", "default"});
  r.Value(s.manual_path, {"MANUAL", "path"});
  r.Value(s.app_cdid, {"APP", "cdid"});
  // The CONFIG_B switches fall back to 1 when missing, whatever the record held before.
  r.Value(s.config_b_mode, {"CONFIG_B", "mode"}, 1);
  r.Value(s.config_b_key, {"CONFIG_B", "key"}, 1);
  r.Value(s.config_b_snd, {"CONFIG_B", "snd"}, 1);
  r.Value(s.config_b_eff, {"CONFIG_B", "eff"}, 1);
  r.Value(s.config_b_wnd, {"CONFIG_B", "wnd"}, 1);
  r.Value(s.config_b_mes, {"CONFIG_B", "mes"}, 1);
  r.Value(s.config_b_font, {"CONFIG_B", "font"}, 1);
  for (int i = 0; i < 8; ++i) {
    IndexedName group("group%02d", i);
    qnSoundGroup& g = s.sound_groups[i];
    // -1 stands for no group, so id 0 is a valid one. The flag on the next line depends on this
    // read and must follow it.
    r.Value(g.id, {"SOUNDGROUP", group, "id"}, -1);
    g.present = g.id != -1 ? 1 : 0;
    r.Value(g.type, {"SOUNDGROUP", group, "type"});
    // The limits are read even for a group that is not present, and -1 replaces any older value
    // when they are missing.
    r.Value(g.min, {"SOUNDGROUP", group, "min"}, -1);
    r.Value(g.max, {"SOUNDGROUP", group, "max"}, -1);
  }
}

// Every field filled here is also in VisitSetupKeys, so these values act as the defaults for a
// setup.xml read into the same record afterwards.
void ReadStartupDisplayGroup(KeyReader& r, qnSettings& s) {
  r.Value(s.general_screensaver, {"GENERAL", "screensaver"});
  r.Value(s.general_camouflage, {"GENERAL", "camouflage"});
  r.Size(s.screen_width, {"SCREEN", "width"}, kDefaultScreenWidth);
  r.Size(s.screen_height, {"SCREEN", "height"}, kDefaultScreenHeight);
  r.Value(s.screen_fps, {"SCREEN", "fps"});
  // The fixed 1 applies to startup.xml only. A missing ETC/cache in setup.xml keeps whatever this
  // read produced.
  r.Value(s.etc_cache, {"ETC", "cache"}, 1);
  r.Value(s.texture_bpp, {"TEXTURE", "bpp"});
  r.Value(s.texture_filter_min, {"TEXTURE", "filter_min"});
  r.Value(s.texture_filter_mag, {"TEXTURE", "filter_mag"});
  r.Value(s.texture_dither, {"TEXTURE", "dither"});
  r.Value(s.sound_use3d, {"SOUND", "use3d"});
  r.Value(s.sound_sticky, {"SOUND", "sticky"});
  r.Value(s.app_imgcache, {"APP", "imgcache"});
  r.Value(s.app_dualcore, {"APP", "dualcore"});
}

// Reads names before the flags derived from them, and gives buttons and voices the defaults that
// setup.xml may later override.
void ReadStartupPlayerGroup(KeyReader& r, qnSettings& s) {
  r.Value(s.font_face, {"FONT", "face"});
  r.Value(s.font_faceruby, {"FONT", "faceruby"}, "");
  r.Value(s.font_shadow_rightdown, {"FONT", "shadow", "rightdown"});
  r.Value(s.font_shadow_around, {"FONT", "shadow", "around"});
  r.Value(s.etc_dragwnd, {"ETC", "dragwnd"}, 1);
  for (int i = 0; i < 64; ++i) {
    IndexedName key("key%02d", i);
    // The name must be read first, since its first byte decides the enabled flag.
    r.Value(s.key_names[i], {"KEYCUSTOMIZE", key, "name"}, "");
    qnButtonDefinition& b = s.keys[i];
    b.enabled = s.key_names[i][0] != '\0' ? 1 : 0;
    // Codes are read for unnamed buttons as well, and a missing one becomes 0, so no code from
    // earlier record contents lingers.
    r.Value(b.keyboard1, {"KEYCUSTOMIZE", key, "keyboard1"}, 0);
    r.Value(b.keyboard2, {"KEYCUSTOMIZE", key, "keyboard2"}, 0);
    r.Value(b.mouse1, {"KEYCUSTOMIZE", key, "mouse1"}, 0);
    r.Value(b.mouse2, {"KEYCUSTOMIZE", key, "mouse2"}, 0);
    r.Value(b.joypad1, {"KEYCUSTOMIZE", key, "joypad1"}, 0);
    r.Value(b.joypad2, {"KEYCUSTOMIZE", key, "joypad2"}, 0);
    r.Value(b.rep_keyboard1, {"KEYCUSTOMIZE", key, "rep_keyboard1"}, 0);
    r.Value(b.rep_keyboard2, {"KEYCUSTOMIZE", key, "rep_keyboard2"}, 0);
    r.Value(b.rep_mouse1, {"KEYCUSTOMIZE", key, "rep_mouse1"}, 0);
    r.Value(b.rep_mouse2, {"KEYCUSTOMIZE", key, "rep_mouse2"}, 0);
    r.Value(b.rep_joypad1, {"KEYCUSTOMIZE", key, "rep_joypad1"}, 0);
    r.Value(b.rep_joypad2, {"KEYCUSTOMIZE", key, "rep_joypad2"}, 0);
  }
  for (int i = 0; i < 32; ++i) {
    IndexedName entry("v%02d", i);
    qnVoiceEntry& v = s.sound.voices[i];
    // With no key, the earlier name stays and the play flag is derived from that.
    r.Value(v.voice, {"VOICE", entry, "voice"});
    // A character without a name has no voice to play.
    v.play = v.voice[0] != '\0' ? 1 : 0;
    r.Value(v.mastervol, {"VOICE", entry, "mastervol"});
    r.Value(v.head, {"VOICE", entry, "head"});
    r.Value(v.group, {"VOICE", entry, "group"});
    r.Value(v.int_, {"VOICE", entry, "int"});
    // Applied to whatever the field holds now, whether just read or kept from before, so it has to
    // follow the read.
    StrToLowerSjis(v.int_);
  }
  r.Value(s.sound.vol_bgm, {"VOICE", "vol", "bgm"});
  r.Value(s.sound.vol_play, {"VOICE", "vol", "play"});
  r.Value(s.sound.vol_se, {"VOICE", "vol", "se"});
  r.Value(s.sound.vol_voice, {"VOICE", "vol", "voice"});
  r.Value(s.sound.vol_master, {"VOICE", "vol", "master"});
  // Each part replaces its byte of the colour; an absent part keeps it.
  uint32_t color = s.game.wndcolor;
  // Works on the local colour through the reference capture. With 0xFF102030 and "r" set to 255,
  // shift 16 clears 0x10 and puts 0xFF in its place, giving 0xFFFF2030.
  auto part = [&](const char* name, int shift) {
    int32_t byte = static_cast<int32_t>((color >> shift) & 0xFF);
    r.Value(byte, {"GAME", "wndcolor", name});
    // The mask keeps an oversized number from spilling into the neighbouring parts: 256 counts as
    // 0.
    color = (color & ~(0xFFu << shift)) | ((static_cast<uint32_t>(byte) & 0xFF) << shift);
  };
  // The shifts fix the layout as 0xAARRGGBB, the same value that setup.xml holds as one signed
  // number.
  part("r", 16);
  part("g", 8);
  part("b", 0);
  part("a", 24);
  // Stored once all four parts are merged; the setup list later uses it as the default for
  // GAME/wndcolor.
  s.game.wndcolor = color;
  r.Value(s.game.enabledrag, {"GAME", "enabledrag"});
  for (int i = 0; i < 32; ++i) {
    IndexedName ch("ch%02d", i);
    r.Value(s.system_voice.name[i], {"SYSTEMVOICE", ch, "name"});
    r.Value(s.system_voice.play[i], {"SYSTEMVOICE", ch, "play"});
    r.Value(s.system_voice.int_[i], {"SYSTEMVOICE", ch, "int"});
  }
}

}  // namespace

// One reader serves all three groups, so report lines are appended in reading order after any text
// already in the string.
void ReadStartupKeys(const qnXmlDocument& doc, qnSettings& settings, char* save_folder_source,
                     size_t save_folder_capacity, std::string* report, std::string* save_folder_unreadable) {
  KeyReader reader(doc, report);
  ReadGameGroup(doc, reader, settings, save_folder_source, save_folder_capacity);
  if (save_folder_unreadable) {
    // Cleared first so that text left from an earlier call cannot be mistaken for this document's
    // folder.
    save_folder_unreadable->clear();
    doc.ReadUnreadableText({"FOLDER", "save"}, *save_folder_unreadable);
  }
  ReadStartupDisplayGroup(reader, settings);
  ReadStartupPlayerGroup(reader, settings);
}

// Button keys depend on the enabled flags already in the record; on a record where none is 1, the
// whole KEY section is ignored.
void ReadSetupKeys(const qnXmlDocument& doc, qnSettings& settings, std::string* report) {
  KeyReader reader(doc, report);
  VisitSetupKeys(settings, reader);
}

// The const record makes VisitSetupKeys instantiate with const fields, so a visitor that tried to
// change one would not compile.
void WriteSetupKeys(qnXmlDocument& doc, const qnSettings& settings) {
  KeyWriter writer(doc);
  VisitSetupKeys(settings, writer);
}

}  // namespace qn
