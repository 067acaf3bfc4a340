// Shared modules of the program itself, each holding a large library that
// only some games need (the movie decoder, the 3D model reader). The program
// maps a module at its first use, so a start that never needs the library
// never pays for mapping it.
//
// A module is looked for beside the running program (where it is installed)
// and, for a program run from inside the build tree, in the folder the build
// put it in. An installed program never loads a module from a build tree.
#pragma once

#include <string>
#include <vector>

namespace pf {

// The folders a module is looked for in, in order: the program's own folder,
// then `build_folder` when the program lies inside `build_tree`.
std::vector<std::string> ProgramModuleFolders(const std::string& build_tree, const std::string& build_folder);

namespace by_path {

// Loads `file` from the first of `folders` that holds it and finds each of
// `entries` by name, into `found` in the same order. False, with a reason that
// begins with `what` ("the movie decoder") and names the file and the folders
// looked in, when none holds it, it does not load or it lacks an entry. A
// loaded module stays mapped for the life of the process.
bool LoadProgramModule(const std::vector<std::string>& folders, const std::string& file, const std::string& what,
                       const std::vector<const char*>& entries, std::vector<void*>* found, std::string* error);

}  // namespace by_path

}  // namespace pf
