// The system behind platform/, held by what the objects take from outside
// themselves (tests/source/system_symbols.h), and inline assembly outside
// platform/ found in the text the objects were compiled from.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "tests/source/build_records.h"
#include "tests/source/inline_asm.h"
#include "tests/source/layer_rules.h"
#include "tests/source/plant_build.h"
#include "tests/source/system_symbols.h"
#include "tests/source/this_build.h"
#include "tests/support/temp_dir.h"

namespace qvrtest {
namespace {

// Plants compiled as this build compiles the engine's libraries, each an
// object of the folder its path names, judged as the tree's objects are:
// one program links them all, unless a plant is left out of it.
struct CompiledPlants {
  TempDir dir;
  BuildRecords records;
  std::vector<const BuiltObject*> context;  // the tree's own objects beside the plants
  std::string error;

  std::vector<const BuiltObject*> All() const {
    std::vector<const BuiltObject*> all;
    for (const auto& [path, object] : records.objects) {
      if (std::find(context.begin(), context.end(), &object) == context.end()) all.push_back(&object);
    }
    return all;
  }
  // One of the tree's objects (its path absolute) that the program links
  // beside the plants.
  void AddContext(const BuiltObject& object) {
    context.push_back(&(records.objects[object.path] = object));
    records.programs.at(0).objects.push_back(object.path);
  }
  // The faults of every plant, a list for each plant's first source.
  std::map<std::string, std::vector<std::string>> Faults() {
    std::map<std::string, std::vector<std::string>> by_source;
    const std::vector<const BuiltObject*> all = All();
    for (const BuiltObject* object : all) by_source[object->sources.at(0)];
    const SymbolCheck check = CheckObjectSymbols(records, all, context);
    error += check.error;
    for (const std::string& fault : check.faults) {
      for (const BuiltObject* object : all) {
        if (fault.find(" " + object->path + " ") != std::string::npos) by_source[object->sources[0]].push_back(fault);
      }
    }
    return by_source;
  }
};

// `sources`: a source's path below the plants' root ("core/x.cpp") -> its
// text; `batches`: a batch's path -> the sources it includes, compiled as
// one object as a unity build does; `apart`: the sources whose objects the
// program leaves out, which a program of their own links (as a library's
// probe does in the tree).
void CompilePlantObjects(CompiledPlants& plants, const std::map<std::string, std::string>& sources,
                         const std::map<std::string, std::vector<std::string>>& batches = {},
                         const std::set<std::string>& apart = {}) {
  std::map<std::string, std::string> compiled;
  std::set<std::string> batched;
  BuiltProgram program{"plant", "app", "program", "app/plant", {}, {}, {}, {}, {}};
  BuiltProgram stubs{"plant_stubs", "app", "program", "app/plant_stubs", {}, {}, {}, {}, {}};
  const auto add = [&](const std::string& path, const std::string& folder, const std::vector<std::string>& members) {
    plants.records.objects[path] = {path, "plant", folder, "CXX", members};
    (apart.count(members.at(0)) == 0 ? program : stubs).objects.push_back(path);
  };
  for (const auto& [batch, members] : batches) {
    std::string text;
    for (const std::string& member : members) {
      plants.dir.WriteFile(member, sources.at(member));
      text += "#include \"" + plants.dir.Join(member) + "\"\n";
      batched.insert(member);
    }
    compiled[batch.substr(0, batch.size() - 4)] = text;
    add(batch.substr(0, batch.size() - 4) + ".o", batch.substr(0, batch.find('/')), members);
  }
  for (const auto& [source, text] : sources) {
    if (batched.count(source) != 0) continue;
    compiled[source.substr(0, source.size() - 4)] = text;
    add(source.substr(0, source.size() - 4) + ".o", source.substr(0, source.rfind('/')), {source});
  }
  plants.records.build_root = plants.records.source_root = plants.dir.path();
  plants.records.programs.push_back(program);
  plants.records.programs.push_back(stubs);
  CompilePlantsAsTheEngine(plants.dir.path(), compiled, &plants.error);
}

// Whether one of the faults says one of the texts `alternatives` names ('|'
// between them), each between `before` and `after`.
bool SaysOneOf(const std::vector<std::string>& faults, const std::string& alternatives, const std::string& before = "",
               const std::string& after = "") {
  std::istringstream texts(alternatives);
  for (std::string text; std::getline(texts, text, '|');) {
    if (std::any_of(faults.begin(), faults.end(),
                    [&](const std::string& fault) { return fault.find(before + text + after) != std::string::npos; })) {
      return true;
    }
  }
  return false;
}

// Each planted call is refused for the symbol it names, whatever its
// spelling, and the harmless pieces pass, compiled as the engine is (its
// sanitizers' and coverage hooks too).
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
      {"file_beneath_the_stream",
       "#include <fstream>\nbool Open() {\n  std::__basic_file<char> file(nullptr);\n"
       "  return file.open(\"save.dat\", std::ios_base::in, 0644) != nullptr;\n}\n",
       "std::__basic_file<char>::open(char const*, std::_Ios_Openmode, int)"},
      {"filesystem_remove", "#include <filesystem>\nbool Drop() { return std::filesystem::remove(\"save.dat\"); }\n",
       "std::filesystem::remove(std::filesystem::__cxx11::path const&)"},
      {"token_pasted",
       "#include <csignal>\n#define JOIN(a, b) a##b\nint End(int pid) { return JOIN(ki, ll)(pid, 9); }\n", "kill"},
      // A name that begins like an allowed one's is no allowed one.
      {"truncate", "#include <unistd.h>\nint Cut() { return truncate(\"save.dat\", 0); }\n", "truncate"},
      {"xml_read_file",
       "extern \"C\" void* xmlReadFile(const char*, const char*, int);\n"
       "void* Read() { return xmlReadFile(\"startup.xml\", nullptr, 0); }\n",
       "xmlReadFile"},
      {"xml_http_client",
       "extern \"C\" void* xmlNanoHTTPOpen(const char*, char**);\n"
       "void* Fetch() { return xmlNanoHTTPOpen(\"http://example.invalid/\", nullptr); }\n",
       "xmlNanoHTTPOpen"},
      {"ov_fopen",
       "extern \"C\" int ov_fopen(const char*, void*);\nint Open(void* v) { return ov_fopen(\"a.ogg\", v); }\n",
       "ov_fopen"},
      {"str_named_system_call", "extern \"C\" long strqvr_pid();\nlong Pid() { return strqvr_pid(); }\n", "strqvr_pid"},
      {"sanitizer_report_path",
       "extern \"C\" void __sanitizer_set_report_path(const char*);\n"
       "void Aim() { __sanitizer_set_report_path(\"/tmp/report\"); }\n",
       "__sanitizer_set_report_path"},
      {"timer_delay",
       "namespace pf { using UINT = unsigned; }\nconstexpr pf::UINT kTimerDelay = 16;\n"
       "pf::UINT Delay() { return kTimerDelay; }\n",
       ""},
      {"local_named_like_a_message",
       "int Frame(int w) {\n  const int kPlaneMsgVisible = 4;\n  return w + 2 * kPlaneMsgVisible;\n}\n", ""},
      {"assert", "#include <cassert>\nint Half(int v) {\n  assert(v % 2 == 0);\n  return v / 2;\n}\n", ""},
      {"lambda_named_raise", "int Twice(int v) {\n  auto raise = [](int x) { return x * 2; };\n  return raise(v);\n}\n",
       ""},
      {"raw_string_holding_code", "const char* Text() { return R\"(#include <windows.h>\nkill(1, 9);)\"; }\n", ""},
      {"filesystem_path_value",
       "#include <filesystem>\n#include <string>\n"
       "std::string Join(const std::string& folder) {\n"
       "  return (std::filesystem::path(folder) / \"save\" / \"..\" / \"data.xml\").lexically_normal().string();\n}\n",
       ""},
      {"allowed_work",
       "#include <cmath>\n#include <cstring>\n#include <mutex>\n#include <string>\n#include <thread>\n"
       "std::mutex guard;\nfloat Length(float x, float y) { return std::sqrt(x * x + y * y); }\n"
       "size_t Size(const char* text) { std::lock_guard<std::mutex> lock(guard); return std::strlen(text); }\n"
       "void Start() { std::thread([] {}).join(); }\n",
       ""},
  };
  CompiledPlants compiled;
  std::map<std::string, std::string> sources;
  for (const Plant& plant : plants) sources[std::string("core/") + plant.name + ".cpp"] = plant.source;
  CompilePlantObjects(compiled, sources);
  ASSERT_EQ(compiled.error, "");
  const std::map<std::string, std::vector<std::string>> faults = compiled.Faults();
  ASSERT_EQ(compiled.error, "");
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.name);
    const std::vector<std::string>& refused = faults.at(std::string("core/") + plant.name + ".cpp");
    if (*plant.symbol == '\0') {
      EXPECT_EQ(refused, std::vector<std::string>{});
      continue;
    }
    EXPECT_TRUE(SaysOneOf(refused, plant.symbol, " uses ", ": ")) << ::testing::PrintToString(refused);
  }
}

