// The system behind platform/, held by what the objects take from outside
// the project (tests/source/system_symbols.h), and inline assembly outside
// platform/ found in the text the objects were compiled from.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/source/build_records.h"
#include "tests/source/inline_asm.h"
#include "tests/source/layer_rules.h"
#include "tests/source/system_symbols.h"
#include "tests/source/this_build.h"
#include "tests/support/temp_dir.h"

namespace qvrtest {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The faults of the objects' undefined symbols, a line each: the library
// (target), the object, its sources and the symbol with the reason.
std::vector<std::string> SymbolFaults(const std::vector<const BuiltObject*>& objects, const std::string& build_root,
                                      const std::set<std::string>& project_symbols, int* judged, std::string* error) {
  std::vector<std::string> files;
  std::map<std::string, const BuiltObject*> by_file;
  for (const BuiltObject* object : objects) {
    files.push_back(AbsolutePath(object->path, build_root));
    by_file[files.back()] = object;
  }
  std::vector<std::string> faults;
  for (const UndefinedSymbol& symbol : ReadUndefinedSymbols(files, error)) {
    const auto found = by_file.find(symbol.file);
    if (found == by_file.end()) continue;
    const BuiltObject& object = *found->second;
    SymbolUser user;
    if (!SymbolUserOf(object.folder, &user)) continue;
    ++*judged;
    const std::string why = SymbolFault(symbol.name, user, project_symbols, object.sources);
    if (why.empty()) continue;
    // Where the object's line tables say the code refers to it (the
    // sanitizer build has them); else its sources, a unity batch's all.
    std::string where;
    for (const std::string& place : PlacesUsing(symbol.file, symbol.name, build_root)) {
      const std::string in_tree = PathBelow(place, QVR_SOURCE_DIR);
      where += " " + (in_tree.empty() ? place : in_tree);
    }
    if (where.empty()) {
      for (const std::string& source : object.sources) where += " " + source;
      where = " (compiled from" + where + ")";
    }
    faults.push_back(object.target + ": " + object.path + where + " uses " + symbol.name + ": " + why);
  }
  return faults;
}

// Compiled plants: each must be refused for the symbol it names, and the
// harmless ones pass, with the compiler the build uses.
TEST(SystemSymbols, PlantedCallsOfTheSystemAreRefusedWhateverTheirSpelling) {
  struct Plant {
    const char* name;
    const char* source;
    const char* symbol;  // "" for a harmless one; '|' between symbols of which one must be refused
  };
  const Plant plants[] = {
      {"by_path_open",
       "namespace pf::by_path { int OpenForReading(const char*); }\n"
       "int Read() { return pf::by_path::OpenForReading(\"save.dat\"); }\n",
       "pf::by_path::OpenForReading(char const*)"},
      {"open_by_pointer",
       "#include <fcntl.h>\nint (*const opener)(const char*, int, ...) = open;\n"
       "int Open() { return opener(\"/etc/passwd\", O_RDONLY); }\n",
       "open"},
      {"fopen_in_native",
       "#include <cstdint>\n#include <cstdio>\n"
       "int32_t NativeLoad(void*, const uint32_t*) {\n"
       "  std::FILE* f = std::fopen(\"x\", \"r\");\n  return f != nullptr;\n}\n",
       "fopen"},
      {"syscall_by_hand", "extern \"C\" long syscall(long, ...);\nlong Pid() { return syscall(39); }\n", "syscall"},
      {"dlsym_by_hand",
       "extern \"C\" void* dlsym(void*, const char*);\nvoid* Find() { return dlsym(nullptr, \"x\"); }\n", "dlsym"},
      {"asm_label", "extern \"C\" int Stop(int, int) __asm__(\"kill\");\nint End(int pid) { return Stop(pid, 15); }\n",
       "kill"},
      {"kill_in_parentheses", "#include <csignal>\nint End(int pid) { return (kill)(pid, SIGTERM); }\n", "kill"},
      {"kill_by_auto",
       "#include <csignal>\nusing Stopper = int (*)(pid_t, int);\n"
       "Stopper Get() { auto* stop = kill; return stop; }\n",
       "kill"},
      {"kill_in_table",
       "#include <csignal>\nusing Stopper = int (*)(pid_t, int);\nStopper table[] = {kill};\n"
       "Stopper* Table() { return table; }\n",
       "kill"},
      {"std_alias_system", "#include <cstdlib>\nnamespace os = std;\nint Run() { return os::system(\"true\"); }\n",
       "system"},
      {"tgkill", "#include <csignal>\nint End(int pid) { return tgkill(pid, pid, SIGKILL); }\n", "tgkill"},
      {"unshare", "#include <sched.h>\nint Leave() { return unshare(0); }\n", "unshare"},
      {"dprintf", "#include <cstdio>\nint Say() { return dprintf(2, \"x\"); }\n", "dprintf"},
      {"raise", "#include <csignal>\nint Stop() { return std::raise(SIGTERM); }\n", "raise"},
      {"sigaction", "#include <csignal>\nint Catch(struct sigaction* a) { return sigaction(SIGINT, a, nullptr); }\n",
       "sigaction"},
      {"socket", "#include <sys/socket.h>\nint Listen() { return socket(AF_INET, SOCK_STREAM, 0); }\n", "socket"},
      {"fileno", "#include <cstdio>\nint Descriptor() { return fileno(stderr); }\n", "fileno"},
      {"mkstemp", "#include <cstdlib>\nint Temp(char* name) { return mkstemp(name); }\n", "mkstemp"},
      {"popen", "#include <cstdio>\nbool Run() { return popen(\"true\", \"r\") != nullptr; }\n", "popen"},
      {"getenv", "#include <cstdlib>\nbool Told() { return std::getenv(\"QVR_X\") != nullptr; }\n", "getenv"},
      {"process_vm_readv",
       "#include <sys/uio.h>\n"
       "long Peek(int pid, iovec* here, iovec* there) {\n"
       "  return process_vm_readv(pid, here, 1, there, 1, 0);\n}\n",
       "process_vm_readv"},
      {"other_process_memory",
       "#include <fstream>\n#include <string>\n"
       "bool Peek(int pid) {\n"
       "  std::ifstream mem(\"/proc/\" + std::to_string(pid) + \"/mem\");\n"
       "  return mem.good();\n}\n",
       // The constructor, or the open it makes where it is inlined.
       "std::basic_ifstream<char, std::char_traits<char> >::basic_ifstream(std::__cxx11::basic_string<char, "
       "std::char_traits<char>, std::allocator<char> > const&, std::_Ios_Openmode)|"
       "std::basic_filebuf<char, std::char_traits<char> >::open(char const*, std::_Ios_Openmode)"},
      {"filesystem_remove", "#include <filesystem>\nbool Drop() { return std::filesystem::remove(\"save.dat\"); }\n",
       "std::filesystem::remove(std::filesystem::__cxx11::path const&)"},
      {"token_pasted",
       "#include <csignal>\n#define JOIN(a, b) a##b\nint End(int pid) { return JOIN(ki, ll)(pid, 9); }\n", "kill"},
      {"timer_delay",
       "namespace pf { using UINT = unsigned; }\nconstexpr pf::UINT kTimerDelay = 16;\n"
       "pf::UINT Delay() { return kTimerDelay; }\n",
       ""},
      {"frame_width_constant", "constexpr int kWmFrameWidth = 4;\nint Frame(int w) { return w + 2 * kWmFrameWidth; }\n",
       ""},
      {"assert", "#include <cassert>\nint Half(int v) {\n  assert(v % 2 == 0);\n  return v / 2;\n}\n", ""},
      {"lambda_named_raise", "int Twice(int v) {\n  auto raise = [](int x) { return x * 2; };\n  return raise(v);\n}\n",
       ""},
      {"raw_string_windows_header", "const char* Text() { return R\"(#include <windows.h>)\"; }\n", ""},
      {"allowed_work",
       "#include <cmath>\n#include <cstring>\n#include <mutex>\n#include <string>\n#include <thread>\n"
       "std::mutex guard;\nfloat Length(float x, float y) { return std::sqrt(x * x + y * y); }\n"
       "size_t Size(const char* text) { std::lock_guard<std::mutex> lock(guard); return std::strlen(text); }\n"
       "void Start() { std::thread([] {}).join(); }\n",
       ""},
  };
  // The platform defines the by-path function: the project's own, refused
  // for what it is.
  const std::set<std::string> kPlatformDefines = {"pf::by_path::OpenForReading(char const*)"};
  TempDir dir;
  std::map<std::string, std::string> sources;
  for (const Plant& plant : plants) sources[plant.name] = plant.source;
  std::string error;
  ASSERT_TRUE(CompilePlants(dir.path(), sources, "", &error)) << error;
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.name);
    const std::string object = dir.Join(std::string(plant.name) + ".o");
    std::vector<std::string> refused;
    for (const UndefinedSymbol& symbol : ReadUndefinedSymbols({object}, &error)) {
      if (!SymbolFault(symbol.name, SymbolUser::kEngine, kPlatformDefines, {"core/plant.cpp"}).empty()) {
        refused.push_back(symbol.name);
      }
    }
    ASSERT_EQ(error, "");
    if (*plant.symbol == '\0') {
      EXPECT_EQ(refused, std::vector<std::string>{});
    } else {
      bool found = false;
      std::istringstream alternatives(plant.symbol);
      for (std::string symbol; std::getline(alternatives, symbol, '|');) {
        found = found || std::find(refused.begin(), refused.end(), symbol) != refused.end();
      }
      EXPECT_TRUE(found) << "refused: " << ::testing::PrintToString(refused);
    }
  }
}

