#include "tests/source/system_symbols.h"

#include <algorithm>
#include <string_view>

namespace qvrtest {

namespace {

// A pattern matches a demangled name: '*' stands for any run of characters.
bool Matches(std::string_view pattern, std::string_view name) {
  const size_t star = pattern.find('*');
  if (star == std::string_view::npos) return pattern == name;
  if (!name.starts_with(pattern.substr(0, star))) return false;
  const std::string_view rest = pattern.substr(star + 1);
  for (size_t at = star; at <= name.size(); ++at) {
    if (Matches(rest, name.substr(at))) return true;
  }
  return false;
}

bool MatchesAny(std::initializer_list<std::string_view> patterns, std::string_view name) {
  return std::any_of(patterns.begin(), patterns.end(), [&](std::string_view p) { return Matches(p, name); });
}

// What reaches the disk by a path through the C++ library: a file stream's
// open (its constructor with a name opens it too) and std::filesystem's
// operations. Only the platform opens the engine's files; the tools beside
// the engine write theirs this way.
bool OpensByPath(std::string_view name) {
  const bool opening_constructor = Matches("std::*basic_*fstream<*>::basic_*fstream(*", name) &&
                                   !name.ends_with("fstream()") &&
                                   !name.ends_with("fstream(std::basic_ios<char, std::char_traits<char> >&&)");
  return opening_constructor ||
         MatchesAny({"std::basic_filebuf<*>::open(*", "std::*basic_*fstream<*>::open(*"}, name) ||
         (name.starts_with("std::filesystem::") && !name.starts_with("std::filesystem::__cxx11::path::"));
}

// What the engine may take from outside the project besides the C++
// library's own (std::, less OpensByPath): a row a kind, with its
// patterns separated by ", ".
struct AllowedKind {
  const char* what;
  const char* patterns;
};
const AllowedKind kEngineMayUse[] = {
    {"the C++ library's types and the compiler's and linker's runtime beneath it: exceptions, type information, "
     "statics, 128-bit arithmetic, the processor's features for the intrinsics",
     "typeinfo for std::*, typeinfo name for std::*, vtable for std::*, VTT for std::*, operator new*, "
     "operator delete*, __cxa_*, __gxx_personality_v0, _Unwind_Resume, __dynamic_cast, vtable for __cxxabiv1::*, "
     "typeinfo for __cxxabiv1::*, __dso_handle, _GLOBAL_OFFSET_TABLE_, __cpu_model, __cpu_indicator_init, __divti3, "
     "__udivti3, __modti3, __umodti3, __muldc3, __mulsc3, __popcount*, __libc_single_threaded, __once_proxy, "
     "__errno_location, __stack_chk_fail"},
    {"the sanitizers' and libFuzzer's instrumentation (scripts/tsan.sh's build too)",
     "__asan_*, __ubsan_*, __tsan_*, __sanitizer_*, __sancov_*, __start___sancov_*, __stop___sancov_*"},
    {"memory and text in memory",
     "malloc, calloc, realloc, free, aligned_alloc, memcpy, memmove, memset, memcmp, memchr, memrchr, memmem, bcmp, "
     "str*, snprintf, vsnprintf, sprintf, vsprintf, sscanf, atoi, atol, atoll, atof, abs, labs, llabs, div, ldiv, "
     "qsort, bsearch, isalnum, isalpha, isdigit, isspace, isxdigit, isprint, tolower, toupper"},
    {"a mistake of the calling code ends the program (assert)", "__assert_fail, abort"},
    {"the standard streams, already open (the engine's log)",
     "stderr, stdout, fprintf, vfprintf, printf, fputs, fputc, puts, putchar, fwrite, fflush"},
    {"threads and their waits, beneath std::thread and std::mutex",
     "pthread_mutex_*, pthread_cond_*, pthread_once, pthread_self, pthread_equal, nanosleep, sched_yield"},
    {"the math library",
     "sin*, cos*, tan*, asin*, acos*, atan*, sqrt*, pow*, exp*, log, logf, log2*, log10*, log1p*, floor*, ceil*, "
     "fmod*, trunc*, round*, lround*, lrint*, hypot*, fabs*, frexp*, ldexp*, cbrt*, fmin*, fmax*, copysign*"},
    {"libjpeg's error exit, which leaves with longjmp", "_setjmp, setjmp, longjmp, __longjmp_chk"},
    {"the libraries made for a field of work (HACKING's list): zlib, libxml2, libjpeg, libpng, Ogg Vorbis",
     "deflate*, inflate*, compress*, uncompress*, crc32*, adler32*, zlibVersion, xml*, jpeg_*, png_*, vorbis_*, "
     "ov_*, ogg_*"},
};

bool EngineMayUse(std::string_view name) {
  for (const AllowedKind& kind : kEngineMayUse) {
    std::string_view patterns = kind.patterns;
    while (!patterns.empty()) {
      const size_t comma = patterns.find(", ");
      if (Matches(patterns.substr(0, comma), name)) return true;
      patterns = comma == std::string_view::npos ? std::string_view() : patterns.substr(comma + 2);
    }
  }
  return false;
}

// What the tools beside the engine use besides: the files they write by
// path, and the ends of a program.
bool ToolMayUse(std::string_view name) {
  return OpensByPath(name) || MatchesAny({"exit", "atexit", "setenv", "std::random_device::*"}, name);
}

}  // namespace

bool SymbolUserOf(const std::string& folder, SymbolUser* user) {
  const std::string top = folder.substr(0, folder.find('/'));
  if (top == "platform" || top == "tests" || top == "bench") return false;
  *user = top == "authoring" || top == "demo" || top == "fuzz" ? SymbolUser::kTool : SymbolUser::kEngine;
  return true;
}

const std::vector<ByPathAllowance>& ByPathAllowances() {
  // The player's own files; platform/os/by_path_files.h says the same.
  static const std::vector<ByPathAllowance> kAllowances = {
      {"core/xml_document.cpp", "SaveFile and ParseFile are given no game's name"},
      {"core/system_report.cpp", "the system report, written where the player chose in the settings sheet"},
      {"core/util_path.cpp",
       "CreateFolderPath: qvr's root of save folders and a save folder the player chose, made with their parents"},
      {"task/wallpaper_worker.cpp", "the copy of a wallpaper, written where the player chose in the save dialog"},
  };
  return kAllowances;
}

std::string SymbolFault(const std::string& symbol, SymbolUser user, const std::set<std::string>& project_symbols,
                        const std::vector<std::string>& sources) {
  if (symbol.starts_with("pf::by_path::")) {
    for (const ByPathAllowance& allowed : ByPathAllowances()) {
      if (std::find(sources.begin(), sources.end(), allowed.source) != sources.end()) return "";
    }
    return "opens, makes, deletes or lists a file by a path string (pf::by_path), and no source of it is in "
           "ByPathAllowances";
  }
  if (project_symbols.count(symbol) != 0) return "";
  if (user == SymbolUser::kTool && ToolMayUse(symbol)) return "";
  if (OpensByPath(symbol)) return "reaches a file by a path through the C++ library; the engine's files go through pf";
  if (symbol.starts_with("std::") || EngineMayUse(symbol)) return "";
  return "is the system's work, which the engine reaches only through pf";
}

}  // namespace qvrtest
