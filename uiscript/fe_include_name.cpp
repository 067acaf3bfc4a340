#include "uiscript/fe_include_name.h"

#include <string_view>
#include <vector>

#include "core/util_text.h"
#include "platform/os/ascii_case.h"

namespace qn::fe {
namespace {

// The name's parts between separators, each with ASCII letters lower-cased.
std::vector<std::string> SplitParts(const char* name) {
  std::vector<std::string> parts(1);
  for (const char* p = name; *p;) {
    const size_t n = CharLength(p);
    if (n == 1 && (*p == '\\' || *p == '/')) {
      parts.emplace_back();
    } else {
      std::string& part = parts.back();
      part.append(p, n);
      if (n == 1) part.back() = pf::FoldAsciiLetter(part.back());
    }
    p += n;
  }
  return parts;
}

}  // namespace

bool IsConfinedIncludeName(const char* name) {
  if (!name || !*name) return false;
  if (*name == '\\' || *name == '/') return false;
  const char c = name[0];
  if (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && name[1] == ':') return false;
  for (const std::string& part : SplitParts(name)) {
    if (part == "..") return false;
  }
  return true;
}

std::string IncludeKey(const char* name) {
  std::string key;
  if (!name) return key;
  for (const std::string& part : SplitParts(name)) {
    if (part.empty() || part == ".") continue;
    if (!key.empty()) key += '/';
    key += part;
  }
  return key;
}

}  // namespace qn::fe
