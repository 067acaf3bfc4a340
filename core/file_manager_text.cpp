#include "core/file_manager_text.h"

#include <cstring>

#include "core/archive.h"

namespace {

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }

// Index just after the last separator outside double-byte characters; 0 when none.
size_t LastPartStart(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    auto c = static_cast<unsigned char>(path[i]);
    if (IsLeadByte(c)) {
      ++i;
    } else if (c == '\\' || c == '/') {
      start = i + 1;
    }
  }
  return start;
}

}  // namespace

const char* FindFirstSlash(const char* text) { return text ? std::strchr(text, '/') : nullptr; }

const char* ReadTextLine(const char* text, std::string& line) {
  line.clear();
  if (!text || !*text) return nullptr;
  const char* end = text;
  while (*end && *end != '\n') ++end;
  size_t length = static_cast<size_t>(end - text);
  if (length && text[length - 1] == '\r') --length;
  line.assign(text, length);
  return *end ? end + 1 : end;
}

bool EqualNoCaseSjis(std::string_view a, std::string_view b) {
  return a.size() == b.size() && qn::UpperCaseSjis(a) == qn::UpperCaseSjis(b);
}

std::string_view PathExtension(std::string_view path) {
  std::string_view last = path.substr(LastPartStart(path));
  size_t dot = last.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : last.substr(dot + 1);
}

bool HasFolderPart(std::string_view path) {
  for (size_t i = 0; i < path.size(); ++i) {
    auto c = static_cast<unsigned char>(path[i]);
    if (IsLeadByte(c)) {
      ++i;
    } else if (c == '\\' || c == '/') {
      return true;
    }
  }
  return false;
}
