// The layers (tests/source/layer_rules.h) held against what the build
// records: the files each object read as the compiler gives them, and the
// link lines and archive members of build.ninja.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/source/build_records.h"

namespace qvrtest {

// The files one object read (absolute paths) judged for an object of
// `folder`, each by its real path (every link on its way followed): a tree
// file or a generated one of a layer the folder may not use, and, outside
// the folders that may use the system, a header from outside the tree that
// is not among `allowed_system_headers` (the real paths the allowed headers
// read). A fault each, naming `object`.
struct IncludeFault {
  std::string header;  // absolute path of the file read, as the compiler named it
  std::string message;
};
std::vector<IncludeFault> IncludeFaults(const std::string& object, const std::string& folder,
                                        const std::vector<std::string>& files_read, const std::string& source_root,
                                        const std::string& build_root,
                                        const std::set<std::string>& allowed_system_headers);

// The tree's sources (.c, .cpp, .cc, .cxx) among the files an object read
// (absolute paths) that are not its own (`object.sources`): a source
// included into another is compiled twice, and what is file-local in it is
// no longer its own (a test that includes the desktop session's source
// reaches the function that notes the machine's failures). A fault each.
std::vector<std::string> ForeignSourceFaults(const BuiltObject& object, const std::vector<std::string>& files_read,
                                             const std::string& source_root, const std::string& build_root);

// The libraries and linked files of the build judged by their link lines.
// A static library has none of its own; the build holds one probe program a
// library (qvr_link_probe_<library>, never built) whose line is what
// linking the library brings, and a library of a layer without one is a
// fault. A project archive on a line must be of a layer the library's (or
// program's, or module's) folder may use, unless a library on the line that
// the folder may use brings it too (that one's own line answers for it); a
// library from outside the project, by path, by -l or as a link option,
// likewise, unless it is one the folder may link itself
// (LibraryFolderMayLink). The objects a program or module links and an
// archive's members must be objects the build compiles, of layers the
// folder may use; outside the folders that may use the system no link
// searches folders of its own for libraries (LINK_PATH).
std::vector<std::string> LinkFaults(const BuildRecords& records);

// Each archive of the build whose members, as the archive itself lists them
// (`real_members`, archive path -> file names), are not the objects
// build.ninja puts in it: something else wrote it.
std::vector<std::string> ArchiveFaults(const BuildRecords& records,
                                       const std::map<std::string, std::vector<std::string>>& real_members);

// The commands the build runs besides compiling and linking (custom
// commands, PRE_LINK, POST_BUILD) may only change a folder and run a
// program the build links, or make a link to one beside it: anything else
// could change what the checks read after it ran. And every statement of
// build.ninja is one the records know.
std::vector<std::string> CommandFaults(const BuildRecords& records);

// Whether objects of `folder` may link the library from outside the
// project that `item` names (a path, "-lname", or a link option).
bool LibraryFolderMayLink(const std::string& folder, const std::string& item);

}  // namespace qvrtest
