#include "core/game_desktop_open.h"

#include <cerrno>
#include <cstdio>
#include <optional>

#include "core/util_shell.h"
#include "platform/os/ascii_case.h"
#include "platform/os/fs_path.h"
#include "platform/os/game_name.h"
#include "platform/os/text_codec.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell_open.h"

namespace qn {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Name endings of programs and scripts that an opener would run.
constexpr std::string_view kProgramEndings[] = {
    ".exe", ".com",  ".bat", ".cmd", ".pif", ".scr", ".msi",     ".msp",      ".cpl", ".hta",
    ".lnk", ".reg",  ".vbs", ".vbe", ".js",  ".jse", ".wsf",     ".wsh",      ".ps1", ".jar",
    ".sh",  ".bash", ".csh", ".py",  ".pl",  ".run", ".desktop", ".appimage",
};

DesktopOpenOutcome Refused(std::string why) { return {pf::kShellAccessDenied, std::move(why)}; }

}  // namespace

bool HasAddressScheme(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon < 2 || !IsAsciiLetter(text[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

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

bool HasProgramEnding(std::string_view name) {
  for (const std::string_view ending : kProgramEndings) {
    if (name.size() >= ending.size() && pf::EqualIgnoringAsciiCase(name.substr(name.size() - ending.size()), ending))
      return true;
  }
  return false;
}

bool StartsAsProgram(std::string_view head) {
  return head.starts_with(
             "\x7F"
             "ELF") ||
         head.starts_with("#!") || head.starts_with("MZ");
}

bool IsRootedName(std::string_view name) {
  const std::optional<pf::GameName> split = pf::SplitGameName(name);
  return split && split->start() != pf::GameNameStart::kRelative;
}

DesktopOpenOutcome OpenGameManual(std::string_view manual) {
  if (manual.empty()) return {pf::kShellFileNotFound, {}};
  if (HasControlCharacter(manual)) return Refused("its name holds control characters");
  if (IsRootedName(manual) || HasAddressScheme(manual)) return Refused("it is not in the game folder");
  if (HasProgramEnding(manual)) return Refused("programs are not started");
  std::string below;
  int walk_error = 0;
  if (!pf::ResolveConfinedBelow(".", manual, below, &walk_error)) {
    if (walk_error == ELOOP) return Refused("its way meets a loop of links");
    if (walk_error == 0 || walk_error == EXDEV) return Refused("it is not in the game folder");
    return {pf::kShellPathNotFound, {}};
  }
  // Looked at through what was opened beneath the game folder, and handed
  // over only while the path still leads there.
  bool program = false;
  const int result = pf::ShellOpenBeneath(".", below, [&](const pf::ShellOpenTarget& target) {
    program = !target.is_folder && StartsAsProgram(target.head);
    return !program;
  });
  if (program) return Refused("programs are not started");
  if (result == pf::kShellAccessDenied) return Refused("it is no document of the game folder, or it changed meanwhile");
  return {result, {}};
}

DesktopOpenOutcome OpenGameHomePage(std::string_view address) {
  if (address.empty()) return {pf::kShellFileNotFound, {}};
  if (HasControlCharacter(address)) return Refused("it holds control characters");
  if (!IsOpenableAddress(address)) return Refused("only http, https and mailto addresses are opened");
  std::string utf8;
  if (!pf::SjisToUtf8(address, utf8)) return Refused("it is no text");
  return {pf::ShellOpenAddress(utf8), {}};
}

bool TellGameOpenOutcome(pf::HWND owner, const char* what, const DesktopOpenOutcome& outcome) {
  if (outcome.result == pf::kShellNoOpener)
    return TellMissingProgram(owner, outcome.result, what, kDesktopOpenerProgram);
  if (outcome.refusal.empty()) return false;
  const std::string words = std::string(what) + " is not opened: " + outcome.refusal;
  std::fprintf(stderr, "qvr: %s\n", words.c_str());
  const char* error = GetShellExecuteErrorText(outcome.result);
  pf::MessageBox(owner, (error ? std::string(error) + "\n" : std::string()) + pf::Utf8ToSjisLossy(words),
                 GetShellExecuteErrorCaption(), pf::MB_OK);
  return true;
}

}  // namespace qn
