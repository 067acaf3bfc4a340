// The rows of "システム情報" and the tooltips of the settings pages.
#include <gtest/gtest.h>

#include <string>

#include "tools/settings_tooltips.h"
#include "tools/system_info_rows.h"

namespace {

TEST(SystemInfoRows, ClockVendorAndColourTexts) {
  struct Clock {
    uint32_t mhz;
    const char* text;
  };
  for (const Clock& c : {Clock{2950, "2950MHz (3.0GHz)"}, Clock{2949, "2949MHz (2.9GHz)"},
                         Clock{999, "999MHz (1.0GHz)"}, Clock{0, "0MHz (0.0GHz)"}, Clock{1449, "1449MHz (1.4GHz)"}})
    EXPECT_EQ(qn::CpuClockText(c.mhz), c.text) << c.mhz;
  EXPECT_EQ(qn::CpuVendorText("GenuineIntel", "x"), "Intel");
  EXPECT_EQ(qn::CpuVendorText("AuthenticAMD", "x"), "AMD");
  EXPECT_EQ(qn::CpuVendorText("CentaurHauls", "Some CPU"), "Some CPU");
  EXPECT_EQ(qn::ColourDepthText(32), "32bit フルカラー");
  EXPECT_EQ(qn::ColourDepthText(24), "24bit フルカラー");
  EXPECT_EQ(qn::ColourDepthText(16), "16bit ハイカラー");
  EXPECT_EQ(qn::ColourDepthText(8), "8bit インデックスカラー");
  EXPECT_EQ(qn::ColourDepthText(15), "");
  EXPECT_EQ(qn::DriverVersionText(0x00060005, 0x00040003), "6.5.4.3");
}

TEST(SystemInfoRows, FourteenRowsInOrder) {
  qnSystemInfoFacts f;
  f.game_title = "Demo";
  f.game_major = 1;
  f.game_minor = 2;
  f.os_name = "Debian";
  f.os_version = "12";
  f.memory_available_bytes = 512u << 20;
  f.memory_total_bytes = 2048u << 20;
  f.screen_width = 800;
  f.screen_height = 600;
  f.screen_hz = 60;
  f.screen_bits = 32;
  const auto rows = qn::SystemInfoRows(f);
  ASSERT_EQ(rows.size(), 14u);
  EXPECT_EQ(rows[0].value_utf8, "Demo");
  EXPECT_EQ(rows[1].value_utf8, "1.2");
  EXPECT_EQ(rows[5].value_utf8, "Debian 12");
  EXPECT_EQ(rows[8].label_utf8, "空きメモリ／全メモリ");
  EXPECT_EQ(rows[8].value_utf8, "512MB / 2048MB");
  EXPECT_EQ(rows[11].value_utf8, "800 x 600 (60Hz)");
  EXPECT_EQ(rows[12].value_utf8, "32bit フルカラー");
}

TEST(SettingsTooltips, FoundByControlIdIncludingSharedIds) {
  std::string text;
  ASSERT_TRUE(qn::FindControlTooltip(1086, text));
  // The sound page's master edit and the message page's box share the id.
  EXPECT_EQ(text, "オートモード中に選択肢があった場合、オートモードを中断するかどうか設定します。");
  ASSERT_TRUE(qn::FindControlTooltip(1081, text));
  std::string bgm_edit;
  ASSERT_TRUE(qn::FindControlTooltip(1078, bgm_edit));
  EXPECT_EQ(text, bgm_edit);
  EXPECT_FALSE(qn::FindControlTooltip(1080, text));  // no entry: no tip
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(qn::FindControlTooltip(1112, text));
}

TEST(SettingsTooltips, EveryListedIdHasAText) {
  int found = 0;
  for (int32_t id = 1070; id <= 1310; ++id) {
    std::string text;
    if (qn::FindControlTooltip(id, text)) ++found;
  }
  EXPECT_EQ(found, 53);
}

}  // namespace
