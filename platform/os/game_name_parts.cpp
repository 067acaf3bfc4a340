#include "platform/os/game_name_parts.h"

#include <optional>
#include <vector>

#include "platform/os/ascii_case.h"
#include "platform/os/game_name.h"
#include "platform/os/text_codec.h"

namespace pf {
namespace {

constexpr size_t kNone = std::string_view::npos;

bool IsSeparatorByte(char c) { return c == '\\' || c == '/'; }

// Where the separators of the Shift-JIS text stand, read on its UTF-8 form
// (where no character holds the byte of '\' or '/'): the text between the
// separators is converted back to learn how many Shift-JIS bytes it took.
// Each character converts back to as many bytes as it came from, so the
// offsets are the text's own. None for text that is not code page 932.
std::vector<size_t> Separators(std::string_view name) {
  std::vector<size_t> found;
  // ASCII text reads the same in both: no byte of it is a second byte.
  bool ascii = true;
  for (const char c : name) ascii &= static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    for (size_t i = 0; i < name.size(); ++i) {
      if (IsSeparatorByte(name[i])) found.push_back(i);
    }
    return found;
  }
  std::string utf8;
  if (!SjisToUtf8(name, utf8)) return found;
  size_t sjis_at = 0;
  size_t piece_start = 0;
  std::string piece;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (!IsSeparatorByte(utf8[i])) continue;
    if (!Utf8ToSjis(std::string_view(utf8).substr(piece_start, i - piece_start), piece)) return {};
    sjis_at += piece.size();
    // Never expected: a conversion that does not keep the lengths.
    if (sjis_at >= name.size() || !IsSeparatorByte(name[sjis_at])) return {};
    found.push_back(sjis_at);
    ++sjis_at;
    piece_start = i + 1;
  }
  return found;
}

size_t LastSeparator(std::string_view name) {
  const std::vector<size_t> found = Separators(name);
  return found.empty() ? kNone : found.back();
}

// The last part without the dots and spaces at its end, and where its
// ending's '.' stands in it (kNone for none).
struct ReadLastPart {
  std::string_view part;
  size_t dot = kNone;
};

ReadLastPart ReadLast(std::string_view name) {
  ReadLastPart read;
  read.part = WithoutTrailingDotsAndSpaces(GameNameLastPart(name));
  read.dot = read.part.rfind('.');
  return read;
}

}  // namespace

std::string_view GameNameLastPart(std::string_view name) {
  const size_t last = LastSeparator(name);
  return last == kNone ? name : name.substr(last + 1);
}

std::string_view GameNameFolderPart(std::string_view name) {
  const size_t last = LastSeparator(name);
  return last == kNone ? std::string_view() : name.substr(0, last);
}

bool GameNameEndsInSeparator(std::string_view name) { return !name.empty() && LastSeparator(name) == name.size() - 1; }

std::string_view GameNameEnding(std::string_view name) {
  const ReadLastPart read = ReadLast(name);
  return read.dot == kNone ? std::string_view() : read.part.substr(read.dot + 1);
}

std::string GameNameWithEnding(std::string_view name, std::string_view ending) {
  const ReadLastPart read = ReadLast(name);
  // The last part lies at the end of the name's text.
  const size_t part_start = name.size() - GameNameLastPart(name).size();
  const size_t cut = part_start + (read.dot == kNone ? read.part.size() : read.dot);
  std::string out(name.substr(0, cut));
  if (!ending.empty()) {
    out += '.';
    out += ending;
  }
  return out;
}

std::string GameNameWithSlashes(std::string_view name) {
  std::string out(name);
  for (const size_t at : Separators(name)) out[at] = '/';
  return out;
}

std::string JoinGameName(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  const std::optional<GameName> split = SplitGameName(name);
  if (split && split->start() != GameNameStart::kRelative) return std::string(name);
  std::string out(folder);
  if (!GameNameEndsInSeparator(folder)) out += '\\';
  out += name;
  return out;
}

std::string GameNameKey(std::string_view name) {
  const std::optional<GameName> split = SplitGameName(name);
  // A NUL first: no name's key begins with one.
  if (!split) {
    std::string key(1, '\0');
    key.append(name);
    return key;
  }
  std::string key;
  if (split->start() == GameNameStart::kDrive) {
    key += static_cast<char>('a' + split->drive());
    key += ':';
  }
  if (split->start() != GameNameStart::kRelative) key += '/';
  // In UTF-8 no byte of a longer character is an ASCII letter's: folding
  // A-Z folds letters alone, as the walk beneath a folder matches them.
  key += LowerAsciiLetters(split->JoinedParts());
  // A relative name that climbs out of its start names another file than
  // its parts alone (the lookup refuses it); a rooted one stays at the root.
  if (split->climbs() && split->start() == GameNameStart::kRelative) key.insert(0, "../");
  if (split->ends_in_separator()) key += '/';
  // Back in the engine's Shift-JIS, which every character of a name read
  // from it has.
  std::string sjis;
  return Utf8ToSjis(key, sjis) ? sjis : key;
}

}  // namespace pf
