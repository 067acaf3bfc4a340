// The layers (tests/source/layer_rules.h) held by the build's records: the
// files each object read as the compiler lists them, however they were
// reached, and the link lines and archives of build.ninja, however the
// link was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

void Write(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

// Compiled plants in a small tree of their own: what each object read,
// from the compiler's own list, judged as core/'s. Each way of reaching a
// header of task/ is refused, and the harmless ones pass.
TEST(IncludeLayers, PlantedIncludesAreSeenHoweverTheyAreReached) {
  TempDir dir;
  const std::string src = dir.Join("src"), build = dir.Join("build"), plants = src + "/core/plants";
  Write(src + "/task/task_base.h", "#pragma once\nstruct qnTaskBase {};\n");
  Write(src + "/core/settings.h", "#pragma once\nstruct qnSettings {};\n");
  Write(src + "/core/reach_task.inc", "#include \"task/task_base.h\"\n");
  Write(src + "/core/through_folder.h", "#pragma once\n#include <task_base.h>\n");
  Write(build + "/task/generated_messages.h", "#pragma once\nconstexpr int kGenerated = 1;\n");
  std::filesystem::create_directories(plants);
  struct Plant {
    const char* name;
    const char* source;
    const char* flags;
    const char* reads;  // the file, below src/ or build/, that must be refused; "" when none
  };
  const Plant cases[] = {
      {"include_from_inc", "#include \"core/reach_task.inc\"\n", "", "task/task_base.h"},
      {"digraph", "%:include \"task/task_base.h\"\n", "", "task/task_base.h"},
      {"forced_include", "int x;\n", "-include task/task_base.h", "task/task_base.h"},
      {"generated_header", "#include \"task/generated_messages.h\"\n", "-I../../../build", "task/generated_messages.h"},
      // A task header reached through an include folder is a layer fault
      // of task, not the system's.
      {"through_include_folder", "#include \"core/through_folder.h\"\n", "-I../../task", "task/task_base.h"},
      {"system_header", "#include <sys/socket.h>\n", "", "/usr/include/x86_64-linux-gnu/sys/socket.h"},
      {"own_layer", "#include \"core/settings.h\"\n", "", ""},
      {"raw_string", "const char* t = R\"(#include <windows.h>)\";\n", "", ""},
      {"standard_header", "#include <vector>\nstd::vector<int> v;\n", "", ""},
  };
  std::map<std::string, std::string> sources;
  for (const Plant& plant : cases) sources[plant.name] = plant.source;
  // Compiled one flag set at a time, in core/plants/ of the small tree, whose
  // root is the include root.
  std::map<std::string, std::map<std::string, std::string>> by_flags;
  for (const Plant& plant : cases) by_flags[plant.flags][plant.name] = plant.source;
  for (const auto& [flags, group] : by_flags) {
    std::string error;
    ASSERT_TRUE(CompilePlants(plants, group, "-I../.. " + flags, &error)) << error;
  }
  const std::set<std::string> allowed = AllowedSystemHeaders(ReadThisBuild());
  ASSERT_FALSE(allowed.empty()) << "the allowed headers' probe was not built";
  for (const Plant& plant : cases) {
    SCOPED_TRACE(plant.name);
    const std::vector<std::string> read = ReadDependencyList(plants + "/" + plant.name + ".d", plants);
    ASSERT_FALSE(read.empty());
    const std::vector<std::string> faults = IncludeFaults(plant.name, "core", read, src, build, allowed);
    if (*plant.reads == '\0') {
      EXPECT_EQ(faults, std::vector<std::string>{});
    } else {
      ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
      EXPECT_NE(faults[0].find(plant.reads), std::string::npos) << faults[0];
      if (plant.reads[0] != '/') EXPECT_NE(faults[0].find("of task:"), std::string::npos) << faults[0];
    }
  }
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
    if (read == build.files_read.end()) continue;
    ++judged;
    for (const std::string& fault : IncludeFaults(object->target + ": " + object->path, object->folder, read->second,
                                                  build.records.source_root, build.records.build_root, allowed)) {
      ADD_FAILURE() << fault;
    }
  }
  // The check sees the build: every engine library's objects were judged.
  EXPECT_GT(judged, 20);
}

