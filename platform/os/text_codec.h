// Conversion between the engine's Shift-JIS text (Windows code page 932) and
// UTF-8 / UTF-16 at the edges of the engine (file names, XML, window texts).
#pragma once

#include <string>
#include <string_view>

namespace pf {

// Code page 932 keeps 0x5C as '\' and 0x7E as '~' and knows the NEC and IBM
// extension rows ("①", "㈱"); plain SJIS tables do not, so it is used throughout.
// Each returns false (and leaves `out` empty) on bytes that do not convert.
bool SjisToUtf8(std::string_view sjis, std::string& out);
bool Utf8ToSjis(std::string_view utf8, std::string& out);
bool SjisToUtf16(std::string_view sjis, std::u16string& out);
bool Utf16ToSjis(std::u16string_view utf16, std::string& out);

// Lossy forms for display: unconvertible bytes become '?'.
std::string SjisToUtf8Lossy(std::string_view sjis);
std::string Utf8ToSjisLossy(std::string_view utf8);

}  // namespace pf
