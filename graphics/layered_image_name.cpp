#include "graphics/layered_image_name.h"

#include "core/util_text.h"

namespace {

// Byte position just past the last path separator (0 when there is none).
// Double-byte characters are stepped over whole: 0x5C is a valid trail byte.
size_t LastPathPartStart(const std::string& text) {
  size_t start = 0;
  for (size_t at = 0; at < text.size();) {
    size_t n = qn::CharLength(text.c_str() + at);
    if (n == 1 && (text[at] == '\\' || text[at] == '/')) start = at + 1;
    at += n;
  }
  return start;
}

}  // namespace

int ParseLayeredImageName(const char* parts, qnLayeredImageParts* out) {
  if (!parts || !out) return 0;
  *out = qnLayeredImageParts{};
  std::string rest(parts);
  const size_t dot = rest.rfind('.');
  if (dot != std::string::npos && dot >= LastPathPartStart(rest)) {
    out->extension = rest.substr(dot + 1);
    rest.resize(dot);
  }
  // Neither ',' nor '.' can be a trail byte, so plain byte scans find them;
  // only the code characters need the double-byte rule.
  bool have_base = false;
  for (size_t at = 0; at < rest.size();) {
    if (rest[at] == ',') {
      ++at;
      continue;
    }
    size_t end = rest.find(',', at);
    if (end == std::string::npos) end = rest.size();
    if (!have_base) {
      out->base = rest.substr(at, end - at);
      have_base = true;
    } else if (out->codes.size() < kLayeredImageMaxCodes) {
      out->codes.push_back(rest.substr(at, qn::CharLength(rest.c_str() + at)));
    }
    at = end;
  }
  return have_base ? 1 : 0;
}

int LayeredPartName(const qnLayeredImageParts& parts, size_t position, std::string* out) {
  if (!out || position >= parts.codes.size()) return 0;
  const std::string& code = parts.codes[position];
  if (code == "0") return 0;
  // A name without an extension gets no trailing dot: the part is then found
  // under the same name a dot-less request would use.
  const size_t length =
      parts.base.size() + 1 + position + code.size() + (parts.extension.empty() ? 0 : 1 + parts.extension.size());
  if (length > kImageFileNameMax) return 0;
  *out = parts.base;
  *out += '_';
  out->append(position, '0');
  *out += code;
  if (!parts.extension.empty()) {
    *out += '.';
    *out += parts.extension;
  }
  return 1;
}
