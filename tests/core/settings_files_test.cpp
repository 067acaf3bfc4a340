/*
 * Tests how the settings record gets its values: defaults first, then the startup XML, then the
 * setup XML, each read writing over what the one before it left. The helpers build an XML text
 * from key and value pairs, parse it in memory, build the node table and hand the document to the
 * reader under test, so no disk file is involved. Texts in the record are compared as Shift-JIS
 * bytes, whatever encoding the XML used. Other tests cover the repair of unusable values, the
 * cutting of long texts, and a write and read of the setup file that must give the same bytes.
 */
#include "core/settings_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "core/settings.h"
#include "core/text_field.h"
#include "core/xml_document.h"
#include "tests/support/settings_xml.h"
#include "tests/support/sjis_text.h"

namespace {

using qvrtest::Sjis;

qnSettings Defaults() {
  qnSettings s;
  qn::ApplyDefaultSettings(s);
  return s;
}

// The reader hands the save folder to a separate buffer instead of the record, so callers that
// don't care get a scratch one. A caller's own buffer must hold 260 bytes, the size passed on. A
// failed ASSERT here leaves only this helper: the calling test goes on with the record as it was.
void ReadStartup(const qvrtest::XmlKeys& keys, qnSettings& s, char* save = nullptr,
                 const std::string& encoding = "UTF-8") {
  qnXmlDocument doc;
  std::string xml = qvrtest::SettingsXml(keys, encoding);
  ASSERT_EQ(doc.ParseMemory(xml.data(), xml.size()), 1) << doc.LastError();
  // The node table is built after a successful parse and before any key is read; the helpers and
  // tests here keep that order.
  ASSERT_EQ(doc.BuildNodeTable(), 1);
  char scratch[260];
  qn::ReadStartupKeys(doc, s, save ? save : scratch, 260);
}

void ReadSetup(const qvrtest::XmlKeys& keys, qnSettings& s) {
  qnXmlDocument doc;
  std::string xml = qvrtest::SettingsXml(keys);
  ASSERT_EQ(doc.ParseMemory(xml.data(), xml.size()), 1) << doc.LastError();
  ASSERT_EQ(doc.BuildNodeTable(), 1);
  qn::ReadSetupKeys(doc, s);
}

// EXPECT is used because ASSERT returns without a value and so can't stand in a function that
// returns a string. After a failure the text collected so far, possibly empty, goes back to the
// test.
std::string WriteSetup(const qnSettings& s) {
  qnXmlDocument doc;
  EXPECT_EQ(doc.NewDocument(), 1);
  qn::WriteSetupKeys(doc, s);
  std::string bytes;
  EXPECT_EQ(doc.SaveToBytes(bytes), 1);
  return bytes;
}

// High indexes such as 31 and 7 are checked to show that the defaults reach past the first element
// of each array.
TEST(SettingsRecord, DefaultsOfTheTable) {
  qnSettings s = Defaults();
  EXPECT_EQ(s.version_ini, 10);
  EXPECT_EQ(s.screen_v_width, 800);
  EXPECT_EQ(s.screen_list[0].w, 800);
  EXPECT_EQ(s.screen_list[1].w, 0);
  EXPECT_EQ(qn::FieldText(s.app_brand), Sjis("ぬえかさとら"));
  EXPECT_EQ(qn::FieldText(s.font_face), Sjis("ＭＳ ゴシック"));
  EXPECT_STREQ(s.app_title, "QVR");
  EXPECT_STREQ(s.script_start, "main.qns");
  EXPECT_STREQ(s.folder_default, ".");
  EXPECT_EQ(s.etc_heap, 262144);
  EXPECT_EQ(s.int_need[31], -1);
  EXPECT_EQ(s.texture_area[7].dy, -1);
  EXPECT_EQ(s.sound_groups[7].present, 0);
  EXPECT_EQ(s.sound_groups[7].max, -1);
  EXPECT_EQ(s.sound.voices[31].play, 1);
  EXPECT_EQ(s.sound.voices[31].group, 100);
  EXPECT_EQ(s.sound.vol_eff_play, 100);
  EXPECT_EQ(s.game.wndcolor, 0xFFFFFFFFu);
  EXPECT_EQ(s.message.base, 15);
  EXPECT_EQ(s.message.char_, 5);
  EXPECT_EQ(s.effect.auto_cds, 5);
  EXPECT_EQ(s.window_bpp, -1);
  EXPECT_EQ(s.backbuffer_max_size, -1);
  EXPECT_EQ(s.max_rendertargets, 2);
  EXPECT_EQ(s.system_voice.play[0], 1);
  EXPECT_EQ(s.keys[0].enabled, 0);
}

// The return value counts the replaced fields, six here. Sizes, rate and heap go back to a
// default, while volumes move to the nearest end of 0 to 100: -1 becomes 0 and 150 becomes 100.
TEST(SettingsRecord, ValidationReplacesOnlyValuesThatCannotWork) {
  qnSettings s = Defaults();
  s.screen_fps = 0;
  s.etc_heap = -1;
  s.screen_width = 0;
  s.texture_size_y = -256;
  s.sound.vol_master = -1;
  s.sound.vol_bgm = 150;
  s.screen_height = 1;  // odd but usable: kept
  s.effect.speed = 99;  // not a size or a divisor: kept
  std::string report;
  EXPECT_EQ(qn::ValidateSettings(s, &report), 6);
  EXPECT_EQ(s.screen_fps, 60);
  EXPECT_EQ(s.etc_heap, 262144);
  EXPECT_EQ(s.screen_width, 800);
  EXPECT_EQ(s.texture_size_y, 256);
  EXPECT_EQ(s.sound.vol_master, 0);
  EXPECT_EQ(s.sound.vol_bgm, 100);
  EXPECT_EQ(s.screen_height, 1);
  EXPECT_EQ(s.effect.speed, 99);
  EXPECT_NE(report.find("SCREEN/fps 0 is out of range; 60 is used"), std::string::npos) << report;
  // Large or tiny values that can still work count as nothing replaced: 64 << 20 is 67108864 bytes
  // of heap, and a rate of 1 passes. The report argument may be left out.
  qnSettings good = Defaults();
  good.etc_heap = 64 << 20;
  good.screen_fps = 1;
  EXPECT_EQ(qn::ValidateSettings(good), 0);
}

// A leading blank or a fraction makes the whole text 0, yet letters after digits are dropped, so
// "12abc" gives 12. The 0 and -5 stay in the record because the startup read doesn't check the
// frame rate; ValidateSettings is what turns a rate of 0 into 60.
TEST(StartupXml, NumbersFollowTheTextToIntegerRules) {
  struct Case {
    const char* text;
    int32_t fps;
  } cases[] = {{" 30", 0}, {"0x1E", 30}, {"0X1e", 30}, {"30.5", 0},  {"+7", 7},
               {"-5", -5}, {"", 0},      {"abc", 0},   {"12abc", 12}};
  for (const Case& c : cases) {
    qnSettings s = Defaults();
    ReadStartup({{"SCREEN/fps", c.text}}, s);
    EXPECT_EQ(s.screen_fps, c.fps) << '"' << c.text << '"';
  }
}

// Worked values: 300 - 256 = 44 and -1 becomes 255 in the 8-bit button fields; 65537 - 65536 = 1
// and 70000 - 65536 = 4464 in the 16-bit version fields.
TEST(StartupXml, FieldsKeepTheLowBitsOfTheirWidth) {
  qnSettings s = Defaults();
  ReadStartup({{"KEYCUSTOMIZE/key00/name", "OK"},
               {"KEYCUSTOMIZE/key00/keyboard1", "300"},
               {"KEYCUSTOMIZE/key00/rep_joypad2", "-1"},
               {"VERSION/major", "65537"},
               {"VERSION/ini", "70000"}},
              s);
  EXPECT_EQ(s.keys[0].keyboard1, 44);
  EXPECT_EQ(s.keys[0].rep_joypad2, 255);
  EXPECT_EQ(s.version_major, 1);
  EXPECT_EQ(s.version_ini, 4464);
}

// A size is checked before it is narrowed: 100000 must not become 34464, a
// size no display has, which would refuse every start from then on.
TEST(SettingsFiles, SizesOutsideSixteenBitsAreReplacedNotWrapped) {
  // The two files name the same field differently, SCREEN/width in one and WINDOW/width in the
  // other, and the report must quote the name of the file being read.
  enum File { kStartup, kSetup };
  struct Case {
    File file;
    const char* key;
    const char* text;
    // A pointer to member lets one loop check a different field for each row.
    uint16_t qnSettings::*field;
    uint16_t expected;
    const char* report;  // "" when the value is kept
  } cases[] = {
      {kStartup, "SCREEN/v_width", "65537", &qnSettings::screen_v_width, 800,
       "SCREEN/v_width 65537 is out of range; 800 is used\n"},
      {kStartup, "SCREEN/v_height", "65536", &qnSettings::screen_v_height, 600,
       "SCREEN/v_height 65536 is out of range; 600 is used\n"},
      {kStartup, "SCREEN/height", "100000", &qnSettings::screen_height, 600,
       "SCREEN/height 100000 is out of range; 600 is used\n"},
      {kStartup, "SCREEN/width", "65535", &qnSettings::screen_width, 65535, ""},
      {kSetup, "WINDOW/width", "100000", &qnSettings::screen_width, 800,
       "WINDOW/width 100000 is out of range; 800 is used\n"},
      {kSetup, "WINDOW/height", "-1", &qnSettings::screen_height, 600,
       "WINDOW/height -1 is out of range; 600 is used\n"},
      {kSetup, "WINDOW/width", "0", &qnSettings::screen_width, 800, "WINDOW/width 0 is out of range; 800 is used\n"},
      {kSetup, "WINDOW/height", "1", &qnSettings::screen_height, 1, ""},
  };
  // The rows sit on the edges: 65535 and 1 are the largest and smallest sizes kept, while 0, -1
  // and 65536 are replaced. Plain narrowing would have turned 65537 into 1 and -1 into 65535, both
  // of which look usable.
  for (const Case& c : cases) {
    qnSettings s = Defaults();
    qnXmlDocument doc;
    std::string xml = qvrtest::SettingsXml({{c.key, c.text}});
    ASSERT_EQ(doc.ParseMemory(xml.data(), xml.size()), 1);
    ASSERT_EQ(doc.BuildNodeTable(), 1);
    std::string report;
    char save[260];
    // The readers are called directly because the helpers above don't pass a report.
    if (c.file == kStartup) {
      qn::ReadStartupKeys(doc, s, save, sizeof(save), &report);
    } else {
      qn::ReadSetupKeys(doc, s, &report);
    }
    EXPECT_EQ(s.*c.field, c.expected) << c.key << " " << c.text;
    // The whole report is compared, so a second message, or a message about a kept value, also
    // fails the row.
    EXPECT_EQ(report, c.report) << c.key << " " << c.text;
  }
}

// High indexes such as 31, 47 and 63 are used so that a loop that stops early, or a key number
// built wrongly, shows up.
TEST(StartupXml, EveryGroupIsReadWithShiftJisTexts) {
  qvrtest::XmlKeys keys = {
      {"VERSION/ini", "12"},
      {"SCREEN/v_width", "1280"},
      {"SCREEN/v_height", "720"},
      {"SCREEN/list/type4/w", "1920"},
      {"SCREEN/list/type4/h", "1080"},
      {"APP/brand", "ブランド"},
      {"APP/title", "表示テスト"},
      {"APP/mutex", "m1"},
      {"APP/mutex_cfg", "m2"},
      {"APP/v_code", "CODE"},
      {"SCREEN/no_skip", "1"},
      {"VERSION/major", "2"},
      {"VERSION/minor", "3"},
      {"WEB/url", "https://a.example/?a=1&b=2"},
      {"ETC/heap", "4096"},
      {"SCRIPT/start", "boot.qns"},
      {"CURSOR/default", "arrow.bmp"},
      {"CURSOR/hx", "4"},
      {"CURSOR/hy", "5"},
      {"FOLDER/save", "%title%\\save"},
      {"APP/icon", "i.ico"},
      {"APP/iconno", "2"},
      {"APP/banner", "b.bmp"},
      {"TEXTURE/size/x", "512"},
      {"TEXTURE/size/y", "128"},
      {"TEXTURE/vt/x", "8"},
      {"TEXTURE/vt/y", "6"},
      {"TEXTURE/area07/sx", "1"},
      {"TEXTURE/area07/dy", "4"},
      {"TEXTURE/bpp32y", "3"},
      {"TEXTURE/bpp16y", "7"},
      {"SHADER/VERTEX_MA", "1"},
      {"SHADER/VERTEX_MI", "1"},
      {"SHADER/PIXEL_MA", "2"},
      {"SHADER/PIXEL_MI", "0x3"},
      {"INT/need31", "47"},
      {"INT/int47/int", "data.int"},
      {"INT/int47/ext", "hg3"},
      {"INT/int47/dir", "画像"},
      {"INT/int47/name", "image"},
      {"FOLDER/default", "d"},
      {"MANUAL/path", "manual.html"},
      {"APP/cdid", "disc.id"},
      {"CONFIG_B/mode", "2"},
      {"CONFIG_B/font", "0"},
      {"SOUNDGROUP/group07/id", "3"},
      {"SOUNDGROUP/group07/type", "voice"},
      {"SOUNDGROUP/group07/min", "10"},
      {"SOUNDGROUP/group07/max", "20"},
      {"GENERAL/screensaver", "1"},
      {"GENERAL/camouflage", "1"},
      {"SCREEN/width", "1024"},
      {"SCREEN/height", "768"},
      {"SCREEN/fps", "30"},
      {"ETC/cache", "0"},
      {"TEXTURE/bpp", "16"},
      {"TEXTURE/filter_min", "2"},
      {"TEXTURE/filter_mag", "3"},
      {"TEXTURE/dither", "0"},
      {"SOUND/use3d", "1"},
      {"SOUND/sticky", "0"},
      {"APP/imgcache", "64"},
      {"APP/dualcore", "0"},
      {"FONT/face", "ＭＳ 明朝"},
      {"FONT/faceruby", "ルビ"},
      {"FONT/shadow/rightdown", "0"},
      {"FONT/shadow/around", "0"},
      {"ETC/dragwnd", "0"},
      {"KEYCUSTOMIZE/key63/name", "決定"},
      {"KEYCUSTOMIZE/key63/mouse2", "2"},
      {"KEYCUSTOMIZE/key63/rep_keyboard1", "1"},
      {"VOICE/v31/voice", "①さん"},
      {"VOICE/v31/mastervol", "80"},
      {"VOICE/v31/head", "ka"},
      {"VOICE/v31/group", "3"},
      {"VOICE/v31/int", "VoiCE\xE3\x82\xBD"},  // "VoiCEソ": ソ's trail byte is no letter
      {"VOICE/vol/bgm", "10"},
      {"VOICE/vol/play", "20"},
      {"VOICE/vol/se", "30"},
      {"VOICE/vol/voice", "40"},
      {"VOICE/vol/master", "50"},
      {"GAME/wndcolor/r", "1"},
      {"GAME/wndcolor/g", "2"},
      {"GAME/wndcolor/b", "3"},
      {"GAME/wndcolor/a", "4"},
      {"GAME/enabledrag", "0"},
      {"SYSTEMVOICE/ch31/name", "システム"},
      {"SYSTEMVOICE/ch31/play", "0"},
      {"SYSTEMVOICE/ch31/int", "sys"},
  };
  // The same keys are read from both encodings and must give identical Shift-JIS bytes in the
  // record.
  for (const char* encoding : {"UTF-8", "Shift_JIS"}) {
    qnSettings s = Defaults();
    char save[260];
    ReadStartup(keys, s, save, encoding);
    EXPECT_EQ(s.version_ini, 12);
    // The current size follows v_width and v_height, not SCREEN/width and height, which are 1024
    // and 768 in this table.
    EXPECT_EQ(s.cur_width, 1280);
    EXPECT_EQ(s.cur_height, 720);
    EXPECT_EQ(s.screen_list[4].h, 1080);
    EXPECT_EQ(qn::FieldText(s.app_brand), Sjis("ブランド"));
    EXPECT_EQ(qn::FieldText(s.app_title), Sjis("表示テスト"));
    EXPECT_STREQ(s.app_mutex_cfg, "m2");
    EXPECT_STREQ(s.app_v_code, "CODE");
    EXPECT_EQ(s.screen_no_skip, 1);
    EXPECT_EQ(s.version_minor, 3);
    EXPECT_STREQ(s.web_url, "https://a.example/?a=1&b=2");
    EXPECT_EQ(s.etc_heap, 4096);
    EXPECT_STREQ(s.script_start, "boot.qns");
    EXPECT_EQ(s.cursor_hy, 5);
    EXPECT_STREQ(save, "%title%\\save");  // handed to the caller unexpanded
    EXPECT_EQ(s.app_iconno, 2);
    EXPECT_STREQ(s.app_banner, "b.bmp");
    EXPECT_EQ(s.texture_vt_y, 6);
    EXPECT_EQ(s.texture_area[7].sx, 1);
    // Only sx and dy are given for this area; a part left out stays at -1.
    EXPECT_EQ(s.texture_area[7].sy, -1);
    EXPECT_EQ(s.texture_bpp16y, 7);
    EXPECT_EQ(s.pixel_minor, 3);
    EXPECT_EQ(s.int_need[31], 47);
    EXPECT_EQ(qn::FieldText(s.categories[47].dir), Sjis("画像"));
    EXPECT_STREQ(s.categories[47].ext, "hg3");
    EXPECT_STREQ(s.manual_path, "manual.html");
    EXPECT_STREQ(s.app_cdid, "disc.id");
    EXPECT_EQ(s.config_b_mode, 2);
    // CONFIG_B/key is not in the table, so 1 is what an absent key gives.
    EXPECT_EQ(s.config_b_key, 1);
    EXPECT_EQ(s.config_b_font, 0);
    // A group counts as present once the file describes it; group 0 has no keys and stays absent.
    EXPECT_EQ(s.sound_groups[7].present, 1);
    EXPECT_STREQ(s.sound_groups[7].type, "voice");
    EXPECT_EQ(s.sound_groups[7].max, 20);
    EXPECT_EQ(s.sound_groups[0].present, 0);
    EXPECT_EQ(s.general_camouflage, 1);
    EXPECT_EQ(s.screen_width, 1024);
    EXPECT_EQ(s.screen_fps, 30);
    EXPECT_EQ(s.etc_cache, 0);
    EXPECT_EQ(s.texture_filter_mag, 3);
    EXPECT_EQ(s.sound_use3d, 1);
    EXPECT_EQ(s.app_imgcache, 64);
    EXPECT_EQ(s.app_dualcore, 0);
    EXPECT_EQ(qn::FieldText(s.font_face), Sjis("ＭＳ 明朝"));
    EXPECT_EQ(qn::FieldText(s.font_faceruby), Sjis("ルビ"));
    EXPECT_EQ(s.font_shadow_around, 0);
    EXPECT_EQ(s.etc_dragwnd, 0);
    // Giving a button a name is what enables it; button 62 has none.
    EXPECT_EQ(s.keys[63].enabled, 1);
    EXPECT_EQ(s.keys[63].mouse2, 2);
    EXPECT_EQ(s.keys[63].rep_keyboard1, 1);
    EXPECT_EQ(s.keys[62].enabled, 0);
    const qnVoiceEntry& v = s.sound.voices[31];
    EXPECT_EQ(qn::FieldText(v.voice), Sjis("①さん"));
    EXPECT_EQ(v.play, 1);
    EXPECT_EQ(v.mastervol, 80);
    EXPECT_STREQ(v.head, "ka");
    EXPECT_EQ(v.group, 3);
    // The category name is lowered letter by letter, so "VoiCE" becomes "voice". The two-byte
    // character after it must come through unchanged, which is why the text ends with one.
    EXPECT_EQ(qn::FieldText(v.int_), Sjis("voiceソ"));
    EXPECT_EQ(s.sound.voices[0].play, 0);  // no name: muted
    EXPECT_EQ(s.sound.vol_bgm, 10);
    EXPECT_EQ(s.sound.vol_play, 20);
    EXPECT_EQ(s.sound.vol_master, 50);
    // Alpha is the top byte, then red, green and blue: a 4, r 1, g 2, b 3 gives 0x04010203.
    EXPECT_EQ(s.game.wndcolor, 0x04010203u);
    EXPECT_EQ(s.game.enabledrag, 0);
    EXPECT_EQ(qn::FieldText(s.system_voice.name[31]), Sjis("システム"));
    EXPECT_EQ(s.system_voice.play[31], 0);
    EXPECT_STREQ(s.system_voice.int_[31], "sys");
  }
}

// Some fields are set even when their key is absent, so a value already in the record doesn't
// survive the read. The four set here go back to 0, 1, an empty text and 0. The colour behaves
// differently: parts without a key keep the byte they had.
TEST(StartupXml, AbsentKeysWithFixedValuesAndColourParts) {
  qnSettings s = Defaults();
  s.cursor_hx = 9;
  s.config_b_snd = 0;
  std::strcpy(s.app_icon, "old.ico");
  s.screen_no_skip = 1;
  ReadStartup({{"GAME/wndcolor/a", "128"}}, s);
  EXPECT_EQ(s.cursor_hx, 0);
  EXPECT_EQ(s.config_b_snd, 1);
  EXPECT_STREQ(s.app_icon, "");
  EXPECT_EQ(s.screen_no_skip, 0);
  EXPECT_EQ(s.game.wndcolor, 0x80FFFFFFu);  // alpha 128 over white

  // Four different bytes show which one the green part replaces: 300 - 256 = 44, which is 0x2C,
  // takes the place of 0x33 and the others stay.
  qnSettings t = Defaults();
  t.game.wndcolor = 0x11223344u;
  ReadStartup({{"GAME/wndcolor/g", "300"}}, t);  // a part keeps its low 8 bits
  EXPECT_EQ(t.game.wndcolor, 0x11222C44u);
}

TEST(StartupXml, LongTextsAreCutToTheirFields) {
  std::string long_head(40, 'h');
  std::string long_ext = "abcdefghij";
  std::string long_name;
  for (int i = 0; i < 20; ++i) long_name += "あ";  // 40 bytes in Shift-JIS
  qnSettings s = Defaults();
  ReadStartup({{"VOICE/v00/head", long_head},
               {"INT/int00/ext", long_ext},
               {"KEYCUSTOMIZE/key00/name", long_name},
               {"APP/title", std::string(1000, 't')}},
              s);
  // Each text is cut to leave room for its terminator: 40 letters become 11 here, the extension's
  // 10 become 7, and the title's 1000 become 259.
  EXPECT_EQ(std::string(s.sound.voices[0].head), std::string(11, 'h'));
  EXPECT_STREQ(s.categories[0].ext, "abcdefg");
  // Cutting at 31 bytes would leave the first half of a two-byte character at the end, so the cut
  // falls back to 30.
  EXPECT_EQ(std::strlen(s.key_names[0]), 30u);  // 15 characters, not 31 bytes
  EXPECT_EQ(std::strlen(s.app_title), 259u);
}

// Key names end in the button number, and the enabled flag, normally set by the startup read,
// decides whether they count. Button 0 is not enabled, so its 65 is ignored on reading and its key
// is left out on writing.
TEST(SetupXml, ButtonKeysCountOnlyForNamedButtons) {
  qnSettings s = Defaults();
  std::strcpy(s.key_names[1], "OK");
  s.keys[1].enabled = 1;
  s.keys[1].keyboard1 = 13;
  ReadSetup({{"KEY/kb1_00", "65"}, {"KEY/kb1_01", "32"}, {"KEY/jp2r_01", "1"}}, s);
  EXPECT_EQ(s.keys[0].keyboard1, 0);
  EXPECT_EQ(s.keys[1].keyboard1, 32);
  EXPECT_EQ(s.keys[1].rep_joypad2, 1);
  std::string written = WriteSetup(s);
  EXPECT_EQ(written.find("kb1_00"), std::string::npos);
  EXPECT_NE(written.find("<kb1_01>32</kb1_01>"), std::string::npos);

  // With no button enabled the whole KEY element is missing, not just empty.
  qnSettings none = Defaults();
  EXPECT_EQ(WriteSetup(none).find("<KEY>"), std::string::npos);
}

// The order matters: the startup read mutes voices without a name, and the setup read then applies
// the player's choice over it. Voice 1 shows that the choice wins even for a voice with no name.
TEST(SetupXml, AMutedVoiceStaysMutedUntilThePlayerTurnsItOn) {
  qnSettings s = Defaults();
  ReadStartup({{"VOICE/v00/voice", "A"}}, s);
  EXPECT_EQ(s.sound.voices[0].play, 1);
  EXPECT_EQ(s.sound.voices[1].play, 0);
  ReadSetup({{"VOICE/play01", "1"}, {"VOICE/play00", "0"}}, s);
  EXPECT_EQ(s.sound.voices[0].play, 0);
  EXPECT_EQ(s.sound.voices[1].play, 1);
}

TEST(SetupXml, KeysDifferFromStartupAndAbsentMovieSwitchIsOff) {
  qnSettings s = Defaults();
  s.etc_disablemovie = 1;
  // SCREEN/width belongs to the startup file, so its 1 must be ignored here and the width stays
  // 640. The colour is one signed number in this file rather than four parts, and -2 is stored as
  // 0xFFFFFFFE.
  ReadSetup({{"WINDOW/width", "640"},
             {"WINDOW/fps", "0x1E"},
             {"TEXTURE/min", "2"},
             {"SOUND/ds3d", "1"},
             {"ETC/imgcache", "8"},
             {"WINDOW/screensaver", "1"},
             {"SCREEN/width", "1"},
             {"GAME/wndcolor", "-2"}},
            s);
  EXPECT_EQ(s.screen_width, 640);
  EXPECT_EQ(s.screen_fps, 30);
  EXPECT_EQ(s.texture_filter_min, 2);
  EXPECT_EQ(s.sound_use3d, 1);
  EXPECT_EQ(s.app_imgcache, 8);
  EXPECT_EQ(s.general_screensaver, 1);
  EXPECT_EQ(s.etc_disablemovie, 0);
  EXPECT_EQ(s.game.wndcolor, 0xFFFFFFFEu);
}

// Every field setup.xml holds, set to values unlike the defaults, comes back
// from a write and a read: the file written again is the same file.
TEST(SetupXml, WriteThenReadKeepsEveryWrittenField) {
  // A fixed seed gives the same bytes on every run. Luck would otherwise matter, since a random
  // width of 0, for example, would be replaced on reading and break the comparison. Changing the
  // record's layout moves different random bytes into the later fields.
  std::mt19937 rng(7);
  qnSettings original = Defaults();
  auto* bytes = reinterpret_cast<unsigned char*>(&original);
  // Filling the record through raw bytes works only while it is plain data with no pointers or
  // objects inside.
  for (size_t i = 0; i < sizeof(original); ++i) bytes[i] = static_cast<unsigned char>(rng());
  // No flag is zero: every third button gets 1 and the others get 2 to 8. Button 63 is among those
  // with 1, and is checked below.
  for (int i = 0; i < 64; ++i) original.keys[i].enabled = i % 3 == 0 ? 1 : static_cast<int32_t>(rng() % 7 + 2);
  // Random bytes would not make proper terminated texts, so real ones are put in. They include
  // characters that XML must escape and an empty text.
  std::strcpy(original.font_face, Sjis("ＭＳ ゴシック & <①>").c_str());
  std::strcpy(original.font_faceruby, "");
  std::strcpy(original.etc_picture, Sjis("C:\\写真 & Art\\").c_str());
  std::string first = WriteSetup(original);

  qnSettings restored = Defaults();
  // The flags are copied by hand because they come from the startup file; without them the button
  // keys would not be read back.
  for (int i = 0; i < 64; ++i) restored.keys[i].enabled = original.keys[i].enabled;
  ReadSetup({}, restored);  // nothing read from an empty file
  qnXmlDocument doc;
  ASSERT_EQ(doc.ParseMemory(first.data(), first.size()), 1);
  ASSERT_EQ(doc.BuildNodeTable(), 1);
  qn::ReadSetupKeys(doc, restored);
  // Comparing the two written files covers the fields not named below, as a value lost on reading
  // would be written differently the second time.
  EXPECT_EQ(WriteSetup(restored), first);
  EXPECT_EQ(restored.screen_width, original.screen_width);
  EXPECT_EQ(restored.game.wndcolor, original.game.wndcolor);
  EXPECT_EQ(restored.keys[63].rep_joypad2, original.keys[63].rep_joypad2);
  EXPECT_EQ(restored.system_voice.play[31], original.system_voice.play[31]);
  EXPECT_STREQ(restored.font_face, original.font_face);
  EXPECT_STREQ(restored.etc_picture, original.etc_picture);
  // Whole blocks are compared, so a member added to either one without being written and read will
  // fail here.
  EXPECT_EQ(std::memcmp(&restored.message, &original.message, sizeof(original.message)), 0);
  EXPECT_EQ(std::memcmp(&restored.effect, &original.effect, sizeof(original.effect)), 0);
}

}  // namespace