// The project's own symbols are its own only where a layer may use them,
// by the definitions the links take: a function a higher layer or a tool
// defines, declared by hand and called, is refused; one of a lower layer is
// not. A weak stand-in that the link replaces with a higher layer's
// function is refused, and so is a system name whose only definition is in
// an object no link takes.
TEST(SystemSymbols, TheProjectsOwnIsOnlyWhereItsLayerMayBeUsed) {
  struct Plant {
    const char* source;
    const char* text;
    const char* refused;  // what the one fault says, or "" for none
  };
  const Plant plants[] = {
      {"authoring/tool_ptrace.cpp", "extern \"C\" long ptrace(int, ...) { return 0; }\n", ""},
      {"core/engine_ptrace.cpp",
       "extern \"C\" long ptrace(int, ...);\nlong Trace(int pid) { return ptrace(16, pid); }\n",
       " uses ptrace: is defined only in authoring/, which core/ may not use"},
      {"script/script_thing.cpp", "namespace qn { int ScriptThing() { return 5; } }\n", ""},
      {"core/reach_up.cpp", "namespace qn { int ScriptThing(); }\nint Reach() { return qn::ScriptThing(); }\n",
       " uses qn::ScriptThing(): is defined only in script/, which core/ may not use"},
      {"core/core_thing.cpp", "namespace qn { int CoreThing() { return 6; } }\n", ""},
      {"task/reach_down.cpp", "namespace qn { int CoreThing(); }\nint Reach() { return qn::CoreThing(); }\n", ""},
      {"tools/tools_thing.cpp", "namespace qn { int ToolsThing() { return 7; } }\n", ""},
      {"app/uses_tools.cpp", "namespace qn { int ToolsThing(); }\nint Use() { return qn::ToolsThing(); }\n", ""},
      {"core/weak_stand_in.cpp",
       "namespace qn { [[gnu::weak]] int ScriptThing() { return 0; } }\nint Stand() { return qn::ScriptThing(); }\n",
       " defines qn::ScriptThing() as a weak stand-in, which the link of plant replaces with the definition of "
       "script/, which core/ may not use"},
      // A weak stand-in of a lower layer's function, and an inline function
      // two layers both define weakly, are no fault.
      {"task/weak_core_thing.cpp", "namespace qn { [[gnu::weak]] int CoreThing() { return 0; } }\n", ""},
      {"core/inline_a.cpp",
       "[[gnu::noinline]] inline int SharedInline(int v) { return v + 1; }\nint A(int v) { return SharedInline(v); }\n",
       ""},
      {"script/inline_b.cpp",
       "[[gnu::noinline]] inline int SharedInline(int v) { return v + 1; }\nint B(int v) { return SharedInline(v); }\n",
       ""},
      // A stub of a system name in a library the program does not link.
      {"core/kill_stub.cpp", "extern \"C\" int kill(int, int) { return 0; }\n", ""},
      {"core/kill_caller.cpp", "#include <csignal>\nint End(int pid) { return kill(pid, SIGTERM); }\n",
       " uses kill: is the system's work, which the engine reaches only through pf"},
  };
  CompiledPlants compiled;
  std::map<std::string, std::string> sources;
  for (const Plant& plant : plants) sources[plant.source] = plant.text;
  CompilePlantObjects(compiled, sources, {}, {"core/kill_stub.cpp"});
  ASSERT_EQ(compiled.error, "");
  const std::map<std::string, std::vector<std::string>> faults = compiled.Faults();
  ASSERT_EQ(compiled.error, "");
  ASSERT_EQ(faults.size(), std::size(plants));
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.source);
    const std::vector<std::string>& found = faults.at(plant.source);
    if (*plant.refused == '\0') {
      EXPECT_EQ(found, std::vector<std::string>{});
      continue;
    }
    EXPECT_EQ(found.size(), 1u) << ::testing::PrintToString(found);
    if (found.size() == 1) {
      EXPECT_NE(found[0].find(plant.refused), std::string::npos) << found[0];
    }
  }
  ASSERT_EQ(faults.at("core/kill_caller.cpp").size(), 1u);
  EXPECT_NE(faults.at("core/kill_caller.cpp")[0].find(
                "(the project defines it only in objects that the link of plant does not take)"),
            std::string::npos);
}

