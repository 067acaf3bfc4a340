// Name comparisons of the file manager.
#pragma once

#include <string_view>

// Equal without regard to ASCII letter case (double-byte characters compared
// as they are).
bool EqualNoCaseSjis(std::string_view a, std::string_view b);

// True when the extension of the last path part equals `ext` without regard to case.
bool HasExtensionNoCase(const char* path, const char* ext);

// True when the text has a '\' or '/' outside double-byte characters.
bool HasFolderPart(const char* path);
