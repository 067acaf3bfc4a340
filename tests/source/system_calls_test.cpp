// The system behind platform/ is a matter of calls as well as headers: the
// C library's standard headers declare more than the standard does (glibc's
// <csignal> gives kill and sigaction, its <cstdio> popen and fileno), so an
// engine file that includes only standard headers can still signal another
// process or run a shell. The engine may use the C++ standard library; what
// it may not do outside platform/ is the system's own work through it:
// processes and the shell, signals, and the descriptors behind the standard
// streams. Ordinary standard use stays: files through <fstream> or
// <cstdio>'s fopen, std::abort and std::exit, std::getenv, threads. A fuzz
// target's setenv points the engine's configuration at its scratch folder,
// the harness's work, and the environment is no facility of the platform's.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/source/code_text.h"
#include "tests/source/layer_rules.h"
#include "tests/source/source_tree.h"

namespace qvrtest {
namespace {

// The calls that are the system's work, by what they do. Most are POSIX's
// and come through the standard headers only because glibc declares them
// there; system, signal and raise are the standard's own.
const std::map<std::string_view, std::string_view>& SystemCalls() {
  static const std::map<std::string_view, std::string_view> kCalls = {
      {"system", "a shell"},
      {"popen", "a shell"},
      {"pclose", "a shell"},
      {"signal", "signals"},
      {"raise", "signals"},
      {"kill", "signals"},
      {"killpg", "signals"},
      {"sigaction", "signals"},
      {"sigprocmask", "signals"},
      {"sigsuspend", "signals"},
      {"sigpending", "signals"},
      {"sigwait", "signals"},
      {"sigwaitinfo", "signals"},
      {"sigtimedwait", "signals"},
      {"sigqueue", "signals"},
      {"sigaltstack", "signals"},
      {"sigemptyset", "signals"},
      {"sigfillset", "signals"},
      {"sigaddset", "signals"},
      {"sigdelset", "signals"},
      {"sigismember", "signals"},
      {"siginterrupt", "signals"},
      {"sigset", "signals"},
      {"sighold", "signals"},
      {"sigrelse", "signals"},
      {"sigignore", "signals"},
      {"bsd_signal", "signals"},
      {"ssignal", "signals"},
      {"gsignal", "signals"},
      {"pthread_kill", "signals"},
      {"pthread_sigmask", "signals"},
      {"timer_create", "signals"},
      {"fdopen", "file descriptors"},
      {"fileno", "file descriptors"},
      {"fileno_unlocked", "file descriptors"},
      {"mkstemp", "file descriptors"},
      {"mkostemp", "file descriptors"},
      {"mkdtemp", "folders"},
      {"realpath", "folders"},
      {"posix_openpt", "terminals"},
      {"grantpt", "terminals"},
      {"unlockpt", "terminals"},
      {"ptsname", "terminals"},
  };
  return kCalls;
}

// Words before a call that still make it a call, not a declaration of a
// function of that name.
bool IsStatementWord(std::string_view word) {
  return word == "return" || word == "co_return" || word == "co_await" || word == "else" || word == "case" ||
         word == "throw" || word == "do" || word == "not" || word == "and" || word == "or";
}

// One line per call of the system's outside the folders that may make it:
// the name called (or its address taken) unqualified, through std:: or
// through the global ::, in code (not in a comment or a text). A member of
// that name (process.kill()) or another namespace's (pf::...) is no call
// of the C library's.
std::vector<std::string> SystemCallFaults(const std::vector<SourceFile>& files) {
  std::vector<std::string> faults;
  for (const SourceFile& file : files) {
    if (MayUseTheSystem(LayerOf(file.path))) continue;
    const std::string code = CodeOnly(file.text);
    const std::string_view text = code;
    for (size_t at = 0; at < text.size();) {
      if (!IsIdentifierStart(text[at]) || (at > 0 && IsIdentifierChar(text[at - 1]))) {
        ++at;
        continue;
      }
      size_t end = at;
      while (end < text.size() && IsIdentifierChar(text[end])) ++end;
      const std::string_view word = text.substr(at, end - at);
      const size_t start = at;
      at = end;
      const auto call = SystemCalls().find(word);
      if (call == SystemCalls().end()) continue;
      size_t before = start;
      while (before > 0 && (text[before - 1] == ' ' || text[before - 1] == '\t')) --before;
      bool qualified_elsewhere = false;
      if (before >= 2 && text.substr(before - 2, 2) == "::") {
        const std::string_view qualifier = NameBefore(text, before - 2);
        qualified_elsewhere = !qualifier.empty() && qualifier != "std";
        before = qualifier.empty() ? before - 2 : static_cast<size_t>(qualifier.data() - text.data());
        while (before > 0 && (text[before - 1] == ' ' || text[before - 1] == '\t')) --before;
      }
      if (qualified_elsewhere) continue;
      const char previous = before > 0 ? text[before - 1] : '\n';
      if (previous == '.' || (previous == '>' && before >= 2 && text[before - 2] == '-')) continue;  // a member
      // A type before the name declares it (bool signal(...), struct
      // sigaction, Settings& system()); a statement's word does not.
      size_t type_end = before;
      if (previous == '&' || previous == '*') {
        type_end = before - 1;
        while (type_end > 0 && std::isspace(static_cast<unsigned char>(text[type_end - 1]))) --type_end;
        if (type_end > 0 && text[type_end - 1] == '>') continue;
      }
      const std::string_view previous_word = NameBefore(text, type_end);
      if (!previous_word.empty() && !IsStatementWord(previous_word)) continue;
      const size_t after = SkipWhitespace(text, end);
      const bool called = after < text.size() && text[after] == '(';
      if (!called && previous != '&') continue;
      faults.push_back(file.path + ":" + std::to_string(LineOf(text, start)) + ": " + std::string(word) +
                       " is the system's work (" + std::string(call->second) + "): it belongs behind platform/");
    }
  }
  return faults;
}

TEST(SystemCalls, TheCheckFindsTheSystemsWorkThroughStandardHeaders) {
  struct Case {
    const char* from;
    const char* code;
    bool allowed;
  };
  const Case cases[] = {
      {"core/debugger_link.cpp", "#include <csignal>\nvoid Stop(int pid) { kill(pid, SIGTERM); }\n", false},
      {"core/debugger_link.cpp", "#include <cstdio>\nFILE* Ls() { return popen(\"ls\", \"r\"); }\n", false},
      {"core/debugger_link.cpp", "void Stop(int pid) { ::kill(pid, 15); }\n", false},
      {"core/debugger_link.cpp", "void Stop(int pid) {\n  (void)::kill (pid, 15);\n}\n", false},
      {"script/natives_system.cpp", "int Run(const char* c) { return std::system(c); }\n", false},
      {"core/crash.cpp", "void Quiet() { std::signal(SIGPIPE, SIG_IGN); }\n", false},
      {"core/crash.cpp", "void Stop() { std::raise(SIGINT); }\n", false},
      {"core/crash.cpp", "void Hold() {\n  struct sigaction sa {};\n  sigaction(SIGINT, &sa, nullptr);\n}\n", false},
      {"graphics/dump.cpp", "int Descriptor(FILE* f) { return fileno(f); }\n", false},
      {"authoring/tmp.cpp", "int Scratch(char* name) { return mkstemp(name); }\n", false},
      {"fuzz/target.cpp", "auto handler = &kill;\n", false},
      {"demo/make.cpp", "void F() { if (true) return kill(1, 9); }\n", false},
      // What stays: ordinary standard use, the engine's own names, words
      // in comments and texts, and the folders that may use the system.
      {"core/crash.cpp", "void Stop() { std::abort(); }\n", true},
      {"core/file.cpp", "FILE* Open(const char* n) { return std::fopen(n, \"rb\"); }\n", true},
      {"core/file.cpp", "const char* Home() { return std::getenv(\"HOME\"); }\n", true},
      {"fuzz/registry_file.cpp", "void F() { setenv(\"XDG_CONFIG_HOME\", \"/tmp/x\", 1); }\n", true},
      {"core/child.cpp", "void F(pf::ChildProcess& p) { p.kill(); p->signal(2); pf::kill(p); }\n", true},
      {"core/child.cpp", "bool signal(int level);\nstruct sigaction* action;\n", true},
      {"uiscript/context.h", "State& system() { return system_; }\nconst char* popen(int);\n", true},
      {"core/child.cpp", "// kill(pid, SIGTERM) would lose the save\nconst char* k = \"kill(1)\";\n", true},
      {"core/child.cpp", "int killed = 0;\nvoid F() { killed = kill_count(1); }\n", true},
      {"platform/os/child_process.cpp", "void Stop(int pid) { kill(pid, SIGTERM); }\n", true},
      {"tests/app/qvr_run_test.cpp", "void Stop(int pid) { kill(pid, SIGTERM); }\n", true},
      {"bench/startup.cpp", "void F() { popen(\"true\", \"r\"); }\n", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemCallFaults({{c.from, c.code}}).empty(), c.allowed) << c.from << ": " << c.code;
  }
}

TEST(SystemCalls, OnlyThePlatformDoesTheSystemsWork) {
  const std::vector<SourceFile>& files = ReadSourceTree();
  // The scan sees the tree: the platform's own calls are there to be found
  // had they stood anywhere else.
  std::vector<SourceFile> platform;
  for (const SourceFile& file : files) {
    if (file.path.starts_with("platform/os/")) platform.push_back({"core/" + file.path, file.text});
  }
  EXPECT_FALSE(SystemCallFaults(platform).empty());
  for (const std::string& fault : SystemCallFaults(files)) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace qvrtest
