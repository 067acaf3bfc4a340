/*
 * Writes a small CMake project from string literals to disk, configures and partly builds it, and
 * reads back what the build recorded. ThePlantBuild runs BuildPlants on its first call and keeps
 * the result for the rest of the process. BuildPlants names a folder after a hash of the plants,
 * takes a file lock against other processes and calls WriteAndBuild only if no earlier run
 * finished there. It then fills the PlantBuild from that folder. A failure it detects is left as
 * text in `error`, so callers look there before they trust the records.
 */
#include "tests/source/plant_build.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace qvrtest {

namespace {

// The plants' CMake files: a folder a layer, as in the tree. Every library
// made before qvr_add_link_probes_everywhere gets its probe, as in the
// tree; core/late's comes after it.
const char kPlantRoot[] = R"(cmake_minimum_required(VERSION 3.25)
project(plants CXX ASM)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
include(${QVR_SOURCE_DIR}/cmake/QvrTargets.cmake)
add_subdirectory(platform/ui)
add_subdirectory(task)
add_subdirectory(script)
add_subdirectory(core)
qvr_add_link_probes_everywhere()
add_subdirectory(core/late)
)";
// PUBLIC passes -lX11 on to whatever links plant_pf_ui: core_fine gets it without naming it.
const char kPlantPlatform[] = R"(add_library(plant_pf_ui STATIC window.cpp)
target_link_libraries(plant_pf_ui PUBLIC -lX11)
)";
// The header is written while CMake configures, to build/task/generated_messages.h. That is where
// core's generated.cpp finds "task/generated_messages.h", its include folder being the build
// folder. CMake accepts the circle because its members are all static libraries.
const char kPlantTask[] = R"(add_library(plant_task STATIC task.cpp)
add_library(task_objects OBJECT objects.cpp)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/generated_messages.h "#pragma once\nconstexpr int kGenerated = 1;\n")
# task's link in a circle of three: core -> task -> script -> core.
add_library(task_circle STATIC task.cpp)
target_link_libraries(task_circle PRIVATE script_circle)
)";
// core_circle is named here before core/ has been added, which works because CMake looks up linked
// targets only when it generates.
const char kPlantScript[] = R"(add_library(script_circle STATIC script.cpp)
target_link_libraries(script_circle PRIVATE core_circle)
add_library(script_low STATIC script.cpp)
add_library(script_high STATIC script.cpp)
target_link_libraries(script_high PRIVATE script_low)
)";
// The raw string ends at the first closing bracket directly followed by a double quote, so the
// CMake text must never hold those two characters side by side.
const char kPlantCore[] = R"(# Includes, an object each.
add_library(core_includes STATIC from_inc.cpp digraph.cpp forced.cpp generated.cpp through_folder.cpp system.cpp
            own.cpp raw_string.cpp through_link.cpp source_twice.cpp)
target_include_directories(core_includes PRIVATE ${CMAKE_SOURCE_DIR})
set_source_files_properties(forced.cpp PROPERTIES COMPILE_OPTIONS "-include;task/task_base.h")
set_source_files_properties(generated.cpp PROPERTIES INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR})
set_source_files_properties(through_folder.cpp PROPERTIES INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/task)

# Links, a library each.
foreach(plant by_target by_path by_l by_option by_genex by_objects fine circle two_up)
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
target_link_libraries(core_circle PRIVATE task_circle)
# Two links upward, the one library bringing the other.
target_link_libraries(core_two_up PRIVATE script_high script_low)

# Linked files of core/ besides its libraries: a module, a program with
# another layer's objects and an object the build does not compile, a
# program and a library that search folders of their own for libraries, a
# shared library with versioned names.
add_library(core_module MODULE own.cpp)
target_include_directories(core_module PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(core_module PRIVATE -lX11)
add_executable(core_program main.cpp $<TARGET_OBJECTS:task_objects> ${CMAKE_CURRENT_SOURCE_DIR}/prebuilt.o)
add_executable(core_searching main.cpp)
target_link_directories(core_searching PRIVATE ${CMAKE_BINARY_DIR}/task)
add_library(core_searching_library STATIC own.cpp)
target_include_directories(core_searching_library PRIVATE ${CMAKE_SOURCE_DIR})
target_link_directories(core_searching_library INTERFACE ${CMAKE_BINARY_DIR}/script)
add_library(core_shared SHARED main.cpp)
set_target_properties(core_shared PROPERTIES VERSION 1.0 SOVERSION 1)

# Inline assembly brought into core's objects from outside core's own text,
# and a source in assembly.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/generated_source.cpp
     "int Generated() {\n  int r;\n  asm(\"mov $2, %0\" : \"=r\"(r));\n  return r;\n}\n")
