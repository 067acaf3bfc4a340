/*
 * Gathers what the tests need to know of the build they run in, and compiles small sources the way
 * that build does. The build's records and the engine's compile options are each worked out on
 * first use and then kept, the options being derived from the records. Compiling a source goes
 * through a shell script run once per name, and the object files left in the directory tell what
 * succeeded.
 */
#include "tests/source/this_build.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qvrtest {

const ThisBuild& ReadThisBuild() {
  static const ThisBuild kBuild = [] {
    ThisBuild build;
    std::ifstream ninja(std::string(QVR_BUILD_DIR) + "/build.ninja");
    std::stringstream text;
    text << ninja.rdbuf();
    if (text.str().empty()) build.error = "no build.ninja in " QVR_BUILD_DIR;
    build.records = ReadBuildRecords(text.str(), QVR_BUILD_DIR, QVR_SOURCE_DIR);
    build.files_read = ReadFilesEachObjectRead(QVR_BUILD_DIR, &build.error);
    return build;
  }();
  return kBuild;
}

std::vector<const BuiltObject*> BuiltObjects(const ThisBuild& build) {
  std::vector<const BuiltObject*> objects;
  for (const auto& [path, object] : build.records.objects) {
    // The pointers lead into `build.records`, so `build` must outlive them and stay unchanged.
    if (std::filesystem::exists(AbsolutePath(path, build.records.build_root))) objects.push_back(&object);
  }
  return objects;
}

const EngineCompile& ThisBuildsEngineCompile() {
  static const EngineCompile kCompile = [] {
    EngineCompile compile;
    const ThisBuild& build = ReadThisBuild();
    const BuiltObject* sample = nullptr;
    for (const auto& [path, object] : build.records.objects) {
      if (object.target != "qvr_core") continue;
      sample = sample == nullptr ? &object : sample;
      // The loop goes on after a sample is found: one object with several sources anywhere in the
      // target makes the build batched.
      compile.batched = compile.batched || object.sources.size() > 1;
    }
    if (sample == nullptr) return compile;
    std::string directory;
    std::istringstream words(CompileCommandOf(build.records.build_root, sample->path, &directory));
    std::string word;
    words >> word;  // the compiler
    while (words >> word) {
      // These two take the next word with them, so "c++ -O2 -o a.o -c a.cpp" leaves " -O2".
      if (word == "-o" || word == "-c") {
        words >> word;
        continue;
      }
      if (word == "-Werror") continue;
      // The words stand as CMake wrote them for the shell.
      compile.options += " " + word;
      compile.line_tables = compile.line_tables || (word.starts_with("-g") && word != "-g0");
    }
    return compile;
  }();
  return kCompile;
}

void RunForEach(const std::string& dir, const std::string& script, const std::vector<std::string>& names) {
  std::ofstream(dir + "/run_each.sh") << script << "\n";
  std::ofstream list(dir + "/run_each.list");
  for (const std::string& name : names) list << name << "\n";
  // Closed by hand so that the whole list is written out before xargs reads it; xargs splits at
  // blanks, so a name must hold none.
  list.close();
  int status = -1;
  RunCommand("cd '" + dir + "' && xargs -P 4 -n 1 sh run_each.sh < run_each.list", &status);
}

bool CompilePlants(const std::string& dir, const std::map<std::string, std::string>& sources, const std::string& flags,
                   std::string* error) {
  std::vector<std::string> names;
  for (const auto& [name, text] : sources) {
    std::filesystem::create_directories(std::filesystem::path(dir + "/" + name).parent_path());
    std::ofstream(dir + "/" + name + ".cpp") << text;
    names.push_back(name);
  }
  RunForEach(
      dir,
      QVR_CXX_COMPILER " -std=c++20 -O1 " + flags + " -w -MD -MF \"$1.d\" -c \"$1.cpp\" -o \"$1.o\" > \"$1.log\" 2>&1",
      names);
  for (const auto& [name, text] : sources) {
    // RunForEach hands back no status, so a missing object file is the sign of failure.
    if (!std::filesystem::exists(dir + "/" + name + ".o")) {
      std::ifstream log(dir + "/" + name + ".log");
      std::stringstream words;
      words << log.rdbuf();
      *error += name + " did not compile: " + words.str() + "\n";
    }
  }
  // Callers must pass an empty `error`: text already in it would turn success into false.
  return error->empty();
}

bool CompilePlantsAsTheEngine(const std::string& dir, const std::map<std::string, std::string>& sources,
                              std::string* error) {
  const EngineCompile& compile = ThisBuildsEngineCompile();
  if (compile.options.empty()) {
    *error = "this build compiles no object of qvr_core";
    return false;
  }
  return CompilePlants(dir, sources, compile.options, error);
}

}  // namespace qvrtest
