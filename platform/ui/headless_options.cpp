#include "platform/ui/headless_options.h"

#include <cstdlib>
#include <string_view>

namespace pf {

namespace {

// A positive decimal count; 0 for anything else.
uint64_t ParseCount(const char* text) {
  if (!text || !*text) return 0;
  uint64_t value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    if (value > (UINT64_MAX - 9) / 10) return 0;
    value = value * 10 + static_cast<uint64_t>(*p - '0');
  }
  return value;
}

}  // namespace

HeadlessOptions ParseHeadlessOptions(const char* (*get)(const char* name)) {
  HeadlessOptions options;
  const char* headless = get("QVR_HEADLESS");
  options.headless = headless && std::string_view(headless) == "1";
  options.quit_after_frames = ParseCount(get("QVR_QUIT_AFTER_FRAMES"));
  if (const char* answer = get("QVR_MSGBOX_ANSWER")) {
    const std::string_view a(answer);
    if (a == "yes" || a == "no" || a == "ok" || a == "cancel") options.msgbox_answer = answer;
  }
  options.click_every = ParseCount(get("QVR_CLICK_EVERY"));
  if (const char* dir = get("QVR_FRAME_DIR")) options.frame_dir = dir;
  const uint64_t every = ParseCount(get("QVR_FRAME_EVERY"));
  options.frame_every = every == 0 ? 1 : every;
  return options;
}

const HeadlessOptions& ProcessHeadlessOptions() {
  static const HeadlessOptions options = ParseHeadlessOptions([](const char* name) -> const char* {
    return std::getenv(name);
  });
  return options;
}

}  // namespace pf
