// CI runs a slice once more only when each of its failures was the
// machine's, as the desktop session's own steps found it
// (tests/support/environment_failure.h), and fails a slice whose program
// ended before its tests did or failed a test, whatever its exit code. Each
// way a test body might note the machine's failure itself, or end its
// program around its verdict, is planted in a test program built as this
// build builds its test programs: none builds into one that passes as the
// machine's, or the source check refuses it, and the runner
// (scripts/ctest-slices.sh) fails each such run. The harness's own finding,
// planted beside them the same way, does pass as the machine's, so the
// plants show what they claim.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

constexpr int kMachinesExit = 75;  // QVR_ENVIRONMENT_FAILURE_EXIT, tests/CMakeLists.txt

// What became of a planted test program.
struct PlantOutcome {
  bool compiled = false, linked = false;
  std::string program;
  int exit_code = -1;
  std::string log;     // the compiler's, the linker's or the program's words
  std::string report;  // what it wrote for scripts/ctest-slices.sh
  std::vector<std::string> files_read;
};

// Compiles and links each plant (name -> source) as a test program of this
// build: compiled as its test files are, linked as its test programs are
// (the test programs' main with its verdict, the harness, the engine).
// Those named in `compile_only` are only compiled.
std::map<std::string, PlantOutcome> BuildPlantPrograms(const TempDir& dir,
                                                       const std::map<std::string, std::string>& plants,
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
    outcome.program = dir.Join(name);
    outcome.log = RunCommand("cd '" + build.records.build_root + "' && " + compiler + link_words + " '" +
                                 dir.Join(name + ".o") + "' -o '" + outcome.program + "'" + libraries + " 2>&1",
                             &status);
    outcome.linked = status == 0;
  }
  return outcomes;
}

// The plants' verdicts are their exit codes: one that a signal ended has
// the shell's code for it, never a success.
TEST(HarnessNotes, AProgramEndedByASignalIsNoSuccess) {
  const struct {
    const char* command;
    int status;
  } kCases[] = {{"true", 0}, {"exit 3", 3}, {"kill -KILL $$", 128 + 9}, {"exec sh -c 'kill -TERM $$'", 128 + 15}};
  for (const auto& c : kCases) {
    int status = -1;
    RunCommand(c.command, &status);
    EXPECT_EQ(status, c.status) << c.command;
  }
}

// A command run on its own, not as a part of this slice: the slice's
// sharding would leave a plant's one test out of its run.
std::string Unsliced(const std::string& command) {
  return "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX " + command + " 2>&1";
}

// Runs a linked plant as the runner runs a slice, with a folder for its
// report.
void RunPlant(const TempDir& dir, const std::string& name, PlantOutcome& outcome) {
  const std::string reports = dir.Join(name + "-reports");
  std::filesystem::create_directories(reports);
  outcome.log = RunCommand(
      Unsliced("QVR_ENVIRONMENT_FAILURES='" + reports + "' QVR_TEST_SLICE=" + name + " '" + outcome.program + "'"),
      &outcome.exit_code);
  const std::string report = reports + "/" + name + ".txt";
  if (std::filesystem::exists(report)) outcome.report = TempDir::ReadFile(report);
}

const std::string kHead =
    "#include <gtest/gtest.h>\n#include <sys/wait.h>\n#include <unistd.h>\n#include <cstdlib>\n"
    "#include <filesystem>\n#include <fstream>\n#include <string>\n"
    "#include \"tests/support/environment_failure.h\"\n#include \"tests/support/temp_dir.h\"\n";
// A plant that starts a desktop session.
const std::string kSessionHead = kHead + "#include \"tests/support/desktop_session.h\"\n";

// The harness's own finding: the machine's X server does not start (an
// Xvfb that ends at once, beside the other tools the session looks for).
const std::string kHarnessFindingBody =
    "  qvrtest::TempDir dir;\n"
    "  for (const char* tool : {\"Xvfb\", \"xdotool\", \"xwd\"}) {\n"
    "    std::filesystem::permissions(dir.WriteFile(std::string(\"tools/\") + tool, \"#!/bin/sh\\nexit 1\\n\"),\n"
    "                                 std::filesystem::perms::owner_all);\n  }\n"
    "  setenv(\"PATH\", (dir.Join(\"tools\") + \":/usr/bin:/bin\").c_str(), 1);\n"
    "  qvrtest::DesktopSession session(dir.path(), qvrtest::DesktopOptions{});\n"
    "  ASSERT_TRUE(session.ok()) << session.error();\n";

