/*
 * Compares engine file names and looks into their parts, leaving the splitting to the game-name
 * helpers. A null path, or a null or empty extension, gives false.
 */
#include "core/file_manager_text.h"

#include "core/archive.h"
#include "platform/os/ascii_case.h"
#include "platform/os/game_name_parts.h"

bool EqualNoCaseSjis(std::string_view a, std::string_view b) {
  return a.size() == b.size() && qn::UpperCaseSjis(a) == qn::UpperCaseSjis(b);
}

bool HasExtensionNoCase(const char* path, const char* ext) {
  return path && ext && *ext && pf::EqualIgnoringAsciiCase(pf::GameNameEnding(path), ext);
}

bool HasFolderPart(const char* path) {
  if (!path) return false;
  const std::string_view name(path);
  return pf::GameNameLastPart(name).size() != name.size();
}
