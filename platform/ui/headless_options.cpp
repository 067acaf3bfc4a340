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
  if (const char* answer = get("QVR_DIALOG_ANSWER")) options.dialog_answer = answer;
  if (const char* picks = get("QVR_MENU_PICK")) {
    // A malformed entry is skipped; the others stand.
    std::string_view rest(picks);
    while (!rest.empty()) {
      const size_t comma = rest.find(',');
      const std::string entry(rest.substr(0, comma));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      const size_t colon = entry.find(':');
      if (colon == std::string::npos) continue;
      const uint64_t frame = ParseCount(entry.substr(0, colon).c_str());
      const uint64_t command = ParseCount(entry.substr(colon + 1).c_str());
      if (frame != 0 && command != 0 && command <= 0xFFFF) {
        options.menu_picks.emplace_back(frame, static_cast<uint16_t>(command));
      }
    }
  }
  return options;
}

const HeadlessOptions& ProcessHeadlessOptions() {
  static const HeadlessOptions options =
      ParseHeadlessOptions([](const char* name) -> const char* { return std::getenv(name); });
  return options;
}

}  // namespace pf
