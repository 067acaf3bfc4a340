/*
 * Builds a Shift-JIS text report, with CR LF line ends, from the system information, the device
 * information and the global settings, and writes it out as info.txt. The builders append to a
 * string the caller owns, so a whole file comes from running them one after another. The file
 * writers first take two strings, the text before and after the processor section, then put that
 * section between them and write the joined text in one go. The write happens at once or in a
 * callback that receives the measured clock. Missing system information or settings still give a
 * report, while missing device information stops the file writers.
 */
#include "core/system_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/memory_mib.h"
#include "core/sys_info.h"
#include "core/system_config.h"
#include "core/system_report_caps.h"
#include "core/text_field.h"
#include "core/util_version.h"
#include "platform/os/by_path_files.h"
#include "platform/os/console_note.h"
#include "platform/os/fs_info.h"
#include "platform/os/fs_path.h"
#include "platform/os/fs_whole_file.h"
#include "platform/os/text_codec.h"

namespace {

// Appends formatted text of any length.
void Append(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats twice: the first pass only measures, the second writes straight into the grown string.
// No argument may point into text itself, because the resize between the passes can move its
// storage.
void Append(std::string& text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // A va_list is used up by the call that reads it, so the second pass needs its own copy, taken
  // before the first pass runs.
  va_copy(again, args);
  // With no buffer and size 0, vsnprintf writes nothing and returns the length without the
  // terminator. A negative result means a formatting error and leaves the text as it was, as an
  // empty result does.
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    const size_t at = text.size();
    // The extra byte is for the terminator vsnprintf writes, and the second resize cuts it off
    // again. Appending "abc" to 10 bytes grows the text to 14 and leaves 13.
    text.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data() + at, static_cast<size_t>(n) + 1, format, again);
    text.resize(at + static_cast<size_t>(n));
  }
  // The copy has to be ended on both paths, also when the second pass was skipped.
  va_end(again);
}

// Shift-JIS of a fixed Japanese text of the report.
const std::string& Sjis(const char* utf8) {
  // The returned reference points at this one string per thread, so it holds only until the next
  // call on the same thread. One Append can therefore take only one Sjis text.
  thread_local std::string out;
  out = pf::Utf8ToSjisLossy(utf8);
  return out;
}

// The copy supplies the terminator that %s needs and a string_view does not promise. The temporary
// lives to the end of the full expression, so its c_str() is good inside the Append call that
// makes it and must not be kept.
std::string Field(std::string_view field) { return std::string(field); }

// The system part is written in three pieces so that info.txt can take the
// pieces around the processor section at once and that section, which needs
// the measured clock, once the measurement is done.
void AppendReportSystemHead(std::string& text) {
  const qnSettings* s = g_settings;
  // Without settings the title block and the program's own version line are left out, and the rest
  // of the section still appears.
  if (s) Append(text, "-- title --\r\n%s\r\n\r\n", Field(qn::FieldText(s->app_title)).c_str());
  qnVersionInfo version;
  const std::string program = pf::Utf8ToSjisLossy(pf::GetProgramPath());
  qn::ReadFileVersionInfo(program.c_str(), &version);
  Append(text, "-- system --\r\n%s version %s\r\n",
         qn::FieldText(version.texts[qnVersionInfo::kOriginalFilename]).data(),
         qn::FieldText(version.texts[qnVersionInfo::kFileVersion]).data());
  if (s)
    Append(text, "%s version %d.%d\r\n\r\n", Field(qn::FieldText(s->app_title)).c_str(), s->version_major,
           s->version_minor);

  const qnSysInfo* info = qnSysInfo::Instance();
  // Starting from zeros and empty strings keeps the section's layout when there is no system
  // information: the version then reads 0.0.0 and the maker and model are blank.
  qnOsInfo os{};
  const char* maker = "";
  const char* model = "";
  if (info) {
    info->CopyOsInfo(&os);
    maker = info->GetPcMaker();
    model = info->GetPcModel();
  }
  Append(text, "-- pc model info --\r\nManufacturer : %s\r\nModel : %s\r\n", maker, model);
  Append(text, "\r\n-- windows info --\r\n%s\r\n%s\r\nVersion : %d.%d.%d\r\n", Field(qn::FieldText(os.name)).c_str(),
         Field(qn::FieldText(os.service_pack)).c_str(), static_cast<int>(os.major), static_cast<int>(os.minor),
         static_cast<int>(os.build));
}

