#include "graphics/layered_image_name.h"

#include "core/util_text.h"
#include "platform/os/game_name_parts.h"

int ParseLayeredImageName(const char* parts, qnLayeredImageParts* out) {
  if (!parts || !out) return 0;
  *out = qnLayeredImageParts{};
  std::string rest(parts);
  const std::string_view extension = pf::GameNameEnding(rest);
  if (!extension.empty()) {
    out->extension = std::string(extension);
    rest = pf::GameNameWithEnding(rest, {});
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
