#include "script/script_desktop_open.h"

#include <cstdio>
#include <string>

#include "platform/os/ascii_case.h"
#include "platform/os/text_codec.h"
#include "platform/ui/shell_open.h"
#include "script/script_file_access.h"

namespace qn {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "name:" with a name of two characters or more: an address of some kind
// (one letter and a colon is a drive).
bool HasScheme(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon < 2 || !IsAsciiLetter(text[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// The addresses the desktop may open for a game: its web pages and a mail to
// its makers.
bool IsOpenableAddress(std::string_view text) {
  for (const std::string_view scheme : {"http://", "https://", "mailto:"}) {
    if (pf::StartsWithIgnoringAsciiCase(text, scheme) && text.size() > scheme.size()) return true;
  }
  return false;
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// Name endings of programs and scripts that an opener would run.
constexpr std::string_view kProgramEndings[] = {
    ".exe", ".com",  ".bat", ".cmd", ".pif", ".scr", ".msi",     ".msp",      ".cpl", ".hta",
    ".lnk", ".reg",  ".vbs", ".vbe", ".js",  ".jse", ".wsf",     ".wsh",      ".ps1", ".jar",
    ".sh",  ".bash", ".csh", ".py",  ".pl",  ".run", ".desktop", ".appimage",
};

bool HasProgramEnding(std::string_view name) {
  for (const std::string_view ending : kProgramEndings) {
    if (name.size() >= ending.size() && pf::EqualIgnoringAsciiCase(name.substr(name.size() - ending.size()), ending))
      return true;
  }
  return false;
}

// A file whose first bytes start as a program does (an executable of this
// system or of the original one, or a script naming its interpreter),
// whatever its name.
bool StartsAsProgram(std::string_view start) {
  return start.starts_with(
             "\x7F"
             "ELF") ||
         start.starts_with("#!") || start.starts_with("MZ");
}

int Refuse(std::string_view file, const char* why) {
  std::fprintf(stderr, "qvr: a script asked to open \"%s\": refused, %s\n", pf::SjisToUtf8Lossy(file).c_str(), why);
  return pf::kShellAccessDenied;
}

bool IsRooted(std::string_view name) {
  return name.starts_with('\\') || name.starts_with('/') ||
         (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':');
}

}  // namespace

int OpenForScript(std::string_view file, std::string_view folder, const char* save_folder) {
  if (file.empty()) return pf::kShellFileNotFound;
  if (HasControlCharacter(file)) return Refuse(file, "it holds control characters");
  if (HasScheme(file)) {
    std::string address;
    if (!IsOpenableAddress(file)) return Refuse(file, "only http, https and mailto addresses are opened");
    if (!pf::SjisToUtf8(file, address)) return Refuse(file, "it is no text");
    return pf::ShellOpenAddress(address);
  }
  if (HasProgramEnding(file)) return Refuse(file, "programs are not started");
  std::string name(file);
  if (!folder.empty() && !IsRooted(name)) {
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