// Takes the processor data as an argument instead of asking qnSysInfo, so that a callback can pass
// in values that were not known when the other pieces were built.
void AppendReportCpuSection(std::string& text, const qnCpuInfo& cpu) {
  Append(text, "\r\n-- cpu info --\r\n%s\r\n%s\r\n", Field(qn::FieldText(cpu.brand)).c_str(),
         Field(qn::FieldText(cpu.vendor)).c_str());
  // The clock line gives the registry value first and the measured one in brackets, as in "clock :
  // 3000MHz (2995MHz)".
  Append(text, "type : %d\r\nfamily.model.stepping : %d.%d.%d\r\nnumber : %d\r\nclock : %dMHz (%dMHz)\r\n",
         static_cast<int>(cpu.type), static_cast<int>(cpu.family), static_cast<int>(cpu.model),
         static_cast<int>(cpu.stepping), static_cast<int>(cpu.processors), static_cast<int>(cpu.registry_mhz),
         static_cast<int>(cpu.measured_mhz));
  Append(text, "cpuid : %d\r\nmmx : %d\r\ncmov : %d\r\nSSE : %d\r\n3DNow! : %d\r\n", static_cast<int>(cpu.cpuid),
         static_cast<int>(cpu.mmx), static_cast<int>(cpu.cmov), static_cast<int>(cpu.sse),
         static_cast<int>(cpu.amd3dnow));
}

// Holds nothing that depends on the measured clock, which is what lets it be built ahead of the
// processor section.
void AppendReportSystemTail(std::string& text) {
  const qnSysInfo* info = qnSysInfo::Instance();
  pf::MemoryAmounts memory{};
  char dx_text[128] = {};
  if (info) {
    memory = info->GetMemoryAmounts();
    info->GetDirectXVersion(dx_text);
  }
  // The "virtual" amounts are memory plus swap, as the system counted them.
  Append(text, "\r\n-- memory info --\r\n");
  Append(text, "%s : %llu MB\r\n", Sjis("全物理メモリ").c_str(), qn::WholeMiB(memory.total_physical));
  Append(text, "%s : %llu MB\r\n", Sjis("空き物理メモリ").c_str(), qn::WholeMiB(memory.available_physical));
  // Memory and swap are added first and converted once: 8192 MB of memory with 2048 MB of swap
  // gives 10240 MB.
  Append(text, "%s : %llu MB\r\n", Sjis("全仮想メモリ").c_str(),
         qn::WholeMiB(memory.total_physical + memory.total_swap));
  Append(text, "%s : %llu MB\r\n", Sjis("空き仮想メモリ").c_str(),
         qn::WholeMiB(memory.available_physical + memory.available_swap));
  Append(text, "\r\n-- DirectX info --\r\nVersion : %s\r\n\r\n", Field(qn::FieldText(dx_text)).c_str());
}

// info.txt as it stands now, split around the processor section.
struct InfoFileTextParts {
  std::string before_cpu;
  // Holds the device and settings reports too, after the rest of the system part.
  std::string after_cpu;
};

// Takes a snapshot: settings changed after this call do not reach the file, even when the write
// waits for the clock.
InfoFileTextParts BuildInfoFileTextParts() {
  InfoFileTextParts parts;
  // This assigns rather than appends, so it has to come before the system head is added to the
  // same string.
  parts.before_cpu = pf::Utf8ToSjisLossy(
      "■■ システム情報 ■■\r\n\r\n Eメールでサポートを受ける時は、このファイルを添付してください。\r\n\r\n\r\n");
  AppendReportSystemHead(parts.before_cpu);
  // The tail comes first here because it follows the processor section directly, the same order
  // BuildSystemReport uses.
  AppendReportSystemTail(parts.after_cpu);
  BuildDeviceReport(parts.after_cpu);
  BuildConfigReport(parts.after_cpu);
  return parts;
}

// Where info.txt goes: a file the player chose, by its path, or a name
// beneath a folder (the save folder's base), never by a path.
struct InfoFileTarget {
  std::string chosen_path;  // set: the player's file
  // Read only when chosen_path is empty.
  std::string base, below;
};

// Joins the two pieces around a freshly made processor section. The parts are copied, not changed,
// so a shared constant set of parts can be passed in.
int WriteInfoFileText(const InfoFileTarget& target, const InfoFileTextParts& parts, const qnCpuInfo& cpu) {
  std::string text = parts.before_cpu;
  AppendReportCpuSection(text, cpu);
  text += parts.after_cpu;
  // An empty chosen_path is what selects the write beneath the base folder. A caller with a
  // player's file must therefore have a non-empty path by now.
  const pf::WholeFileResult written = target.chosen_path.empty()
                                          ? pf::WriteWholeFileBeneath(target.base, target.below, text)
                                          : pf::by_path::WriteWholeFileAtomically(target.chosen_path, text);
  return written == pf::WholeFileResult::kOk ? 1 : 0;
}

