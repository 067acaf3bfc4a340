// The current user's registry: keys named by paths with backslashes between
// their parts ("Software\\maker\\title" in C++) holding named string values.
// It lives in one XML file, $XDG_CONFIG_HOME/qvr/registry.xml
// (~/.config/qvr/registry.xml by default),
// which is replaced whole on every write so that a failed write keeps the
// previous file. Key and value names compare without regard to ASCII case.
// Names and values are CP932 here, UTF-8 in the file.
#pragma once

#include <string>
#include <string_view>

namespace pf {

enum class RegistryResult : int {
  kOk = 0,
  kNoKey,    // the key is not there
  kNoValue,  // the key is, the value is not
  kFailed,   // the file could not be read or written
};

RegistryResult ReadRegistryString(std::string_view key, std::string_view name, std::string& value);
// Creates the key when it is not there.
RegistryResult WriteRegistryString(std::string_view key, std::string_view name, std::string_view value);

// The file's Linux path; false when the user's folders are unknown.
bool RegistryFilePath(std::string& out);

}  // namespace pf
