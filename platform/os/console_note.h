// The lines qvr writes on the console: each begins with "qvr: ", and one
// note is one line, whatever text it quotes. A game's names, addresses,
// captions and messages may hold a newline or another control character;
// written raw, such text could end qvr's line and begin one of its own (a
// forged "qvr: ..." among them) or move the terminal's cursor. Here every
// control character of a note is written out instead.
#pragma once

#include <string>
#include <string_view>

namespace pf {

// The text with each control character (C0 and DEL) written out: "\n",
// "\r" and "\t" as those two characters, the others as "\xNN". Every other
// byte, a backslash too, stays as it is.
std::string EscapeControlCharacters(std::string_view text);

// Writes "qvr: ", the note with its control characters written out, and a
// newline to the console (stderr), in one write.
void WriteConsoleNote(std::string_view note);

// The same for a note made from a printf format and its values.
void ConsoleNote(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pf