// A function that is given a text and calls one that reaches a file by a
// path string reaches it too, however many calls away; a call of one is
// judged where it stands, unless its caller reaches the file itself. A
// platform function that does so outside pf::by_path is refused.
TEST(SystemSymbols, FunctionsThatReachAFileByPathAreFoundFromWhatTheyCall) {
  struct Plant {
    const char* source;
    const char* text;
    std::vector<std::string> refused;  // what each fault says, one of them with '|' between
  };
  const std::string by_name = "qn::LoadByName(char const*)";
  const Plant plants[] = {
      {"platform/os/opens.cpp",
       "#include <fcntl.h>\n#include <sys/stat.h>\n#include <string>\n"
       "namespace pf::by_path { int OpenPlant(const std::string& p) { return open(p.c_str(), O_RDONLY); } }\n"
       "namespace pf {\n"
       "int OpenOutside(const std::string& p) { return open(p.c_str(), O_RDONLY); }\n"
       "int ByLambda(const char* p) {\n"
       "  auto look = [&]() __attribute__((noinline)) { struct stat s; return stat(p, &s); };\n"
       "  return look();\n}\n"
       "int OpenOwn() { return open(\"/proc/self/stat\", O_RDONLY); }\n"
       "int NameInto(std::string& out) { out = \"stat\"; return open(\"/proc/self/stat\", O_RDONLY); }\n"
       "}\n",
       {" defines pf::OpenOutside(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > "
        "const&), which is given a text and reaches a file by it (through open), outside pf::by_path",
        " defines pf::ByLambda(char const*), which is given a text and reaches a file by it"}},
      // A query that reads no file, by a name the check lists.
      {"platform/os/query.cpp",
       "#include <sys/stat.h>\n#include <string>\n"
       "namespace pf { bool NameExists(const std::string& p) { struct stat s; return stat(p.c_str(), &s) == 0; } }\n",
       {}},
      {"core/wrapper.cpp",
       "#include <string>\nnamespace pf::by_path { int OpenPlant(const std::string& p); }\n"
       "namespace qn { int LoadByName(const char* name) { return pf::by_path::OpenPlant(name); } }\n",
       {}},
      {"script/second_step.cpp",
       "#include <string>\nnamespace qn { int LoadByName(const char*);\n"
       "int LoadScript(const std::string& n) { return LoadByName(n.c_str()); } }\n",
       {}},
      {"task/calls_second_step.cpp",
       "#include <string>\nnamespace qn { int LoadScript(const std::string&); }\n"
       "int Native() { return qn::LoadScript(\"game.dat\"); }\n",
       {" uses qn::LoadScript(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&) "
        "(which reaches a file by a path string it is given, through qn::LoadByName(char const*)): reaches a file by "
        "a path string at task/calls_second_step.cpp"}},
      {"script/local_helper.cpp",
       "namespace qn { int LoadByName(const char*); }\n"
       "namespace { [[gnu::noinline]] int PlantHelper(const char* n) { return qn::LoadByName(n); } }\n"
       "int NativeLocal() { return PlantHelper(\"game.dat\"); }\n",
       {" uses (anonymous namespace)::PlantHelper(char const*)| uses " + by_name}},
      // A function given no text answers for the path it gives.
      {"core/writes_a_text.cpp",
       "#include <string>\nnamespace qn { int LoadByName(const char*); }\n"
       "int Fill(std::string& out) { out = \"a\"; return qn::LoadByName(\"setup.xml\"); }\n",
       {" uses " + by_name +
        " (which reaches a file by a path string it is given, through "
        "pf::by_path::OpenPlant(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > "
        "const&)): reaches a file by a path string at core/writes_a_text.cpp"}},
      {"core/calls_a_query.cpp",
       "#include <string>\nnamespace pf { bool NameExists(const std::string&); }\n"
       "namespace qn { bool Has(const std::string& n) { return pf::NameExists(n); } }\n",
       {}},
      {"task/calls_has.cpp",
       "#include <string>\nnamespace qn { bool Has(const std::string&); }\nbool Check() { return qn::Has(\"x\"); }\n",
       {}},
      // Calls the compiler inlined are judged as written: a by-path call in
      // a function given a record, inlined into one given a text, is the
      // record's function's at its own line (the one given the text reaches
      // no file by it, so its caller passes); a function given a text,
      // inlined into its caller, is called at the caller's line.
      {"core/record_inlined.cpp",
       "#include <string>\nnamespace pf::by_path { int OpenPlant(const std::string& p); }\n"
       "namespace qn { struct Place { std::string path; };\n"
       "[[gnu::always_inline]] inline int OpenPlace(const Place& p) { return pf::by_path::OpenPlant(p.path); }\n"
       "int SaveInlined(const std::string& name) { return OpenPlace(Place{\"saves/\" + name}); } }\n",
       {" uses pf::by_path::OpenPlant(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > "
        "const&): reaches a file by a path string at core/record_inlined.cpp:4,"}},
      {"task/saves_by_name.cpp",
       "#include <string>\nnamespace qn { int SaveInlined(const std::string&); }\n"
       "int NativeSave() { return qn::SaveInlined(\"game.sav\"); }\n",
       {}},
      {"script/text_inlined.cpp",
       "#include <string>\nnamespace pf::by_path { int OpenPlant(const std::string& p); }\n"
       "[[gnu::always_inline]] inline int OpenText(const std::string& p) { return pf::by_path::OpenPlant(p); }\n"
       "int NativeText() {\n  return OpenText(\"game.dat\");\n}\n",
       {" uses OpenText(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&): "
        "reaches a file by a path string at script/text_inlined.cpp:5,"}},
      {"core/engine_namespace.cpp",
       "namespace qn::by_path { int Keep(const char* p); }\nint UseKeep() { return qn::by_path::Keep(\"x\"); }\n",
       {" uses qn::by_path::Keep(char const*): reaches a file by a path string"}},
  };
  CompiledPlants compiled;
  std::map<std::string, std::string> sources;
  for (const Plant& plant : plants) sources[plant.source] = plant.text;
  CompilePlantObjects(compiled, sources);
  ASSERT_EQ(compiled.error, "");
  const std::map<std::string, std::vector<std::string>> faults = compiled.Faults();
  ASSERT_EQ(compiled.error, "");
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.source);
    const std::vector<std::string>& found = faults.at(plant.source);
    EXPECT_EQ(found.size(), plant.refused.size()) << ::testing::PrintToString(found);
    for (const std::string& refused : plant.refused) {
      EXPECT_TRUE(SaysOneOf(found, refused)) << refused << "\n" << ::testing::PrintToString(found);
    }
  }
}

