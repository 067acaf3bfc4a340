// Path helpers for the engine's Shift-JIS paths ('\' or '/' separators).
//
// Scans step over double-byte characters, so the trail byte 0x5C of "ソ" or
// "表" is never taken for a separator. Functions that write into a caller's
// buffer take its capacity in bytes and fail rather than write past it.
#pragma once

#include <cstddef>
#include <initializer_list>

namespace qn {

// destination = the first part with one trailing '\' removed (kept after a
// drive root "X:\" and for a bare "\" or "\\"); then, for each further part,
// '\', the part, and one trailing '\' removed. Returns the length: 0 with an
// empty destination for no parts, -1 (destination empty) for a null part or a
// result longer than capacity - 1.
int JoinPath(char* destination, size_t capacity, std::initializer_list<const char*> parts);

// The text before the last '\' or '/'. 1 when there is one (and it is not the
// first character); 0 otherwise, for null, or when the folder part does not fit
// `capacity` (destination then empty). With a null destination only the test.
int GetFolderPart(char* destination, size_t capacity, const char* path);
// The text after the last '\' or '/'; the whole path when there is none or
// only a leading one. 1 on success; 0 for null or when it does not fit.
int GetFileNamePart(char* destination, size_t capacity, const char* path);

// The text after the last '.' of the last path part; its terminating zero when
// that part has no '.'. Null for null.
const char* FindExtension(const char* path);
// 1 when the last path part has a '.'.
int HasExtension(const char* path);
// Cuts the path (a buffer of `capacity` bytes) at the last '.' of its last part
// and, when given, appends "." and the new extension. 1 on success; 0 for a
// null path or when the result does not fit (the path is then unchanged).
int ChangeExtension(const char* new_extension, char* path, size_t capacity);

// 0 missing or null, 1 file, 2 folder. Letter case in the name does not matter.
int GetPathKind(const char* name);
// Creates the folder and every missing folder above it; with `drop_last` the
// last part of the path (a file name) is dropped first. A bare drive "X:"
// counts as existing. 1 when the folder exists afterwards; 0 when a file of
// that name is in the way or a folder cannot be created.
int CreateFolderPath(const char* path, int drop_last);

// 1 when the whole file name matches the whole pattern and the name's
// extension matches the pattern's extension. Within a comparison '*' ends it
// with success, '?' takes any one character, other characters must be equal
// (case-sensitive); both texts must end together.
int MatchFileNameWildcard(const char* file_name, const char* pattern);

}  // namespace qn