int WriteInfoFileNow(const InfoFileTarget& target) {
  // Checked before any text is built, so a missing device leaves an existing file untouched.
  if (!qnDXCaps::Instance()) return 0;
  const qnSysInfo* info = qnSysInfo::Instance();
  return WriteInfoFileText(target, BuildInfoFileTextParts(), info ? info->GetCpuInfo() : qnCpuInfo{});
}

}  // namespace

size_t BuildSystemReport(std::string& text) {
  // Remembering the old size lets the caller pass a string that already has content: only the
  // bytes added here are counted.
  const size_t start = text.size();
  AppendReportSystemHead(text);
  const qnSysInfo* info = qnSysInfo::Instance();
  AppendReportCpuSection(text, info ? info->GetCpuInfo() : qnCpuInfo{});
  AppendReportSystemTail(text);
  return text.size() - start;
}

// Without device information the headings and single values still appear, filled from
// value-initialized structures, while the display mode and audio lists stay empty.
size_t BuildDeviceReport(std::string& text) {
  const size_t start = text.size();
  const qnDXCaps* dx = qnDXCaps::Instance();
  qnD3DAdapterIdentifier8 id{};
  qnD3DDisplayMode now{};
  qnD3DCaps8 caps{};
  if (dx) {
    id = dx->identifier();
    now = dx->current_mode();
    caps = dx->caps();
  }
  // The driver file's own version: files other than our program carry none.
  qnVersionInfo driver_version;
  const std::string driver = Field(qn::FieldText(id.Driver));
  qn::ReadFileVersionInfo(driver.c_str(), &driver_version);
  const uint16_t* v = driver_version.file_version;  // least significant first
  // The four parts are stored lowest first, so they are printed from index 3 down: {7167, 10, 14,
  // 4} reads as [4.14.10.7167].
  Append(text, "\r\n-- display driver info --\r\nDriver : %s [%d.%d.%d.%d]\r\n", driver.c_str(), v[3], v[2], v[1],
         v[0]);
  Append(text, "Description : %s\r\n", Field(qn::FieldText(id.Description)).c_str());
  // Each 32-bit half packs two 16-bit numbers, the more significant one on top. A high part of
  // 0x0004000E gives Product 4 and Version 14, and a low part of 0x000A1BFF gives SubVersion 10
  // and Build 7167.
  Append(text, "Product : %d\r\nVersion : %d\r\nSubVersion : %d\r\nBuild : %d\r\n",
         static_cast<int>(id.DriverVersionHighPart >> 16), static_cast<int>(id.DriverVersionHighPart & 0xFFFF),
         static_cast<int>(id.DriverVersionLowPart >> 16), static_cast<int>(id.DriverVersionLowPart & 0xFFFF));
  Append(text, "VendorId : %08x\r\nDeviceId : %08x\r\nSubSysId : %08x\r\nRevision : %08x\r\n", id.VendorId, id.DeviceId,
         id.SubSysId, id.Revision);
  uint32_t data1 = 0, data4 = 0;
  uint16_t data2 = 0, data3 = 0;
  // Copying the bytes avoids reading the identifier through a pointer of another type or
  // alignment. The pieces start at bytes 0, 4, 6 and 8; bytes 12 to 15 are not printed.
  std::memcpy(&data1, id.DeviceIdentifier, 4);
  std::memcpy(&data2, id.DeviceIdentifier + 4, 2);
  std::memcpy(&data3, id.DeviceIdentifier + 6, 2);
  std::memcpy(&data4, id.DeviceIdentifier + 8, 4);  // the first four of the last eight bytes, little-endian
  // The two 16-bit pieces are widened for %08x, so 0x11CF shows as 000011cf.
  Append(text, "DeviceIdentifier : %08x:%08x:%08x:%08x\r\n", data1, static_cast<uint32_t>(data2),
         static_cast<uint32_t>(data3), data4);
  Append(text, "WHQLLevel : %08x\r\n", id.WhqlLevel);

  Append(text, "\r\n-- now display info --\r\nWidth  : %d\r\nHeight : %d\r\nRate   : %d\r\nFormat : %s\r\n",
         static_cast<int>(now.Width), static_cast<int>(now.Height), static_cast<int>(now.RefreshRate),
         D3dFormatName(now.Format));
  Append(text, "\r\n-- device caps info (Direct3D8) --\r\n");
  AppendCapsReport(caps, text);
  Append(text, "\r\n-- display mode --\r\n");
  if (dx) {
    for (const qnD3DDisplayMode& m : dx->display_modes())
      Append(text, "%d x %d (%d) [%s]\r\n", static_cast<int>(m.Width), static_cast<int>(m.Height),
             static_cast<int>(m.RefreshRate), D3dFormatName(m.Format));
  }
  Append(text, "\r\n-- audio device info --\r\n");
  if (dx) {
    int i = 0;
    for (const qnAudioDeviceEntry& e : dx->audio_devices()) {
      // The same index, counted from 0, stands on both lines so that a description can be matched
      // with its module.
      Append(text, "device(%d) : %s\r\nmodule(%d) : %s\r\n", i, Field(qn::FieldText(e.description)).c_str(), i,
             Field(qn::FieldText(e.module)).c_str());
      ++i;
    }
  }
  return text.size() - start;
}

