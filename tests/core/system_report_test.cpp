/*
 * Fills one settings record and fake system and device probes with known values, then checks the
 * report that is built from them. The fixture points g_settings at its own record and keeps the
 * two info objects alive, because the report functions are handed neither. The file-writing tests
 * go through three entry points: a plain path, a path beneath a base folder, and a write held back
 * until the clock is measured. Each result is compared with the same golden text. The last tests
 * call the text builders and the format names directly.
 */
#include "core/system_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/settings.h"
#include "core/sys_info.h"
#include "core/system_config.h"
#include "platform/os/text_codec.h"
#include "tests/support/sys_info_fakes.h"
#include "tests/support/temp_dir.h"

namespace {

// A settings record with a value in every reported field, so that each line
// shows which setting it reads.
std::unique_ptr<qnSettings> ReportSettings() {
  auto s = std::make_unique<qnSettings>();
  // Zeroing comes first, so that a field not set below has a fixed value and the report does not
  // vary between runs.
  std::memset(s.get(), 0, sizeof(qnSettings));
  // Settings hold their texts as Shift-JIS, so the UTF-8 literal is converted before it is copied
  // in.
  std::strcpy(s->app_title, pf::Utf8ToSjisLossy("テストゲーム").c_str());
  s->version_major = 1;
  s->version_minor = 2;
  s->texture_bpp = 32;
  s->texture_filter_min = 1;
  s->texture_filter_mag = 2;
  s->texture_dither = 3;
  s->sound_use3d = 4;
  s->sound_sticky = 5;
  s->general_camouflage = 6;
  s->depend_gdi_cap = 7;
  s->depend_z32 = 8;
  s->depend_use_z = 9;
  s->window_out_info = 1;
  s->etc_cache = 10;
  s->etc_dragwnd = 11;
  s->window_mode = 2;
  s->window_fullscreen = 0;
  s->window_bpp = -1;
  std::strcpy(s->font_face, pf::Utf8ToSjisLossy("テスト書体").c_str());
  s->font_shadow_around = 12;
  s->font_shadow_rightdown = 99;
  s->font_bold = 13;
  s->font_proportional = 14;
  s->cur_width = 800;
  s->cur_height = 600;
  s->app_imgcache = 64;
  s->app_dualcore = 1;
  s->etc_disablemovie = 15;
  s->max_rendertargets = 16;
  s->d3d_hardtnl = 17;
  s->d3d_backbuffer = 18;
  s->d3d_light = 19;
  s->d3d_vsync = 20;
  s->d3d_antialias = 21;
  s->backbuffer_max_size = 2048;
  s->sound.vol_eff_bgm = 80;
  s->sound.vol_eff_se = 70;
  s->sound.vol_eff_voice = 60;
  s->sound.vol_eff_play = 50;
  // The 32 voices alternate between 0 and 1 for play, and mastervol falls from 100 to 69. A report
  // that repeats or skips a voice therefore differs from the golden text.
  for (int i = 0; i < 32; ++i) {
    s->sound.voices[i].play = i % 2;
    s->sound.voices[i].mastervol = 100 - i;
  }
  s->sound.cont_voice = 1;
  // These three records are filled by position. Reordering their fields would move the values to
  // other settings without a compile error where the types agree.
  s->message = {22, 23, 0, 24, 25, 0, 26, 27};
  s->effect = {28, 0, 29, 30, 31, 32};
  s->game = {0x80FF0102u, 33, 34};
  return s;
}

class SystemReportTest : public ::testing::Test {
 protected:
  // The earlier g_settings pointer is kept for TearDown. The settings are in place before the info
  // objects are created.
  void SetUp() override {
    saved_ = g_settings;
    settings_ = ReportSettings();
    g_settings = settings_.get();
    info_ = std::make_unique<qnSysInfo>(std::unique_ptr<qnSystemProbe>(qvrtest::FakeSystemProbe::Typical()));
    caps_ = std::make_unique<qnDXCaps>(std::unique_ptr<qnDeviceProbe>(qvrtest::FakeDeviceProbe::Typical()));
  }
  // Destroying info_ waits for a pending measurement and write, so it happens while the fixture's
  // settings still exist. Only then does g_settings get its old pointer back, and settings_ itself
  // is freed with the fixture.
  void TearDown() override {
    caps_.reset();
    info_.reset();
    g_settings = saved_;
  }

