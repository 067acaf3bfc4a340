// The layers (tests/source/layer_rules.h) held by the build's records: the
// files each object read as the compiler lists them, however they were
// reached, and the link lines and archives of build.ninja, however the
// link was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "tests/source/build_records.h"
#include "tests/source/layer_faults.h"
#include "tests/source/layer_rules.h"
#include "tests/source/plant_build.h"
#include "tests/source/this_build.h"

namespace qvrtest {
namespace {

// The system headers the engine may read: those the allowed headers read,
// compiled as the engine is (tests/support/build_probes/allowed_headers.cpp).
std::set<std::string> AllowedSystemHeaders(const ThisBuild& build) {
  std::set<std::string> allowed;
  for (const auto& [path, object] : build.records.objects) {
    if (object.target != "qvr_allowed_headers_probe") continue;
    const auto read = build.files_read.find(path);
    if (read == build.files_read.end()) continue;
    for (const std::string& file : read->second) allowed.insert(RealPath(file));
  }
  return allowed;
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
      // A header of core that is a link to task's is task's.
      {"core/through_link.cpp", {"core/task_link.h, which is task/task_base.h, of task:", "core/through_link.cpp:1"}},
      {"core/system.cpp", {"sys/socket.h (and", "core/system.cpp:1"}},
      {"core/own.cpp", {}},
      {"core/raw_string.cpp", {}},
      {"core/source_twice.cpp", {}},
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

TEST(IncludeLayers, AnObjectReadsNoOtherSourceThanItsOwn) {
  const PlantBuild& plants = ThePlantBuild();
  ASSERT_EQ(plants.error, "");
  std::map<std::string, std::vector<std::string>> faults;
  for (const auto& [path, object] : plants.records.objects) {
    const auto read = plants.files_read.find(path);
    if (object.target != "core_includes" || read == plants.files_read.end()) continue;
    faults[object.sources.at(0)] = ForeignSourceFaults(object, read->second, plants.source, plants.build);
  }
  ASSERT_EQ(faults.size(), 10u);
  for (const auto& [source, found] : faults) {
    SCOPED_TRACE(source);
    if (source != "core/source_twice.cpp") {
      EXPECT_EQ(found, std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << ::testing::PrintToString(found);
    EXPECT_NE(found[0].find(" read core/own.cpp, a source of the tree that is not its own"), std::string::npos)
        << found[0];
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
    for (const std::string& fault :
         ForeignSourceFaults(*object, read->second, build.records.source_root, build.records.build_root)) {
      ADD_FAILURE() << fault;
    }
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
  // Each library or linked file of core and what each of its faults names;
  // the others give none.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"core_by_target", {"links plant_task, of task:"}},
      {"core_by_path", {"links plant_task, of task:"}},
      {"core_by_l", {"links -lenet itself"}},
      {"core_by_option", {"links -lavcodec itself"}},
      // $<LOWER_CASE:PLANT_TASK> is evaluated by the time CMake writes the line.
      {"core_by_genex", {"links plant_task, of task:"}},
      {"core_by_objects",
       {"holds the object task/CMakeFiles/task_objects.dir/objects.cpp.o of task_objects, of task:"}},
      // core -> task -> script -> core: each link of the circle upward is
      // named where it leaves core, none forgiven as brought by the other.
      {"core_circle", {"links script_circle, of script:", "links task_circle, of task:"}},
      // script_high brings script_low: both are named.
      {"core_two_up", {"links script_high, of script:", "links script_low, of script:"}},
      {"core_module", {"links -lX11 itself"}},
      {"core_program",
       {"links " + plants.source + "/core/prebuilt.o, which the build does not compile",
        "links the object task/CMakeFiles/task_objects.dir/objects.cpp.o of task_objects, of task:"}},
      {"core_searching", {"searches folders of its own for libraries (-L" + plants.build + "/task)"}},
      // Its users' lines search the folder, and run the programs with it.
      {"core_searching_library",
       {"links -Wl,-rpath," + plants.build + "/script itself",
        "searches folders of its own for libraries (-L" + plants.build + "/script)"}},
      {"core_unprobed", {"has no link probe"}},
  };
  std::map<std::string, std::vector<std::string>> faults;
  for (const std::string& fault : LinkFaults(plants.records)) faults[fault.substr(0, fault.find(' '))].push_back(fault);
  for (const auto& [library, names] : expected) {
    SCOPED_TRACE(library);
    std::vector<std::string> found = faults[library];
    std::sort(found.begin(), found.end());
    ASSERT_EQ(found.size(), names.size()) << ::testing::PrintToString(found);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_NE(found[i].find(names[i]), std::string::npos) << found[i];
  }
  // The platform's own facilities (brought by the platform's library), a
  // field library, the layers below, a library of a layer with a link of its
  // own upward that a lower one answers for, a program of core's own: no
  // fault.
  for (const char* fine : {"core_fine", "core_includes", "plant_pf_ui", "plant_task", "task_circle", "script_circle",
                           "script_high", "core_tool", "core_shared", "core_tampered"}) {
    EXPECT_EQ(faults[fine], std::vector<std::string>{}) << fine;
  }
  const size_t with_faults = static_cast<size_t>(
      std::count_if(faults.begin(), faults.end(), [](const auto& entry) { return !entry.second.empty(); }));
  EXPECT_EQ(with_faults, expected.size()) << ::testing::PrintToString(faults);
}

TEST(LinkLayers, WhatCommandsOfTheBuildChangeIsSeen) {
  const PlantBuild& plants = ThePlantBuild();
  ASSERT_EQ(plants.error, "");
  // A command that is not running a program of the build (or making a link
  // to one) is named, and so is a statement of a rule the records do not
  // read.
  std::vector<std::string> faults = CommandFaults(plants.records);
  std::sort(faults.begin(), faults.end());
  ASSERT_EQ(faults.size(), 4u) << ::testing::PrintToString(faults);
  EXPECT_NE(faults[0].find("build.ninja makes core/libcore_shared.so.1: CMAKE_SYMLINK_LIBRARY"), std::string::npos)
      << faults[0];
  EXPECT_NE(faults[1].find("the build's command for core/by_copy.cpp runs `"), std::string::npos) << faults[1];
  EXPECT_NE(faults[1].find(" -E copy "), std::string::npos) << faults[1];
  EXPECT_NE(faults[2].find("the build's command for core/core_tool runs `"), std::string::npos) << faults[2];
  EXPECT_NE(faults[2].find(" -E touch pre_linked.txt"), std::string::npos) << faults[2];
  EXPECT_NE(faults[3].find("the build's command for core/libcore_tampered.a runs `"), std::string::npos) << faults[3];
  // The archive the command changed holds what build.ninja does not say;
  // the others hold what it says.
  std::vector<std::string> archives;
  for (const BuiltLibrary& library : plants.records.libraries) archives.push_back(library.archive);
  std::map<std::string, std::vector<std::string>> members;
  std::string error;
  for (const auto& [archive, names] : ReadArchiveMembers(
           {plants.build + "/core/libcore_tampered.a", plants.build + "/core/libcore_includes.a"}, &error)) {
    members[PathBelow(archive, plants.build)] = names;
  }
  ASSERT_EQ(error, "");
  const std::vector<std::string> changed = ArchiveFaults(plants.records, members);
  ASSERT_EQ(changed.size(), 1u) << ::testing::PrintToString(changed);
  EXPECT_NE(changed[0].find("core/libcore_tampered.a holds other members than build.ninja puts in it: objects.cpp.o"),
            std::string::npos)
      << changed[0];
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

TEST(LinkLayers, TheBuildsCommandsAndArchivesAreWhatItsRecordsSay) {
  const ThisBuild& build = ReadThisBuild();
  ASSERT_EQ(build.error, "");
  for (const std::string& fault : CommandFaults(build.records)) ADD_FAILURE() << fault;
  std::vector<std::string> archives;
  for (const BuiltLibrary& library : build.records.libraries) {
    const std::string path = AbsolutePath(library.archive, build.records.build_root);
    if (std::filesystem::exists(path)) archives.push_back(path);
  }
  std::string error;
  std::map<std::string, std::vector<std::string>> members;
  for (const auto& [archive, names] : ReadArchiveMembers(archives, &error)) {
    members[PathBelow(archive, build.records.build_root)] = names;
  }
  EXPECT_EQ(error, "");
  // The engine's libraries are among those read.
  EXPECT_EQ(members.count("core/libqvr_core.a"), 1u);
  for (const std::string& fault : ArchiveFaults(build.records, members)) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace qvrtest
