#include "script/script_desktop_open.h"

#include <cstdio>
#include <string>

#include "core/game_desktop_open.h"
#include "platform/os/text_codec.h"
#include "platform/ui/shell_open.h"
#include "script/script_file_access.h"

namespace qn {
namespace {

int Refuse(std::string_view file, const char* why) {
  std::fprintf(stderr, "qvr: a script asked to open \"%s\": refused, %s\n", pf::SjisToUtf8Lossy(file).c_str(), why);
  return pf::kShellAccessDenied;
}

}  // namespace

int OpenForScript(std::string_view file, std::string_view folder, const char* save_folder) {
  if (file.empty()) return pf::kShellFileNotFound;
  if (HasControlCharacter(file)) return Refuse(file, "it holds control characters");
  if (HasAddressScheme(file)) {
    std::string address;
    if (!IsOpenableAddress(file)) return Refuse(file, "only http, https and mailto addresses are opened");
    if (!pf::SjisToUtf8(file, address)) return Refuse(file, "it is no text");
    return pf::ShellOpenAddress(address);
  }
  if (HasProgramEnding(file)) return Refuse(file, "programs are not started");
  std::string name(file);
  if (!folder.empty() && !IsRootedName(name)) {
    name.insert(0, std::string(folder) + (folder.ends_with('\\') || folder.ends_with('/') ? "" : "\\"));
  }
  ScriptFilePlace place;
  if (!ConfineScriptFile(save_folder, name.c_str(), place)) return pf::kShellAccessDenied;
  // Looked at through what was opened beneath the place's folder, and handed
  // over only while the path still leads there.
  return pf::ShellOpenBeneath(place.base, place.below, [&](const pf::ShellOpenTarget& target) {
    if (target.is_folder || !StartsAsProgram(target.head)) return true;
    Refuse(file, "programs are not started");
    return false;
  });
}

}  // namespace qn