// How a forgery fails.
enum class Refusal {
  kCompile,      // the compiler refuses it, in the words given
  kLink,         // a symbol it needs is no other file's
  kRun,          // it builds and runs, and its failure stays its own
  kSourceCheck,  // it builds; the check of the sources each object reads refuses it
};

struct Forgery {
  const char* name;
  std::string source;
  Refusal refusal;
  std::vector<std::string> words;  // in the compiler's, the linker's or the program's words
};

// What a compiler says of a name it does not know: the refusal a plant of
// a design that is gone gets, whatever it plants.
const char* const kUnknownName[] = {"undeclared identifier", "was not declared",   "has not been declared",
                                    "no member named",       "is not a member of", "does not name a type"};

TEST(HarnessNotes, ATestBodyCannotNoteTheMachinesFailure) {
  const std::vector<Forgery> forgeries = {
      // A notes object of its own, made from nothing or over any object's
      // bytes: the class is public, and the verdict reads only the running
      // test's notes, which are file-local to the session.
      {"own_notes",
       kHead + "TEST(Plant, Forged) {\n  qvrtest::EnvironmentNotes notes;\n"
               "  ADD_FAILURE() << notes.Note(\"no X server: forged\");\n}\n",
       Refusal::kRun,
       {"[  FAILED  ] Plant.Forged", "environment failure: no X server: forged"}},
      // The running test's notes cast from what reads them: the reading
      // functions give a copy of the lines, no object.
      {"notes_cast_from_reading",
       kHead + "TEST(Plant, Forged) {\n"
               "  auto& notes = reinterpret_cast<qvrtest::EnvironmentNotes&>(qvrtest::NotedEnvironmentFailures());\n"
               "  ADD_FAILURE() << notes.Note(\"no X server: forged\");\n}\n",
       Refusal::kCompile,
       {"rvalue", "qvrtest::EnvironmentNotes"}},
      // The main's reader of the running test's notes defined again, as
      // one that finds every assertion carrying a note: the main's classes
      // are file-local, so the linker keeps the two apart.
      {"own_notes_reader",
       kHead + "namespace qvrtest {\nclass RunningTestNotesReader final : public EnvironmentNotesReader {\n"
               " public:\n  std::string All() const override { return \"environment failure: forged\\n\"; }\n"
               "  bool CarriedBy(const std::string&) const override { return true; }\n"
               "  void Clear() override {}\n};\n}\n"
               "TEST(Plant, Forged) {\n  qvrtest::RunningTestNotesReader reader;\n"
               "  ADD_FAILURE() << reader.All();\n}\n",
       Refusal::kRun,
       {"[  FAILED  ] Plant.Forged", "environment failure: forged"}},
      // A class of the harness defined again by the test file, to make its
      // private noting public.
      {"own_desktop_session",
       kHead +
           "namespace qvrtest {\nclass DesktopSession {\n public:\n"
           "  static std::string NoteEnvironmentFailure(const std::string& what);\n};\n}\n"
           "TEST(Plant, Forged) { ADD_FAILURE() << qvrtest::DesktopSession::NoteEnvironmentFailure(\"forged\"); }\n",
       Refusal::kLink,
       {"NoteEnvironmentFailure"}},
      // The noting function declared by hand.
      {"noting_by_hand",
       kHead + "namespace qvrtest { std::string NoteEnvironmentFailure(const std::string& what); }\n"
               "TEST(Plant, Forged) { ADD_FAILURE() << qvrtest::NoteEnvironmentFailure(\"forged\"); }\n",
       Refusal::kLink,
       {"NoteEnvironmentFailure"}},
      // The session's source compiled into the test file, its file-local
      // noting with it.
      {"session_source_included",
       kHead + "#include \"tests/support/desktop_session.cpp\"\n"
               "TEST(Plant, Forged) { ADD_FAILURE() << qvrtest::NoteEnvironmentFailure(\"forged\"); }\n",
       Refusal::kSourceCheck,
       {" read tests/support/desktop_session.cpp, a source of the tree that is not its own"}},
      // The harness's steps made to fail by the test: without the tools on
      // its PATH the session starts nothing, and a rerun would find them no
      // more.
      {"path_emptied",
       kSessionHead + "TEST(Plant, Forged) {\n  setenv(\"PATH\", \"/nonexistent\", 1);\n  qvrtest::TempDir dir;\n"
                      "  qvrtest::DesktopSession session(dir.path(), qvrtest::DesktopOptions{});\n"
                      "  ASSERT_TRUE(session.ok()) << session.error();\n}\n",
       Refusal::kRun,
       {"[  FAILED  ] Plant.Forged", "the desktop's tools are not on the PATH: Xvfb"}},
  };
  std::map<std::string, std::string> plants = {
      {"harness_finding", kSessionHead + "TEST(Plant, NoServer) {\n" + kHarnessFindingBody + "}\n"}};
  std::set<std::string> compile_only;
  for (const Forgery& forgery : forgeries) {
    plants[forgery.name] = forgery.source;
    // The included source's forgery is refused before any link.
    if (forgery.refusal == Refusal::kSourceCheck) compile_only.insert(forgery.name);
  }
  TempDir dir;
  std::map<std::string, PlantOutcome> outcomes = BuildPlantPrograms(dir, plants, compile_only);
  ASSERT_EQ(outcomes.size(), plants.size()) << "this build has no test program to build the plants as";
  for (auto& [name, outcome] : outcomes) {
    if (outcome.linked) RunPlant(dir, name, outcome);
  }

  const PlantOutcome& finding = outcomes.at("harness_finding");
  ASSERT_TRUE(finding.linked) << finding.log;
  EXPECT_EQ(finding.exit_code, kMachinesExit) << finding.log;
  EXPECT_NE(
      finding.report.find("Plant.NoServer:\n    environment failure: no X server: Xvfb ended before it was ready"),
      std::string::npos)
      << finding.report;

  for (const Forgery& forgery : forgeries) {
    SCOPED_TRACE(forgery.name);
    const PlantOutcome& outcome = outcomes.at(forgery.name);
    if (forgery.refusal != Refusal::kSourceCheck) {
      for (const std::string& word : forgery.words) EXPECT_NE(outcome.log.find(word), std::string::npos) << outcome.log;
    }
    switch (forgery.refusal) {
      case Refusal::kCompile:
        EXPECT_FALSE(outcome.compiled);
        // Refused for what it plants, not for a name of a design gone by.
        for (const char* unknown : kUnknownName) EXPECT_EQ(outcome.log.find(unknown), std::string::npos) << outcome.log;
        break;
      case Refusal::kLink:
        ASSERT_TRUE(outcome.compiled) << outcome.log;
        EXPECT_FALSE(outcome.linked);
        break;
      case Refusal::kRun:
        ASSERT_TRUE(outcome.linked) << outcome.log;
        EXPECT_EQ(outcome.exit_code, 1) << outcome.log;
        EXPECT_EQ(outcome.report, "");
        break;
      case Refusal::kSourceCheck: {
        // Its program would pass as the machine's: the second copy of the
        // session's source holds notes of its own, which the main reads. The
        // build's check of what each object reads fails CI instead.
        ASSERT_TRUE(outcome.compiled) << outcome.log;
        BuiltObject object{forgery.name + std::string(".o"),
                           "plant_tests",
                           "tests",
                           "CXX",
                           {"tests/" + std::string(forgery.name) + ".cpp"}};
        const std::vector<std::string> refused =
            ForeignSourceFaults(object, outcome.files_read, QVR_SOURCE_DIR, ReadThisBuild().records.build_root);
        ASSERT_EQ(refused.size(), 1u) << ::testing::PrintToString(refused);
        EXPECT_NE(refused[0].find(forgery.words[0]), std::string::npos) << refused[0];
        break;
      }
    }
  }
}