add_library(core_asm_reads STATIC platform_asm.cpp ${CMAKE_CURRENT_BINARY_DIR}/generated_source.cpp)
target_include_directories(core_asm_reads PRIVATE ${CMAKE_SOURCE_DIR})
add_library(core_assembly STATIC fast.S)

# Commands of the build: running a program it links, and linking a name to
# it, pass; a copy by cmake, a file made before a link and an archive changed
# after its link do not.
add_executable(core_tool main.cpp)
add_custom_command(TARGET core_tool POST_BUILD COMMAND ln -sfn core_tool core_tool_link)
add_custom_command(TARGET core_tool PRE_LINK COMMAND ${CMAKE_COMMAND} -E touch pre_linked.txt)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/by_tool.txt COMMAND core_tool DEPENDS core_tool)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/by_copy.cpp
                   COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/own.cpp ${CMAKE_CURRENT_BINARY_DIR}/by_copy.cpp)
add_custom_target(core_made ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/by_tool.txt ${CMAKE_CURRENT_BINARY_DIR}/by_copy.cpp)
add_library(core_tampered STATIC own.cpp)
target_include_directories(core_tampered PRIVATE ${CMAKE_SOURCE_DIR})
add_dependencies(core_tampered task_objects)
add_custom_command(TARGET core_tampered POST_BUILD
                   COMMAND ${CMAKE_AR} q $<TARGET_FILE:core_tampered> $<TARGET_OBJECTS:task_objects>)
)";
const char kPlantLate[] = R"(add_library(core_unprobed STATIC ../own.cpp)
target_include_directories(core_unprobed PRIVATE ${CMAKE_SOURCE_DIR})
)";

// The plant tree's files: a path below its root -> the text.
std::map<std::string, std::string> PlantFiles() {
  // The map is sorted by path, so the text BuildPlants hashes does not depend on the order of
  // these lines. emplace keeps the first entry of a repeated path and silently drops the second.
  std::map<std::string, std::string> files;
  files.emplace("src/CMakeLists.txt", kPlantRoot);
  files.emplace("src/platform/ui/CMakeLists.txt", kPlantPlatform);
  files.emplace("src/task/CMakeLists.txt", kPlantTask);
  files.emplace("src/script/CMakeLists.txt", kPlantScript);
  files.emplace("src/core/CMakeLists.txt", kPlantCore);
  files.emplace("src/core/late/CMakeLists.txt", kPlantLate);
  files.emplace("src/platform/ui/window.cpp", "int Window() { return 1; }\n");
  files.emplace(
      "src/platform/ui/fast_path.h",
      "#pragma once\ninline int FastPath() {\n  int r;\n  asm(\"mov $1, %0\" : \"=r\"(r));\n  return r;\n}\n");
  files.emplace("src/task/task_base.h", "#pragma once\nstruct qnTaskBase {};\n");
  files.emplace("src/task/task.cpp", "int Task() { return 2; }\n");
  files.emplace("src/task/objects.cpp", "int TaskObject() { return 3; }\n");
  files.emplace("src/script/script.cpp", "int Script() { return 4; }\n");
  files.emplace("src/core/settings.h", "#pragma once\nstruct qnSettings {};\n");
  files.emplace("src/core/reach_task.inc", "#include \"task/task_base.h\"\n");
  // This name has no folder, so it is found only where task/ itself is an include folder, as the
  // properties of through_folder.cpp make it.
  files.emplace("src/core/through_folder.h", "#pragma once\n#include <task_base.h>\n");
  files.emplace("src/core/from_inc.cpp", "#include \"core/reach_task.inc\"\n");
  // %: is the language's other spelling of #, so the compiler reads the header though no # stands
  // in the text.
  files.emplace("src/core/digraph.cpp", "%:include \"task/task_base.h\"\n");
  // The source names no header: task_base.h comes from the -include among this file's compile
  // options.
  files.emplace("src/core/forced.cpp", "int forced = 0;\n");
  files.emplace("src/core/generated.cpp", "#include \"task/generated_messages.h\"\n");
  files.emplace("src/core/through_folder.cpp", "#include \"core/through_folder.h\"\n");
  files.emplace("src/core/system.cpp", "#include <sys/socket.h>\n");
  files.emplace("src/core/own.cpp", "#include \"core/settings.h\"\n#include <vector>\nstd::vector<int> own;\n");
  // The directive here is only the content of a string, so the object reads no windows.h, and the
  // file compiles without one.
  files.emplace("src/core/raw_string.cpp", "const char* text = R\"(#include <windows.h>)\";\n");
  // core/task_link.h is not in this map, which holds plain texts only; WriteAndBuild makes it as a
  // symbolic link.
  files.emplace("src/core/through_link.cpp", "#include \"core/task_link.h\"\n");
  files.emplace("src/core/source_twice.cpp", "#include \"core/own.cpp\"\n");
  files.emplace("src/core/main.cpp", "int main() { return 0; }\n");
  // An empty file will do, because core_program, the one target that links it, is configured but
  // never built.
  files.emplace("src/core/prebuilt.o", "");
  files.emplace("src/core/platform_asm.cpp",
                "#include \"platform/ui/fast_path.h\"\nint UseFast() { return FastPath(); }\n");
  files.emplace("src/core/fast.S", ".text\n.globl FastPid\nFastPid:\n  mov $39, %eax\n  syscall\n  ret\n");
  return files;
}

