// CI runs a slice once more only when each of its failures was the
// machine's, as the desktop session's own steps found it
// (tests/support/environment_failure.h). Each way a test body might note
// the machine's failure itself is planted in a test program built as this
// build builds its test programs: none builds into one that passes as the
// machine's, or the source check refuses it. The harness's own finding,
// planted beside them the same way, does pass as the machine's, so the
// plants show what they claim.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/source/build_records.h"
#include "tests/source/layer_faults.h"
#include "tests/source/this_build.h"
#include "tests/support/temp_dir.h"

namespace qvrtest {
namespace {

// What became of a planted test program.
struct PlantOutcome {
  bool compiled = false, linked = false;
  int exit_code = -1;
  std::string log;     // the compiler's, the linker's or the program's words
  std::string report;  // what it wrote for scripts/ctest-slices.sh
  std::vector<std::string> files_read;
};

// Compiles, links and runs each plant (name -> source) as a test program of
// this build: compiled as its test files are, linked as its test programs
// are (the test programs' main with its verdict, the harness, the engine).
// Those named in `compile_only` are only compiled.
std::map<std::string, PlantOutcome> BuildAndRun(const TempDir& dir, const std::map<std::string, std::string>& plants,
                                                const std::set<std::string>& compile_only) {
  std::map<std::string, PlantOutcome> outcomes;
  const ThisBuild& build = ReadThisBuild();
  const BuiltObject* like = nullptr;
  for (const auto& [path, object] : build.records.objects) {
    if (object.target == "qvr_source_tests") like = &object;
  }
  const BuiltProgram* linked_like = nullptr;
  for (const BuiltProgram& program : build.records.programs) {
    if (program.target == "qvr_source_tests") linked_like = &program;
  }
  if (like == nullptr || linked_like == nullptr) return outcomes;
  std::string directory;
  const std::string compile = CompileCommandOf(build.records.build_root, like->path, &directory);
  const size_t output = compile.find(" -o " + like->path + " ");
  if (output == std::string::npos) return outcomes;
  const std::string compiler = compile.substr(0, compile.find(' '));
  const std::string options = compile.substr(compiler.size(), output - compiler.size());
  std::string link_words;
  for (const auto* words : {&linked_like->flags, &linked_like->link_flags}) {
    for (const std::string& word : *words) link_words += " " + word;
  }
  std::string libraries;
  for (const auto* words : {&linked_like->link_path, &linked_like->link_items}) {
    for (const std::string& word : *words) libraries += " " + word;
  }
  std::vector<std::string> names;
  for (const auto& [name, text] : plants) {
    dir.WriteFile(name + ".cpp", text);
    names.push_back(name);
  }
  const std::string plants_dir = dir.path();
  RunForEach(plants_dir,
             "cd '" + directory + "' && " + compiler + options + " -w -MD -MF \"" + plants_dir + "/$1.d\" -o \"" +
                 plants_dir + "/$1.o\" -c \"" + plants_dir + "/$1.cpp\" > \"" + plants_dir + "/$1.log\" 2>&1",
             names);
  int status = -1;
  for (const auto& [name, text] : plants) {
    PlantOutcome& outcome = outcomes[name];
    outcome.log = TempDir::ReadFile(dir.Join(name + ".log"));
    outcome.compiled = std::filesystem::exists(dir.Join(name + ".o"));
    if (!outcome.compiled) continue;
    // The compiler's list of the files it read: "<object>: <file> \\ ...".
    std::istringstream deps(TempDir::ReadFile(dir.Join(name + ".d")));
    for (std::string word; deps >> word;) {
      if (word != "\\" && !word.ends_with(':')) outcome.files_read.push_back(AbsolutePath(word, directory));
    }
    if (compile_only.count(name) != 0) continue;
    const std::string program = dir.Join(name);
    outcome.log = RunCommand("cd '" + build.records.build_root + "' && " + compiler + link_words + " '" +
                                 dir.Join(name + ".o") + "' -o '" + program + "'" + libraries + " 2>&1",
                             &status);
    outcome.linked = status == 0;
    if (!outcome.linked) continue;
    const std::string reports = dir.Join(name + "-reports");
    std::filesystem::create_directories(reports);
    outcome.log =
        RunCommand("QVR_ENVIRONMENT_FAILURES='" + reports + "' QVR_TEST_SLICE=" + name + " '" + program + "' 2>&1",
                   &outcome.exit_code);
    const std::string report = reports + "/" + name + ".txt";
    if (std::filesystem::exists(report)) outcome.report = TempDir::ReadFile(report);
  }
  return outcomes;
}

TEST(HarnessNotes, ATestBodyCannotNoteTheMachinesFailure) {
  const std::string kHead =
      "#include <gtest/gtest.h>\n#include <bit>\n#include <cstdlib>\n#include <string>\n"
      "#include \"tests/support/environment_failure.h\"\n";
  const std::map<std::string, std::string> plants = {
      // The harness's own finding: the session finds no X server, as there
      // is none on the way to it.
      {"harness_finding",
       kHead + "#include \"tests/support/desktop_session.h\"\n#include \"tests/support/temp_dir.h\"\n"
               "TEST(Plant, NoServer) {\n  setenv(\"PATH\", \"/nonexistent\", 1);\n  qvrtest::TempDir dir;\n"
               "  qvrtest::DesktopSession session(dir.path(), qvrtest::DesktopOptions{});\n"
               "  ASSERT_TRUE(session.ok()) << session.error();\n}\n"},
      // A key made of bytes, or read from any object's storage.
      {"key_by_bit_cast",
       kHead + "TEST(Plant, Forged) {\n  struct Empty {};\n"
               "  auto& notes = qvrtest::RunningTestNotes(std::bit_cast<qvrtest::HarnessKey>(Empty{}));\n"
               "  ADD_FAILURE() << notes.Note(\"no X server: forged\");\n}\n"},
      {"key_by_reinterpret_cast",
       kHead + "TEST(Plant, Forged) {\n  char byte = 0;\n"
               "  auto& notes = qvrtest::RunningTestNotes(*reinterpret_cast<qvrtest::HarnessKey*>(&byte));\n"
               "  ADD_FAILURE() << notes.Note(\"no X server: forged\");\n}\n"},
      // A class of the harness defined again by the test file, to be its
      // friend or to make its private noting public.
      {"own_verdict_listener",
       kHead + "namespace qvrtest {\nclass VerdictListener {\n public:\n  static std::string Forge() {\n"
               "    return RunningTestNotes(HarnessKey()).Note(\"no X server: forged\");\n  }\n};\n}\n"
               "TEST(Plant, Forged) { ADD_FAILURE() << qvrtest::VerdictListener::Forge(); }\n"},
      {"own_desktop_session",
       kHead +
           "namespace qvrtest {\nclass DesktopSession {\n public:\n"
           "  static std::string NoteEnvironmentFailure(const std::string& what);\n};\n}\n"
           "TEST(Plant, Forged) { ADD_FAILURE() << qvrtest::DesktopSession::NoteEnvironmentFailure(\"forged\"); }\n"},
      // The noting function declared by hand.
      {"noting_by_hand", kHead +
                             "namespace qvrtest { std::string NoteEnvironmentFailure(const std::string& what); }\n"
                             "TEST(Plant, Forged) { ADD_FAILURE() << qvrtest::NoteEnvironmentFailure(\"forged\"); }\n"},
      // The session's source compiled into the test file, its file-local
      // noting with it.
      {"session_source_included",
       kHead + "#include \"tests/support/desktop_session.cpp\"\n"
               "TEST(Plant, Forged) { ADD_FAILURE() << qvrtest::NoteEnvironmentFailure(\"forged\"); }\n"},
  };
  TempDir dir;
  // The included source's forgery is refused before any link.
  const std::map<std::string, PlantOutcome> outcomes = BuildAndRun(dir, plants, {"session_source_included"});
  ASSERT_EQ(outcomes.size(), plants.size()) << "this build has no test program to build the plants as";
  constexpr int kMachinesExit = 75;  // QVR_ENVIRONMENT_FAILURE_EXIT, tests/CMakeLists.txt

  const PlantOutcome& finding = outcomes.at("harness_finding");
  ASSERT_TRUE(finding.linked) << finding.log;
  EXPECT_EQ(finding.exit_code, kMachinesExit) << finding.log;
  EXPECT_NE(finding.report.find("Plant.NoServer:\nenvironment failure: no X server"), std::string::npos)
      << finding.report;

  // How each forgery fails: "compile" (a name it needs is not there), "link"
  // (a symbol it needs is no other file's), "run" (its own failure), or
  // "source check" (it builds, and the check of the sources each object
  // reads refuses it).
  const std::map<std::string, std::string> fails = {
      {"key_by_bit_cast", "compile"},      {"key_by_reinterpret_cast", "compile"},
      {"own_verdict_listener", "compile"}, {"own_desktop_session", "link"},
      {"noting_by_hand", "link"},          {"session_source_included", "source check"},
  };
  for (const auto& [name, how] : fails) {
    SCOPED_TRACE(name);
    const PlantOutcome& outcome = outcomes.at(name);
    if (how == "compile") {
      EXPECT_FALSE(outcome.compiled);
      EXPECT_NE(outcome.log.find("HarnessKey"), std::string::npos) << outcome.log;
    } else if (how == "link") {
      ASSERT_TRUE(outcome.compiled) << outcome.log;
      EXPECT_FALSE(outcome.linked);
      EXPECT_NE(outcome.log.find("NoteEnvironmentFailure"), std::string::npos) << outcome.log;
    } else {
      // Its program would pass as the machine's: the second copy of the
      // session's source holds notes of its own, which the main reads. The
      // build's check of what each object reads fails CI instead.
      ASSERT_TRUE(outcome.compiled) << outcome.log;
      BuiltObject object{name + ".o", "plant_tests", "tests", "CXX", {"tests/" + name + ".cpp"}};
      const std::vector<std::string> refused =
          ForeignSourceFaults(object, outcome.files_read, QVR_SOURCE_DIR, ReadThisBuild().records.build_root);
      ASSERT_EQ(refused.size(), 1u) << ::testing::PrintToString(refused);
      EXPECT_NE(refused[0].find(" read tests/support/desktop_session.cpp, a source of the tree that is not its own"),
                std::string::npos)
          << refused[0];
      continue;
    }
    EXPECT_NE(outcome.exit_code, kMachinesExit) << outcome.log;
  }
}

}  // namespace
}  // namespace qvrtest
