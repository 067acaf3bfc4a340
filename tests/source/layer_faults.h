// The layers (tests/source/layer_rules.h) held against what the build
// records: the files each object read as the compiler gives them, and the
// link lines and archive members of build.ninja.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/source/build_records.h"

namespace qvrtest {

// The files one object read (absolute paths) judged for an object of
// `folder`: a tree file or a generated one of a layer the folder may not
// use, and, outside the folders that may use the system, a header from
// outside the tree that is not among `allowed_system_headers` (the real
// paths the allowed headers read). A fault each, naming `object`.
struct IncludeFault {
  std::string header;  // absolute path of the file read
  std::string message;
};
std::vector<IncludeFault> IncludeFaults(const std::string& object, const std::string& folder,
                                        const std::vector<std::string>& files_read, const std::string& source_root,
                                        const std::string& build_root,
                                        const std::set<std::string>& allowed_system_headers);

// The libraries and programs of the build judged by their link lines. A
// static library has none of its own; the build holds one probe program a
// library (qvr_link_probe_<library>, never built) whose line is what
// linking the library brings. A project archive on a line must be of a
// layer the library's (or program's) folder may use; a library from
// outside the project, by path, by -l or as a link option, must come with
// a project library below that brings it too, unless it is one the folder
// may link itself (LibraryFolderMayLink). An archive's members must be of
// layers its folder may use too.
std::vector<std::string> LinkFaults(const BuildRecords& records);

// Whether objects of `folder` may link the library from outside the
// project that `item` names (a path, "-lname", or a link option).
bool LibraryFolderMayLink(const std::string& folder, const std::string& item);

}  // namespace qvrtest
