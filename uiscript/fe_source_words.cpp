// Words of a line, string-variable expansion and error lines.
#include <cstdarg>
#include <cstring>

#include "script/string_variables.h"
#include "uiscript/fe_format.h"
#include "uiscript/fe_messages.h"
#include "uiscript/fe_script_source.h"

namespace {

void EmptyWord(char* destination, size_t capacity) {
  if (capacity > 0) destination[0] = '\0';
  if (capacity > 1) destination[1] = '\0';
}

}  // namespace

bool qnFEScriptSource::Expand(const char* text, char* destination, size_t capacity) const {
  // Two bytes more than the caller holds show whether the expansion was cut:
  // a cut result always reaches past the caller's room.
  std::string wide(capacity + 2, '\0');
  str_vars_->ExpandRefs(text, wide.data(), wide.size());
  const size_t length = std::strlen(wide.c_str());
  if (length + 2 > capacity) return false;
  std::memcpy(destination, wide.data(), length);
  destination[length] = '\0';
  destination[length + 1] = '\0';
  return true;
}

int qnFEScriptSource::GetWord(const char* text, int32_t k, char* destination, size_t capacity) const {
  if (!destination || capacity < 2) return 0;
  EmptyWord(destination, capacity);
  if (!text || k < 0) return 0;
  const char* p = text;
  for (int32_t i = 0; i < k; ++i) {
    while (*p && *p != ' ') ++p;
    if (!*p) return 0;
    ++p;
  }
  if (!*p) return 0;
  const char* end = p;
  while (*end && *end != ' ') ++end;
  const size_t length = static_cast<size_t>(end - p);
  if (length + 2 > capacity) {
    ReportError(qn::fe_message::kWordTooLong, text);
    return 0;
  }
  std::memcpy(destination, p, length);
  destination[length] = '\0';
  destination[length + 1] = '\0';
  return 1;
}

int qnFEScriptSource::GetWordExpanded(const char* text, int32_t k, char* destination, size_t capacity) const {
  if (!GetWord(text, k, destination, capacity)) return 0;
  if (!str_vars_) return 1;
  const std::string word(destination);
  if (Expand(word.c_str(), destination, capacity)) return 1;
  EmptyWord(destination, capacity);
  ReportError(qn::fe_message::kWordTooLong, text);
  return 0;
}

int32_t qnFEScriptSource::OffsetAfterTwoWords(const char* text) {
  if (!text) return -1;
  int spaces = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == ' ' && ++spaces == 2) return static_cast<int32_t>(p + 1 - text);
  }
  return -1;
}

void qnFEScriptSource::ReportAt(const qnFELineInfo* at, const std::string& message) const {
  if (!error_callback_) return;
  std::string line;
  if (at) {
    const std::string file(at->file, strnlen(at->file, sizeof at->file));
    line = qn::fe::FormatMessage("%s (%d) : %s", file.c_str(), at->line, message.c_str());
  } else {
    line = qn::fe::FormatMessage("[NO FILE] (?) : %s", message.c_str());
  }
  error_callback_(error_context_, line.c_str());
}

void qnFEScriptSource::ReportError(const char* format, ...) const {
  if (!error_callback_) return;
  va_list args;
  va_start(args, format);
  const std::string message = qn::fe::FormatMessageV(format, args);
  va_end(args);
  error_callback_(error_context_, message.c_str());
}

void qnFEScriptSource::ReportLineError(int32_t line, const char* format, ...) const {
  if (!error_callback_) return;
  va_list args;
  va_start(args, format);
  const std::string message = qn::fe::FormatMessageV(format, args);
  va_end(args);
  ReportAt(LineInfo(line), message);
}