// Link lines as CMake writes them in build.ninja, one plant each: what the
// link check must refuse in a library of core/, and what it lets pass.
TEST(LinkLayers, PlantedLinksAreSeenHoweverTheyAreWritten) {
  const std::string head =
      "build core/CMakeFiles/qvr_core.dir/a.cpp.o: CXX_COMPILER__qvr_core_Debug /src/core/a.cpp\n"
      "build task/CMakeFiles/qvr_task.dir/b.cpp.o: CXX_COMPILER__qvr_task_Debug /src/task/b.cpp\n"
      "build task/CMakeFiles/task_objects.dir/c.cpp.o: CXX_COMPILER__task_objects_Debug /src/task/c.cpp\n"
      "build platform/ui/CMakeFiles/qvr_pf_ui.dir/d.cpp.o: CXX_COMPILER__qvr_pf_ui_Debug /src/platform/ui/d.cpp\n"
      "build task/libqvr_task.a: CXX_STATIC_LIBRARY_LINKER__qvr_task_Debug task/CMakeFiles/qvr_task.dir/b.cpp.o\n"
      "build platform/ui/libqvr_pf_ui.a: CXX_STATIC_LIBRARY_LINKER__qvr_pf_ui_Debug "
      "platform/ui/CMakeFiles/qvr_pf_ui.dir/d.cpp.o\n"
      "build probes/qvr_link_probe_qvr_pf_ui: CXX_EXECUTABLE_LINKER__qvr_link_probe_qvr_pf_ui_Debug m.o\n"
      "  LINK_FLAGS = -fsanitize=address\n"
      "  LINK_LIBRARIES = platform/ui/libqvr_pf_ui.a  /usr/lib/x86_64-linux-gnu/libSDL2.so  -lX11\n";
  const auto core = [](const std::string& members, const std::string& links, const std::string& flags) {
    return "build core/libqvr_core.a: CXX_STATIC_LIBRARY_LINKER__qvr_core_Debug " + members +
           " || platform/ui/libqvr_pf_ui.a\n"
           "build probes/qvr_link_probe_qvr_core: CXX_EXECUTABLE_LINKER__qvr_link_probe_qvr_core_Debug m.o\n"
           "  LINK_FLAGS = -fsanitize=address " +
           flags + "\n  LINK_LIBRARIES = core/libqvr_core.a  " + links +
           "  platform/ui/libqvr_pf_ui.a  /usr/lib/x86_64-linux-gnu/libSDL2.so  -lX11\n";
  };
  const std::string own = "core/CMakeFiles/qvr_core.dir/a.cpp.o";
  struct Case {
    const char* name;
    std::string ninja;
    const char* refused;  // what the one fault names; "" when none
  };
  const Case cases[] = {
      {"a library of the layer above", core(own, "task/libqvr_task.a", ""), "links qvr_task"},
      // A generator expression ($<LOWER_CASE:QVR_TASK>) is evaluated by the
      // time CMake writes the line.
      {"a library by its file path", core(own, "/build/task/libqvr_task.a", ""), "links qvr_task"},
      {"an object library's objects added with target_sources",
       core(own + " task/CMakeFiles/task_objects.dir/c.cpp.o", "", ""), "object task/CMakeFiles/task_objects.dir"},
      {"a platform facility by -l", core(own, "-lSDL2_ttf", ""), "-lSDL2_ttf"},
      {"a platform facility by a link option", core(own, "", "-lavcodec"), "-lavcodec"},
      {"a platform facility by its path", core(own, "/usr/lib/x86_64-linux-gnu/libenet.so", ""), "libenet.so"},
      {"the platform's own facilities, brought by the platform", core(own, "", ""), ""},
      {"a field library of its own", core(own, "/usr/lib/x86_64-linux-gnu/libz.so", ""), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> faults = LinkFaults(ReadBuildRecords(head + c.ninja, "/build", "/src"));
    if (*c.refused == '\0') {
      EXPECT_EQ(faults, std::vector<std::string>{});
    } else {
      ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
      EXPECT_NE(faults[0].find(c.refused), std::string::npos) << faults[0];
      EXPECT_EQ(faults[0].rfind("qvr_core ", 0), 0u) << faults[0];
    }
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
