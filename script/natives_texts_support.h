// Script texts for the run-time library natives (texts, lists, files,
// dictionaries): reading them out of script memory as C strings, writing them
// back cut to the destination's space, and the character walks they share.
//
// Script texts are Shift-JIS; a double-byte character is never split, not
// when a text is cut to fit and not when a search steps through a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class qnScriptVm;

namespace qn {

// The text at a script address (up to its NUL or the end of its space) as a
// C string of its own; empty when the address resolves to nothing.
std::string ScriptTextCopy(const qnScriptVm* vm, uint32_t address);

// The expansion of the text at a script address in qnScriptTextBuffer (or,
// with `second`, in qnScriptTextBuffer2), cut to the buffer.
const char* ExpandIntoTextBuffer(const qnScriptVm* vm, uint32_t address, bool second = false);

// Bytes taken by the character at `at` of the text (2 for a double-byte
// character whose trail byte is inside the text, else 1).
size_t CharLengthAt(std::string_view text, size_t at);
// The longest prefix of whole characters that is at most `limit` bytes long.
size_t WholeCharsWithin(std::string_view text, size_t limit);

// The first offset at or after `from` (a character boundary) where `pattern`
// starts on a character boundary; npos when there is none. Linear in the text
// for any pattern (a search the script drives never costs more than a scan).
size_t FindOnCharBoundary(std::string_view text, std::string_view pattern, size_t from = 0);

// Writes the text and two NULs at the address, cut on a character boundary
// so that it fits the space the address lies in, and at most `limit` bytes of
// text when a limit is given. The bytes of text written, or -1 when the
// address resolves to nothing or its space cannot hold the two NULs (nothing
// is written then).
int64_t WriteScriptTextCut(qnScriptVm* vm, uint32_t address, std::string_view text, size_t limit = SIZE_MAX);

// A list (texts each ended by a NUL, the list ended by one more NUL) written
// at the address; a list too long for the space is cut on a character
// boundary and still ends with two NULs. False when nothing could be written.
bool WriteScriptList(qnScriptVm* vm, uint32_t address, std::string_view list);

}  // namespace qn