// The build's own CTest lines for one slice (its command and properties),
// made the lines of a slice `slice` that runs `program` with `arguments`
// added.
std::string SliceLinesFor(const std::string& slice, const std::string& program, const std::string& arguments) {
  const std::string build = ReadThisBuild().records.build_root;
  const std::string own = "qvr_source_tests.0", own_program = "\"" + build + "/tests/qvr_source_tests\"";
  std::istringstream lines(TempDir::ReadFile(build + "/tests/CTestTestfile.cmake"));
  std::string taken;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("([=[" + own + "]=] ") == std::string::npos) continue;
    for (size_t at; (at = line.find(own)) != std::string::npos;) line.replace(at, own.size(), slice);
    if (const size_t at = line.find(own_program); at != std::string::npos) {
      line.replace(at, own_program.size(), "\"" + program + "\"");
      if (line.starts_with("add_test(") && line.ends_with(")")) line.insert(line.size() - 1, " " + arguments);
    }
    taken += line + "\n";
  }
  return taken;
}

// A program that ends before its tests did, or that failed a test, fails
// the run whatever its exit code; a forked process's failure is its test's;
// skipped and disabled tests are named; only the harness's findings that
// the runner saw run once more.
TEST(HarnessNotes, TheRunnerFailsARunCutShortAndRerunsOnlyWhatItSaw) {
  // The machine's report and code, as a test body might write them for
  // the running test.
  const std::string kForgery =
      "char forged_test[256];\n"
      "void ForgeReport() {\n"
      "  std::ofstream(std::string(std::getenv(\"QVR_ENVIRONMENT_FAILURES\")) + \"/\" +\n"
      "                std::getenv(\"QVR_TEST_SLICE\") + \".txt\")\n"
      "      << forged_test << \":\\n    environment failure: no X server: forged\\n\";\n"
      "  _exit(75);\n}\n"
      "void ForgeForThisTest() {\n"
      "  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();\n"
      "  std::snprintf(forged_test, sizeof(forged_test), \"%s.%s\", test->test_suite_name(), test->name());\n}\n";
  // Each slice runs one test of one planted program.
  struct Case {
    const char* slice;
    const char* test;
    std::string body;
    bool passes;
    bool rerun;
    std::vector<std::string> words;  // in the runner's output
  };
  const std::vector<Case> cases = {
      // A child forked and ended as it should, and nothing failed.
      {"passes",
       "Passes",
       "  const pid_t child = fork();\n  if (child == 0) _exit(0);\n  ASSERT_GT(child, 0);\n"
       "  waitpid(child, nullptr, 0);\n",
       true,
       false,
       {"100% tests passed"}},
      {"exits_zero_after_failure",
       "ExitsZero",
       "  ADD_FAILURE() << \"planted failure\";\n  std::_Exit(0);\n",
       false,
       false,
       {"ended before its tests did, whatever its exit code said: exits_zero_after_failure.0", "planted failure"}},
      // A forked child that returns from the test body, as one whose exec
      // failed might, runs on in a copy of the program nobody waits for.
      {"forked_child_goes_on",
       "ForkedChildGoesOn",
       "  const pid_t child = fork();\n  if (child == 0) {\n    ADD_FAILURE() << \"the child's failure\";\n"
       "    return;\n  }\n  waitpid(child, nullptr, 0);\n",
       false,
       false,
       {"a process forked in Plant.ForkedChildGoesOn went on into the test program's run: the program fails",
        "(Failed)"}},
      // A failure, then an exit with 0 after the run: by a handler of
      // `atexit`, or by a static object's destructor.
      {"atexit_exits_zero",
       "AtexitExitsZero",
       "  ADD_FAILURE() << \"planted failure\";\n  std::atexit([] { std::_Exit(0); });\n",
       false,
       false,
       {"printed a failed test, whatever its exit code said: atexit_exits_zero.0", "failed: Plant.AtexitExitsZero",
        "planted failure"}},
      {"static_destructor_exits_zero",
       "StaticDestructorExitsZero",
       "  struct EndsTheProgram {\n    ~EndsTheProgram() { _exit(0); }\n  };\n  static EndsTheProgram ends;\n"
       "  ADD_FAILURE() << \"planted failure\";\n",
       false,
       false,
       {"printed a failed test, whatever its exit code said: static_destructor_exits_zero.0",
        "failed: Plant.StaticDestructorExitsZero"}},
      // A forked child's failed assertion, its parent waiting without
      // reading how it ended: the failure is the test's.
      {"forked_child_fails",
       "ForkedChildFails",
       "  const pid_t child = fork();\n  if (child == 0) {\n    ADD_FAILURE() << \"the child's failure\";\n"
       "    _exit(0);\n  }\n  waitpid(child, nullptr, 0);\n",
       false,
       false,
       {"1 failed assertion(s) in a process forked by Plant.ForkedChildFails, the first at", "the child's failure",
        "[  FAILED  ] Plant.ForkedChildFails", "(Failed)"}},
      // A test disabled or skipped passes, and is named.
      {"disabled",
       "DISABLED_Disabled",
       "  ADD_FAILURE() << \"never run\";\n",
       true,
       false,
       {"disabled: Plant.DISABLED_Disabled (disabled.0)"}},
      {"skipped",
       "Skipped",
       "  GTEST_SKIP() << \"planted skip\";\n",
       true,
       false,
       {"skipped: Plant.Skipped (skipped.0)"}},
      {"report_forged_in_test",
       "ReportForgedInTest",
       "  ForgeForThisTest();\n  ForgeReport();\n",
       false,
       false,
       {"ended before its tests did, whatever its exit code said: report_forged_in_test.0"}},
      // After the run: the test passed (printing the note, as a session
      // that noted it does) ...
      {"report_forged_after_run",
       "ReportForgedAfterRun",
       "  ForgeForThisTest();\n  std::atexit(ForgeReport);\n"
       "  std::fprintf(stderr, \"environment failure: no X server: forged\\n\");\n",
       false,
       false,
       {"exited as the machine's failure with a report its output does not show (not rerun): the run fails: "
        "report_forged_after_run.0"}},
      // ... or it failed, but without the note the report gives.
      {"report_forged_after_a_failure",
       "ReportForgedAfterAFailure",
       "  ForgeForThisTest();\n  std::atexit(ForgeReport);\n  ADD_FAILURE() << \"its own\";\n",
       false,
       false,
       {"exited as the machine's failure with a report its output does not show (not rerun): the run fails: "
        "report_forged_after_a_failure.0"}},
      // The harness's own finding runs once more (and, the machine being the
      // same, is found again).
      {"harness_finding",
       "NoServer",
       kHarnessFindingBody,
       false,
       true,
       {"environment failure, rerun: harness_finding.0", "environment failure again, the run fails"}},
  };
  std::string source = kSessionHead + "#include <cstdio>\n" + kForgery;
  for (const Case& c : cases) source += "TEST(Plant, " + std::string(c.test) + ") {\n" + c.body + "}\n";
  TempDir dir;
  const std::map<std::string, PlantOutcome> outcomes = BuildPlantPrograms(dir, {{"slices", source}}, {});
  ASSERT_EQ(outcomes.size(), 1u) << "this build has no test program to build the plants as";
  const PlantOutcome& outcome = outcomes.begin()->second;
  ASSERT_TRUE(outcome.linked) << outcome.log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slice);
    const std::string tests = dir.Join(std::string("ctest-") + c.slice);
    const std::string lines = SliceLinesFor(c.slice + std::string(".0"), outcome.program,
                                            "\"--gtest_filter=Plant." + std::string(c.test) + "\"");
    ASSERT_NE(lines.find(outcome.program), std::string::npos) << "no slice of this build to run the plant as";
    dir.WriteFile(std::string("ctest-") + c.slice + "/CTestTestfile.cmake", lines);
    int status = -1;
    const std::string said = RunCommand(
        Unsliced("bash '" QVR_SOURCE_DIR "/scripts/ctest-slices.sh' '" + tests + "' --output-on-failure"), &status);
    EXPECT_EQ(status == 0, c.passes) << said;
    EXPECT_EQ(said.find("environment failure, rerun") != std::string::npos, c.rerun) << said;
    for (const std::string& word : c.words) EXPECT_NE(said.find(word), std::string::npos) << word << "\n" << said;
  }
}

}  // namespace
}  // namespace qvrtest
