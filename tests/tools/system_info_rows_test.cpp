// The rows of "システム情報" and the tooltips of the settings pages.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/sys_info.h"
#include "tests/support/sys_info_fakes.h"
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

// A machine with more memory than a 32-bit field holds (24,103 MB, 21,914
// MB of it free) shows both amounts whole, as the system counts them; the
// record the DDE link and scripts read keeps its clipped fields.
TEST(SystemInfoRows, MemoryBeyondFourGibibytesShowsWhole) {
  ASSERT_EQ(qnSysInfo::Instance(), nullptr) << "another test left the machine's description";
  auto* probe = qvrtest::FakeSystemProbe::Typical();
  probe->memory.total_physical = 24103ull << 20;
  probe->memory.available_physical = 21914ull << 20;
  qnSysInfo info{std::unique_ptr<qnSystemProbe>(probe)};
  ASSERT_EQ(qnSysInfo::Instance(), &info);
  const auto rows = qn::SystemInfoRows(qn::GatherSystemInfoFacts());
  ASSERT_EQ(rows.size(), 14u);
  EXPECT_EQ(rows[8].label_utf8, "空きメモリ／全メモリ");
  EXPECT_EQ(rows[8].value_utf8, "21914MB / 24103MB");
  EXPECT_EQ(info.GetMemoryStatus().total_physical, UINT32_MAX);
  EXPECT_EQ(info.GetMemoryStatus().available_physical, UINT32_MAX);
}

TEST(SettingsTooltips, EachPageExplainsItsOwnControls) {
  // The sound pages' master volume and the message pages' auto-mode boxes
  // share ids 1086 and 1088, and the screen-effect page's speed choice 1090:
  // each page's control shows what it does.
  constexpr char kMaster[] = "マスター音量を変更できます。";
  constexpr char kAutoAfterChoice[] = "オートモード中に選択肢があった場合、オートモードを中断するかどうか設定します。";
  struct Case {
    int32_t page, control;
    const char* tip;
  };
  const Case cases[] = {
      {1048, 1086, kMaster},
      {1054, 1086, kMaster},
      {1048, 1088, kMaster},
      {1054, 1090, kMaster},
      {1049, 1086, kAutoAfterChoice},
      {1055, 1086, kAutoAfterChoice},
      {1050, 1090, "画面演出の速度を標準にします。"},
      {1048, 1081, "BGMの音量を変更できます。"},
      {1048, 1078, "BGMの音量を変更できます。"},
  };
  for (const Case& c : cases) {
    std::string text;
    ASSERT_TRUE(qn::FindControlTooltip(c.page, c.control, text)) << c.page << " " << c.control;
    EXPECT_EQ(text, c.tip) << c.page << " " << c.control;
  }
  std::string text;
  EXPECT_FALSE(qn::FindControlTooltip(1049, 1080, text));  // no entry: no tip
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(qn::FindControlTooltip(1049, 1112, text));
  // A template nobody knows still finds the text by the control's id.
  ASSERT_TRUE(qn::FindControlTooltip(0, 1086, text));
  EXPECT_EQ(text, kAutoAfterChoice);
}

TEST(SettingsTooltips, EveryListedIdHasAText) {
  int found = 0;
  for (int32_t id = 1070; id <= 1310; ++id) {
    std::string text;
    if (qn::FindControlTooltip(0, id, text)) ++found;
  }
  EXPECT_EQ(found, 53);
}

}  // namespace
