// Words of a line, string-variable expansion and error lines.
#include <cstdarg>
#include <cstring>
#include <string>

#include "script/string_variables.h"
#include "uiscript/fe_error_texts.h"
#include "uiscript/fe_format.h"
#include "uiscript/fe_script_source.h"

namespace {

// Words here end in two zero bytes, so an empty one needs both where there is room.
void EmptyWord(char* destination, size_t capacity) {
  if (capacity > 0) destination[0] = '\0';
  if (capacity > 1) destination[1] = '\0';
}

}  // namespace

// Needs str_vars_ to be set; callers test it first. On false the destination is left as it was.
bool qnFEScriptSource::Expand(const char* text, char* destination, size_t capacity) const {
  // Two bytes more than the caller holds show whether the expansion was cut:
  // a cut result always reaches past the caller's room. The engine's own
  // buffers expand on the stack: a zero-filled buffer for every word made a
  // line's words cost its buffer size each, whatever their length.
  char stack[qn::kFEWordSize + 2];
  std::string heap;
  char* wide = stack;
  if (capacity + 2 > sizeof stack) {
    heap.assign(capacity + 2, '\0');
    wide = heap.data();
  }
  wide[0] = '\0';
  str_vars_->ExpandRefs(text, wide, capacity + 2);
  const size_t length = strnlen(wide, capacity + 2);
  // The text needs room for two closing zeros: with a capacity of 8, six characters fit and seven
  // are refused.
  if (length + 2 > capacity) return false;
  std::memcpy(destination, wide, length);
  destination[length] = '\0';
  destination[length + 1] = '\0';
  return true;
}

// Returns the offset of the space or terminator that ends the word, or npos after reporting a word
// that doesn't fit. The start must lie inside the text.
size_t qnFEScriptSource::CopyWordAt(const char* text, size_t start, char* destination, size_t capacity) const {
  const char* p = text + start;
  const char* end = p;
  while (*end && *end != ' ') ++end;
  const size_t length = static_cast<size_t>(end - p);
  if (length + 2 > capacity) {
    ReportError(qn::fe_message::kWordTooLong, qn::fe::Quote(text).c_str());
    return std::string::npos;
  }
  std::memcpy(destination, p, length);
  destination[length] = '\0';
  destination[length + 1] = '\0';
  return static_cast<size_t>(end - text);
}

// Each single space separates, so in "a  b" word 1 is empty yet found, and word 2 is "b". A
// trailing space starts no further word.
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
  return CopyWordAt(text, static_cast<size_t>(p - text), destination, capacity) != std::string::npos ? 1 : 0;
}

bool qnFEScriptSource::ExpandWord(const char* text, char* destination, size_t capacity) const {
  // A word without a '$' holds no reference: it is its own expansion.
  if (!str_vars_ || !std::strchr(destination, '$')) return true;
  // The destination is both input and output, so the word is copied before Expand writes over it.
  const std::string word(destination);
  if (Expand(word.c_str(), destination, capacity)) return true;
  EmptyWord(destination, capacity);
  ReportError(qn::fe_message::kWordTooLong, qn::fe::Quote(text).c_str());
  return false;
}

int qnFEScriptSource::GetWordExpanded(const char* text, int32_t k, char* destination, size_t capacity) const {
  if (!GetWord(text, k, destination, capacity)) return 0;
  return ExpandWord(text, destination, capacity) ? 1 : 0;
}

// A cursor saves counting from the start for each word: over "if on off" it goes 0, 3, 6, 9. It
// moves only on success, so a loop has to stop at the first 0 or it would read the same word
// again.
int qnFEScriptSource::NextWordExpanded(const char* text, size_t* at, char* destination, size_t capacity) const {
  if (!destination || capacity < 2) return 0;
  EmptyWord(destination, capacity);
  if (!text || !at || !text[*at]) return 0;
  const size_t end = CopyWordAt(text, *at, destination, capacity);
  if (end == std::string::npos) return 0;
  if (!ExpandWord(text, destination, capacity)) return 0;
  *at = text[end] == ' ' ? end + 1 : end;
  return 1;
}

// For "if a b" the result is 5, where the rest of the line begins. With fewer than two spaces it
// is -1.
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
    // The length is bounded by the field's size, so a name that fills it needs no terminator.
    const std::string file(at->file, strnlen(at->file, sizeof at->file));
    line = qn::fe::FormatMessage("%s (%d) : %s", file.c_str(), at->line, message.c_str());
  } else {
    line = qn::fe::FormatMessage("[NO FILE] (?) : %s", message.c_str());
  }
  error_callback_(error_context_, line.c_str());
}

// Sends the bare message without file or line. With no callback set, the formatting is skipped
// too.
void qnFEScriptSource::ReportError(const char* format, ...) const {
  if (!error_callback_) return;
  va_list args;
  va_start(args, format);
  const std::string message = qn::fe::FormatMessageV(format, args);
  va_end(args);
  error_callback_(error_context_, message.c_str());
}

// An index outside the script gives null line info, and ReportAt then uses its "[NO FILE]" form.
void qnFEScriptSource::ReportLineError(int32_t line, const char* format, ...) const {
  if (!error_callback_) return;
  va_list args;
  va_start(args, format);
  const std::string message = qn::fe::FormatMessageV(format, args);
  va_end(args);
  ReportAt(LineInfo(line), message);
}
