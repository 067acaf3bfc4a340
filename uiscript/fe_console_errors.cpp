/*
 * Turns a script's error lines into console notes: Print is the callback, and Take decides whether
 * a line is new, closes the list or is dropped.
 */
#include "uiscript/fe_console_errors.h"

#include <string_view>

#include "platform/os/console_note.h"
#include "platform/os/text_codec.h"

namespace qn::fe {

std::optional<std::string> ConsoleErrors::Take(const char* message) {
  if (!message || capped_ || printed_.count(message)) return std::nullopt;
  const std::string head =
      script_.empty() ? "qvr: UI script: " : "qvr: UI script \"" + pf::SjisToUtf8Lossy(script_) + "\": ";
  // With 32 messages printed, the 33rd different one is replaced by the closing line, and capped_
  // silences every later call.
  if (printed_.size() == kMaxConsoleErrors) {
    capped_ = true;
    return head + "further errors are left out";
  }
  printed_.insert(message);
  return head + pf::SjisToUtf8Lossy(message);
}

void ConsoleErrors::Print(void* context, const char* message) {
  if (const std::optional<std::string> line = static_cast<ConsoleErrors*>(context)->Take(message)) {
    // Take's line begins with the console's "qvr: ", which the note adds.
    pf::WriteConsoleNote(std::string_view(*line).substr(std::string_view("qvr: ").size()));
  }
}

}  // namespace qn::fe
