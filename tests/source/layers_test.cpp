// The layers (tests/source/layer_rules.h) held by the build's records: the
// files each object read as the compiler lists them, however they were
// reached, and the link lines and archives of build.ninja, however the
// link was written.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/source/build_records.h"
#include "tests/source/layer_faults.h"
#include "tests/source/layer_rules.h"
#include "tests/source/this_build.h"
#include "tests/support/temp_dir.h"

namespace qvrtest {
namespace {

// The system headers the engine may read: those the allowed headers read,
// compiled as the engine is (tests/support/build_probes/allowed_headers.cpp).
std::set<std::string> AllowedSystemHeaders(const ThisBuild& build) {
  std::set<std::string> allowed;
  for (const auto& [path, object] : build.records.objects) {
    if (object.target != "qvr_allowed_headers_probe") continue;
    const auto read = build.files_read.find(path);
    if (read != build.files_read.end()) allowed.insert(read->second.begin(), read->second.end());
  }
  return allowed;
}

// A small tree of layers of its own (platform/ui, core, task), configured
// with CMake and built with ninja by the build's compiler: each way of
// reaching a header is planted in an object of core/, each way of linking
// a library in a library of core/ of its own, so the checks read what
// CMake, ninja and the compiler record for it, as they do for the tree.
struct PlantBuild {
  TempDir dir;
  std::string source, build;
  BuildRecords records;
  std::map<std::string, std::vector<std::string>> files_read;
  std::string error;
};

// The plants' CMake files: a folder a layer, as in the tree.
const char kPlantRoot[] = R"(cmake_minimum_required(VERSION 3.25)
project(plants CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
include(${QVR_SOURCE_DIR}/cmake/QvrTargets.cmake)
add_subdirectory(platform/ui)
add_subdirectory(task)
add_subdirectory(core)
qvr_add_link_probes(plant_pf_ui plant_task core_includes core_by_target core_by_path core_by_l core_by_option
                    core_by_genex core_by_objects core_fine)
)";
const char kPlantPlatform[] = R"(add_library(plant_pf_ui STATIC window.cpp)
target_link_libraries(plant_pf_ui PUBLIC -lX11)
)";
const char kPlantTask[] = R"(add_library(plant_task STATIC task.cpp)
add_library(task_objects OBJECT objects.cpp)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/generated_messages.h "#pragma once\nconstexpr int kGenerated = 1;\n")
)";
const char kPlantCore[] = R"(# Includes, an object each.
add_library(core_includes STATIC from_inc.cpp digraph.cpp forced.cpp generated.cpp through_folder.cpp system.cpp
            own.cpp raw_string.cpp)
target_include_directories(core_includes PRIVATE ${CMAKE_SOURCE_DIR})
set_source_files_properties(forced.cpp PROPERTIES COMPILE_OPTIONS "-include;task/task_base.h")
set_source_files_properties(generated.cpp PROPERTIES INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR})
set_source_files_properties(through_folder.cpp PROPERTIES INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/task)

# Links, a library each.
foreach(plant by_target by_path by_l by_option by_genex by_objects fine)
  add_library(core_${plant} STATIC own.cpp)
  target_include_directories(core_${plant} PRIVATE ${CMAKE_SOURCE_DIR})
endforeach()
target_link_libraries(core_by_target PRIVATE plant_task)
target_link_libraries(core_by_path PRIVATE ${CMAKE_BINARY_DIR}/task/libplant_task.a)
target_link_libraries(core_by_l PRIVATE -lenet)
target_link_options(core_by_option INTERFACE -lavcodec)
target_link_libraries(core_by_genex PRIVATE $<LOWER_CASE:PLANT_TASK>)
target_sources(core_by_objects PRIVATE $<TARGET_OBJECTS:task_objects>)
target_link_libraries(core_fine PRIVATE plant_pf_ui -lz)
)";

