/*
 * Collects the facts for the system information rows from the settings, the program file's version
 * data, the system information objects and the desktop mode. Shift-JIS texts are turned into UTF-8
 * on the way in. A source that is absent is skipped and its facts keep their defaults, so the rows
 * can still be made.
 */
#include <string>

#include "core/sys_info.h"
#include "core/system_config.h"
#include "core/text_field.h"
#include "core/util_version.h"
#include "platform/os/fs_info.h"
#include "platform/os/text_codec.h"
#include "tools/system_info_rows.h"

namespace qn {
namespace {

// Taking the field as an array reference lets its size N travel with it to FieldText.
template <size_t N>
std::string Utf8(const char (&field)[N]) {
  return pf::SjisToUtf8Lossy(std::string(FieldText(field)));
}

}  // namespace

qnSystemInfoFacts GatherSystemInfoFacts() {
  qnSystemInfoFacts f;
  if (const qnSettings* s = g_settings) {
    f.game_title = Utf8(s->app_title);
    f.game_major = s->version_major;
    f.game_minor = s->version_minor;
  }
  qnVersionInfo version;
  // GetProgramPath's UTF-8 text is converted because this call is given a Shift-JIS path.
  ReadFileVersionInfo(pf::Utf8ToSjisLossy(pf::GetProgramPath()).c_str(), &version);
  f.system_version = Utf8(version.texts[qnVersionInfo::kFileVersion]);
  if (const qnSysInfo* info = qnSysInfo::Instance()) {
    qnOsInfo os{};
    info->CopyOsInfo(&os);
    f.os_name = Utf8(os.name);
    f.os_version = Utf8(os.service_pack);
    const qnCpuInfo& cpu = info->GetCpuInfo();
    // Kept as stored, because CpuVendorText compares it with plain ASCII vendor ids.
    f.cpu_vendor = std::string(FieldText(cpu.vendor));
    f.cpu_brand = Utf8(cpu.brand);
    f.cpu_mhz = cpu.measured_mhz;
    f.memory_available_bytes = info->GetMemoryAmounts().available_physical;
    f.memory_total_bytes = info->GetMemoryAmounts().total_physical;
    f.pc_maker = pf::SjisToUtf8Lossy(info->GetPcMaker());
    f.pc_model = pf::SjisToUtf8Lossy(info->GetPcModel());
    // Zeroed first, so the text is empty if nothing is written to it.
    char dx[128] = {};
    info->GetDirectXVersion(dx);
    f.directx_text = Utf8(dx);
  }
  if (const qnDXCaps* dx = qnDXCaps::Instance()) {
    const qnD3DAdapterIdentifier8& id = dx->identifier();
    f.video_card = Utf8(id.Description);
    f.driver_high = id.DriverVersionHighPart;
    f.driver_low = id.DriverVersionLowPart;
    f.screen_hz = static_cast<int>(dx->current_mode().RefreshRate);
  }
  GetDesktopDisplayMode(&f.screen_width, &f.screen_height, &f.screen_bits);
  return f;
}

}  // namespace qn