  qnSettings* saved_ = nullptr;
  std::unique_ptr<qnSettings> settings_;
  std::unique_ptr<qnSysInfo> info_;
  std::unique_ptr<qnDXCaps> caps_;
};

// Written once from these records and read through line by line: every
// section, a multi-interval PresentationIntervals ("unknown"), no maker or
// model (empty lines), the settings' values in their order.
std::string Golden() {
  const auto path = std::filesystem::path(QVR_SOURCE_DIR) / "tests/core/golden/info.txt";
  return qvrtest::TempDir::ReadFile(path.string());
}

TEST_F(SystemReportTest, InfoFileMatchesTheGoldenBytes) {
  qvrtest::TempDir dir;
  const std::string path = dir.Join("info.txt");
  ASSERT_EQ(WriteSystemInfoFile(path.c_str()), 1);
  const std::string written = qvrtest::TempDir::ReadFile(path);
  const std::string golden = Golden();
  // Stops here if the golden text came back empty, since a match with it would then prove nothing.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(written, golden);
  // Every line ends with CR LF; there is no bare LF and no NUL.
  for (size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '\n') {
      EXPECT_EQ(written[i - 1], '\r') << "at " << i;
    }
  }
  EXPECT_EQ(written.find('\0'), std::string::npos);
}

// info.txt in the save folder is written beneath the folder's base: through
// a link on its way that leads out of the base nothing is written.
TEST_F(SystemReportTest, InfoFileBeneathABaseGoesNowhereThroughALinkOut) {
  qvrtest::TempDir dir;
  std::filesystem::create_directories(dir.Join("base/game"));
  std::filesystem::create_directories(dir.Join("outside"));
  std::filesystem::create_directory_symlink(dir.Join("outside"), dir.Join("base/out"));
  // The link base/out makes this call return 0. The same call through the real folder base/game
  // then succeeds, which shows that the link is what stopped the first one.
  EXPECT_EQ(WriteSystemInfoFileBeneath(dir.Join("base"), "out/info.txt"), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Join("outside")));
  ASSERT_EQ(WriteSystemInfoFileBeneath(dir.Join("base"), "game/info.txt"), 1);
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("base/game/info.txt")), Golden());
}

TEST_F(SystemReportTest, InfoFileOnceMeasuredTakesItsTextAtOnceAndWritesAfterTheMeasurement) {
  pf::Event gate(true);
  // The raw pointer is kept to read gate_expired later. The probe belongs to info_ once it is
  // handed over, so the pointer is valid only until info_ is reset.
  auto* probe = qvrtest::FakeSystemProbe::Typical();
  probe->counter_gate = &gate;
  // The old object goes first. Assigning directly would build the new one while the old one was
  // still alive.
  info_.reset();
  info_ = std::make_unique<qnSysInfo>(std::unique_ptr<qnSystemProbe>(probe));
  qvrtest::TempDir dir;
  const std::string path = dir.Join("info.txt");
  ASSERT_EQ(WriteSystemInfoFileBeneathOnceMeasured(dir.path(), "info.txt"), 1);
  EXPECT_FALSE(probe->gate_expired) << "the call waited for the clock measurement";
  EXPECT_FALSE(std::filesystem::exists(path)) << "written before the clock was measured";
  // The settings as they were at the call are the ones written.
  std::strcpy(settings_->font_face, "changed later");
  gate.Set();
  info_.reset();  // waits for the measurement and the write
  EXPECT_EQ(qvrtest::TempDir::ReadFile(path), Golden());
}

