/*
 * Turns a set of environment variables into one options structure. ParseHeadlessOptions fetches
 * each by name through a lookup function, so it can be fed from something other than the
 * environment; ProcessHeadlessOptions feeds it getenv and keeps the result. Numbers go through
 * ParseCount, whose 0 stands for both unset and malformed, and the list variables are cut up entry
 * by entry.
 */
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
    // Checked before multiplying, so value * 10 + 9 always fits. The largest count accepted is
    // 18446744073709551609; anything above gives 0 instead of wrapping.
    if (value > (UINT64_MAX - 9) / 10) return 0;
    value = value * 10 + static_cast<uint64_t>(*p - '0');
  }
  return value;
}

// Window places are far below this.
constexpr uint64_t kMaxClickCoordinate = 65535;

}  // namespace

HeadlessOptions ParseHeadlessOptions(const char* (*get)(const char* name)) {
  HeadlessOptions options;
  const char* headless = get("QVR_HEADLESS");
  options.headless = headless && std::string_view(headless) == "1";
  options.quit_after_frames = ParseCount(get("QVR_QUIT_AFTER_FRAMES"));
  if (const char* answer = get("QVR_MSGBOX_ANSWER")) {
    const std::string_view a(answer);
    // Any other word, or a different case, leaves the answer empty.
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
      // Without a comma, substr(0, npos) takes all that is left and `rest` becomes empty, which
      // ends the loop. "120:5,300:7" gives "120:5", then "300:7".
      const std::string entry(rest.substr(0, comma));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      const size_t colon = entry.find(':');
      if (colon == std::string::npos) continue;
      const uint64_t frame = ParseCount(entry.substr(0, colon).c_str());
      const uint64_t command = ParseCount(entry.substr(colon + 1).c_str());
      // The command is stored in 16 bits: without the limit 70000 would turn into 4464.
      if (frame != 0 && command != 0 && command <= 0xFFFF) {
        options.menu_picks.emplace_back(frame, static_cast<uint16_t>(command));
      }
    }
  }
  if (const char* clicks = get("QVR_CLICK_AT")) {
    // "N:x,y" entries split at ';'; a malformed one is skipped.
    std::string_view rest(clicks);
    while (!rest.empty()) {
      const size_t semicolon = rest.find(';');
      const std::string entry(rest.substr(0, semicolon));
      rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
      const size_t colon = entry.find(':');
      // Searched from the colon on, so a comma ahead of it is not taken for the separator and
      // "5,3:7" is skipped.
      const size_t comma = entry.find(',', colon == std::string::npos ? 0 : colon);
      if (colon == std::string::npos || comma == std::string::npos) continue;
      const uint64_t frame = ParseCount(entry.substr(0, colon).c_str());
      const std::string x = entry.substr(colon + 1, comma - colon - 1), y = entry.substr(comma + 1);
      const uint64_t px = ParseCount(x.c_str()), py = ParseCount(y.c_str());
      // ParseCount reads "0" as 0 like a malformed number: a place may be 0.
      const bool x_ok = x == "0" || (px != 0 && px <= kMaxClickCoordinate);
      // Only the exact text "0" counts as zero; "00" is refused.
      const bool y_ok = y == "0" || (py != 0 && py <= kMaxClickCoordinate);
      if (frame != 0 && x_ok && y_ok) options.placed_clicks.push_back({frame, int(px), int(py)});
    }
  }
  return options;
}

const HeadlessOptions& ProcessHeadlessOptions() {
  // Initialised once, even with several threads calling; later changes to the environment are not
  // seen.
  static const HeadlessOptions options =
      ParseHeadlessOptions([](const char* name) -> const char* { return std::getenv(name); });
  return options;
}

}  // namespace pf
