/*
 * Turns a special folder into a Linux path by asking sources in turn: an environment variable, for
 * user directories then the user-dirs.dirs file, and last a default below the home folder.
 * GetSpecialFolderPath picks the rule for each value, and the helpers write straight into its
 * caller's string, so it clears that string again when they fail. Nothing is cached, created or
 * checked for existence: each call reads the environment, and where needed the file, afresh.
 */
#include "platform/os/fs_user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

namespace pf {
namespace {

// An XDG variable counts only when it holds an absolute path.
bool ReadAbsoluteVariable(const char* name, std::string& out) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return false;
  out = value;
  return true;
}

// Stops at one character so that the root stays "/"; "/a//" becomes "/a".
std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool BaseFolder(const char* variable, const char* below_home, std::string& out) {
  if (ReadAbsoluteVariable(variable, out)) return true;
  std::string home;
  if (!GetHomeFolder(home)) return false;
  out = home + "/" + below_home;
  return true;
}

// A value of user-dirs.dirs: "$HOME/Desktop" or "/abs/path", in double quotes,
// with '\' escaping the next character.
bool ParseUserDirValue(std::string_view value, const std::string& home, std::string& out) {
  if (value.size() < 2 || value.front() != '"') return false;
  value.remove_prefix(1);
  std::string path;
  if (value.substr(0, 5) == "$HOME") {
    path = home;
    value.remove_prefix(5);
  } else if (value.empty() || value.front() != '/') {
    return false;
  }
  // With home "/home/u", "$HOME/a\"b" in quotes gives /home/u/a"b: the backslash is dropped and
  // the quote after it doesn't end the value. Text after the closing quote is ignored, and `out`
  // is written only once that quote is found.
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '"') {
      out = path;
      return true;
    }
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    path += value[i];
  }
  return false;  // no closing quote
}

bool UserDir(const char* key, const char* fallback_below_home, std::string& out) {
  std::string variable = std::string("XDG_") + key + "_DIR";
  if (ReadAbsoluteVariable(variable.c_str(), out)) return true;
  std::string home;
  if (!GetHomeFolder(home)) return false;
  std::string config;
  if (BaseFolder("XDG_CONFIG_HOME", ".config", config)) {
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
      std::string_view text = line;
      size_t start = text.find_first_not_of(" \t");
      if (start == std::string_view::npos || text[start] == '#') continue;
      text.remove_prefix(start);
      // The '=' must follow the key directly, so a longer key that merely begins with this one
      // doesn't match.
      if (text.substr(0, variable.size()) != variable || text.size() <= variable.size() || text[variable.size()] != '=')
        continue;
      // The first line that parses wins; a malformed value is passed over and a later line for the
      // same key can still supply the folder.
      if (ParseUserDirValue(text.substr(variable.size() + 1), home, out)) return true;
    }
  }
  // An empty fallback means the home folder itself, as for documents and pictures.
  out = *fallback_below_home ? home + "/" + fallback_below_home : home;
  return true;
}

std::string FirstDataDir() {
  const char* value = std::getenv("XDG_DATA_DIRS");
  std::string_view dirs = value ? value : "";
  while (!dirs.empty()) {
    size_t end = dirs.find(':');
    std::string_view dir = dirs.substr(0, end);
    if (!dir.empty() && dir.front() == '/') return std::string(dir);
    // Needed to end the loop on the last item: npos + 1 wraps to 0, so remove_prefix would take
    // nothing off and the same item would come round forever.
    if (end == std::string_view::npos) break;
    dirs.remove_prefix(end + 1);
  }
  return "/usr/local/share";
}

}  // namespace

bool GetHomeFolder(std::string& out) {
  if (ReadAbsoluteVariable("HOME", out)) return true;
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  // A user without an entry gives a return of 0 with `found` null, so both are tested. The strings
  // of the entry lie in `buffer`, hence the copy into `out` before returning.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
      found->pw_dir[0] != '/')
    return false;
  out = found->pw_dir;
  return true;
}

bool GetSpecialFolderPath(SpecialFolder which, std::string& out) {
  out.clear();
  bool ok = false;
  switch (which) {
    case SpecialFolder::kDesktop:
    case SpecialFolder::kCommonDesktop: ok = UserDir("DESKTOP", "Desktop", out); break;
    case SpecialFolder::kDocuments: ok = UserDir("DOCUMENTS", "", out); break;
    case SpecialFolder::kPictures: ok = UserDir("PICTURES", "", out); break;
    case SpecialFolder::kStartMenu:
    case SpecialFolder::kPrograms:
      ok = BaseFolder("XDG_DATA_HOME", ".local/share", out);
      // Appended even when BaseFolder failed; the clearing below discards it.
      out += "/applications";
      break;
    case SpecialFolder::kCommonPrograms:
      out = FirstDataDir() + "/applications";
      ok = true;
      break;
    case SpecialFolder::kAppData:
    case SpecialFolder::kCommonAppData: ok = BaseFolder("XDG_DATA_HOME", ".local/share", out); break;
    case SpecialFolder::kTemp:
      if (!ReadAbsoluteVariable("TMPDIR", out)) out = "/tmp";
      ok = true;
      break;
    case SpecialFolder::kSystem:
      out = "/etc";
      ok = true;
      break;
    case SpecialFolder::kProgramFiles:
      out = "/opt";
      ok = true;
      break;
  }
  if (!ok) {
    out.clear();
    return false;
  }
  out = StripTrailingSlashes(std::move(out));
  return true;
}

}  // namespace pf
