// Text helpers of the file manager.
#pragma once

#include <string>
#include <string_view>

// The first '/' of a text (the byte cannot be a Shift-JIS trail byte); null when none.
const char* FindFirstSlash(const char* text);

// Copies the line that starts at `text` into `line` (without its end: CR LF,
// LF or the end of the text) and returns where the next line starts; null
// when `text` is null or at its end.
const char* ReadTextLine(const char* text, std::string& line);

// Equal without regard to ASCII letter case (the trail bytes of double-byte
// characters are compared as they are).
bool EqualNoCaseSjis(std::string_view a, std::string_view b);

// The extension of the last path part (after its last '.'), empty when none;
// separators are found stepping over double-byte characters.
std::string_view PathExtension(std::string_view path);
// True when the text has a '\' or '/' outside double-byte characters.
bool HasFolderPart(std::string_view path);
