/*
 * Answers questions about the machine from three kinds of source: processor instructions, system
 * calls and small kernel text files. For memory and processor text, a reader loads the file whole
 * and hands it to a separate parser, so the parsers also work on text from elsewhere. Both parsers
 * walk the lines through one shared helper and pick out the keys they know. Nothing is kept
 * between calls, so each call asks the system again, and a source that fails yields empty, zero or
 * fallback values.
 */
#include "platform/os/system_probe.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define QVR_HAVE_CPUID 1
#endif

namespace pf {

namespace {

// Reads up to `limit` bytes rather than asking for the size first, since files under /proc report
// a size of 0. A shorter file ends the read early, and gcount() then gives the length to keep.
std::string ReadSmallFile(const std::string& path, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text(limit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(limit));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Calls `line` with (key, value) for each "key : value" line.
template <typename F>
void ForEachKeyValue(std::string_view text, F line) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view l = text.substr(0, end);
    // The last line may lack its newline; the rest then becomes empty, which ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t colon = l.find(':');
    if (colon == std::string_view::npos) continue;
    // Only the first colon splits, so a value may hold more of them. The views point into the
    // caller's text, and a false from `line` ends the walk.
    if (!line(Trim(l.substr(0, colon)), Trim(l.substr(colon + 1)))) return;
  }
}

uint64_t LeadingNumber(std::string_view s) {
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    // Up to this bound n * 10 + 9 still fits in 64 bits; above it the result saturates instead of
    // wrapping.
    if (n > (UINT64_MAX - 9) / 10) return UINT64_MAX;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return n;
}

// The unit is skipped because the number ends at the first non-digit: "16384 kB" gives 16384 *
// 1024 = 16777216. A saturated number stays saturated.
uint64_t KiloBytes(std::string_view value) {
  const uint64_t kb = LeadingNumber(value);
  return kb > UINT64_MAX / 1024 ? UINT64_MAX : kb * 1024;
}

}  // namespace

bool HasCpuid() {
#ifdef QVR_HAVE_CPUID
  return __get_cpuid_max(0, nullptr) != 0;
#else
  return false;
#endif
}

CpuidRegisters Cpuid(uint32_t function) {
  CpuidRegisters r;
#ifdef QVR_HAVE_CPUID
  __cpuid(function, r.eax, r.ebx, r.ecx, r.edx);
#else
  (void)function;
#endif
  return r;
}

uint64_t ReadTimeStampCounter() {
#ifdef QVR_HAVE_CPUID
  unsigned a, b, c, d;
  __cpuid(0, a, b, c, d);  // serialise: earlier instructions finish first
  return __rdtsc();
#else
  return 0;
#endif
}

KernelVersion GetKernelVersion() {
  KernelVersion v;
  utsname u{};
  if (uname(&u) == 0) {
    v.name = u.sysname;
    v.release = u.release;
  }
  return v;
}

bool ParseMemInfo(std::string_view text, MemoryAmounts& out) {
  out = MemoryAmounts{};
  bool have_total = false, have_available = false;
  uint64_t free = 0;
  ForEachKeyValue(text, [&](std::string_view key, std::string_view value) {
    if (key == "MemTotal") {
      out.total_physical = KiloBytes(value);
      have_total = true;
    } else if (key == "MemAvailable") {
      out.available_physical = KiloBytes(value);
      have_available = true;
    } else if (key == "MemFree") {
      free = KiloBytes(value);
    } else if (key == "SwapTotal") {
      out.total_swap = KiloBytes(value);
    } else if (key == "SwapFree") {
      out.available_swap = KiloBytes(value);
    }
    return true;
  });
  // Decided after the walk, so the order of the lines does not matter.
  if (!have_available) out.available_physical = free;  // kernels before 3.14
  return have_total;
}

bool GetMemoryAmounts(MemoryAmounts& out) { return ParseMemInfo(ReadSmallFile("/proc/meminfo", 64 * 1024), out); }

int GetProcessorCount() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 on failure; callers get at least 1.
  return n > 0 ? static_cast<int>(n) : 1;
}

CpuDescription ParseCpuInfo(std::string_view text) {
  CpuDescription d;
  bool have_name = false, have_mhz = false;
  ForEachKeyValue(text, [&](std::string_view key, std::string_view value) {
    if (key == "model name" && !have_name) {
      d.model_name = std::string(value);
      have_name = true;
    } else if (key == "cpu MHz" && !have_mhz) {
      // Stops at the decimal point: "2400.123" gives 2400.
      const uint64_t mhz = LeadingNumber(value);
      d.mhz = mhz > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(mhz);
      have_mhz = true;
    }
    // Ends the walk once both are found, leaving the other processors' entries unread.
    return !(have_name && have_mhz);
  });
  return d;
}

CpuDescription GetCpuDescription() { return ParseCpuInfo(ReadSmallFile("/proc/cpuinfo", 256 * 1024)); }

std::string by_path::ReadDmiText(const std::string& dmi_root, std::string_view key) {
  // The key must be a single file name: "../x" returns empty before any file is opened.
  if (key.empty() || key.find('/') != std::string_view::npos || key.find("..") != std::string_view::npos) return {};
  return std::string(Trim(ReadSmallFile(dmi_root + "/" + std::string(key), 4096)));
}

}  // namespace pf
