// The two process-wide descriptions of the machine: qnSysInfo (operating
// system, processor, memory, DirectX version, maker and model) and qnDXCaps
// (the device's capabilities and identifier, display modes, audio devices).
// Both are built once on the user-interface thread and only read afterwards;
// both publish their records as items of the DDE link.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/sys_info_records.h"
#include "platform/os/sync.h"
#include "platform/os/system_probe.h"
#include "platform/os/thread.h"

// What the machine reports; the default reads the running system, tests
// give fixed answers.
class qnSystemProbe {
 public:
  virtual ~qnSystemProbe() = default;
  virtual bool HasCpuid() = 0;
  virtual pf::CpuidRegisters Cpuid(uint32_t function) = 0;
  virtual uint64_t ReadTimeStampCounter() = 0;
  // A monotonic counter and its ticks per second (0: no counter).
  virtual int64_t PerformanceCounter() = 0;
  virtual int64_t PerformanceFrequency() = 0;
  virtual pf::KernelVersion KernelVersion() = 0;
  virtual bool MemoryAmounts(pf::MemoryAmounts& out) = 0;
  virtual int ProcessorCount() = 0;
  virtual pf::CpuDescription CpuDescription() = 0;
  virtual std::string DmiText(const char* key) = 0;
};
std::unique_ptr<qnSystemProbe> MakeSystemProbe();

// The version of the Direct3D 8 shaped device layer: 8.1.
inline constexpr uint32_t kDirectXVersion = 0x00080100;
inline constexpr const char* kDirectXVersionText = "8.1";

// OS kind and name from a version query: platform 0 Win32s, 1 the 9x
// family, 2 NT, anything else unknown (this system).
void ClassifyOs(uint32_t platform, uint32_t major, uint32_t minor, uint32_t build, qnOsInfo& out);

class qnSysInfo {
 public:
  // Builds the description unless the process-wide object exists (it then
  // stays empty and unregistered). The processor clock takes a quarter of a
  // second to measure, so it is measured on a thread of its own and only the
  // readers of the processor record wait for it.
  explicit qnSysInfo(std::unique_ptr<qnSystemProbe> probe = nullptr);
  ~qnSysInfo();
  qnSysInfo(const qnSysInfo&) = delete;
  qnSysInfo& operator=(const qnSysInfo&) = delete;

  static qnSysInfo* Instance();

  void CopyOsInfo(qnOsInfo* destination) const;
  // The version number; copies the text (128 bytes) when given a destination.
  uint32_t GetDirectXVersion(char* text) const;
  // Waits for the clock measurement when it still runs.
  const qnCpuInfo& GetCpuInfo() const;
  // Hands the processor record to `done` once the clock is measured: at once
  // on the caller's thread when it is, else on the measuring thread right
  // after the measurement, so a caller on the start path never waits for it.
  // The object's end lets a measurement with such work waiting finish (it
  // stops one without) and waits for the work; `done` must not call back
  // into the object's waiting readers (GetCpuInfo).
  void WhenClockMeasured(std::function<void(const qnCpuInfo&)> done);
  // The record as the DDE link and scripts read it: each amount clipped to
  // its 32-bit field.
  const qnMemoryStatus& GetMemoryStatus() const { return memory_; }
  // The amounts whole, for what the player reads (a machine has long had
  // more than the 4 GiB a field holds).
  const pf::MemoryAmounts& GetMemoryAmounts() const { return memory_amounts_; }
  const char* GetPcMaker() const { return maker_; }
  const char* GetPcModel() const { return model_; }
  const qnOsInfo& os() const { return os_; }

  int RegisterDdeItems(int role);
  // The records from another process's link (client role): 1 when all came.
  int FetchFromDdePeer();

  // The exact bytes of the object's items.
  static int ItemProvider(void* object, const char* item, void** data, uint32_t* length);

 private:
  void Build(qnSystemProbe& probe);
  void DetectCpu(qnSystemProbe& probe);
  void MeasureClock(qnSystemProbe& probe);
  void StartClockMeasurement();
  // On the measuring thread after the measurement: hands the record to the
  // work waiting for it, then marks the clock measured.
  void RunClockWork();
  void WaitForClock() const;

  bool registered_ = false;
  qnOsInfo os_{};
  uint32_t dx_version_ = 0;
  char dx_text_[128] = {};
  qnCpuInfo cpu_{};
  qnMemoryStatus memory_{};
  pf::MemoryAmounts memory_amounts_{};
  char maker_[256] = {};
  char model_[256] = {};
  int dde_role_ = 1;  // always the server
  // The measuring thread reads the probe and writes cpu_.measured_mhz only;
  // both stay untouched by anyone else until it is joined.
  std::unique_ptr<qnSystemProbe> probe_;
  mutable std::mutex clock_mutex_;
  mutable pf::Thread clock_thread_;
  // Set when the object goes: a measurement still running stops at once.
  pf::Event clock_cancel_{true};
  // Work waiting for the clock, and whether the measurement has ended;
  // both under clock_work_mutex_.
  std::mutex clock_work_mutex_;
  std::vector<std::function<void(const qnCpuInfo&)>> clock_work_;
  bool clock_measured_ = false;
  static constexpr uint32_t kClockPollMs = 5;
};

// What the device layer reports; the default asks the Direct3D 8 shaped
// adapter and the desktop's sound devices.
class qnDeviceProbe {
 public:
  virtual ~qnDeviceProbe() = default;
  // False when the adapter cannot be made: no records, no display modes.
  virtual bool DeviceRecords(qnD3DAdapterIdentifier8& identifier, qnD3DCaps8& caps, qnD3DDisplayMode& current,
                             std::vector<qnD3DDisplayMode>& modes) = 0;
  virtual std::vector<qnAudioDeviceEntry> AudioDevices() = 0;
};
std::unique_ptr<qnDeviceProbe> MakeDeviceProbe();

class qnDXCaps {
 public:
  explicit qnDXCaps(std::unique_ptr<qnDeviceProbe> probe = nullptr);
  ~qnDXCaps();
  qnDXCaps(const qnDXCaps&) = delete;
  qnDXCaps& operator=(const qnDXCaps&) = delete;

  static qnDXCaps* Instance();

  const qnD3DCaps8& caps() const { return caps_; }
  const qnD3DAdapterIdentifier8& identifier() const { return identifier_; }
  const std::vector<qnD3DDisplayMode>& display_modes() const { return modes_; }
  const qnD3DDisplayMode& current_mode() const { return current_; }
  const std::vector<qnAudioDeviceEntry>& audio_devices() const { return audio_; }

  int RegisterDdeItems(int role);
  int FetchFromDdePeer();
  static int ItemProvider(void* object, const char* item, void** data, uint32_t* length);

 private:
  bool registered_ = false;
  qnD3DCaps8 caps_{};
  qnD3DAdapterIdentifier8 identifier_{};
  std::vector<qnD3DDisplayMode> modes_;
  qnD3DDisplayMode current_{};
  std::vector<qnAudioDeviceEntry> audio_;
  int dde_role_ = 1;  // always the server
};

// The desktop's size and bits per pixel (bytes per pixel x 8).
void GetDesktopDisplayMode(int* width, int* height, int* bits_per_pixel);