// A fault names the line of the call where the object has line tables,
// however far below the function's first line it stands, in the source a
// batch included.
TEST(SystemSymbols, AFaultNamesTheLineOfTheCall) {
  TempDir dir;
  const std::map<std::string, std::string> sources = {
      {"call",
       "#include <csignal>\nint End(int pid, bool now) {\n  if (!now) return 0;\n  int tries = 3;\n"
       "  while (tries-- > 0) {\n    if ((kill)(pid, SIGTERM) == 0) return 1;\n  }\n  return 0;\n}\n"},
  };
  std::string error;
  ASSERT_TRUE(CompilePlants(dir.path(), sources, "-g1", &error)) << error;
  // A unity batch includes its sources: the line is the included source's.
  ASSERT_TRUE(CompilePlants(dir.path(), {{"batch", "#include \"" + dir.Join("call.cpp") + "\"\n"}}, "-g1", &error))
      << error;
  for (const char* object : {"call.o", "batch.o"}) {
    EXPECT_EQ(PlacesUsing(dir.Join(object), "kill", dir.path()), std::vector<std::string>{dir.Join("call.cpp") + ":6"})
        << object;
  }
}

TEST(SystemSymbols, ByPathFunctionsAreRefusedOutsideTheAllowanceTable) {
  // The tools beside the engine may open their own files, but not through
  // the platform's by-path functions either.
  EXPECT_NE(SymbolFault("pf::by_path::Remove(char const*)", SymbolUser::kTool, {"pf::by_path::Remove(char const*)"},
                        {"authoring/writer.cpp"}),
            "");
  for (const ByPathAllowance& allowed : ByPathAllowances()) {
    EXPECT_EQ(SymbolFault("pf::by_path::Remove(char const*)", SymbolUser::kEngine, {}, {allowed.source}), "")
        << allowed.source;
    EXPECT_NE(std::string(allowed.reason), "") << allowed.source;
  }
  // A file stream's open is the tools' own way to write their files, never
  // the engine's.
  const std::string open =
      "std::basic_ofstream<char, std::char_traits<char> >::basic_ofstream(char const*, "
      "std::_Ios_Openmode)";
  EXPECT_EQ(SymbolFault(open, SymbolUser::kTool, {}, {"demo/make_demo_game.cpp"}), "");
  EXPECT_NE(SymbolFault(open, SymbolUser::kEngine, {}, {"core/settings.cpp"}), "");
  // The project's own symbols are its own, wherever they are defined.
  EXPECT_EQ(SymbolFault("ReadWholeFile(unsigned int, char const*, void*, unsigned int)", SymbolUser::kEngine,
                        {"ReadWholeFile(unsigned int, char const*, void*, unsigned int)"}, {"core/settings.cpp"}),
            "");
}

