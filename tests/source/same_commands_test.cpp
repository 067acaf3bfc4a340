// CI's optimised build and the benchmarks' build are held to the players'
// build by scripts/same-commands.sh, which compares two build folders'
// compile and link commands. Here it compares small folders written as
// CMake's Ninja generator writes them: what it must excuse, and each drift
// it must name with its count and exit 1 for.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qvrtest {
namespace {

// A command that makes one file; `kind` is the link rule's kind
// (EXECUTABLE, MODULE_LIBRARY, STATIC_LIBRARY), empty for a compile.
struct MadeFile {
  std::string kind, output, command;
};

// A build folder's records: compile_commands.json for the compiles, and
// build.ninja with one rule of CMake's naming for each link. "@DIR@" in a
// command stands for the folder's own path.
std::string WriteBuildFolder(const TempDir& dir, const std::string& name, const std::vector<MadeFile>& files) {
  const std::string folder = dir.Join(name);
  auto in_folder = [&folder](std::string command) {
    for (size_t at; (at = command.find("@DIR@")) != std::string::npos;) command.replace(at, 5, folder);
    return command;
  };
  std::string database = "[\n", ninja;
  int rule = 0;
  for (const MadeFile& file : files) {
    if (file.kind.empty()) {
      if (database.size() > 2) database += ",\n";
      database += "{\n  \"directory\": \"" + folder + "\",\n  \"command\": \"" + in_folder(file.command) +
                  "\",\n  \"file\": \"" + folder + "/x.cpp\"\n}";
    } else {
      const std::string rule_name = "CXX_" + file.kind + "_LINKER__t" + std::to_string(rule++) + "_Release";
      ninja += "rule " + rule_name + "\n  command = " + in_folder(file.command) + "\nbuild " + file.output + ": " +
               rule_name + " a.o\n";
    }
  }
  dir.WriteFile(name + "/compile_commands.json", database + "\n]\n");
  dir.WriteFile(name + "/build.ninja", ninja);
  return folder;
}

struct Comparison {
  int exit_code = -1;
  std::string log;
};

Comparison Compare(const TempDir& dir, const std::string& reference, const std::string& build) {
  const std::string log = dir.Join("log.txt");
  const std::string command =
      "bash '" QVR_SOURCE_DIR "/scripts/same-commands.sh' '" + reference + "' '" + build + "' > '" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  Comparison result;
  result.log = TempDir::ReadFile(log);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

size_t CountOf(const std::string& text, const std::string& word) {
  size_t count = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

MadeFile Compile(const std::string& object, const std::string& flags = "") {
  return {"", object, "/usr/bin/g++ -I@DIR@/gen -O3" + flags + " -o " + object + " -c /src/" + object + ".cpp"};
}

MadeFile Link(const std::string& kind, const std::string& output, const std::string& flags = "") {
  return {kind, output, ": && /usr/bin/g++ -O3" + flags + " a.o -o " + output + " && :"};
}

const std::vector<MadeFile> kPlayers = {Compile("a.o"),
                                        Link("EXECUTABLE", "app/qvr"),
                                        Link("MODULE_LIBRARY", "decoder.so"),
                                        {"STATIC_LIBRARY", "libcore.a", ": && ar qc libcore.a a.o && :"}};

TEST(SameCommands, ExcusesTheFolderAndWerrorAndWhatTheBuildAdds) {
  TempDir dir;
  std::vector<MadeFile> ci = kPlayers;
  ci[0] = Compile("a.o", " -Werror");
  ci.push_back(Compile("tests/t.o", " -O0"));
  ci.push_back(Link("EXECUTABLE", "tests/qvr_core_tests", " -static-libgcc"));
  const Comparison run = Compare(dir, WriteBuildFolder(dir, "players", kPlayers), WriteBuildFolder(dir, "ci", ci));
  EXPECT_EQ(run.exit_code, 0) << run.log;
  EXPECT_NE(run.log.find("4 objects and links of"), std::string::npos) << run.log;
}

// Each drift in a table: one file of the players' made otherwise, or not
// made at all.
TEST(SameCommands, NamesEachDriftWithItsCountAndFails) {
  struct Drift {
    const char* name;
    size_t changed;  // in kPlayers
    std::optional<MadeFile> now;
    const char* named;
  };
  const std::vector<Drift> drifts = {
      {"a compile flag", 0, Compile("a.o", " -ffast-math"), "  a.o\n"},
      {"a link flag of the program", 1, Link("EXECUTABLE", "app/qvr", " -static-libstdc++ -static-libgcc"),
       "  app/qvr\n"},
      {"a link flag of a module", 2, Link("MODULE_LIBRARY", "decoder.so", " -Wl,-z,now"), "  decoder.so\n"},
      {"an archive's members", 3, MadeFile{"STATIC_LIBRARY", "libcore.a", ": && ar qc libcore.a a.o extra.o && :"},
       "  libcore.a\n"},
      {"an object missing", 0, std::nullopt, "here:      MISSING"},
  };
  for (const Drift& drift : drifts) {
    SCOPED_TRACE(drift.name);
    std::vector<MadeFile> ci = kPlayers;
    if (drift.now) {
      ci[drift.changed] = *drift.now;
    } else {
      ci.erase(ci.begin() + static_cast<std::ptrdiff_t>(drift.changed));
    }
    TempDir dir;
    const Comparison run = Compare(dir, WriteBuildFolder(dir, "players", kPlayers), WriteBuildFolder(dir, "ci", ci));
    EXPECT_EQ(run.exit_code, 1) << run.log;
    EXPECT_NE(run.log.find(drift.named), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("(1 of 4 differ"), std::string::npos) << run.log;
  }
}

// Enough differences that the list outgrows a pipe's buffer: a reader that
// stopped after the first ten would end the writer before the count.
TEST(SameCommands, ALongListShowsTenAndCountsThemAll) {
  std::vector<MadeFile> players = {kPlayers[1]}, ci = {kPlayers[1]};
  for (int i = 0; i < 2000; ++i) {
    const std::string object = "engine/unit_" + std::to_string(i) + ".o";
    players.push_back(Compile(object));
    ci.push_back(Compile(object, " -fno-plt"));
  }
  TempDir dir;
  const Comparison run = Compare(dir, WriteBuildFolder(dir, "players", players), WriteBuildFolder(dir, "ci", ci));
  const std::string tail = run.log.substr(run.log.size() - std::min<size_t>(run.log.size(), 300));
  EXPECT_EQ(run.exit_code, 1) << tail;
  EXPECT_NE(run.log.find("(2000 of 2001 differ"), std::string::npos) << tail;
  EXPECT_EQ(CountOf(run.log, "\n    here:"), 10u) << tail;
}

TEST(SameCommands, AReferenceWithoutLinksComparesNothingAndFails) {
  TempDir dir;
  const std::vector<MadeFile> compiles_only = {kPlayers[0]};
  const Comparison run =
      Compare(dir, WriteBuildFolder(dir, "players", compiles_only), WriteBuildFolder(dir, "ci", kPlayers));
  EXPECT_EQ(run.exit_code, 1) << run.log;
  EXPECT_NE(run.log.find("nothing to compare"), std::string::npos) << run.log;
}

}  // namespace
}  // namespace qvrtest