// A call of each of the engine's own functions that reach a file by a path
// string, from script/ and task/, is refused: those by their namespace, and
// those the check finds from what the tree's objects of them call.
TEST(SystemSymbols, TheEnginesByPathFunctionsAreRefusedWhereAGameNamesThem) {
  struct Plant {
    const char* source;
    const char* text;
    const char* symbol;
  };
  const Plant plants[] = {
      {"script/parse_file.cpp",
       "#include \"core/xml_document.h\"\nint Load() { qnXmlDocument d; return d.ParseFile(\"setup.xml\"); }\n",
       "qnXmlDocument::ParseFile("},
      {"script/save_file.cpp",
       "#include \"core/xml_document.h\"\nint Save(qnXmlDocument& d) { return d.SaveFile(\"setup.xml\"); }\n",
       "qnXmlDocument::SaveFile("},
      {"task/desktop_wallpaper.cpp",
       "#include \"core/util_shell.h\"\nint Show() { return qn::SetDesktopWallpaper(0, \"image\\\\a.bmp\"); }\n",
       "qn::SetDesktopWallpaper(int, char const*, pf::WallpaperResult*)"},
      {"script/mount_table_path.cpp",
       "#include \"platform/os/fs_drive.h\"\nvoid Aim() { pf::by_path::SetMountTablePath(\"mountinfo\"); }\n",
       "pf::by_path::SetMountTablePath("},
      {"task/program_module.cpp",
       "#include \"platform/os/program_module.h\"\n"
       "bool Load() { return pf::by_path::LoadProgramModule({\".\"}, \"m.so\", \"a module\", {\"entry\"}, nullptr, "
       "nullptr); }\n",
       "pf::by_path::LoadProgramModule("},
  };
  CompiledPlants compiled;
  std::map<std::string, std::string> sources;
  for (const Plant& plant : plants) sources[plant.source] = plant.text;
  // The tree's objects that define the functions found from what they call.
  const ThisBuild& build = ReadThisBuild();
  ASSERT_EQ(build.error, "");
  std::vector<BuiltObject> tree;
  for (const BuiltObject* object : BuiltObjects(build)) {
    if (std::any_of(object->sources.begin(), object->sources.end(), [](const std::string& source) {
          return source == "core/xml_document.cpp" || source == "core/util_shell.cpp";
        })) {
      tree.push_back(*object);
      tree.back().path = AbsolutePath(object->path, build.records.build_root);
    }
  }
  ASSERT_FALSE(tree.empty());
  CompilePlantObjects(compiled, sources);
  ASSERT_EQ(compiled.error, "");
  for (BuiltObject& object : tree) compiled.AddContext(object);
  const std::map<std::string, std::vector<std::string>> faults = compiled.Faults();
  ASSERT_EQ(compiled.error, "");
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.source);
    const std::vector<std::string>& found = faults.at(plant.source);
    EXPECT_EQ(found.size(), 1u) << ::testing::PrintToString(found);
    if (found.size() != 1) continue;
    EXPECT_NE(found[0].find(std::string(" uses ") + plant.symbol), std::string::npos) << found[0];
    EXPECT_NE(found[0].find("reaches a file by a path string at " + std::string(plant.source)), std::string::npos)
        << found[0];
  }
}

