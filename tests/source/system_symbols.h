// The system behind platform/, as the objects show it: what an object
// outside platform/ takes from outside itself (its undefined symbols,
// demangled) must be the project's own, of a layer its folder may use, or
// on a short list of exact names. Whatever spelling the source used (a
// declaration by hand, a function pointer, an alias of std, a name pasted
// by a macro, a label given with __asm__), the object names what it calls.
#pragma once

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

// A source allowed to call a function that reaches a file by a path string
// (IsByPathFunction, or one derived from it: see CheckObjectSymbols), and why.
struct ByPathAllowance {
  const char* source;  // relative to the repository root
  const char* reason;
};
const std::vector<ByPathAllowance>& ByPathAllowances();

// A platform function that is given a text and reaches the file system by a
// path, yet stands outside pf::by_path because the text is no path it opens
// by: a query that reads no file, a name opened beneath a folder the engine
// keeps, a name the platform makes into a file of qvr's own; and why.
// platform/os/by_path_files.h names the same kinds.
struct OutsideByPath {
  const char* function;  // qualified, without its parameters ("pf::NameExists")
  const char* reason;
};
const std::vector<OutsideByPath>& PlatformFunctionsOutsideByPath();

// True for the functions that reach a file by a path string by their
// namespace: pf::by_path (the platform's) and qn::by_path (the engine's).
bool IsByPathFunction(const std::string& symbol);

// True for a function of the system, the C++ library or a library of the
// platform's facilities that reaches a file by a path string it is given
// (opens, makes, looks at, changes, lists or loads it, or hands it to
// another program): what a platform function that takes a path string and
// calls one does is by path.
bool SystemReachesAFileByPath(const std::string& symbol);

// True when a function (demangled, with its parameters) is given a text a
// path could be: a `char const*`, or a string, string view or file system
// path by value or by const reference, alone or in a container. A `char*`
// or a string by non-const reference is a place for the function to write.
bool TakesAText(const std::string& function);

// Why an object of `user` may not use `symbol` (demangled), a name no link
// of the object takes a definition of from the project, or "" when it may:
// the tools' own work, or a name on the short list. The project's own names
// are judged by CheckObjectSymbols, by the definitions the links take; a
// by-path function is judged where it is called (ByPathFault).
std::string SystemSymbolFault(const std::string& symbol, SymbolUser user);

// Why calls of a by-path function by `user` at `places` (the tree's files,
// relative to the root, each with ":<line>" where the line tables give
// one) are refused, or "" when each is in a source of ByPathAllowances.
// `unplaced_sources` are the sources of an object whose calls have no
// place: a batch of several sources compiled without line tables, where the
// check cannot tell which of them calls it, so each must be an allowed one.
// The tools beside the engine open their own files without the platform.
std::string ByPathFault(SymbolUser user, const std::vector<std::string>& places,
                        const std::vector<std::string>& unplaced_sources);

// What the check of the objects' symbols found.
struct SymbolCheck {
  // A line each: the target, the object, where its code uses the symbol (the
  // lines its line tables give, else its one source, else a batch's
  // sources) and why. Places are relative to the source root.
  std::vector<std::string> faults;
  int judged = 0;  // the symbols read
  // The tree's sources whose code calls a by-path function, its caller one
  // itself or not, where the object tells them apart.
  std::set<std::string> sources_calling_by_path;
  std::string error;  // why a record could not be read
};

// The faults of the objects (the build's, or a plant's). Objects of the
// folders that may use the system are judged only for what the derivation
// below asks of platform/.
//
// - A symbol the object leaves undefined is the project's own where the
//   link of a program, module or library probe of a folder outside tests/
//   and bench/ that takes the object also takes a definition of it: a
//   strong one before a weak one, as the linker chooses. That definition's
//   layer must be one the object's folder may use; where no link takes
//   one, the name is the system's, judged by the short list.
// - A weak definition of the object that a link taking it replaces with a
//   strong one of a layer its folder may not use is a stand-in for that
//   layer's function.
// - A function reaches a file by a path string when it is a by-path
//   function by its namespace, or it is given a text (TakesAText) and its
//   code calls one that does (in platform/, also one of the system's,
//   SystemReachesAFileByPath), however many calls away, within its object
//   or across objects, unless it is one of PlatformFunctionsOutsideByPath. A
//   platform function that does so lives in pf::by_path. A call of one
//   outside platform/ is judged where it stands (ByPathFault), unless the
//   caller reaches the file itself: its own callers answer for the path.
//
// `context` are objects whose code and definitions count as the others' but
// which are not judged (a plant's view of the tree's own functions).
SymbolCheck CheckObjectSymbols(const BuildRecords& records, const std::vector<const BuiltObject*>& objects,
                               const std::vector<const BuiltObject*>& context = {});

// Why an object outside the folders that may use the system may not be
// compiled from its language, or "" when it may: C and C++ only. An
// assembly source is the platform's, as inline assembly is.
std::string LanguageFault(const BuiltObject& object);

}  // namespace qvrtest
