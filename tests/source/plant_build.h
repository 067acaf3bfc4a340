// A small tree of layers of its own (platform/ui, core, task, script),
// configured with CMake and built with ninja by the build's compiler, in
// which each kind of fault the layer and symbol checks claim to see is
// planted: each way of reaching a header in an object of core/, each way of
// linking a library in a library or program of core/ of its own, each way
// of bringing code past the checks (an assembly source, a generated one, a
// command of the build). The checks read what CMake, ninja and the compiler
// record for it, as they do for the tree.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/source/build_records.h"

namespace qvrtest {

struct PlantBuild {
  std::string source, build;
  BuildRecords records;
  std::map<std::string, std::vector<std::string>> files_read;
  std::string error;
};

// Configured and built once for a build of the suite, in its build folder:
// the slices of the test program share it, the first to come building it
// while the others wait.
const PlantBuild& ThePlantBuild();

}  // namespace qvrtest
