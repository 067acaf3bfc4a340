// What the machine reports about itself: processor identification, the
// time-stamp counter, the kernel's name and release, memory, the number of
// processors and the firmware's maker and model texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pf {

struct CpuidRegisters {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// False on a processor without the identification instruction (or another
// architecture); the registers are then zero.
bool HasCpuid();
CpuidRegisters Cpuid(uint32_t function);
// The time-stamp counter, serialised before the read; 0 where there is none.
uint64_t ReadTimeStampCounter();

// The kernel's name ("Linux") and release ("6.1.0-18-amd64"); empty when unknown.
struct KernelVersion {
  std::string name;
  std::string release;
};
KernelVersion GetKernelVersion();

// Bytes of physical memory and of swap, total and available.
struct MemoryAmounts {
  uint64_t total_physical = 0;
  uint64_t available_physical = 0;
  uint64_t total_swap = 0;
  uint64_t available_swap = 0;
};
// The text of /proc/meminfo read into the amounts (kB lines); false when
// MemTotal is missing.
bool ParseMemInfo(std::string_view text, MemoryAmounts& out);
bool GetMemoryAmounts(MemoryAmounts& out);

int GetProcessorCount();

// From the text of /proc/cpuinfo: the first "model name" and the first
// "cpu MHz" (truncated to whole MHz, 0 when missing).
struct CpuDescription {
  std::string model_name;
  uint32_t mhz = 0;
};
CpuDescription ParseCpuInfo(std::string_view text);
CpuDescription GetCpuDescription();

// A firmware text of the machine, such as "sys_vendor" or "product_name",
// from <dmi_root>/<key> (normally /sys/class/dmi/id), without its line end;
// empty when missing. At most 4 KiB is read. The root is a path the file is
// read by.
namespace by_path {
std::string ReadDmiText(const std::string& dmi_root, std::string_view key);
}  // namespace by_path
inline constexpr const char* kDefaultDmiRoot = "/sys/class/dmi/id";

}  // namespace pf
