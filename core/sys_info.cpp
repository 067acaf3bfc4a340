/*
 * Probes the machine and keeps the answers as fixed-layout records for accessors and the DDE link.
 * Both description classes take a probe object, or make one that reads the running system, and
 * fill their records during construction. The first object of each class claims a process-wide
 * atomic pointer. The processor clock comes later: a thread of its own measures it, GetCpuInfo
 * joins that thread, and callbacks queue behind the measurement. As DDE server, static providers
 * turn item names into shared buffers; the fetch methods load records from a peer.
 */
#include "core/sys_info.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "core/dde_link.h"
#include "core/shared_buffer.h"
#include "core/text_field.h"
#include "platform/gfx/direct3d.h"
#include "platform/os/text_codec.h"
#include "platform/ui/audio_devices.h"
#include "platform/ui/window.h"
#include "platform/ui/window_server.h"

namespace {

std::atomic<qnSysInfo*> g_sys_info{nullptr};
std::atomic<qnDXCaps*> g_dx_caps{nullptr};
constexpr uint32_t kD3dSdkVersion = 220;

// Outside texts (firmware, kernel, processor, audio names) are UTF-8 or
// ASCII; the records hold Shift-JIS, cut to their field.
template <size_t N>
void CopyOutsideText(char (&field)[N], std::string_view utf8) {
  qn::CopySjisBounded(field, N, pf::Utf8ToSjisLossy(utf8));
}

// Clips instead of wrapping: 8 GiB (8589934592) becomes 4294967295, where a plain cast would give
// 0.
uint32_t Saturate32(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

class RunningSystemProbe : public qnSystemProbe {
 public:
  bool HasCpuid() override { return pf::HasCpuid(); }
  pf::CpuidRegisters Cpuid(uint32_t function) override { return pf::Cpuid(function); }
  uint64_t ReadTimeStampCounter() override { return pf::ReadTimeStampCounter(); }
  int64_t PerformanceCounter() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  int64_t PerformanceFrequency() override { return 1000000000; }
  pf::KernelVersion KernelVersion() override { return pf::GetKernelVersion(); }
  bool MemoryAmounts(pf::MemoryAmounts& out) override { return pf::GetMemoryAmounts(out); }
  int ProcessorCount() override { return pf::GetProcessorCount(); }
  pf::CpuDescription CpuDescription() override { return pf::GetCpuDescription(); }
  std::string DmiText(const char* key) override { return pf::by_path::ReadDmiText(pf::kDefaultDmiRoot, key); }
};

class RunningDevice : public qnDeviceProbe {
 public:
  bool DeviceRecords(qnD3DAdapterIdentifier8& identifier, qnD3DCaps8& caps, qnD3DDisplayMode& current,
                     std::vector<qnD3DDisplayMode>& modes) override {
    pf::Direct3D8* d3d = pf::Direct3DCreate8(kD3dSdkVersion);
    if (!d3d) return false;
    d3d->GetAdapterIdentifier(0, 0, &identifier);
    d3d->GetAdapterDisplayMode(0, &current);
    d3d->GetDeviceCaps(0, pf::DeviceType::Hal, &caps);
    modes.clear();
    const uint32_t count = d3d->GetAdapterModeCount(0);
    for (uint32_t i = 0; i < count; ++i) {
      qnD3DDisplayMode mode{};
      if (pf::Succeeded(d3d->EnumAdapterModes(0, i, &mode))) modes.push_back(mode);
    }
    d3d->Release();
    return true;
  }
  std::vector<qnAudioDeviceEntry> AudioDevices() override {
    std::vector<qnAudioDeviceEntry> out;
    for (const pf::AudioDeviceName& d : pf::ListAudioOutputDevices()) {
      qnAudioDeviceEntry e{};
      CopyOutsideText(e.description, d.description_utf8);
      CopyOutsideText(e.module, d.module_utf8);
      out.push_back(e);
    }
    return out;
  }
};

// A shared buffer holding the bytes; 1 with it in *data.
int ProvideBytes(const void* bytes, size_t size, void** data, uint32_t* length) {
  // An empty record is refused rather than allocated, so an empty mode or audio list answers 0
  // while its count can still be fetched.
  if (size == 0 || size > UINT32_MAX) return 0;
  void* buffer = qn::AllocSharedBuffer(size);
  if (!buffer) return 0;
  std::memset(buffer, 0, size);
  if (bytes) std::memcpy(buffer, bytes, size);
  *data = buffer;
  *length = static_cast<uint32_t>(size);
  return 1;
}

// Reads a record as raw bytes straight into the variable, so both processes must agree on the
// layout and size of T.
template <typename T>
bool FetchRecord(qnDdeLink& link, const char* item, T& out) {
  return link.Request(&out, item, sizeof(T)) == 1;
}

// The largest counts a peer may announce: far above any real machine, small
// enough that the lists stay modest.
constexpr uint32_t kMaxPeerDisplayModes = 4096;
constexpr uint32_t kMaxPeerAudioDevices = 256;

// Server role: publish the service (already published counts too) and add
// the object's items in order; client role: open the conversation. 0 without a link.
int RegisterItems(int role, qnDdeProvider provider, void* object, std::initializer_list<const char*> items) {
  qnDdeLink* link = qnDdeLink::Instance();
  if (!link) return 0;
  if (role == kDdeRoleServer) {
    link->RegisterServer();
    for (const char* item : items) link->AddItem(provider, object, item);
  } else if (role == kDdeRoleClient) {
    link->Connect();
  }
  return 1;
}

}  // namespace

std::unique_ptr<qnSystemProbe> MakeSystemProbe() { return std::make_unique<RunningSystemProbe>(); }
std::unique_ptr<qnDeviceProbe> MakeDeviceProbe() { return std::make_unique<RunningDevice>(); }

void ClassifyOs(uint32_t platform, uint32_t major, uint32_t minor, uint32_t build, qnOsInfo& out) {
  out.major = major;
  out.minor = minor;
  out.build = build;
  const char* name = "OS Unknown...";
  uint32_t kind = 65535;
  if (platform == 0) {
    kind = 1;
    name = "";
  } else if (platform == 1) {
    // The 9x family packs its version into the build number.
    out.major = (build >> 24) & 0xFF;
    // Example: build 0x040A07CE gives major 4, minor 10 and build 1998.
    out.minor = (build >> 16) & 0xFF;
    out.build = build & 0xFFFF;
    // Tests the minor number the caller passed, not the one just unpacked into the record.
    switch (minor) {
      case 0: kind = 2, name = "Windows 95"; break;
      case 10: kind = 3, name = "Windows 98"; break;
      case 90: kind = 4, name = "Windows Me"; break;
      default: kind = 15, name = "Windows 9x"; break;
    }
  } else if (platform == 2) {
    // The tests run in order; what they miss, such as 5.2 or 6.1, ends as plain Windows NT, kind
    // 16.
    if (major == 3)
      kind = 32, name = "Windows NT 3.x";
    else if (major == 4)
      kind = 48, name = "Windows NT 4.x";
    else if (major == 5 && minor == 0)
      kind = 64, name = "Windows 2000";
    else if (major == 5 && minor == 1)
      kind = 80, name = "Windows XP";
    else if (major == 6 && minor == 0)
      kind = 96, name = "Windows Vista";
    else
      kind = 16, name = "Windows NT";
  }
  out.kind = kind;
  qn::CopySjisBounded(out.name, sizeof(out.name), name);
}

// ---- qnSysInfo ----

qnSysInfo::qnSysInfo(std::unique_ptr<qnSystemProbe> probe) {
  // A later object leaves at once: no probe, no DDE items, no thread, and records that stay zero.
  if (g_sys_info.load()) {
    clock_measured_ = true;  // nothing to measure: work for the clock runs at once
    return;
  }
  probe_ = probe ? std::move(probe) : MakeSystemProbe();
  RegisterDdeItems(dde_role_);
  Build(*probe_);
  qnSysInfo* expected = nullptr;
  // The exchange settles two objects built at the same time: the loser keeps its own records but
  // stays unregistered, so its destructor leaves the pointer alone.
  registered_ = g_sys_info.compare_exchange_strong(expected, this);
}

qnSysInfo::~qnSysInfo() {
  {
    // Work waiting for the clock was promised a measured one.
    std::lock_guard<std::mutex> lock(clock_work_mutex_);
    // Cancels only when nobody is queued. While a batch runs the queue may be empty too, but then
    // the measurement is over and the event stops nothing.
    if (clock_work_.empty()) clock_cancel_.Set();
  }
  // The thread uses this object's probe, processor record and queue, so it is joined before any of
  // them goes.
  WaitForClock();
  // The items carry this object's address, so they must leave the link before the memory does.
  if (qnDdeLink* link = qnDdeLink::Instance()) link->RemoveItemsOf(this);
  if (registered_) g_sys_info.store(nullptr);
}

qnSysInfo* qnSysInfo::Instance() { return g_sys_info.load(); }

void qnSysInfo::Build(qnSystemProbe& probe) {
  // The OS: this system is none of the table's platforms; the kernel gives
  // the numbers and the text.
  const pf::KernelVersion kernel = probe.KernelVersion();
  // Reads up to three dot-separated numbers from the release text: "6.8.0-45-generic" gives 6, 8,
  // 0, and "6.1-rc2" gives 6, 1, 0, because a number not followed by a dot ends the loop.
  uint32_t numbers[3] = {0, 0, 0};
  size_t at = 0;
  for (int i = 0; i < 3 && at < kernel.release.size(); ++i) {
    uint64_t n = 0;
    while (at < kernel.release.size() && kernel.release[at] >= '0' && kernel.release[at] <= '9') {
      // Clipping at each digit keeps a long run of digits from overflowing the 64-bit product.
      n = std::min<uint64_t>(n * 10 + static_cast<uint64_t>(kernel.release[at] - '0'), UINT32_MAX);
      ++at;
    }
    numbers[i] = static_cast<uint32_t>(n);
    if (at >= kernel.release.size() || kernel.release[at] != '.') break;
    ++at;
  }
  // Platform 3 matches no branch of ClassifyOs, so the numbers are kept as they are and the kind
  // becomes 65535.
  ClassifyOs(3, numbers[0], numbers[1], numbers[2], os_);
  std::string text = kernel.name;
  if (!kernel.release.empty()) text += (text.empty() ? "" : " ") + kernel.release;
  CopyOutsideText(os_.service_pack, text);

  dx_version_ = kDirectXVersion;
  qn::CopySjisBounded(dx_text_, sizeof(dx_text_), kDirectXVersionText);

  DetectCpu(probe);
  cpu_.processors = static_cast<uint32_t>(std::max(0, probe.ProcessorCount()));
  const pf::CpuDescription description = probe.CpuDescription();
  CopyOutsideText(cpu_.brand, description.model_name);
  cpu_.registry_mhz = description.mhz;
  // Started only after the other processor fields are filled: MeasureClock tests cpu_.cpuid, and
  // from here on the thread writes to and hands out the same record.
  StartClockMeasurement();

  pf::MemoryAmounts amounts;
  memory_.length = sizeof(memory_);
  if (probe.MemoryAmounts(amounts)) {
    memory_amounts_ = amounts;
    memory_.total_physical = Saturate32(amounts.total_physical);
    memory_.available_physical = Saturate32(amounts.available_physical);
    // The page file of the record is memory plus swap, as the system counted it.
    memory_.total_page_file = Saturate32(amounts.total_physical + amounts.total_swap);
    // Added in 64 bits and clipped afterwards: 3 GiB of memory plus 3 GiB of swap make 6 GiB,
    // stored as 4294967295.
    memory_.available_page_file = Saturate32(amounts.available_physical + amounts.available_swap);
    memory_.total_virtual = UINT32_MAX;
    memory_.available_virtual = UINT32_MAX;
    // The load is the used share in percent: with 8 GiB in total and 2 GiB available it is 100 -
    // 25 = 75. The test avoids a division by zero, and the min keeps the unsigned subtraction from
    // wrapping.
    if (amounts.total_physical > 0)
      memory_.memory_load = static_cast<uint32_t>(
          100 - std::min<uint64_t>(100, amounts.available_physical * 100 / amounts.total_physical));
  }

  CopyOutsideText(maker_, probe.DmiText("sys_vendor"));
  CopyOutsideText(model_, probe.DmiText("product_name"));
}

void qnSysInfo::DetectCpu(qnSystemProbe& probe) {
  if (!probe.HasCpuid()) {
    // Every processor this system runs on toggles the alignment-check flag.
    cpu_.type = 2;
    return;
  }
  cpu_.cpuid = 1;
  const pf::CpuidRegisters f0 = probe.Cpuid(0);
  // The vendor text comes in the order EBX, EDX, ECX, four characters each: "Genu", "ineI",
  // "ntel". The thirteenth byte ends it.
  std::memcpy(cpu_.vendor + 0, &f0.ebx, 4);
  std::memcpy(cpu_.vendor + 4, &f0.edx, 4);
  std::memcpy(cpu_.vendor + 8, &f0.ecx, 4);
  cpu_.vendor[12] = '\0';
  if (f0.eax >= 1) {
    const pf::CpuidRegisters f1 = probe.Cpuid(1);
    // Example: 0x000306A9 gives type 0, family 6, model 10, stepping 9. The extended family and
    // model bits higher up are not added in.
    cpu_.type = (f1.eax >> 12) & 3;
    cpu_.family = (f1.eax >> 8) & 15;
    cpu_.model = (f1.eax >> 4) & 15;
    cpu_.stepping = f1.eax & 15;
    cpu_.mmx = (f1.edx >> 23) & 1;
    cpu_.cmov = (f1.edx >> 15) & 1;
    cpu_.sse = (f1.edx >> 25) & 1;
  }
  // Function 0x80000000 answers the highest extended function the processor knows; 0x80000001 is
  // asked only when that covers it.
  if (probe.Cpuid(0x80000000).eax >= 0x80000001) cpu_.amd3dnow = (probe.Cpuid(0x80000001).edx >> 31) & 1;
}

void qnSysInfo::MeasureClock(qnSystemProbe& probe) {
  const int64_t frequency = probe.PerformanceFrequency();
  // This return and the two in the loop leave measured_mhz at its initial 0.
  if (!cpu_.cpuid || frequency <= 0) return;
  const int64_t start = probe.PerformanceCounter();
  const uint64_t tsc_start = probe.ReadTimeStampCounter();
  int64_t now = start;
  do {
    // The time-stamp counter runs on while this thread sleeps, so the
    // quarter second is slept through in short steps rather than spun: on a
    // machine with one free core a spinning measurement would halve the
    // start-up's share of it. The end of the object ends the measurement.
    if (pf::WaitForOne(clock_cancel_, kClockPollMs) == pf::kWaitObject0) return;
    const int64_t next = probe.PerformanceCounter();
    if (next < now) return;  // the counter ran backwards: no measurement
    now = next;
  } while (now - start < frequency / 4);
  const uint64_t cycles = probe.ReadTimeStampCounter() - tsc_start;
  // The sleeps overshoot the quarter second a little: scale by the time
  // that really passed.
  const double seconds = static_cast<double>(now - start) / static_cast<double>(frequency);
  // Example: 750000000 cycles in 0.25 s are 3000000000 per second, and divided by 1e6 that is 3000
  // MHz.
  cpu_.measured_mhz = Saturate32(static_cast<uint64_t>(static_cast<double>(cycles) / seconds / 1e6));
}

void qnSysInfo::StartClockMeasurement() {
  clock_thread_ = pf::Thread::Start([this] {
    MeasureClock(*probe_);
    // Runs even when the measurement was given up, so queued callers still get the record.
    RunClockWork();
    return 0u;
  });
  if (!clock_thread_.valid()) {  // no thread to spare: measure here
    MeasureClock(*probe_);
    RunClockWork();
  }
}

void qnSysInfo::RunClockWork() {
  for (;;) {
    std::vector<std::function<void(const qnCpuInfo&)>> batch;
    {
      std::lock_guard<std::mutex> lock(clock_work_mutex_);
      if (clock_work_.empty()) {
        // Set only when the queue is found empty under the same lock, so no work can slip in
        // between and be left behind.
        clock_measured_ = true;
        return;
      }
      // Taken out under the lock but run without it, so a callback may call WhenClockMeasured
      // itself: it finds the flag unset, joins the queue and is served by the next round.
      batch.swap(clock_work_);
    }
    for (auto& done : batch) done(cpu_);
  }
}

void qnSysInfo::WhenClockMeasured(std::function<void(const qnCpuInfo&)> done) {
  if (!done) return;
  {
    std::lock_guard<std::mutex> lock(clock_work_mutex_);
    if (!clock_measured_) {
      clock_work_.push_back(std::move(done));
      return;
    }
  }
  // Runs outside the lock. The flag was set under the mutex after the measuring thread's last
  // write to cpu_, so having read it as true makes the finished record visible here.
  done(cpu_);
}

void qnSysInfo::WaitForClock() const {
  // The first reader joins while holding the mutex, so others block here until the thread ends and
  // then find it closed. The measuring thread must not get here itself: it would wait for its own
  // end.
  std::lock_guard<std::mutex> lock(clock_mutex_);
  if (!clock_thread_.valid()) return;
  clock_thread_.Join();
  clock_thread_.Close();
}

const qnCpuInfo& qnSysInfo::GetCpuInfo() const {
  WaitForClock();
  return cpu_;
}

void qnSysInfo::CopyOsInfo(qnOsInfo* destination) const {
  if (destination) *destination = os_;
}

uint32_t qnSysInfo::GetDirectXVersion(char* text) const {
  if (text) std::memcpy(text, dx_text_, sizeof(dx_text_));
  return dx_version_;
}

int qnSysInfo::RegisterDdeItems(int role) {
  return RegisterItems(role, ItemProvider, this, {"QNCAPS_DDE_DXVER", "QNCAPS_DDE_DXSTR", "QNCAPS_DDE_CPU"});
}

int qnSysInfo::FetchFromDdePeer() {
  qnDdeLink* link = qnDdeLink::Instance();
  if (!link) return 0;
  WaitForClock();  // the peer's record replaces ours whole
  char text[sizeof(dx_text_)] = {};
  if (!FetchRecord(*link, "QNCAPS_DDE_DXVER", dx_version_) ||
      link->Request(text, "QNCAPS_DDE_DXSTR", sizeof(text)) != 1 || !FetchRecord(*link, "QNCAPS_DDE_CPU", cpu_))
    return 0;
  text[sizeof(text) - 1] = '\0';
  std::memcpy(dx_text_, text, sizeof(text));
  return 1;
}

int qnSysInfo::ItemProvider(void* object, const char* item, void** data, uint32_t* length) {
  const auto* self = static_cast<const qnSysInfo*>(object);
  if (!self || !item || !data || !length) return 0;
  const std::string_view name(item);
  if (name == "QNCAPS_DDE_DXVER") return ProvideBytes(&self->dx_version_, 4, data, length);
  if (name == "QNCAPS_DDE_DXSTR") {
    const size_t n = qn::FieldLength(self->dx_text_, sizeof(self->dx_text_));
    std::string bytes(self->dx_text_, n);
    // Two zero bytes follow the text, so a three-character version goes out as five bytes.
    bytes.append(2, '\0');
    return ProvideBytes(bytes.data(), bytes.size(), data, length);
  }
  if (name == "QNCAPS_DDE_CPU") {
    // Blocks until the measuring thread has ended, so the peer gets the record with the clock
    // filled in when it could be measured.
    const qnCpuInfo& cpu = self->GetCpuInfo();
    return ProvideBytes(&cpu, sizeof(cpu), data, length);
  }
  return 0;
}

// ---- qnDXCaps ----

qnDXCaps::qnDXCaps(std::unique_ptr<qnDeviceProbe> probe) {
  qnDXCaps* expected = nullptr;
  // Unlike a second qnSysInfo, a second object here still probes and fills its own records; it
  // only fails to become the one Instance returns.
  registered_ = g_dx_caps.compare_exchange_strong(expected, this);
  if (!probe) probe = MakeDeviceProbe();
  qnD3DAdapterIdentifier8 identifier{};
  qnD3DCaps8 caps{};
  qnD3DDisplayMode current{};
  std::vector<qnD3DDisplayMode> modes;
  // Filled through locals, so without an adapter the members stay zero and the mode list empty.
  // The audio devices are asked for either way.
  if (probe->DeviceRecords(identifier, caps, current, modes)) {
    identifier_ = identifier;
    caps_ = caps;
    current_ = current;
    modes_ = std::move(modes);
  }
  audio_ = probe->AudioDevices();
  RegisterDdeItems(dde_role_);
}

qnDXCaps::~qnDXCaps() {
  if (qnDdeLink* link = qnDdeLink::Instance()) link->RemoveItemsOf(this);
  if (registered_) g_dx_caps.store(nullptr);
}

qnDXCaps* qnDXCaps::Instance() { return g_dx_caps.load(); }

int qnDXCaps::RegisterDdeItems(int role) {
  return RegisterItems(role, ItemProvider, this,
                       {"qnDXCaps_D3DCAPS", "qnDXCaps_IDENTIFIER", "qnDXCaps_DispNum", "qnDXCaps_Display",
                        "qnDXCaps_DispNow", "qnDXCaps_AudioNum", "qnDXCaps_Audio"});
}

int qnDXCaps::FetchFromDdePeer() {
  qnDdeLink* link = qnDdeLink::Instance();
  if (!link) return 0;
  qnD3DCaps8 caps{};
  qnD3DAdapterIdentifier8 identifier{};
  qnD3DDisplayMode current{};
  uint32_t mode_count = 0, audio_count = 0;
  // The answers land in locals, and the members change only after the last request has succeeded,
  // so a failed fetch leaves them as they were. The announced count is checked before it sizes a
  // vector.
  if (!FetchRecord(*link, "qnDXCaps_D3DCAPS", caps) || !FetchRecord(*link, "qnDXCaps_IDENTIFIER", identifier) ||
      !FetchRecord(*link, "qnDXCaps_DispNum", mode_count) || mode_count > kMaxPeerDisplayModes)
    return 0;
  std::vector<qnD3DDisplayMode> modes(mode_count);
  // An empty list is not asked for: the serving side answers 0 for it, which would read as a
  // failure here.
  if ((mode_count > 0 && link->Request(modes.data(), "qnDXCaps_Display", mode_count * sizeof(qnD3DDisplayMode)) != 1) ||
      !FetchRecord(*link, "qnDXCaps_DispNow", current) || !FetchRecord(*link, "qnDXCaps_AudioNum", audio_count) ||
      audio_count > kMaxPeerAudioDevices)
    return 0;
  std::vector<qnAudioDeviceEntry> audio(audio_count);
  if (audio_count > 0 && link->Request(audio.data(), "qnDXCaps_Audio", audio_count * sizeof(qnAudioDeviceEntry)) != 1)
    return 0;
  caps_ = caps;
  identifier_ = identifier;
  modes_ = std::move(modes);
  current_ = current;
  audio_.insert(audio_.end(), audio.begin(), audio.end());
  return 1;
}

int qnDXCaps::ItemProvider(void* object, const char* item, void** data, uint32_t* length) {
  const auto* self = static_cast<const qnDXCaps*>(object);
  if (!self || !item || !data || !length) return 0;
  const std::string_view name(item);
  if (name == "qnDXCaps_D3DCAPS") return ProvideBytes(&self->caps_, sizeof(self->caps_), data, length);
  if (name == "qnDXCaps_IDENTIFIER") return ProvideBytes(&self->identifier_, sizeof(self->identifier_), data, length);
  if (name == "qnDXCaps_DispNum") {
    // The count is an item of its own because the peer needs it to size its request for the list.
    const uint32_t n = static_cast<uint32_t>(self->modes_.size());
    return ProvideBytes(&n, 4, data, length);
  }
  if (name == "qnDXCaps_Display")
    return ProvideBytes(self->modes_.data(), self->modes_.size() * sizeof(qnD3DDisplayMode), data, length);
  if (name == "qnDXCaps_DispNow") return ProvideBytes(&self->current_, sizeof(self->current_), data, length);
  if (name == "qnDXCaps_AudioNum") {
    const uint32_t n = static_cast<uint32_t>(self->audio_.size());
    return ProvideBytes(&n, 4, data, length);
  }
  if (name == "qnDXCaps_Audio")
    return ProvideBytes(self->audio_.data(), self->audio_.size() * sizeof(qnAudioDeviceEntry), data, length);
  return 0;
}

// Each destination may be null and is then skipped; without a window server the depth is given as
// 32 bits.
void GetDesktopDisplayMode(int* width, int* height, int* bits_per_pixel) {
  if (width) *width = pf::GetSystemMetrics(pf::SM_CXSCREEN);
  if (height) *height = pf::GetSystemMetrics(pf::SM_CYSCREEN);
  if (bits_per_pixel) {
    pf::WindowServer* server = pf::CurrentWindowServer();
    *bits_per_pixel = server ? server->ScreenBitsPerPixel() : 32;
  }
}