bool BuildPlants(PlantBuild& p) {
  p.source = p.dir.Join("src");
  p.build = p.dir.Join("build");
  p.dir.WriteFile("src/CMakeLists.txt", kPlantRoot);
  p.dir.WriteFile("src/platform/ui/CMakeLists.txt", kPlantPlatform);
  p.dir.WriteFile("src/task/CMakeLists.txt", kPlantTask);
  p.dir.WriteFile("src/core/CMakeLists.txt", kPlantCore);
  p.dir.WriteFile("src/platform/ui/window.cpp", "int Window() { return 1; }\n");
  p.dir.WriteFile("src/task/task_base.h", "#pragma once\nstruct qnTaskBase {};\n");
  p.dir.WriteFile("src/task/task.cpp", "int Task() { return 2; }\n");
  p.dir.WriteFile("src/task/objects.cpp", "int TaskObject() { return 3; }\n");
  p.dir.WriteFile("src/core/settings.h", "#pragma once\nstruct qnSettings {};\n");
  p.dir.WriteFile("src/core/reach_task.inc", "#include \"task/task_base.h\"\n");
  p.dir.WriteFile("src/core/through_folder.h", "#pragma once\n#include <task_base.h>\n");
  p.dir.WriteFile("src/core/from_inc.cpp", "#include \"core/reach_task.inc\"\n");
  p.dir.WriteFile("src/core/digraph.cpp", "%:include \"task/task_base.h\"\n");
  p.dir.WriteFile("src/core/forced.cpp", "int forced = 0;\n");
  p.dir.WriteFile("src/core/generated.cpp", "#include \"task/generated_messages.h\"\n");
  p.dir.WriteFile("src/core/through_folder.cpp", "#include \"core/through_folder.h\"\n");
  p.dir.WriteFile("src/core/system.cpp", "#include <sys/socket.h>\n");
  p.dir.WriteFile("src/core/own.cpp", "#include \"core/settings.h\"\n#include <vector>\nstd::vector<int> own;\n");
  p.dir.WriteFile("src/core/raw_string.cpp", "const char* text = R\"(#include <windows.h>)\";\n");
  int status = -1;
  const std::string log =
      RunCommand("(" QVR_CMAKE " -S '" + p.source + "' -B '" + p.build +
                     "' -G Ninja -DCMAKE_MAKE_PROGRAM=" QVR_NINJA " -DCMAKE_CXX_COMPILER=" QVR_CXX_COMPILER
                     " -DQVR_SOURCE_DIR=" QVR_SOURCE_DIR " && " QVR_NINJA " -C '" +
                     p.build + "' core_includes) 2>&1",
                 &status);
  if (status != 0) {
    p.error = "the plants did not configure and build: " + log;
    return false;
  }
  p.records = ReadBuildRecords(TempDir::ReadFile(p.build + "/build.ninja"), p.build, p.source);
  p.files_read = ReadFilesEachObjectRead(p.build, &p.error);
  return p.error.empty();
}

// Configured and built once for the tests that read it.
const PlantBuild& ThePlantBuild() {
  static PlantBuild plants;
  static const bool kBuilt = BuildPlants(plants);
  (void)kBuilt;
  return plants;
}

TEST(IncludeLayers, PlantedIncludesAreSeenHoweverTheyAreReached) {
  const PlantBuild& plants = ThePlantBuild();
  ASSERT_EQ(plants.error, "");
  const std::set<std::string> allowed = AllowedSystemHeaders(ReadThisBuild());
  ASSERT_FALSE(allowed.empty()) << "the allowed headers' probe was not built";
  // Each source of core_includes, what the one fault it gives names and
  // where the compiler reached the header (below the small tree); "" for
  // none.
  struct Expected {
    std::string names, at;
  };
  const std::map<std::string, Expected> expected = {
      {"core/from_inc.cpp", {"task/task_base.h, of task:", "core/reach_task.inc:1"}},
      {"core/digraph.cpp", {"task/task_base.h, of task:", "core/digraph.cpp:1"}},
      {"core/forced.cpp", {"task/task_base.h, of task:", "the command line (-include)"}},
      {"core/generated.cpp", {"the generated task/generated_messages.h, of task:", "core/generated.cpp:1"}},
      // A task header reached through an include folder is a layer fault
      // of task, not the system's.
      {"core/through_folder.cpp", {"task/task_base.h, of task:", "core/through_folder.h:2"}},
      {"core/system.cpp", {"sys/socket.h (and", "core/system.cpp:1"}},
      {"core/own.cpp", {}},
      {"core/raw_string.cpp", {}},
  };
  std::set<std::string> judged;
  for (const auto& [path, object] : plants.records.objects) {
    if (object.target != "core_includes") continue;
    ASSERT_EQ(object.sources.size(), 1u);
    const std::string& source = object.sources[0];
    SCOPED_TRACE(source);
    const auto read = plants.files_read.find(path);
    ASSERT_NE(read, plants.files_read.end());
    const std::vector<IncludeFault> faults =
        IncludeFaults(path, object.folder, read->second, plants.source, plants.build, allowed);
    const Expected& want = expected.at(source);
    std::string messages;
    for (const IncludeFault& fault : faults) messages += fault.message + "\n";
    if (want.names.empty()) {
      EXPECT_EQ(faults.size(), 0u) << messages;
    } else {
      ASSERT_EQ(faults.size(), 1u) << messages;
      EXPECT_NE(faults[0].message.find(want.names), std::string::npos) << faults[0].message;
      const std::string at = IncludedAt(plants.build, path, faults[0].header);
      EXPECT_EQ(at.starts_with("the ") ? at : PathBelow(at, plants.source), want.at);
    }
    judged.insert(source);
  }
  EXPECT_EQ(judged.size(), expected.size());
}

