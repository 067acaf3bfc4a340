// The current user's registry: keys named by paths with backslashes between
// their parts ("Software\\maker\\title" in C++) holding named values, each a
// text or a 32-bit number. It lives in one XML file,
// $XDG_CONFIG_HOME/qvr/registry.xml (~/.config/qvr/registry.xml by default),
// which is replaced whole on every write so that a failed write keeps the
// previous file; writers of several programs take turns, so none loses
// another's value. Key and value names compare without regard to ASCII case.
// Key paths are only names inside the file: no key reaches another file.
// Names and texts are CP932 here, UTF-8 in the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pf {

enum class RegistryResult : int {
  kOk = 0,
  kNoKey,     // the key is not there
  kNoValue,   // the key is, the value is not
  kFailed,    // the file could not be read or written
  kMoreData,  // the value holds more bytes than the caller's room
};

// The kinds of value, numbered as the original registry numbers them.
enum class RegistryType : uint32_t {
  kString = 1,  // a text, kept without a terminating NUL
  kDword = 4,   // a 32-bit number
};

struct RegistryValue {
  RegistryType type = RegistryType::kString;
  // The value's bytes: the text, or the number's four bytes, lowest first.
  std::string data;
};

RegistryResult ReadRegistryValue(std::string_view key, std::string_view name, RegistryValue& value);
// Creates the key when it is not there. A number's data must be four bytes.
RegistryResult WriteRegistryValue(std::string_view key, std::string_view name, const RegistryValue& value);

// The value's bytes, whatever its kind.
RegistryResult ReadRegistryString(std::string_view key, std::string_view name, std::string& value);
RegistryResult WriteRegistryString(std::string_view key, std::string_view name, std::string_view value);

// A value of at most four bytes read as a number (lowest byte first, missing
// bytes 0); kMoreData for a longer one.
RegistryResult ReadRegistryDword(std::string_view key, std::string_view name, uint32_t& value);
RegistryResult WriteRegistryDword(std::string_view key, std::string_view name, uint32_t value);

// Whether `key` is `ancestor` or a key below it ("ancestor\..."), as the file
// tells keys apart: in the UTF-8 it keeps them in, without regard to ASCII
// case.
bool RegistryKeyIsWithin(std::string_view key, std::string_view ancestor);

// The file's Linux path; false when the user's folders are unknown.
bool RegistryFilePath(std::string& out);

}  // namespace pf
