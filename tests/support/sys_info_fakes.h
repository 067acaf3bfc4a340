// Fixed machines for the system-information tests: a processor, kernel,
// memory and firmware with known answers, a device with known records, and a
// display whose modes and answers the test sets.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "core/sys_info.h"
#include "platform/os/sync.h"
#include "platform/ui/display_modes.h"

namespace qvrtest {

class FakeSystemProbe : public qnSystemProbe {
 public:
  bool has_cpuid = true;
  std::map<uint32_t, pf::CpuidRegisters> cpuid;
  // The counter advances by frequency / 8 per read and the time-stamp counter
  // by cycles_per_read per read.
  int64_t frequency = 1000000;
  int64_t counter = 0;
  bool counter_backwards = false;
  // When set, each counter read waits for the gate, so the clock measurement
  // cannot finish before the test opens it; a gate left shut for 5 s opens
  // by itself and marks gate_expired (a hang becomes a failure).
  pf::Event* counter_gate = nullptr;
  std::atomic<bool> gate_expired{false};
  // The counter stands still for this many reads; when they run out before
  // the measurement was stopped, *stall_ran_out is set.
  int stalled_reads = 0;
  std::atomic<bool>* stall_ran_out = nullptr;
  uint64_t tsc = 0;
  uint64_t cycles_per_read = 0;
  pf::KernelVersion kernel{"Linux", "6.1.0-18-amd64"};
  pf::MemoryAmounts memory{};
  bool has_memory = true;
  int processors = 4;
  pf::CpuDescription description{"Test CPU @ 3.00GHz", 2999};
  std::map<std::string, std::string> dmi;

  // A processor reporting "GenuineTestCPU"-style vendor text and a signature.
  static FakeSystemProbe* Typical();

  bool HasCpuid() override { return has_cpuid; }
  pf::CpuidRegisters Cpuid(uint32_t function) override;
  uint64_t ReadTimeStampCounter() override { return tsc += cycles_per_read; }
  int64_t PerformanceCounter() override;
  int64_t PerformanceFrequency() override { return frequency; }
  pf::KernelVersion KernelVersion() override { return kernel; }
  bool MemoryAmounts(pf::MemoryAmounts& out) override {
    out = memory;
    return has_memory;
  }
  int ProcessorCount() override { return processors; }
  pf::CpuDescription CpuDescription() override { return description; }
  std::string DmiText(const char* key) override;
};

class FakeDeviceProbe : public qnDeviceProbe {
 public:
  bool has_device = true;
  qnD3DAdapterIdentifier8 identifier{};
  qnD3DCaps8 caps{};
  std::vector<qnD3DDisplayMode> modes;
  qnD3DDisplayMode current{};
  std::vector<qnAudioDeviceEntry> audio;

  // One adapter, a few capabilities, two modes and one audio device.
  static FakeDeviceProbe* Typical();

  bool DeviceRecords(qnD3DAdapterIdentifier8& id, qnD3DCaps8& c, qnD3DDisplayMode& now,
                     std::vector<qnD3DDisplayMode>& list) override {
    if (!has_device) return false;
    id = identifier;
    c = caps;
    now = current;
    list = modes;
    return true;
  }
  std::vector<qnAudioDeviceEntry> AudioDevices() override { return audio; }
};

// A display that offers the given modes, starts at `desktop`, and records
// every mode request. Installed while it lives.
class FakeDisplay : public pf::DisplayBackend {
 public:
  explicit FakeDisplay(pf::DisplayModeInfo desktop, std::vector<pf::DisplayModeInfo> modes = {});
  ~FakeDisplay() override;

  struct Request {
    int32_t width, height, bpp, refresh_rate;
  };
  std::vector<Request> requests;
  bool refuse = false;
  int restores = 0;

  std::vector<pf::DisplayModeInfo> ListModes() override { return modes_; }
  pf::DisplayModeInfo CurrentMode() override { return current_; }
  bool SetMode(int32_t width, int32_t height, int32_t bpp, int32_t refresh_rate) override;
  bool RestoreDesktopMode() override;

 private:
  pf::DisplayModeInfo desktop_;
  pf::DisplayModeInfo current_;
  std::vector<pf::DisplayModeInfo> modes_;
};

}  // namespace qvrtest
