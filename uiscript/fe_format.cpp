#include "uiscript/fe_format.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/util_text.h"
#include "uiscript/fe_script_source.h"

namespace qn::fe {

static_assert(kQuoteHeadBytes == kFEWordSize);

std::string FormatMessageV(const char* format, va_list args) {
  if (!format) return {};
  // Most error lines fit the stack buffer and are formatted once; a longer
  // one is formatted again into a string of its length.
  char head[512];
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(head, sizeof head, format, copy);
  va_end(copy);
  if (length <= 0) return {};
  if (static_cast<size_t>(length) < sizeof head) return std::string(head, static_cast<size_t>(length));
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.pop_back();
  return text;
}

std::string FormatMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatMessageV(format, args);
  va_end(args);
  return text;
}

bool Quote::CopyHead(std::string_view text) {
  // A double-byte character is taken whole or not at all; its trail byte is
  // looked at only inside the text.
  size_t used = 0;
  while (used < text.size()) {
    const size_t step = used + 1 < text.size() && IsDoubleByteChar(text.data() + used) ? 2 : 1;
    if (used + step > kQuoteHeadBytes) break;
    used += step;
  }
  // An empty view may have no data at all.
  if (used > 0) std::memcpy(text_, text.data(), used);
  text_[used] = '\0';
  if (used == text.size()) return false;
  std::memcpy(text_ + used, "...", 4);
  return true;
}

Quote::Quote(std::string_view text) {
  if (!CopyHead(text)) return;
  const size_t end = std::strlen(text_);
  std::snprintf(text_ + end, sizeof text_ - end, " (%" PRIu64 " bytes)", static_cast<uint64_t>(text.size()));
}

Quote::Quote(const char* text) {
  // One byte past the head shows whether the text goes on.
  CopyHead(text ? std::string_view(text, strnlen(text, kQuoteHeadBytes + 1)) : std::string_view());
}

}  // namespace qn::fe
