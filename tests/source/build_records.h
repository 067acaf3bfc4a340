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
  std::string path;      // relative to the build folder, as build.ninja names it
  std::string target;    // the CMake target it belongs to
  std::string folder;    // the target's folder, relative to the build (and source) root
  std::string language;  // as CMake names it: "CXX", "C", "ASM", ...
  // The tree's sources it was compiled from, relative to the source root: the
  // one source, or each source a generated batch includes (a unity batch,
  // a fuzz batch).
  std::vector<std::string> sources;
};

// A command the build runs besides compiling and linking: a custom command
// or target, or what a target runs before its link or after its build
// (PRE_LINK, POST_BUILD). CMake's own (running the tests, editing or
// rebuilding its cache, installing) are left out.
struct BuiltCommand {
  std::string output;  // the first output, or the target's file
  std::string folder;  // the folder the output stands in
  std::string command;
};

// A static library: its archive and the objects the build puts in it.
struct BuiltLibrary {
  std::string target;
  std::string folder;
  std::string archive;  // relative to the build folder
  std::vector<std::string> members;
};

// A linked file, a program or a library loaded at run time (a module or a
// shared library), and what its link line holds: the objects, the build's
// archives, other libraries by path or -l, and the options.
struct BuiltProgram {
  std::string target;
  std::string folder;
  std::string kind;    // "program", "module", "shared library"
  std::string output;  // relative to the build folder
  std::vector<std::string> objects;
  std::vector<std::string> link_items;  // LINK_LIBRARIES, word by word
  std::vector<std::string> link_flags;  // LINK_FLAGS, word by word
  std::vector<std::string> link_path;   // LINK_PATH: folders the linker searches for -l
  std::vector<std::string> flags;       // FLAGS: the compiler's options the link is run with
};

struct BuildRecords {
  std::string build_root;                      // absolute
  std::string source_root;                     // absolute
  std::map<std::string, BuiltObject> objects;  // by path
  std::vector<BuiltLibrary> libraries;
  std::vector<BuiltProgram> programs;
  std::vector<BuiltCommand> commands;
  // Each build statement of a rule the reader does not know, as
  // "<output>: <rule>": what it makes is seen by no check.
  std::vector<std::string> unknown_statements;

  const BuiltLibrary* LibraryByArchive(const std::string& archive) const;
};

// Every build statement of a build.ninja text: those that compile, archive
// and link (objects, libraries, programs and modules, by the rules CMake
// names after each target), the commands the build runs, and CMake's own
// bookkeeping, which is passed over; a statement of any other rule is
// named in `unknown_statements`. `build_root` and `source_root` are
// absolute.
BuildRecords ReadBuildRecords(const std::string& ninja_text, const std::string& build_root,
                              const std::string& source_root);

// The files each object read as it was compiled, from ninja's dependency
// log (`ninja -t deps`): object path -> absolute paths of the files, its
// source, every header however it was reached, forced includes and
// generated headers alike. Empty when ninja could not be run.
std::map<std::string, std::vector<std::string>> ReadFilesEachObjectRead(const std::string& build_root,
                                                                        std::string* error);

// A symbol of an object or an archive's member, demangled.
struct FileSymbol {
  std::string file;    // as given
  std::string member;  // the archive's member, or ""
  std::string name;
  char kind = 0;  // nm's letter: 'U' undefined, 'W'/'V' a weak definition the link may replace, ...
};

// True for nm's letters of a weak definition: a link that holds another,
// strong one takes that one instead.
bool IsWeakDefinition(char kind);

// The symbols the files (objects or archives) leave undefined. `nm` runs
// once for all the files.
std::vector<FileSymbol> ReadUndefinedSymbols(const std::vector<std::string>& files, std::string* error);

// The symbols the files define for others to use (external ones, weak ones
// too; not those local to their file).
std::vector<FileSymbol> ReadDefinedSymbols(const std::vector<std::string>& files, std::string* error);

// Where an object's code refers to each of `symbols` (demangled): "file:line"
// of each place in the project's tree (below `tree`) that does, a relative
// file made absolute against `base`; see ReadObjectCode. A symbol is left
// out where the object has no debug records (no line tables) or the
// reference lies in data (a table of function pointers).
std::map<std::string, std::vector<std::string>> PlacesUsing(const std::string& object,
                                                            const std::vector<std::string>& symbols,
                                                            const std::string& base, const std::string& tree);
std::vector<std::string> PlacesUsing(const std::string& object, const std::string& symbol, const std::string& base,
                                     const std::string& tree);

// What an object's code calls, function by function, as its source wrote
// it: each symbol an instruction refers to by a relocation, and each
// function of the object an instruction calls or jumps to without one
// (llvm-objdump, run once), with the function that calls it and, with
// `lines`, its place ("file:line", the file made absolute against `base`).
// The debug records' frames of inlined functions (llvm-symbolizer, on a
// copy of the object whose sections of code are laid apart) decide whose
// call an instruction is: the innermost function of the project's tree
// (below `tree`) among them, the code of the C++ library's and other
// outside headers being its caller's; and a function of the tree inlined
// into another is a call of it at the line that called it. So neither what
// a function calls nor the place of a call depends on what the compiler
// inlined, and a place is a line of the tree where the frames give one. A
// call in the code of a function of the outside that the object holds out
// of line (a template of the C++ library it made) stands at the lines of
// the tree that call that function.
// Without debug records a call is the function's whose code holds it, with
// no place. A part the compiler split off ("[clone .cold]") is its
// function's. A reference from data (a table of function pointers) is in
// no function and not here.
struct CodeReference {
  std::string function;
  std::string symbol;
  std::string place;
};
struct ObjectCode {
  // Every function the object's code defines, local ones too, and each of
  // the tree's that it holds only inlined.
  std::vector<std::string> functions;
  std::vector<CodeReference> references;
  std::string error;  // why the frames of inlined functions could not be read
};
ObjectCode ReadObjectCode(const std::string& object, const std::string& base, const std::string& tree, bool lines);

// The members each archive holds as the archive itself lists them (`ar t`),
// by file name: archive (as given) -> names.
std::map<std::string, std::vector<std::string>> ReadArchiveMembers(const std::vector<std::string>& archives,
                                                                   std::string* error);

// The command that compiles `object` in the build's compile_commands.json,
// and the folder it runs in; "" when the build has none for it.
std::string CompileCommandOf(const std::string& build_root, const std::string& object, std::string* directory);

// `path` with every link on its way followed: the file a compiler that
// opened the path read. The path itself when it does not exist.
std::string RealPath(const std::string& path);

// Where `object`'s compile reached `header` (an absolute path) first:
// "file:line" of the directive that names it, the including file alone
// when no line names it (a macro's name), "the command line (-include)",
// or "" when it cannot tell. It preprocesses the object's source again
// with its compile command (compile_commands.json) and reads the include
// tree the compiler prints (-H): meant for a fault, not for every object.
std::string IncludedAt(const std::string& build_root, const std::string& object, const std::string& header);

// Runs a shell command and returns what it wrote on stdout; `status` is its
// exit status (128 + the signal when a signal ended it, -1 when it could not
// be started).
std::string RunCommand(const std::string& command, int* status);

// `path` made absolute against `base` and folded.
std::string AbsolutePath(const std::string& path, const std::string& base);

// `path` relative to `root` when it lies below it, else "".
std::string PathBelow(const std::string& path, const std::string& root);

}  // namespace qvrtest
