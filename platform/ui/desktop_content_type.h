// What the desktop takes a file for: its content type in the words of the
// shared MIME database ("text/html", "application/x-desktop"), guessed from
// the file's name and first bytes the way the desktop's own file handling
// guesses it, so that what qvr judges a file to be is what the opener it is
// handed to will take it for.
#pragma once

#include <string>
#include <string_view>

namespace pf {

// The type of bytes nothing is known about.
inline constexpr char kUnknownContentType[] = "application/octet-stream";
// The type of a file that holds no bytes at all.
inline constexpr char kEmptyContentType[] = "application/x-zerosize";

struct ContentTypeGuess {
  std::string type = kUnknownContentType;
  // The name and the bytes did not settle it (they disagree, or neither is
  // known to the database).
  bool uncertain = true;
};

// `name` is the file's own name (one component, UTF-8; empty to judge the
// bytes alone), `head` its first bytes (the database's magic looks at the
// first few KiB). A name that is not UTF-8 is taken as no name at all
// (uncertain).
ContentTypeGuess GuessDesktopContentType(std::string_view name, std::string_view head);

// Whether `type` is `super` or, in the database, a kind of it (text/html is
// a kind of text/plain, application/x-shellscript too).
bool IsContentTypeA(std::string_view type, std::string_view super);

}  // namespace pf
