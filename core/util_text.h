// Text helpers for the engine's zero-terminated Shift-JIS texts.
//
// Every scan steps over double-byte characters as a whole, so a trail byte
// that happens to equal '\', '/', '(' or a separator is never taken for one.
// Functions that write into a caller's buffer take its capacity in bytes and
// fail (without writing past it) when the result would not fit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qn {

// 1 when the text starts with a double-byte character: a code page 932 lead
// byte (0x81-0x9F, 0xE0-0xFC) followed by a trail byte (0x40-0x7E, 0x80-0xFC).
int IsDoubleByteChar(const char* text);
// Bytes taken by the character at `text`: 2 for a double-byte character,
// 1 otherwise, 0 at the end of the text.
size_t CharLength(const char* text);
// lead * 256 + trail for a double-byte character, else the unsigned byte; 0 for null.
uint32_t GetCharCode(const char* text);

// ASCII letters to lower / upper case in place, double-byte characters
// untouched. Returns the length; 0 for null.
int StrToLowerSjis(char* text);
int StrToUpperSjis(char* text);

// The first up to four bytes as a little-endian value, missing bytes 0.
uint32_t MakeFourCharCode(const char* text);

// Walks strlen(a) + 1 bytes; the difference of the first differing bytes as
// signed chars; 0 when equal or either is null.
int CompareText(const char* a, const char* b);
// The difference of the first differing bytes as unsigned; 0 when the n bytes are equal.
int CompareBytes(const void* a, const void* b, size_t n);

// Byte position of the first occurrence of `needle` that starts on a
// character boundary; -1 when absent or either is null.
int FindText(const char* needle, const char* text);

// Copies `source` into `destination` replacing every occurrence of `search`
// (left to right, without overlap, starting on character boundaries); an empty
// search gives a plain copy. Returns the new length; -1 when an argument is
// null or the result does not fit `capacity` (destination then empty).
int ReplaceAllText(char* destination, size_t capacity, const char* source, const char* search, const char* replacement);

// Writes the tokens of `source` as a list of zero-terminated texts ended by an
// extra zero; runs of separator bytes (also leading and trailing ones) count
// as one break. 1 on success; 0 when an argument is null or the list does not
// fit `capacity` (destination then an empty list when capacity allows).
int SplitTokens(const char* source, const char* separators, char* destination, size_t capacity);
// As SplitTokens, but a '(' ends the current token and starts one that runs to
// its matching ')' (both kept, nested pairs kept, separators inside kept); an
// unclosed group runs to the end of the source.
int SplitTokensKeepParens(char* destination, size_t capacity, const char* source, const char* separators);
// The n-th text (from 0) of such a list; null past its end or for null.
const char* GetNthToken(const char* list, int n);

// The first '/' of the text; null when there is none.
const char* FindFirstSlash(const char* text);
// Copies one line of `text` (ending at CR LF, LF or the end of the text, the
// break not copied) into `line` and returns where the next line starts; null
// at the end of the text, for null arguments and for a line longer than
// capacity - 1 (line then empty).
const char* ReadTextLine(const char* text, char* line, size_t capacity);

// Shift-JIS -> UTF-16 into at most 256 units including the terminator.
// Returns the units written including the terminator; 0 on failure.
int AnsiToWide(char16_t* destination, const char* text);
// UTF-16 -> Shift-JIS into `destination_size` bytes including the terminator.
// Returns the bytes written including the terminator; 0 on failure or when a
// character has no Shift-JIS form.
int WideToAnsi(size_t destination_size, const char16_t* wide, char* destination);

}  // namespace qn
