// A name a game gives for a file or folder, read once.
//
// Games name files in Shift-JIS (code page 932) with '\' or '/' between the
// parts, in any letter case, from the folder they are given in, from the
// root ("\data") or from a drive ("C:\data", "d:x"), and the file system they
// were written for reads each part by rules of its own. SplitGameName reads
// such a name once into a GameName, and every check and every open of the
// name takes that: where it starts, its parts as they are looked for on disk,
// and whether it climbs above its start. No other code splits a game's name:
// what the engine asks of the text besides (its last part, its ending, a
// folder joined to it, a key for a cache) game_name_parts.h answers by this
// same reading. Only SplitGameName makes a GameName, so a function that
// takes one can only be handed what was read this way.
//
// The reading:
//   - the text is converted to UTF-8 first, so a '\' that is the second byte
//     of a double-byte character ("ソ" is 83 5C, "表" is 95 5C) stays in its
//     character; after that every '\' and '/' is a separator;
//   - a drive letter and a colon at the start, or a separator there, gives
//     where the name starts;
//   - empty parts and "." are dropped; ".." takes away the part before it,
//     and one with nothing before it climbs above the start (a rooted name's
//     stays at the root, as the system reads it);
//   - dots and spaces at the end of a part are taken away, as the games' file
//     system reads a part: "readme.txt." and "readme.txt " both name
//     "readme.txt", never a file that really ends so on disk.
// Refused (no GameName): text that is not code page 932, a NUL (the system
// would end the name there, while a check saw the whole), and a part of dots
// and spaces alone other than "." and ".." ("...", ".. "), which names
// nothing there and may be read as a climb elsewhere.
//
// Letter case is left as written: the walk beneath a folder matches each part
// on disk without regard to it (fs_beneath.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

enum class GameNameStart {
  kRelative,  // the folder the name is given in (the game folder, mostly)
  kRooted,    // the root: "\x", "/x"
  kDrive,     // a drive's root: "C:\x", and "C:x" as well
};

// Why SplitGameName read no name.
enum class GameNameFault {
  kNone,
  kNotText,       // not code page 932 text
  kNul,           // a NUL inside the name
  kDotsOnlyPart,  // a part of dots and spaces alone, besides "." and ".."
};

class GameName {
 public:
  GameNameStart start() const { return start_; }
  // 0 ("A") to 25 ("Z") for a name with a drive, else -1.
  int drive() const { return drive_; }
  // In UTF-8, '.', '..' and empty parts folded away; never empty strings,
  // never "." or "..", never holding '/' or NUL.
  const std::vector<std::string>& parts() const { return parts_; }
  // True when a ".." climbs above where the name starts.
  bool climbs() const { return climbs_; }
  // True when the text ends in a separator ("manual\"): it asks for a folder.
  bool ends_in_separator() const { return ends_in_separator_; }

  // True for a name of something inside the folder it is given in:
  // relative, not climbing, with at least one part.
  bool LiesBelowItsStart() const { return start_ == GameNameStart::kRelative && !climbs_ && !parts_.empty(); }
  // The parts with '/' between them ("" for none): the form the walk beneath
  // a folder takes (fs_beneath.h).
  std::string JoinedParts() const;

 private:
  friend std::optional<GameName> SplitGameName(std::string_view name, GameNameFault* fault);
  GameName() = default;

  GameNameStart start_ = GameNameStart::kRelative;
  int drive_ = -1;
  std::vector<std::string> parts_;
  bool climbs_ = false;
  bool ends_in_separator_ = false;
};

// One part as the games' file system reads it: the dots and spaces at its
// end are no part of its name ("run.sh." and "run.sh " name "run.sh"). A
// part of dots and spaces alone comes back empty.
std::string_view WithoutTrailingDotsAndSpaces(std::string_view part);

// Reads `name` (code page 932) by the rules above. `fault`, if given, says
// why nothing was read.
std::optional<GameName> SplitGameName(std::string_view name, GameNameFault* fault = nullptr);

// The Linux path a rooted name, or one with a drive, stands for: its parts
// below "/" or below the drive's folder (fs_drive.h: the player's machine's
// drives, not the game's). False for a relative name and for a drive this
// machine does not have.
bool LinuxPathOfRootedName(const GameName& name, std::string& out);

// The text of a name as a Linux path, and nothing judged: separators turned
// into '/' outside double-byte characters, a leading drive ("C:\", "d:")
// replaced by its folder, "." and ".." standing as written. For the callers
// that judge the path themselves; a name a game gives is read by
// SplitGameName. False for text that is not code page 932, for a NUL and
// for a drive with no folder.
bool GamePathToLinux(std::string_view game_path, std::string& out);

// Whether `name` names `base` itself or something beneath it: the same start
// ("C:" standing for the root, as the drives of this system do, fs_drive.h;
// another drive only for the same drive), neither climbing above its start,
// and base's parts the first of name's, each pair compared as the walk beneath
// a folder matches a part on disk (EqualIgnoringAsciiCase). `rest`, when
// given, receives name's parts after base's (as name spells them) when true.
// The one such comparison of two names: every "is this below that" asks it.
bool LiesAtOrBelow(const GameName& base, const GameName& name, std::vector<std::string>* rest = nullptr);

}  // namespace pf
