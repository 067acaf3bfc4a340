// A game's own folder below the root of save folders, named by the game's
// APP/brand and APP/title: the words that tell one game from another
// wherever its folder lies.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "core/save_folder.h"
#include "platform/os/fs_path.h"
#include "platform/os/game_name.h"

namespace qn {
namespace {

// Below the root, so that no folder a game names for its own ("Maker\Game"
// through a folder token, the shared default "ぬえかさとら\qvr") is ever one
// of these by chance: the default brand and title ("ぬえかさとら", "QVR")
// would otherwise be the shared folder itself in another letter case.
constexpr char kOwnFoldersBelowRoot[] = "games";
// A part kept as the game wrote it is at most this long (UTF-8 bytes): a
// Linux file name holds 255 bytes, and two parts must fit below the root.
constexpr size_t kLongestKeptPart = 64;
// What is kept of a part that is made one: a readable beginning.
constexpr size_t kKeptBeginning = 40;
// Between a made part's readable beginning and its digits; between the
// parts of a text that read to several ("Sea/sky" -> "Sea／sky").
constexpr char kDigitsMark[] = "~";
constexpr char kPartsJoint[] = "\xEF\xBC\x8F";  // "／" (UTF-8)

// FNV-1a over the bytes: the same digits for the same text on every
// machine, so a copied or moved game finds its folder again.
uint32_t TextDigits(std::string_view bytes, uint32_t hash = 2166136261u) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

std::string Hex8(uint32_t value) {
  char digits[9];
  std::snprintf(digits, sizeof(digits), "%08x", value);
  return digits;
}

// The beginning of a UTF-8 text, at most `bytes` long, cut between letters.
std::string_view Utf8Beginning(std::string_view text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// One folder name (engine text) for a text of the game's: the one reading
// of it where that is a single part of a sane length, else a part made of
// what it reads to and the digits of its bytes.
std::string OwnFolderPart(std::string_view text) {
  const std::optional<pf::GameName> read = pf::SplitGameName(text);
  std::string sjis;
  if (read && read->LiesBelowItsStart() && read->parts().size() == 1 &&
      read->parts().front().size() <= kLongestKeptPart && pf::LinuxPathToGame(read->parts().front(), sjis))
    return sjis;
  std::string readable;
  if (read) {
    for (const std::string& part : read->parts()) {
      if (!readable.empty()) readable += kPartsJoint;
      readable += part;
    }
  }
  const std::string digits = std::string(kDigitsMark).append(Hex8(TextDigits(text)));
  readable = std::string(Utf8Beginning(readable, kKeptBeginning)).append(digits);
  // Made of letters that came from Shift-JIS text, and ASCII: it has a form.
  if (!pf::LinuxPathToGame(readable, sjis)) return digits;
  return sjis;
}

}  // namespace

bool FitsBelowRoot(std::string_view root, std::string_view below) {
  constexpr size_t kSaveName = 12;  // "save0000.dat"
  return root.size() + 1 + below.size() + 1 + kSaveName + 1 <= 260;
}

std::string OwnSaveFolderBelowRoot(std::string_view root, std::string_view brand, std::string_view title) {
  std::string own = std::string(kOwnFoldersBelowRoot) + "\\" + OwnFolderPart(brand) + "\\" + OwnFolderPart(title);
  if (FitsBelowRoot(root, own)) return own;
  // The root's name leaves room for the shared folder's name, which is no
  // shorter than this.
  const uint32_t both = TextDigits(title, TextDigits(std::string_view("\0", 1), TextDigits(brand)));
  return std::string(kOwnFoldersBelowRoot) + "\\" + kDigitsMark + Hex8(both);
}

}  // namespace qn
