/*
 * Turns a game's Shift-JIS file name into a checked list of parts, or into a Linux path, and
 * compares two such names. Both readings begin with ReadNameText, which converts the text and
 * finds the drive or root, so they agree on where a name starts. SplitGameName then folds the rest
 * into parts, which LinuxPathOfRootedName and LiesAtOrBelow work on without parsing again.
 * GamePathToLinux goes straight from the text to a path and folds nothing.
 */
#include "platform/os/game_name.h"

#include <cstddef>

#include "platform/os/ascii_case.h"
#include "platform/os/fs_drive.h"
#include "platform/os/text_codec.h"

namespace pf {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The text in UTF-8, where it starts, and the rest after a drive ("C:"); the
// one place that tells a drive or a root from a relative name. In UTF-8 the
// byte 0x5C is never part of a longer character, so every '\' in the rest is
// a separator.
struct NameText {
  GameNameStart start = GameNameStart::kRelative;
  int drive = -1;
  std::string utf8;
  size_t rest = 0;  // where the text after the drive begins
};

bool ReadNameText(std::string_view name, NameText& out, GameNameFault& fault) {
  if (name.find('\0') != std::string_view::npos) {
    fault = GameNameFault::kNul;
    return false;
  }
  if (!SjisToUtf8(name, out.utf8)) {
    fault = GameNameFault::kNotText;
    return false;
  }
  const std::string& text = out.utf8;
  const char first = FoldAsciiLetter(text.empty() ? '\0' : text[0]);
  if (text.size() >= 2 && text[1] == ':' && first >= 'a' && first <= 'z') {
    out.start = GameNameStart::kDrive;
    out.drive = first - 'a';
    // "d:x" leaves "x" and "d:\x" leaves "\x"; the empty part before that separator is dropped
    // later, so both split into the same parts. A rooted name keeps rest at 0 for the same reason.
    out.rest = 2;
  } else if (!text.empty() && IsSeparator(text[0])) {
    out.start = GameNameStart::kRooted;
  }
  return true;
}

}  // namespace

std::string_view WithoutTrailingDotsAndSpaces(std::string_view part) {
  while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.remove_suffix(1);
  return part;
}

std::string GameName::JoinedParts() const {
  std::string joined;
  for (const std::string& part : parts_) {
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined;
}

std::optional<GameName> SplitGameName(std::string_view name, GameNameFault* fault) {
  GameNameFault why = GameNameFault::kNone;
  if (fault) *fault = why;
  NameText text;
  if (!ReadNameText(name, text, why)) {
    if (fault) *fault = why;
    return std::nullopt;
  }
  GameName out;
  out.start_ = text.start;
  out.drive_ = text.drive;
  const std::string_view rest = std::string_view(text.utf8).substr(text.rest);
  out.ends_in_separator_ = !rest.empty() && IsSeparator(rest.back());
  size_t begin = 0;
  // The bound includes rest.size() so that the last part is handled like the others: after it
  // begin is size + 1 and the loop ends. A trailing separator gives one more, empty part, which is
  // dropped.
  while (begin <= rest.size()) {
    size_t end = begin;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view written = rest.substr(begin, end - begin);
    begin = end + 1;
    if (written.empty() || written == ".") continue;
    if (written == "..") {
      if (!out.parts_.empty()) {
        out.parts_.pop_back();
      } else {
        // Stays set whatever follows: "a\..\..\b" pops "a", climbs, and ends with the one part
        // "b".
        out.climbs_ = true;
      }
      continue;
    }
    // Trimmed only after the tests for "." and "..", which would otherwise come out empty and be
    // refused like "...".
    const std::string_view part = WithoutTrailingDotsAndSpaces(written);
    if (part.empty()) {
      if (fault) *fault = GameNameFault::kDotsOnlyPart;
      return std::nullopt;
    }
    out.parts_.emplace_back(part);
  }
  return out;
}

bool LinuxPathOfRootedName(const GameName& name, std::string& out) {
  out.clear();
  if (name.start() == GameNameStart::kRelative) return false;
  if (name.start() == GameNameStart::kDrive && !GetDriveFolder(name.drive(), out)) return false;
  // A rooted name has no drive folder to start from. This also keeps back() below valid.
  if (out.empty()) out.assign(1, '/');
  for (const std::string& part : name.parts()) {
    if (out.back() != '/') out += '/';
    out += part;
  }
  return true;
}

bool GamePathToLinux(std::string_view game_path, std::string& out) {
  out.clear();
  NameText text;
  GameNameFault why = GameNameFault::kNone;
  if (!ReadNameText(game_path, text, why)) return false;
  std::string rest = text.utf8.substr(text.rest);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  if (text.start != GameNameStart::kDrive) {
    out = std::move(rest);
    return true;
  }
  std::string folder;
  if (!GetDriveFolder(text.drive, folder)) return false;
  // Separators after the drive are skipped because the folder supplies its own: "C:\\x" must not
  // give a doubled '/', and "C:\" alone gives just the folder.
  size_t skip = 0;
  while (skip < rest.size() && rest[skip] == '/') ++skip;
  out = std::move(folder);
  if (skip < rest.size()) {
    if (out.back() != '/') out += '/';
    out.append(rest, skip);
  }
  return true;
}

namespace {

// Where a name starts for the comparison of two names: drive C: is the root.
int StartOf(const GameName& name) {
  // Negative values cannot collide with a drive's number, which starts at 0.
  if (name.start() == GameNameStart::kRelative) return -2;
  if (name.start() == GameNameStart::kRooted || name.drive() == kDriveC) return -1;
  return name.drive();
}

}  // namespace

bool LiesAtOrBelow(const GameName& base, const GameName& name, std::vector<std::string>* rest) {
  if (base.climbs() || name.climbs() || StartOf(base) != StartOf(name)) return false;
  const std::vector<std::string>& base_parts = base.parts();
  const std::vector<std::string>& parts = name.parts();
  // Also keeps parts[i] in range in the loop below.
  if (parts.size() < base_parts.size()) return false;
  for (size_t i = 0; i < base_parts.size(); ++i) {
    if (!EqualIgnoringAsciiCase(base_parts[i], parts[i])) return false;
  }
  // Empty when both names have the same parts; on a false return the caller's vector is left as it
  // was.
  if (rest) rest->assign(parts.begin() + static_cast<std::ptrdiff_t>(base_parts.size()), parts.end());
  return true;
}

}  // namespace pf
