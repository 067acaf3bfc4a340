// The fourteen rows of "システム情報" (the dialog and the settings sheet's
// first page), made from the facts gathered about the game and the machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct qnSystemInfoFacts {
  // Every text in UTF-8.
  std::string game_title;
  int game_major = 0;
  int game_minor = 0;
  std::string system_version;  // the engine's version text
  std::string pc_maker;
  std::string pc_model;
  std::string os_name;
  std::string os_version;
  std::string cpu_vendor;  // the processor's vendor id ("GenuineIntel")
  std::string cpu_brand;
  uint32_t cpu_mhz = 0;
  uint64_t memory_available_bytes = 0;
  uint64_t memory_total_bytes = 0;
  std::string video_card;
  uint32_t driver_high = 0;  // the driver version's two 32-bit parts
  uint32_t driver_low = 0;
  int screen_width = 0;
  int screen_height = 0;
  int screen_hz = 0;
  int screen_bits = 0;
  std::string directx_text;
};

struct qnSystemInfoRow {
  std::string label_utf8;
  std::string value_utf8;
};

namespace qn {

std::string CpuVendorText(const std::string& vendor, const std::string& brand);
std::string CpuClockText(uint32_t mhz);  // 2950 -> "2950MHz (3.0GHz)"
std::string ColourDepthText(int bits);
std::string DriverVersionText(uint32_t high, uint32_t low);
std::vector<qnSystemInfoRow> SystemInfoRows(const qnSystemInfoFacts& facts);
// The facts of this machine and game, from the system information and the settings.
qnSystemInfoFacts GatherSystemInfoFacts();

}  // namespace qn
