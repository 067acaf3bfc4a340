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
    if (std::filesystem::exists(AbsolutePath(path, build.records.build_root))) objects.push_back(&object);
  }
  return objects;
}

bool CompilePlants(const std::string& dir, const std::map<std::string, std::string>& sources, const std::string& flags,
                   std::string* error) {
  std::string command = "cd '" + dir + "' && status=0 && for plant in";
  for (const auto& [name, text] : sources) {
    std::ofstream(dir + "/" + name + ".cpp") << text;
    command += " " + name;
  }
  // Each plant in a process of its own, all at once; the shell waits for
  // them all.
  command += "; do (" QVR_CXX_COMPILER " -std=c++20 -O1 -w " + flags +
             " -c $plant.cpp -o $plant.o > $plant.log 2>&1) & done; wait";
  int status = -1;
  RunCommand(command, &status);
  for (const auto& [name, text] : sources) {
    if (!std::filesystem::exists(dir + "/" + name + ".o")) {
      std::ifstream log(dir + "/" + name + ".log");
      std::stringstream words;
      words << log.rdbuf();
      *error += name + " did not compile: " + words.str() + "\n";
    }
  }
  return error->empty();
}

}  // namespace qvrtest
