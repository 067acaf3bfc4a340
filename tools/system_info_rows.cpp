/*
 * Turns the gathered facts into label and value pairs in UTF-8. SystemInfoRows fixes the order and
 * passes numbers through the small text functions above it, which depend on nothing but their
 * arguments.
 */
#include "tools/system_info_rows.h"

#include <cstdio>

#include "core/memory_mib.h"

namespace qn {
namespace {

// The arguments reach snprintf unchanged, so each must match its format specifier in type and
// size. Results longer than 255 bytes are cut.
template <typename... Args>
std::string FormatRowText(const char* format, Args... args) {
  char text[256];
  std::snprintf(text, sizeof(text), format, args...);
  return text;
}

}  // namespace

// A vendor id other than these two, including an empty one, shows the brand text instead.
std::string CpuVendorText(const std::string& vendor, const std::string& brand) {
  if (vendor == "GenuineIntel") return "Intel";
  if (vendor == "AuthenticAMD") return "AMD";
  return brand;
}

std::string CpuClockText(uint32_t mhz) {
  // Rounded to the nearest tenth of a GHz.
  const uint32_t rounded = mhz + 50;
  // The added 50 serves only the GHz part: 3449 gives 3499 and shows 3.4, while 3450 gives 3500
  // and shows 3.5.
  return FormatRowText("%uMHz (%u.%uGHz)", mhz, rounded / 1000, (rounded % 1000) / 100);
}

std::string ColourDepthText(int bits) {
  switch (bits) {
    case 32: return "32bit フルカラー";
    case 24: return "24bit フルカラー";
    case 16: return "16bit ハイカラー";
    case 8: return "8bit インデックスカラー";
    // An unlisted depth leaves the value empty, but its row is still shown.
    default: return "";
  }
}

std::string DriverVersionText(uint32_t high, uint32_t low) {
  // Each 32-bit part holds two 16-bit numbers, upper half first: 0x0006000E and 0x000A0FA0 give
  // "6.14.10.4000".
  return FormatRowText("%u.%u.%u.%u", high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF);
}

std::vector<qnSystemInfoRow> SystemInfoRows(const qnSystemInfoFacts& f) {
  return {
      {"ゲームタイトル", f.game_title},
      {"ゲームバージョン", FormatRowText("%d.%d", f.game_major, f.game_minor)},
      {"システムバージョン", f.system_version},
      {"ＰＣメーカー名", f.pc_maker},
      {"ＰＣモデル名", f.pc_model},
      {"ＯＳ", f.os_name + " " + f.os_version},
      {"ＣＰＵメーカー", CpuVendorText(f.cpu_vendor, f.cpu_brand)},
      {"ＣＰＵクロック(測定値)", CpuClockText(f.cpu_mhz)},
      {"空きメモリ／全メモリ",
       FormatRowText("%lluMB / %lluMB", WholeMiB(f.memory_available_bytes), WholeMiB(f.memory_total_bytes))},
      {"ビデオカード", f.video_card},
      {"ビデオドライババージョン", DriverVersionText(f.driver_high, f.driver_low)},
      {"画面解像度", FormatRowText("%d x %d (%dHz)", f.screen_width, f.screen_height, f.screen_hz)},
      {"画面色数", ColourDepthText(f.screen_bits)},
      {"DirectX バージョン", f.directx_text},
  };
}

}  // namespace qn