TEST(SystemSymbols, OnlyThePlatformTakesTheSystemsWork) {
  const ThisBuild& build = ReadThisBuild();
  ASSERT_EQ(build.error, "");
  // What the project defines, in any of its libraries and objects outside
  // the tests.
  std::vector<std::string> project_files;
  std::vector<const BuiltObject*> checked;
  for (const BuiltObject* object : BuiltObjects(build)) {
    SymbolUser user;
    const std::string layer = LayerOf(object->folder + "/");
    if (layer == "tests" || layer == "bench") continue;
    project_files.push_back(AbsolutePath(object->path, build.records.build_root));
    if (SymbolUserOf(object->folder, &user)) checked.push_back(object);
  }
  std::string error;
  const std::vector<std::string> defined = ReadDefinedSymbols(project_files, &error);
  ASSERT_EQ(error, "");
  const std::set<std::string> project_symbols(defined.begin(), defined.end());
  // The check sees the build: the engine's libraries are among the objects.
  EXPECT_TRUE(
      std::any_of(checked.begin(), checked.end(), [](const BuiltObject* o) { return o->target == "qvr_core"; }));
  int judged = 0;
  for (const std::string& fault : SymbolFaults(checked, build.records.build_root, project_symbols, &judged, &error)) {
    ADD_FAILURE() << fault;
  }
  // The engine's objects leave thousands of symbols to others: the check
  // read them.
  EXPECT_GT(judged, 1000);
  EXPECT_EQ(error, "");
}