size_t BuildConfigReport(std::string& text) {
  const size_t start = text.size();
  Append(text, "\r\n-- config --\r\n");
  const qnSettings* s = g_settings;
  // The early return still counts what was added: 16 bytes of heading and 13 of "not found" with
  // its line ends make 29.
  if (!s) {
    Append(text, "not found\r\n\r\n");
    return text.size() - start;
  }
  // Labels and values are matched by position alone. The format check catches a wrong number or
  // type of arguments, but not two swapped integers, so a new setting must go at the same place in
  // both lists.
  Append(text,
         "texture bpp : %d\r\ntexture filter min : %d\r\ntexture filter mag : %d\r\nuse dither : %d\r\n"
         "use 3d sound : %d\r\nuse sticky : %d\r\nuse camouflage : %d\r\nuse gdi cap : %d\r\n"
         "32bit Zbuffer : %d\r\nuse Zbuffer : %d\r\nout info : %d\r\nuse file cache : %d\r\n"
         "enable drag wnd : %d\r\nstartup screen : %d\r\nfull screen : %d\r\nscreen bpp : %d\r\n",
         s->texture_bpp, s->texture_filter_min, s->texture_filter_mag, s->texture_dither, s->sound_use3d,
         s->sound_sticky, s->general_camouflage, s->depend_gdi_cap, s->depend_z32, s->depend_use_z, s->window_out_info,
         s->etc_cache, s->etc_dragwnd, s->window_mode, s->window_fullscreen, s->window_bpp);
  Append(text, "font : %s\r\n", Field(qn::FieldText(s->font_face)).c_str());
  // The shadow all around the glyphs is the one the settings page offers first.
  Append(text,
         "font shadow : %d\r\nfont bold : %d\r\nuse proportional : %d\r\nwidth : %d\r\nheight : %d\r\n"
         "img cache : %d\r\nenable dual core : %d\r\ndisable movie : %d\r\nmax back buffer : %d\r\n",
         s->font_shadow_around, s->font_bold, s->font_proportional, s->cur_width, s->cur_height, s->app_imgcache,
         s->app_dualcore, s->etc_disablemovie, s->max_rendertargets);
  Append(text,
         "\r\n-- 3D --\r\nuse hardware TnL : %d\r\nuse back buffer : %d\r\nuse light : %d\r\n"
         "use wait vsync : %d\r\nuse antialias : %d\r\nbackbuffer max suze : %d\r\n",
         s->d3d_hardtnl, s->d3d_backbuffer, s->d3d_light, s->d3d_vsync, s->d3d_antialias, s->backbuffer_max_size);
  const qnSoundSettings& sound = s->sound;
  Append(text, "\r\n-- voice --\r\nvol bgm : %d\r\nvol se : %d\r\nvol voice : %d\r\nvol play : %d\r\n",
         sound.vol_eff_bgm, sound.vol_eff_se, sound.vol_eff_voice, sound.vol_eff_play);
  // The bound is written out here rather than taken from the array, so voices must hold at least
  // 32 entries. Each one gives a play line and a master line.
  for (int i = 0; i < 32; ++i)
    Append(text, "play %d : %d\r\nmaster %d : %d\r\n", i, sound.voices[i].play, i, sound.voices[i].mastervol);
  Append(text, "cont : %d\r\n", sound.cont_voice);
  const qnMessageSettings& m = s->message;
  Append(text,
         "\r\n-- message --\r\nspeed : %d\r\nauto p : %d\r\nauto base : %d\r\nauto CHAR : %d\r\n"
         "continue auto : %d\r\nwait pcm : %d\r\n",
         m.speed, m.auto_p, m.base, m.char_, m.cont, m.waitpcm);
  const qnEffectSettings& e = s->effect;
  Append(text,
         "\r\n-- effect --\r\nspeed : %d\r\nauto cursor : %d\r\nauto cursor hide : %d\r\n"
         "auto cursor hide spd : %d\r\ndramatic : %d\r\n",
         e.speed, e.auto_c, e.auto_cd, e.auto_cds, e.dramatic);
  // The colour is padded to eight hex digits so that a zero top byte stays visible: 0x00FF0000
  // prints in full.
  Append(text, "\r\n-- window --\r\nargb : 0x%08x\r\ndrag : %d\r\ndisp : %d\r\n", s->game.wndcolor, s->game.enabledrag,
         s->game.drawwnd);
  return text.size() - start;
}