TEST_F(SystemReportTest, InfoFileOnceMeasuredIsWrittenAtOnceWhenTheClockIsKnown) {
  // Having the measured clock in hand before the write means that there is nothing left to wait
  // for, so the file can be read right after the call.
  ASSERT_EQ(info_->GetCpuInfo().measured_mhz, 3000u);
  qvrtest::TempDir dir;
  const std::string path = dir.Join("info.txt");
  ASSERT_EQ(WriteSystemInfoFileBeneathOnceMeasured(dir.path(), "info.txt"), 1);
  EXPECT_EQ(qvrtest::TempDir::ReadFile(path), Golden());
  // An empty file name is refused, and so is a report without device caps. The second case must
  // not leave a file behind either.
  EXPECT_EQ(WriteSystemInfoFileBeneathOnceMeasured(dir.path(), ""), 0);
  caps_.reset();
  EXPECT_EQ(WriteSystemInfoFileBeneathOnceMeasured(dir.path(), "none.txt"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.Join("none.txt")));
}

TEST_F(SystemReportTest, MeasuredLengthsEqualTheBytesAppended) {
  std::string text = "prefix";
  const size_t a = BuildSystemReport(text);
  const size_t b = BuildDeviceReport(text);
  const size_t c = BuildConfigReport(text);
  // The 6 is the length of "prefix". The builders append to the text, and each returns only the
  // number of bytes it added.
  EXPECT_EQ(text.size(), 6 + a + b + c);
  std::string alone;
  // Building the same part into an empty text gives the same length, so the result does not depend
  // on what the text already holds.
  EXPECT_EQ(BuildDeviceReport(alone), b);
  EXPECT_EQ(alone.size(), b);
}

TEST_F(SystemReportTest, SettingsChangingBetweenPartsCannotOverflow) {
  std::string text;
  BuildSystemReport(text);
  // A much longer font name and wider numbers after the first part.
  std::memset(settings_->font_face, 'F', sizeof(settings_->font_face) - 1);
  // This number takes 11 characters where 32 took 2. The font name filled in above stops one byte
  // short of its array, so the zero left there by ReportSettings still ends it.
  settings_->texture_bpp = -2147483647;
  const size_t before = text.size();
  const size_t n = BuildConfigReport(text);
  EXPECT_EQ(text.size(), before + n);
  EXPECT_NE(text.find(std::string(63, 'F')), std::string::npos);
}

TEST_F(SystemReportTest, PartsWithoutSettingsOrDevice) {
  // The builders must cope with a null g_settings: the config part becomes a fixed "not found"
  // section. TearDown puts the pointer back.
  g_settings = nullptr;
  std::string config;
  BuildConfigReport(config);
  EXPECT_EQ(config, "\r\n-- config --\r\nnot found\r\n\r\n");
  std::string system;
  BuildSystemReport(system);
  // Searching backwards from position 0 can match only at the start, so this tests that the text
  // begins with the system heading.
  EXPECT_EQ(system.rfind("-- system --\r\n", 0), 0u) << "no title part without settings";
  caps_.reset();
  qvrtest::TempDir dir;
  EXPECT_EQ(WriteSystemInfoFile(dir.Join("info.txt").c_str()), 0);
  EXPECT_EQ(WriteSystemInfoFileBeneath(dir.path(), "info.txt"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.Join("info.txt")));
}

TEST(SystemReportFormatTest, FormatNames) {
  struct Case {
    uint32_t code;
    const char* name;
  };
  // The two large codes are four characters stored low byte first: 0x31545844 holds 44 58 54 31,
  // which reads "DXT1". Codes outside the table, such as 72 and 0, give "unknown" and not a null
  // pointer.
  for (const Case& c : {Case{22, "X8R8G8B8"}, Case{23, "R5G6B5"}, Case{70, "D16_LOCKABLE"}, Case{102, "INDEX32"},
                        Case{0x31545844, "DXT1"}, Case{0x59565955, "UYVY"}, Case{72, "unknown"}, Case{0, "unknown"}}) {
    EXPECT_STREQ(D3dFormatName(c.code), c.name) << c.code;
  }
}

}  // namespace