// A by-path call is judged where it stands: beside an allowed source in a
// batch (as the sanitizer build's unity batches put them), or alone in an
// object of its own (as the players' build compiles), the call of a source
// that is no allowance is refused, naming it, and the allowed one's is not.
TEST(SystemSymbols, ByPathCallsAreJudgedWhereTheyStand) {
  const std::map<std::string, std::string> sources = {
      {"core/system_report.cpp",
       "namespace pf::by_path { bool ReadWholeFile(const char*); }\n"
       "bool LoadSetup() { return pf::by_path::ReadWholeFile(\"setup.xml\"); }\n"},
      {"core/save_file.cpp",
       "namespace pf::by_path { bool RemoveFile(const char*); }\n"
       "bool Clean(bool now) {\n  if (!now) return false;\n  return pf::by_path::RemoveFile(\"save.dat\");\n}\n"},
  };
  CompiledPlants compiled;
  const EngineCompile& as = ThisBuildsEngineCompile();
  std::map<std::string, std::vector<std::string>> batches;
  if (as.batched) batches["core/unity_0.cpp"] = {"core/save_file.cpp", "core/system_report.cpp"};
  CompilePlantObjects(compiled, sources, batches);
  ASSERT_EQ(compiled.error, "");
  std::vector<std::string> faults;
  for (const auto& [source, found] : compiled.Faults()) faults.insert(faults.end(), found.begin(), found.end());
  ASSERT_EQ(compiled.error, "");
  if (as.batched && !as.line_tables) {
    // A batch without line tables cannot tell its sources' calls apart:
    // both are refused, the batch named.
    ASSERT_EQ(faults.size(), 2u) << ::testing::PrintToString(faults);
    for (const std::string& fault : faults) {
      EXPECT_NE(fault.find("cannot tell which of the batch's sources calls it (core/save_file.cpp, "
                           "core/system_report.cpp)"),
                std::string::npos)
          << fault;
    }
    return;
  }
  ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
  // With line tables the call's own line; without, the object's one source.
  const std::string place = as.line_tables ? " core/save_file.cpp:4 " : " core/save_file.cpp ";
  EXPECT_NE(faults[0].find(place + "uses pf::by_path::RemoveFile(char const*): "), std::string::npos) << faults[0];
  EXPECT_NE(faults[0].find("which is no source of ByPathAllowances"), std::string::npos) << faults[0];
}

