// What a game's FOLDER/save may name: a folder below qvr's root of save
// folders, whatever the game spells.
#pragma once

#include <string>
#include <string_view>

namespace qn {

// The folder below `root` that `name` names (engine texts, Shift-JIS, '\' or
// '/' between components, the folder tokens already expanded): a relative
// name as it stands, a name beneath the root without the root. Refused, with
// `why` in words for the console: an absolute name that is not beneath the
// root (a drive among them), ".." anywhere, and a name of the root itself.
// `below` has '\' between its components and no empty or "." one.
bool SaveFolderBelowRoot(std::string_view name, std::string_view root, std::string& below, std::string& why);

}  // namespace qn
