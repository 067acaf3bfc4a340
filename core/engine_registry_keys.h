// The registry keys qvr keeps for itself beside a game's own values.
//
// A game's scripts reach the same registry (natives 192-195, under
// "Software\"), so they may read these keys but never write them: what qvr
// keeps there is the player's word alone, the save folder chosen in debug
// mode above all, which the next start takes as the base of the save folder.
#pragma once

#include <string_view>

namespace qn {

// The save folder of debug mode: key "<head>\<APP/title>", value "save".
inline constexpr char kSaveFolderOverrideKeyHead[] = "Software\\qvrdebug";
// The authors' debug tools' own values (the scene list's filter and type).
inline constexpr char kDebugToolsRegistryKey[] = "Software\\\x82\xca\x82\xa6\x82\xa9\x82\xb3\x82\xc6\x82\xe7\\qvrdebug";

// Whether `key` (Shift-JIS) is one of them or a key below one, as the
// registry tells keys apart.
bool IsEngineRegistryKey(std::string_view key);

}  // namespace qn
