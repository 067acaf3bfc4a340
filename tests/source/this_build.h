// The build these tests belong to, read once: its records (build.ninja)
// and the files each object read; and a way to compile a plant with its
// compiler.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/source/build_records.h"

namespace qvrtest {

struct ThisBuild {
  BuildRecords records;
  std::map<std::string, std::vector<std::string>> files_read;  // by object
  std::string error;                                           // why a record could not be read
};

const ThisBuild& ReadThisBuild();

// The objects of the build that exist (a target not built is left out),
// of every folder: each check picks those its rule is for.
std::vector<const BuiltObject*> BuiltObjects(const ThisBuild& build);

// How this build compiles the engine's libraries: the compiler's options
// (without an output, a source and -Werror), whether they give the objects
// line tables, and whether a library's sources are compiled in batches.
struct EngineCompile {
  std::string options;
  bool line_tables = false;
  bool batched = false;
};
const EngineCompile& ThisBuildsEngineCompile();

// Runs the shell `script` once for each name (its $1), four at a time: the
// suite runs its slices side by side on a machine others share. Each run's
// words are the script's own to keep.
void RunForEach(const std::string& dir, const std::string& script, const std::vector<std::string>& names);

// Compiles each source (a path below `dir` -> its text) in `dir` with the
// build's C++ compiler and `flags`, all at once, into <path>.o beside it,
// and its list of the files it read into <path>.d. False, with the
// compiler's words, when one did not compile.
bool CompilePlants(const std::string& dir, const std::map<std::string, std::string>& sources, const std::string& flags,
                   std::string* error);
// The same as this build compiles the engine's libraries (warnings aside).
bool CompilePlantsAsTheEngine(const std::string& dir, const std::map<std::string, std::string>& sources,
                              std::string* error);

}  // namespace qvrtest