// Which functions, by their names as the objects give them, could be given
// a path: a text by value or by const reference, alone or in a container,
// and not bytes or a place to write.
TEST(SystemSymbols, AFunctionIsGivenAPathOnlyByATextItReads) {
  const std::string text = "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";
  const std::string view = "std::basic_string_view<char, std::char_traits<char> >";
  const struct {
    std::string function;
    bool text;
  } cases[] = {
      {"qn::CreateFolderPath(char const*, int)", true},
      {"qnXmlDocument::ParseFile(" + text + " const&)", true},
      {"pf::Look(" + view + ", int)", true},
      {"pf::Load(std::vector<" + text + ", std::allocator<" + text + " > > const&, int*)", true},
      {"pf::Spawn(std::vector<char const*, std::allocator<char const*> > const&)", true},
      {"qn::Named<int>::Open(int, char const*) const", true},
      {"qn::Keep(" + text + "&&)", true},
      {"qn::FindExtension(char const*)::$_0::operator()() const", false},
      {"qn::Fill(" + text + "&)", false},
      {"qn::GetFolderPart(char*, unsigned long, int)", false},
      {"qn::Decode(unsigned char const*, unsigned long)", false},
      {"qn::Count()", false},
      {"qn::Frame(int, float)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TakesAText(c.function), c.text) << c.function;
}

TEST(SystemSymbols, ByPathCallsPassOnlyInTheAllowedSources) {
  struct Case {
    const char* name;
    SymbolUser user;
    std::vector<std::string> places, unplaced;
    bool refused;
  };
  const Case cases[] = {
      {"an allowed source's line", SymbolUser::kEngine, {"core/system_report.cpp:12"}, {}, false},
      {"an allowed source, no line", SymbolUser::kEngine, {"core/main_menu.cpp"}, {}, false},
      {"a batch-mate's line", SymbolUser::kEngine, {"core/system_report.cpp:3", "core/save_file.cpp:9"}, {}, true},
      // An inline function of a header is the header's call.
      {"a header's inline function", SymbolUser::kEngine, {"core/paths.h:20"}, {}, true},
      {"a batch without line tables", SymbolUser::kEngine, {}, {"core/system_report.cpp", "core/save_file.cpp"}, true},
      {"a batch of allowed sources alone, without line tables",
       SymbolUser::kEngine,
       {},
       {"core/system_report.cpp", "core/main_menu.cpp"},
       false},
      {"a source generated into the build folder", SymbolUser::kEngine, {}, {"core/CMakeFiles/x.dir/made.cpp.o"}, true},
      // The tools beside the engine may open their own files, but not
      // through the platform's by-path functions.
      {"a tool", SymbolUser::kTool, {"authoring/writer.cpp:5"}, {}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ByPathFault(c.user, c.places, c.unplaced).empty(), !c.refused) << c.name;
  }
  for (const ByPathAllowance& allowed : ByPathAllowances()) {
    EXPECT_EQ(ByPathFault(SymbolUser::kEngine, {std::string(allowed.source) + ":1"}, {}), "") << allowed.source;
    EXPECT_NE(std::string(allowed.reason), "") << allowed.source;
  }
  // A file stream's open is the tools' own way to write their files, never
  // the engine's.
  const std::string open =
      "std::basic_ofstream<char, std::char_traits<char> >::basic_ofstream(char const*, "
      "std::_Ios_Openmode)";
  EXPECT_EQ(SystemSymbolFault(open, SymbolUser::kTool), "");
  EXPECT_NE(SystemSymbolFault(open, SymbolUser::kEngine), "");
}

// A fault names the line of the call where the object has line tables,
// however far below the function's first line it stands, in the source a
// batch included; a call the C++ library's inline code makes is the line of
// the tree that called into it, whether the compiler inlined that code or
// made it a function of the object.
TEST(SystemSymbols, AFaultNamesTheLineOfTheCall) {
  struct Case {
    const char* name;
    const char* text;
    const char* symbol;
    int line;
  };
  const Case cases[] = {
      {"call",
       "#include <csignal>\nint End(int pid, bool now) {\n  if (!now) return 0;\n  int tries = 3;\n"
       "  while (tries-- > 0) {\n    if ((kill)(pid, SIGTERM) == 0) return 1;\n  }\n  return 0;\n}\n",
       "kill", 6},
      {"through_the_library",
       "#include <filesystem>\n#include <system_error>\nbool Has(const std::filesystem::path& p) {\n"
       "  std::error_code e;\n  return std::filesystem::exists(p, e);\n}\n",
       "std::filesystem::status(std::filesystem::__cxx11::path const&, std::error_code&)", 5},
  };
  TempDir dir;
  for (const std::string& flags : {std::string("-g1"), std::string("-g1 -fno-inline")}) {
    SCOPED_TRACE(flags);
    const std::string folder = flags == "-g1" ? "inlined/" : "apart/";
    std::map<std::string, std::string> sources;
    std::string batch;
    for (const Case& c : cases) {
      sources[folder + c.name] = c.text;
      batch += "#include \"" + dir.Join(folder + c.name + ".cpp") + "\"\n";
    }
    std::string error;
    ASSERT_TRUE(CompilePlants(dir.path(), sources, flags, &error)) << error;
    // A unity batch includes its sources: the line is the included source's.
    ASSERT_TRUE(CompilePlants(dir.path(), {{folder + "batch", batch}}, flags, &error)) << error;
    for (const Case& c : cases) {
      for (const std::string& object : {folder + c.name + ".o", folder + "batch.o"}) {
        EXPECT_EQ(PlacesUsing(dir.Join(object), c.symbol, dir.path(), dir.path()),
                  std::vector<std::string>{dir.Join(folder + c.name + ".cpp") + ":" + std::to_string(c.line)})
            << object;
      }
    }
  }
}

// An assembly source outside platform/ is refused by its object's language,
// whatever it calls.
TEST(SystemSymbols, AnAssemblySourceOutsideThePlatformIsRefused) {
  const PlantBuild& plants = ThePlantBuild();
  ASSERT_EQ(plants.error, "");
  std::vector<std::string> faults;
  for (const auto& [path, object] : plants.records.objects) {
    const std::string fault = LanguageFault(object);
    if (!fault.empty()) faults.push_back(fault);
  }
  ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
  EXPECT_NE(faults[0].find("core/CMakeFiles/core_assembly.dir/fast.S.o is compiled from ASM (core/fast.S)"),
            std::string::npos)
      << faults[0];
}

TEST(SystemSymbols, OnlyThePlatformTakesTheSystemsWork) {
  const ThisBuild& build = ReadThisBuild();
  ASSERT_EQ(build.error, "");
  const std::vector<const BuiltObject*> objects = BuiltObjects(build);
  // The check sees the build: the engine's libraries are among the objects.
  EXPECT_TRUE(
      std::any_of(objects.begin(), objects.end(), [](const BuiltObject* o) { return o->target == "qvr_core"; }));
  for (const BuiltObject* object : objects) {
    const std::string fault = LanguageFault(*object);
    if (!fault.empty()) ADD_FAILURE() << fault;
  }
  const SymbolCheck check = CheckObjectSymbols(build.records, objects);
  for (const std::string& fault : check.faults) ADD_FAILURE() << fault;
  // The engine's objects leave thousands of symbols to others: the check
  // read them.
  EXPECT_GT(check.judged, 1000);
  EXPECT_EQ(check.error, "");
  // Each source allowed to reach a file by a path string does: an allowance
  // no call needs would let the next one through unseen.
  for (const ByPathAllowance& allowed : ByPathAllowances()) {
    EXPECT_EQ(check.sources_calling_by_path.count(allowed.source), 1u)
        << allowed.source << " calls no function that reaches a file by a path string";
  }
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
      // Joined over a backslash that ends a line, as the compiler reads it.
      {"int x;\nvoid F() { as\\\nm(\"syscall\"); }\n", {2}},
      {"int x = \\\n  1;\nvoid F() { __asm_\\\r\n_(\"nop\"); }\n", {3}},
      {"int as\\\n_count;\n", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InlineAsmLines(c.text), c.lines) << c.text;
  }
}

// Inline assembly that an object of core/ compiles from a platform header's
// inline function and from a source generated into the build folder.
TEST(InlineAsm, ItIsFoundInEverythingTheEngineCompiles) {
  const PlantBuild& plants = ThePlantBuild();
  ASSERT_EQ(plants.error, "");
  int read = 0;
  std::vector<std::string> faults = InlineAsmFaults(plants.records, plants.files_read, &read);
  std::sort(faults.begin(), faults.end());
  ASSERT_EQ(faults.size(), 2u) << ::testing::PrintToString(faults);
  EXPECT_TRUE(faults[0].starts_with("platform/ui/fast_path.h:4: inline assembly")) << faults[0];
  EXPECT_TRUE(faults[1].starts_with("the build folder's core/generated_source.cpp:3: inline assembly")) << faults[1];
}

TEST(InlineAsm, NoInlineAssemblyOutsideThePlatform) {
  const ThisBuild& build = ReadThisBuild();
  ASSERT_EQ(build.error, "");
  int read = 0;
  for (const std::string& fault : InlineAsmFaults(build.records, build.files_read, &read)) ADD_FAILURE() << fault;
  EXPECT_GT(read, 100);
}

}  // namespace
}  // namespace qvrtest
