// The layers of the tree: what each folder may include and link besides
// itself. platform's parts, then core, graphics, task and script, then the
// subsystems beside each other, then the program; tests, benchmarks, fuzz
// targets and the demo may use all of it. HACKING's "Layers" says why.
#pragma once

#include <map>
#include <set>
#include <string>

namespace qvrtest {

// The folder a path belongs to, as the layers name it: "platform/os" for
// the platform's parts, else the first folder ("script", "tests", ...);
// "" for a file at the root.
std::string LayerOf(const std::string& path);

// Folder (as LayerOf names it) -> the folders it may use.
const std::map<std::string, std::set<std::string>>& AllowedUses();

// The folders that may use the operating system itself, its headers and
// its calls: the platform's parts, and the tests and benchmarks that drive
// the engine from outside (HACKING's "The system behind platform/").
bool MayUseTheSystem(const std::string& folder);

}  // namespace qvrtest
