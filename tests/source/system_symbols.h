// The system behind platform/, as the objects show it: what an object
// outside platform/ takes from outside itself (its undefined symbols,
// demangled) must be the project's own, of a layer its folder may use, or
// on a short list of exact names. Whatever spelling the source used (a
// declaration by hand, a function pointer, an alias of std, a name pasted
// by a macro, a label given with __asm__), the object names what it calls.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/source/build_records.h"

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

// Where the project defines each symbol (demangled) for others to use: the
// layers (LayerOf) of the objects that define it, tests and benchmarks too.
using ProjectDefinitions = std::map<std::string, std::set<std::string>>;

// Why an object of `folder`, of `user`, may not use `symbol` (demangled), or
// "" when it may: the project's own of a layer the folder may use, the
// tools' own work, or a name on the short list. A pf::by_path function is
// judged where it is called (ByPathFault), not here.
std::string SymbolFault(const std::string& symbol, SymbolUser user, const std::string& folder,
                        const ProjectDefinitions& definitions);

// True for the platform's functions that reach a file by a path string.
bool IsByPathFunction(const std::string& symbol);

// Why calls of a pf::by_path function by `user` at `places` (the tree's
// files, relative to the root, each with ":<line>" where the line tables
// give one) are refused, or "" when each is in a source of
// ByPathAllowances. `unplaced_sources` are the sources of an object whose
// calls have no place: a batch of several sources compiled without line
// tables, where the check cannot tell which of them calls it, so each must
// be an allowed one. The tools beside the engine open their own files
// without the platform.
std::string ByPathFault(SymbolUser user, const std::vector<std::string>& places,
                        const std::vector<std::string>& unplaced_sources);

// The project's definitions read from its objects (those of every folder).
ProjectDefinitions ReadProjectDefinitions(const std::vector<const BuiltObject*>& objects, const std::string& build_root,
                                          std::string* error);

// The faults of the objects' undefined symbols (objects of folders that may
// use the system are passed over), a line each: the target, the object,
// where its code uses the symbol (the lines its line tables give, else its
// one source, else a batch's sources) and why. Places are made relative to
// `source_root`. `judged` counts the symbols read.
std::vector<std::string> ObjectSymbolFaults(const std::vector<const BuiltObject*>& objects,
                                            const std::string& build_root, const std::string& source_root,
                                            const ProjectDefinitions& definitions, int* judged, std::string* error);

// Why an object outside the folders that may use the system may not be
// compiled from its language, or "" when it may: C and C++ only. An
// assembly source is the platform's, as inline assembly is.
std::string LanguageFault(const BuiltObject& object);

}  // namespace qvrtest
