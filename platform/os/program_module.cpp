/*
 * Turns a module's file name and entry names into addresses, trying folders in order. The folder
 * list is derived from the running program's own path. The first folder holding a regular file of
 * that name settles the outcome: if that module fails to load or lacks an entry, later folders are
 * not tried.
 */
#include "platform/os/program_module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "platform/os/fs_info.h"

namespace pf {
namespace {

std::string ProgramModuleFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // "/opt/bin/app" gives "/opt/bin", "/app" gives "/", and a bare "app" gives ".".
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

bool IsProgramModuleFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::vector<std::string> ProgramModuleFolders(const std::string& build_tree, const std::string& build_folder) {
  std::vector<std::string> folders;
  const std::string program = GetProgramPath();
  if (program.empty()) return folders;
  folders.push_back(ProgramModuleFolderOf(program));
  // The added slash keeps siblings out: with tree "/src/build", the program "/src/build2/app" does
  // not match.
  const std::string tree = build_tree + "/";
  if (!build_tree.empty() && program.compare(0, tree.size(), tree) == 0) folders.push_back(build_folder);
  return folders;
}

bool by_path::LoadProgramModule(const std::vector<std::string>& folders, const std::string& file,
                                const std::string& what, const std::vector<const char*>& entries,
                                std::vector<void*>* found, std::string* error) {
  std::string looked_in;
  for (const std::string& folder : folders) {
    const std::string path = folder + "/" + file;
    if (!IsProgramModuleFile(path)) {
      looked_in += (looked_in.empty() ? "" : ", ") + folder;
      continue;
    }
    // Bound now, so a module that does not fit this program fails here and
    // not in the middle of its first use.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      // dlerror clears its message when read, so it is called once and kept.
      const char* why = dlerror();
      if (error) *error = what + " " + path + " does not load: " + (why ? why : "unknown reason");
      return false;
    }
    // Collected apart so that a missing entry leaves the caller's list untouched.
    std::vector<void*> addresses;
    for (const char* entry : entries) {
      void* address = dlsym(module, entry);
      if (!address) {
        dlclose(module);
        if (error) *error = what + " " + path + " has no entry " + entry;
        return false;
      }
      addresses.push_back(address);
    }
    if (found) *found = std::move(addresses);
    return true;
  }
  if (error)
    *error = what + " " + file + " is missing (looked in: " + (looked_in.empty() ? "no folder" : looked_in) + ")";
  return false;
}

}  // namespace pf
