// The system behind platform/, as the objects show it: what an object
// outside platform/ takes from outside the project (its undefined symbols,
// demangled) must be on a short list. Whatever spelling the source used (a
// declaration by hand, a function pointer, an alias of std, a name pasted
// by a macro, a label given with __asm__), the object names what it calls.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace qvrtest {

// Who the object belongs to: the engine (its libraries and the program),
// or the tools that stand beside it and write files where the player's
// engine only reads them (authoring/, demo/, fuzz/).
enum class SymbolUser { kEngine, kTool };

// The user of the objects of a folder, or false when the folder may use the
// system itself (platform/, tests/, bench/).
bool SymbolUserOf(const std::string& folder, SymbolUser* user);

// A source allowed to call the platform's functions that open, make,
// delete or list a file by a path string (namespace pf::by_path), and why.
struct ByPathAllowance {
  const char* source;  // relative to the repository root
  const char* reason;
};
const std::vector<ByPathAllowance>& ByPathAllowances();

// Why an object compiled from `sources` may not use `symbol` (demangled),
// or "" when it may. `project_symbols` are the symbols the project's own
// libraries and objects define.
std::string SymbolFault(const std::string& symbol, SymbolUser user, const std::set<std::string>& project_symbols,
                        const std::vector<std::string>& sources);

}  // namespace qvrtest
