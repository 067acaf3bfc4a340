// What the engine asks of a game's name's text besides its lookup: its last
// part, its ending, a folder joined to it, and a key for caches.
//
// The text is Shift-JIS (code page 932), where the second byte of a
// double-byte character may be the byte of '\' ("ソ" is 83 5C, "表" is
// 95 5C). Every function here finds the separators as SplitGameName does
// (game_name.h): on the text converted to UTF-8, where such a byte stays in
// its character, and answers in Shift-JIS with the bytes as written, so a
// name taken apart and put together again is the name the game gave. Text
// that is not code page 932 names no file (SplitGameName refuses it); here
// it is read as one part with no separator in it.
//
// '.' and ' ' are never the second byte of a double-byte character, so the
// ending and the trailing dots and spaces of a part are found on the bytes.
#pragma once

#include <string>
#include <string_view>

namespace pf {

// The text after the name's last separator ("model\表.dae" gives "表.dae",
// "save\" gives ""); the whole text when it has none.
std::string_view GameNameLastPart(std::string_view name);

// The text before the name's last separator ("model\表.dae" gives "model",
// "\x" gives ""); "" when it has none.
std::string_view GameNameFolderPart(std::string_view name);

// True when the text ends in a separator that is a character of its own
// ("表" does not, "表\" does).
bool GameNameEndsInSeparator(std::string_view name);

// The ending of the last part as the games' file system reads it: after its
// last '.', once the dots and spaces at its end are taken away ("a\b.TXT"
// gives "TXT", "x.lst." gives "lst", "dir.x\file" gives ""). Without the dot.
std::string_view GameNameEnding(std::string_view name);

// The name with the ending of its last part (and the dots and spaces after
// it) replaced by "." and `ending`, or taken away when `ending` is empty; a
// name without an ending gets one.
std::string GameNameWithEnding(std::string_view name, std::string_view ending);

// The text with every separator written as '/', and every other byte as it
// is ("a\表\b" gives "a/表/b").
std::string GameNameWithSlashes(std::string_view name);

// `name` as the lookup reads it from `folder`: a rooted name or one with a
// drive stands alone, an empty folder adds nothing, and otherwise the two
// are joined with '\' unless the folder already ends in a separator.
std::string JoinGameName(std::string_view folder, std::string_view name);

// A key that is the same for every spelling the lookup takes for the same
// file, and differs for files it tells apart: '\' or '/', ASCII letter case
// (the rule of EqualIgnoringAsciiCase, ascii_case.h), the dots and spaces at
// a part's end, empty, "." and ".." parts, a drive letter's case. A name
// that asks for a folder ("a\") keys apart from the file. Text that names
// no file keys by itself, apart from every name. In Shift-JIS, with '/'
// between the parts ("A\表.M" gives "a/表.m"), but not a name: only a key to
// compare.
std::string GameNameKey(std::string_view name);

}  // namespace pf