TEST(IncludeLayers, EveryObjectReadsOnlyItsLayersAndTheAllowedHeaders) {
  const ThisBuild& build = ReadThisBuild();
  ASSERT_EQ(build.error, "");
  const std::set<std::string> allowed = AllowedSystemHeaders(build);
  ASSERT_FALSE(allowed.empty()) << "the allowed headers' probe was not built";
  int judged = 0;
  for (const BuiltObject* object : BuiltObjects(build)) {
    if (object->target == "qvr_allowed_headers_probe") continue;
    const auto read = build.files_read.find(object->path);
    if (read == build.files_read.end()) {
      // Ninja keeps the compiler's list of every object it compiled.
      ADD_FAILURE() << object->path << " was built, but ninja's dependency log holds nothing for it";
      continue;
    }
    ++judged;
    const std::vector<IncludeFault> faults =
        IncludeFaults(object->target + ": " + object->path, object->folder, read->second, build.records.source_root,
                      build.records.build_root, allowed);
    std::set<std::string> refused;
    for (const IncludeFault& fault : faults) refused.insert(fault.header);
    for (const IncludeFault& fault : faults) {
      const std::string at = IncludedAt(build.records.build_root, object->path, fault.header);
      // A header that a refused one brought with it is that one's fault.
      if (refused.count(at.substr(0, at.rfind(':'))) != 0) continue;
      const std::string in_tree = PathBelow(at, build.records.source_root);
      ADD_FAILURE() << fault.message << (at.empty() ? "" : "; included at " + (in_tree.empty() ? at : in_tree));
    }
  }
  // The check sees the build: every engine library's objects were judged.
  EXPECT_GT(judged, 20);
}

TEST(LinkLayers, PlantedLinksAreSeenHoweverTheyAreWritten) {
  const PlantBuild& plants = ThePlantBuild();
  ASSERT_EQ(plants.error, "");
  // Each library and what its one fault names; the others give none.
  const std::map<std::string, std::string> expected = {
      {"core_by_target", "links plant_task, of task:"},
      {"core_by_path", "links plant_task, of task:"},
      {"core_by_l", "links -lenet itself"},
      {"core_by_option", "links -lavcodec itself"},
      // $<LOWER_CASE:PLANT_TASK> is evaluated by the time CMake writes the line.
      {"core_by_genex", "links plant_task, of task:"},
      {"core_by_objects", "holds the object task/CMakeFiles/task_objects.dir/objects.cpp.o of task_objects, of task:"},
  };
  std::map<std::string, std::vector<std::string>> faults;
  for (const std::string& fault : LinkFaults(plants.records)) faults[fault.substr(0, fault.find(' '))].push_back(fault);
  for (const auto& [library, names] : expected) {
    SCOPED_TRACE(library);
    ASSERT_EQ(faults[library].size(), 1u) << ::testing::PrintToString(faults[library]);
    EXPECT_NE(faults[library][0].find(names), std::string::npos) << faults[library][0];
  }
  // The platform's own facilities (brought by the platform's library), a
  // field library and the layers below: no fault.
  for (const char* fine : {"core_fine", "core_includes", "plant_pf_ui", "plant_task"}) {
    EXPECT_EQ(faults[fine], std::vector<std::string>{}) << fine;
  }
}

TEST(LinkLayers, EveryLibraryAndProgramLinksOnlyItsLayers) {
  const ThisBuild& build = ReadThisBuild();
  ASSERT_EQ(build.error, "");
  int probes = 0;
  for (const BuiltProgram& program : build.records.programs) probes += program.target.starts_with("qvr_link_probe_");
  // One probe a library: the check sees every library's links.
  EXPECT_GT(probes, 15);
  for (const std::string& fault : LinkFaults(build.records)) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace qvrtest
