/*
 * Splits, joins and edits path text, creates chains of folders and matches names against patterns.
 * Separators are found by walking from the start, because a byte met from the end may be the
 * second half of a double-byte character. CreateFolderPath ties the parts together: GetFolderPart
 * cuts off the parent, GetPathKind tells what is already there, and folders are made from the
 * outermost inwards. Names go through pf::ResolveGamePath before the file system is asked about
 * them.
 */
#include "core/util_path.h"

#include <cstring>
#include <string>

#include "core/util_text.h"
#include "platform/os/by_path_files.h"
#include "platform/os/fs_info.h"
#include "platform/os/fs_path.h"

namespace qn {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

bool IsSeparatorChar(const char* at) { return CharLength(at) == 1 && (*at == '\\' || *at == '/'); }

// Byte index of the last '\' or '/' that is a character of its own.
size_t LastSeparator(const char* path) {
  size_t last = kNone;
  for (size_t i = 0; path[i] != '\0'; i += CharLength(path + i)) {
    if (IsSeparatorChar(path + i)) last = i;
  }
  return last;
}

// Byte index of the last character of the text; kNone when it is empty.
size_t LastCharIndex(const char* text) {
  size_t last = kNone;
  for (size_t i = 0; text[i] != '\0'; i += CharLength(text + i)) last = i;
  return last;
}

// The length of `part` without one trailing '\' (a trail byte 0x5C stays).
size_t LengthWithoutTrailingBackslash(const char* part) {
  size_t length = std::strlen(part);
  size_t last = LastCharIndex(part);
  // Only '\' is trimmed; a closing '/' stays.
  return (last != kNone && CharLength(part + last) == 1 && part[last] == '\\') ? length - 1 : length;
}

bool IsDriveRoot(const char* part) {
  return std::strlen(part) == 3 && part[1] == ':' && part[2] == '\\' &&
         ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

bool IsBareDrive(const char* path) {
  return std::strlen(path) == 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// One comparison of MatchFileNameWildcard.
bool MatchWalk(const char* name, const char* pattern) {
  for (;;) {
    if (*name == '\0' && *pattern == '\0') return true;
    // Tested before '*', so a star needs at least one character left in the name: "a*" does not
    // match "a".
    if (*name == '\0' || *pattern == '\0') return false;
    if (*pattern == '*') return true;
    size_t name_char = CharLength(name);
    size_t pattern_char = CharLength(pattern);
    // '?' takes a double-byte character as one; any other character must agree in width and in
    // every byte.
    if (!(pattern_char == 1 && *pattern == '?') &&
        (name_char != pattern_char || std::memcmp(name, pattern, name_char) != 0))
      return false;
    name += name_char;
    pattern += pattern_char;
  }
}

}  // namespace

int JoinPath(char* destination, size_t capacity, std::initializer_list<const char*> parts) {
  if (!destination || capacity == 0) return -1;
  // Cleared first so that later failures leave an empty text; no part may therefore point into
  // destination.
  destination[0] = '\0';
  if (parts.size() == 0) return 0;
  std::string joined;
  bool first = true;
  for (const char* part : parts) {
    if (!part) return -1;
    if (first) {
      bool keep = IsDriveRoot(part) || std::strcmp(part, "\\") == 0 || std::strcmp(part, "\\\\") == 0;
      joined.assign(part, keep ? std::strlen(part) : LengthWithoutTrailingBackslash(part));
      first = false;
    } else {
      joined += '\\';
      joined.append(part, LengthWithoutTrailingBackslash(part));
    }
  }
  if (joined.size() + 1 > capacity) return -1;
  std::memcpy(destination, joined.c_str(), joined.size() + 1);
  return static_cast<int>(joined.size());
}

int GetFolderPart(char* destination, size_t capacity, const char* path) {
  if (!path) return 0;
  size_t last = LastSeparator(path);
  // "\name" counts as having no folder part, while "C:\a" gives "C:", the form IsBareDrive
  // accepts.
  if (last == kNone || last == 0) return 0;
  if (!destination) return 1;
  if (last + 1 > capacity) {
    if (capacity > 0) destination[0] = '\0';
    return 0;
  }
  // memmove lets destination be the path buffer itself.
  std::memmove(destination, path, last);
  destination[last] = '\0';
  return 1;
}

int GetFileNamePart(char* destination, size_t capacity, const char* path) {
  if (!path || !destination) return 0;
  size_t last = LastSeparator(path);
  // A name such as "dir\" has an empty last part, which still counts as success.
  const char* name = (last == kNone || last == 0) ? path : path + last + 1;
  size_t length = std::strlen(name);
  if (length + 1 > capacity) {
    if (capacity > 0) destination[0] = '\0';
    return 0;
  }
  std::memmove(destination, name, length + 1);
  return 1;
}

const char* FindExtension(const char* path) {
  if (!path) return nullptr;
  size_t last = LastSeparator(path);
  const char* part = last == kNone ? path : path + last + 1;
  const char* dot = std::strrchr(part, '.');  // '.' is never a trail byte
  return dot ? dot + 1 : part + std::strlen(part);
}

int HasExtension(const char* path) {
  if (!path) return 0;
  const char* extension = FindExtension(path);
  return extension > path && extension[-1] == '.' ? 1 : 0;
}

int ChangeExtension(const char* new_extension, char* path, size_t capacity) {
  if (!path) return 0;
  const char* extension = FindExtension(path);
  size_t cut = static_cast<size_t>(extension - path);
  // Takes the '.' away as well: in "a.txt" the extension starts at 2 and the cut falls at 1.
  // Without a '.', the cut stays at the end of the text and nothing is lost.
  if (extension > path && extension[-1] == '.') --cut;
  size_t needed = cut + (new_extension ? 1 + std::strlen(new_extension) : 0) + 1;
  if (needed > capacity) return 0;
  path[cut] = '\0';
  if (new_extension) {
    path[cut] = '.';
    std::memcpy(path + cut + 1, new_extension, std::strlen(new_extension) + 1);
  }
  return 1;
}

int GetPathKind(const char* name) {
  std::string linux_path;
  if (!name || *name == '\0' || !pf::ResolveGamePath(name, linux_path)) return 0;
  // CreateFolderPath switches on these numbers, so the platform's enumerators must keep the values
  // 0, 1 and 2.
  return static_cast<int>(pf::GetPathKind(linux_path));
}

int CreateFolderPath(const char* path, int drop_last) {
  if (!path) return 0;
  std::string folder(path);
  if (IsBareDrive(folder.c_str())) return 1;
  if (drop_last) {
    // The buffer has room for the whole path, so a 0 from GetFolderPart means there is no folder
    // part, never a lack of space. A plain "a.dat" therefore returns 0 here.
    std::string parent(folder.size() + 1, '\0');
    if (!GetFolderPart(parent.data(), parent.size(), folder.c_str())) return 0;
    // Going through c_str() drops the unused zero bytes behind the shorter text.
    folder = parent.c_str();
    if (IsBareDrive(folder.c_str())) return 1;
  }
  switch (GetPathKind(folder.c_str())) {
    case 2: return 1;
    case 1: return 0;
    default: break;
  }
  // The parent first; a folder with no parent part is created where it is named
  // (relative to the current folder, or at the root for "\name").
  std::string parent(folder.size() + 1, '\0');
  // Each parent is shorter than its child, so the recursion ends. "C:\a\b" descends to "C:\a" and
  // then to "C:", which counts as existing; after that "a" and then "b" are made.
  if (GetFolderPart(parent.data(), parent.size(), folder.c_str()) && !CreateFolderPath(parent.c_str(), 0)) return 0;
  std::string linux_path;
  if (!pf::ResolveGamePath(folder, linux_path)) return 0;
  // The second test accepts a folder that is there even though MakeFolder reported failure, for
  // instance one made by another process in between.
  return pf::by_path::MakeFolder(linux_path) || pf::GetPathKind(linux_path) == pf::PathKind::kFolder ? 1 : 0;
}

int MatchFileNameWildcard(const char* file_name, const char* pattern) {
  if (!file_name || !pattern) return 0;
  if (!MatchWalk(file_name, pattern)) return 0;
  // The first walk stops at '*', so the extension needs its own: "a.png" passes the first against
  // "*.txt" but fails here. "*" alone has an empty extension and matches only names whose
  // extension is empty too.
  return MatchWalk(FindExtension(file_name), FindExtension(pattern)) ? 1 : 0;
}

}  // namespace qn