int WriteSystemInfoFile(const char* path) {
  InfoFileTarget target;
  // The null test has to come first, as it keeps a null path away from ResolveGamePath. A path
  // that does not resolve ends here with nothing built or written.
  if (!path || !pf::ResolveGamePath(path, target.chosen_path)) return 0;
  return WriteInfoFileNow(target);
}

int WriteSystemInfoFileBeneath(const std::string& base, const std::string& below) {
  // The empty first member is what makes WriteInfoFileText write beneath the base.
  return WriteInfoFileNow(InfoFileTarget{std::string(), base, below});
}

int WriteSystemInfoFileBeneathOnceMeasured(const std::string& base, const std::string& below) {
  // An empty name is refused up front, because a failure inside the later callback can no longer
  // change the return value.
  if (!qnDXCaps::Instance() || below.empty()) return 0;
  const InfoFileTarget target{std::string(), base, below};
  // Shared ownership keeps the text alive after this function returns, and copies of the callback
  // share one text instead of duplicating it.
  auto parts = std::make_shared<const InfoFileTextParts>(BuildInfoFileTextParts());
  qnSysInfo* info = qnSysInfo::Instance();
  // With no system information there is no measurement to wait for, so the file is written now and
  // the caller gets the real result.
  if (!info) return WriteInfoFileText(target, *parts, qnCpuInfo{});
  // Target and parts are captured by value because the callback may run after these locals are
  // gone.
  info->WhenClockMeasured([target, parts](const qnCpuInfo& cpu) {
    if (!WriteInfoFileText(target, *parts, cpu))
      pf::ConsoleNote("info.txt could not be written to %s/%s", target.base.c_str(), target.below.c_str());
  });
  // Reports that the text was handed over, not that the file exists: a failed write shows only as
  // the console note.
  return 1;
}

// The result is a string literal and never null, so it can go straight to %s and needs no freeing.
const char* D3dFormatName(uint32_t format) {
  struct Name {
    uint32_t code;
    const char* name;
  };
  // The codes are distinct and searched one by one, so the order of the entries does not affect
  // the result.
  static constexpr Name kNames[] = {{20, "R8G8B8"},   {21, "A8R8G8B8"},    {22, "X8R8G8B8"},     {23, "R5G6B5"},
                                    {24, "X1R5G5B5"}, {25, "A1R5G5B5"},    {26, "A4R4G4B4"},     {27, "R3G3B2"},
                                    {28, "A8"},       {29, "A8R3G3B2"},    {30, "X4R4G4B4"},     {40, "A8P8"},
                                    {41, "P8"},       {50, "L8"},          {51, "A8L8"},         {52, "A4L4"},
                                    {60, "V8U8"},     {61, "L6V5U5"},      {62, "X8L8V8U8"},     {63, "Q8W8V8U8"},
                                    {64, "V16U16"},   {65, "W11V11U10"},   {70, "D16_LOCKABLE"}, {71, "D32"},
                                    {73, "D15S1"},    {75, "D24S8"},       {77, "D24X8"},        {79, "D24X4S4"},
                                    {80, "D16"},      {100, "VERTEXDATA"}, {101, "INDEX16"},     {102, "INDEX32"}};
  for (const Name& n : kNames)
    if (n.code == format) return n.name;
  // Four-character codes, first character in the low byte.
  for (const char* code : {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "YUY2", "UYVY"}) {
    // The casts to uint8_t keep a signed char from spreading its sign into the upper bytes. "DXT1"
    // is 44 58 54 31 in hex, which gives 0x31545844.
    const uint32_t value = static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
                           static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8 |
                           static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16 |
                           static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
    if (value == format) return code;
  }
  return "unknown";
}
