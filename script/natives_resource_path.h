// How natives turn a script's file name into a resource path of a category
// ("qns", "fes", "image", ...): the file manager's resolution (mount name and
// default extension of the category from the settings), unless a test puts
// another resolver in its place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qn {

// 1 and the path in destination (capacity bytes with its NUL), or 0 when the
// category is unknown or the path does not fit.
using ScriptResourceResolver = int32_t (*)(const char* name, const char* category, char* destination, size_t capacity);
// Null restores the file manager's resolution.
void SetScriptResourceResolver(ScriptResourceResolver resolver);
int32_t ResolveScriptResourcePath(const char* name, const char* category, char* destination, size_t capacity);

}  // namespace qn
