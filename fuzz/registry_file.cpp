// Any bytes as the user's registry file: a read either finds a value or says
// why not; a file that cannot be read is never written over; a write over a
// file that reads keeps the other values as they were and reads back the
// value it wrote, text or number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_scratch_file.h"
#include "platform/os/registry.h"

namespace {

struct Probe {
  const char* key;
  const char* name;
};
// The save-folder value the engine reads, names that differ only in case,
// and an empty key and name.
constexpr Probe kProbes[] = {
    {"Software\\qvrdebug\\game", "save"},
    {"SOFTWARE\\QVRDEBUG\\GAME", "Save"},
    {"a", "b"},
    {"", ""},
};
constexpr Probe kWritten = {"Software\\qvrdebug\\fuzz", "value"};
// Markup characters and a CP932 text ("セーブ") go in as text.
constexpr char kValue[] = "<&>\"\x83\x5A\x81\x5B\x83\x75]]>";

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool home_set = [] {
    setenv("XDG_CONFIG_HOME", qvrfuzz::ScratchFolder().c_str(), 1);
    std::filesystem::create_directories(qvrfuzz::ScratchFolder() + "/qvr");
    return true;
  }();
  (void)home_set;
  const std::string path = qvrfuzz::WriteScratch("qvr/registry.xml", data, size);

  pf::RegistryResult before[std::size(kProbes)];
  std::string values[std::size(kProbes)];
  for (size_t i = 0; i < std::size(kProbes); ++i) {
    before[i] = pf::ReadRegistryString(kProbes[i].key, kProbes[i].name, values[i]);
  }
  std::string ignored;
  const bool readable = pf::ReadRegistryString(kWritten.key, kWritten.name, ignored) != pf::RegistryResult::kFailed;
  for (const pf::RegistryResult r : before) {
    if ((r == pf::RegistryResult::kFailed) == readable) std::abort();  // one file, one verdict
  }

  const pf::RegistryResult wrote = pf::WriteRegistryString(kWritten.key, kWritten.name, kValue);
  if (!readable) {
    if (wrote != pf::RegistryResult::kFailed) std::abort();
    if (ReadBytes(path) != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
    return 0;
  }
  if (wrote != pf::RegistryResult::kOk) std::abort();
  std::string back;
  if (pf::ReadRegistryString(kWritten.key, kWritten.name, back) != pf::RegistryResult::kOk || back != kValue) {
    std::abort();
  }
  // A number beside the text: both kinds read back as written.
  uint32_t number = 0;
  if (pf::WriteRegistryDword(kWritten.key, "number", 0xFEDCBA98u) != pf::RegistryResult::kOk ||
      pf::ReadRegistryDword(kWritten.key, "number", number) != pf::RegistryResult::kOk || number != 0xFEDCBA98u ||
      pf::ReadRegistryString(kWritten.key, kWritten.name, back) != pf::RegistryResult::kOk || back != kValue) {
    std::abort();
  }
  for (size_t i = 0; i < std::size(kProbes); ++i) {
    std::string now;
    const pf::RegistryResult r = pf::ReadRegistryString(kProbes[i].key, kProbes[i].name, now);
    if (r != before[i] || (r == pf::RegistryResult::kOk && now != values[i])) std::abort();
  }
  return 0;
}