TEST(InlineAsm, TheKeywordIsFoundInCodeOnly) {
  struct Case {
    const char* text;
    std::vector<int> lines;
  };
  const Case cases[] = {
      {"void F() { asm(\"syscall\"); }\n", {1}},
      {"int x;\nvoid F() { __asm__ volatile(\"int $0x80\"); }\n", {2}},
      {"void F() {\n  __asm(\"nop\");\n}\n", {2}},
      {"extern \"C\" int Stop(int, int) __asm__(\"kill\");\n", {1}},
      {"// asm(\"syscall\") in a comment\n/* __asm__ */\n", {}},
      {"const char* t = \"asm(\\\"x\\\")\";\nconst char* r = R\"x(asm(\"syscall\"))x\";\n", {}},
      {"const char* r = R\"(#include <windows.h>)\";\n", {}},
      {"const char* r = R\"(say \"asm\" here)\";\n", {}},
      {"int plasma = 1'000; char c = 'a'; int asm_count;\n", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InlineAsmLines(c.text), c.lines) << c.text;
  }
}

TEST(InlineAsm, NoInlineAssemblyOutsideThePlatform) {
  const ThisBuild& build = ReadThisBuild();
  ASSERT_EQ(build.error, "");
  // Every tree file an object outside the system's folders read: its
  // sources and the headers however reached, platform/'s own excepted.
  std::set<std::string> files;
  for (const BuiltObject* object : BuiltObjects(build)) {
    SymbolUser user;
    if (!SymbolUserOf(object->folder, &user)) continue;
    const auto read = build.files_read.find(object->path);
    if (read == build.files_read.end()) continue;
    for (const std::string& file : read->second) {
      const std::string relative = PathBelow(file, QVR_SOURCE_DIR);
      if (relative.empty() || !PathBelow(file, build.records.build_root).empty()) continue;
      if (SymbolUserOf(LayerOf(relative), &user)) files.insert(relative);
    }
  }
  EXPECT_GT(files.size(), 100u);
  for (const std::string& file : files) {
    for (int line : InlineAsmLines(ReadText(AbsolutePath(file, QVR_SOURCE_DIR)))) {
      ADD_FAILURE() << file << ":" << line << ": inline assembly is the platform's (platform/)";
    }
  }
}

}  // namespace
}  // namespace qvrtest
