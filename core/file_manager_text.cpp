#include "core/file_manager_text.h"

#include "core/archive.h"
#include "core/util_path.h"
#include "core/util_text.h"

bool EqualNoCaseSjis(std::string_view a, std::string_view b) {
  return a.size() == b.size() && qn::UpperCaseSjis(a) == qn::UpperCaseSjis(b);
}

bool HasExtensionNoCase(const char* path, const char* ext) {
  return path && ext && qn::HasExtension(path) && EqualNoCaseSjis(qn::FindExtension(path), ext);
}

bool HasFolderPart(const char* path) {
  if (!path) return false;
  for (const char* p = path; *p; p += qn::CharLength(p)) {
    if (*p == '\\' || *p == '/') return true;
  }
  return false;
}
