// Every fuzz target lives in this one program: each fuzz/<name>.cpp is built
// with its entry point renamed to qvr_fuzz_<name>, and the program runs the
// target its own name picks, fuzz_<name> being a link to it. One link of the
// whole engine instead of one per target keeps the sanitizer build quick,
// and every target is still run, reproduced and minimised on its own:
//   build/sanitize/fuzz/fuzz_<name> [libFuzzer flags] [corpus or input]
// libFuzzer re-runs the program under its own name for forks and merges, so
// the choice holds in its children too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// fuzz_target_list.inc is written by the build: one QVR_FUZZ_TARGET(name) a
// fuzz/<name>.cpp.
#define QVR_FUZZ_TARGET(name) extern "C" int qvr_fuzz_##name(const uint8_t* data, size_t size);
#include "fuzz_target_list.inc"
#undef QVR_FUZZ_TARGET

namespace {

using FuzzEntry = int (*)(const uint8_t* data, size_t size);

struct FuzzTarget {
  const char* name;
  FuzzEntry run;
};

constexpr FuzzTarget kFuzzTargets[] = {
#define QVR_FUZZ_TARGET(name) {#name, qvr_fuzz_##name},
#include "fuzz_target_list.inc"
#undef QVR_FUZZ_TARGET
};

constexpr char kLinkPrefix[] = "fuzz_";

FuzzEntry chosen_target = nullptr;

FuzzEntry TargetNamed(const char* program) {
  const char* slash = std::strrchr(program, '/');
  const char* base = slash ? slash + 1 : program;
  if (std::strncmp(base, kLinkPrefix, sizeof kLinkPrefix - 1) != 0) return nullptr;
  for (const FuzzTarget& target : kFuzzTargets)
    if (std::strcmp(base + sizeof kLinkPrefix - 1, target.name) == 0) return target.run;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* program = *argc > 0 ? (*argv)[0] : "";
  chosen_target = TargetNamed(program);
  if (!chosen_target) {
    std::fprintf(stderr, "%s: no fuzz target of that name; run it through one of the links:", program);
    for (const FuzzTarget& target : kFuzzTargets) std::fprintf(stderr, " %s%s", kLinkPrefix, target.name);
    std::fprintf(stderr, "\n");
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return chosen_target(data, size); }
