// What a built tree says about itself, read from the build's own records
// rather than from the sources: the objects, libraries and programs of
// build.ninja with their link lines, the headers each object read (ninja's
// dependency log, from the compiler's own list), and the symbols each
// object leaves for others to define (nm). The checks that keep the tree's
// rules read these, so a rule holds however the source spells its way
// around it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qvrtest {

// One object the build compiles.
struct BuiltObject {
  std::string path;    // relative to the build folder, as build.ninja names it
  std::string target;  // the CMake target it belongs to
  std::string folder;  // the target's folder, relative to the build (and source) root
  // The tree's sources it was compiled from, relative to the source root: the
  // one source, or each source a generated batch includes (a unity batch,
  // a fuzz batch).
  std::vector<std::string> sources;
};

// A static library: its archive and the objects the build puts in it.
struct BuiltLibrary {
  std::string target;
  std::string folder;
  std::string archive;  // relative to the build folder
  std::vector<std::string> members;
};

// A program and what its link line holds: the build's archives and
// objects, other libraries by path or -l, and the link options.
struct BuiltProgram {
  std::string target;
  std::string folder;
  std::vector<std::string> objects;
  std::vector<std::string> link_items;  // LINK_LIBRARIES, word by word
  std::vector<std::string> link_flags;  // LINK_FLAGS, word by word
};

struct BuildRecords {
  std::string build_root;                      // absolute
  std::string source_root;                     // absolute
  std::map<std::string, BuiltObject> objects;  // by path
  std::vector<BuiltLibrary> libraries;
  std::vector<BuiltProgram> programs;

  const BuiltLibrary* LibraryByArchive(const std::string& archive) const;
};

// The build statements of a build.ninja text that compile, archive and
// link: objects, libraries and programs, by the rules CMake names after
// each target. `build_root` and `source_root` are absolute.
BuildRecords ReadBuildRecords(const std::string& ninja_text, const std::string& build_root,
                              const std::string& source_root);

// The files each object read as it was compiled, from ninja's dependency
// log (`ninja -t deps`): object path -> absolute paths of the files, its
// source, every header however it was reached, forced includes and
// generated headers alike. Empty when ninja could not be run.
std::map<std::string, std::vector<std::string>> ReadFilesEachObjectRead(const std::string& build_root,
                                                                        std::string* error);

// The symbols an object or archive leaves undefined, demangled, each with
// the archive member that wants it ("" for an object). `nm` runs once for
// all the files.
struct UndefinedSymbol {
  std::string file;    // as given
  std::string member;  // the archive's member, or ""
  std::string name;
};
std::vector<UndefinedSymbol> ReadUndefinedSymbols(const std::vector<std::string>& files, std::string* error);

// Where an object's code refers to `symbol` (demangled): "file:line" of
// each instruction that does, from the object's line tables (llvm-objdump),
// a relative file made absolute against `base`. Empty where the object has
// no line tables (a Release build) or the reference lies in data (a table
// of function pointers).
std::vector<std::string> PlacesUsing(const std::string& object, const std::string& symbol, const std::string& base);

// Every symbol the files define, demangled.
std::vector<std::string> ReadDefinedSymbols(const std::vector<std::string>& files, std::string* error);

// Where `object`'s compile reached `header` (an absolute path) first:
// "file:line" of the directive that names it, the including file alone
// when no line names it (a macro's name), "the command line (-include)",
// or "" when it cannot tell. It preprocesses the object's source again
// with its compile command (compile_commands.json) and reads the include
// tree the compiler prints (-H): meant for a fault, not for every object.
std::string IncludedAt(const std::string& build_root, const std::string& object, const std::string& header);

// Runs a shell command and returns what it wrote on stdout; `status` is its
// exit status (-1 when it could not be started).
std::string RunCommand(const std::string& command, int* status);

// `path` made absolute against `base` and folded.
std::string AbsolutePath(const std::string& path, const std::string& base);

// `path` relative to `root` when it lies below it, else "".
std::string PathBelow(const std::string& path, const std::string& root);

}  // namespace qvrtest