// Writes the tree below `root` and configures and builds it there.
bool WriteAndBuild(const std::string& root, std::string* error) {
  // A folder without the `built` marker may hold the remains of a run that failed or was cut
  // short. They have to go first, since create_symlink throws when its link already exists.
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  for (const auto& [path, text] : PlantFiles()) {
    std::filesystem::create_directories(std::filesystem::path(root + "/" + path).parent_path());
    std::ofstream(root + "/" + path) << text;
  }
  // A header of core/ that is a link to one of task/.
  std::filesystem::create_symlink("../task/task_base.h", root + "/src/core/task_link.h");
  // Starts as a failure, so that only a status set to 0 counts as success.
  int status = -1;
  // The brackets send the errors of both cmake and ninja to the log, and && keeps ninja from
  // running after a failed configure. Only the four named targets and what they depend on are
  // built. The others are just configured, which is enough to put their commands into build.ninja.
  // A plant whose object files must exist has to belong to a target named here.
  const std::string log =
      RunCommand("(" QVR_CMAKE " -S '" + root + "/src' -B '" + root +
                     "/build' -G Ninja -DCMAKE_MAKE_PROGRAM=" QVR_NINJA " -DCMAKE_CXX_COMPILER=" QVR_CXX_COMPILER
                     " -DQVR_SOURCE_DIR=" QVR_SOURCE_DIR " && " QVR_NINJA " -C '" +
                     root + "/build' core_includes core_asm_reads core_assembly core_tampered) 2>&1",
                 &status);
  if (status != 0) {
    *error = "the plants did not configure and build: " + log;
    return false;
  }
  // Written last, so the marker stands only beside a tree that was configured and built to the
  // end; after an interruption the next run starts afresh.
  std::ofstream(root + "/built") << "";
  return true;
}

bool BuildPlants(PlantBuild& p) {
  // A folder of the build's own for each version of the plants, so that a
  // changed plant is never read from an older tree.
  std::string all;
  // The zero bytes keep path and text apart: without them path "a" with text "bc" and path "ab"
  // with text "c" would give the same string.
  for (const auto& [path, text] : PlantFiles()) all += path + '\0' + text + '\0';
  const std::string root =
      std::string(QVR_BUILD_DIR) + "/tests/source_plants/" + std::to_string(std::hash<std::string>()(all));
  std::filesystem::create_directories(std::filesystem::path(root).parent_path());
  // The lock file lies beside the folder, not in it, because WriteAndBuild deletes the folder.
  // O_CLOEXEC keeps cmake and ninja from inheriting the descriptor, since a flock lasts until
  // every copy of its descriptor is closed.
  const int lock = open((root + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // flock blocks until the process holding the lock lets go.
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    p.error = "no lock on " + root + ".lock";
    if (lock >= 0) close(lock);
    return false;
  }
  // The marker is looked for under the lock, so a process that waited for another's build finds it
  // finished and skips its own.
  const bool built = std::filesystem::exists(root + "/built") || WriteAndBuild(root, &p.error);
  // Closing the descriptor releases the lock. The reads below need none, as a tree with its marker
  // is not written again here.
  close(lock);
  if (!built) return false;
  p.source = root + "/src";
  p.build = root + "/build";
  std::ifstream ninja(p.build + "/build.ninja");
  std::stringstream text;
  text << ninja.rdbuf();
  p.records = ReadBuildRecords(text.str(), p.build, p.source);
  // A tree built earlier still has to be read by each process, and a failure in this step shows
  // only through p.error.
  p.files_read = ReadFilesEachObjectRead(p.build, &p.error);
  return p.error.empty();
}

}  // namespace

const PlantBuild& ThePlantBuild() {
  static PlantBuild plants;
  // The language runs this initialiser once, even with several threads calling, so a build that
  // returned false is not tried again in this process. The bool can be dropped because each false
  // return leaves a text in plants.error.
  static const bool kBuilt = BuildPlants(plants);
  (void)kBuilt;
  return plants;
}

}  // namespace qvrtest
