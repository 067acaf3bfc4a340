// The operating system is the platform layer's business: outside
// platform/, the engine, its authoring tools, the demo and the fuzz
// targets include only the C++ standard library, the tree's own headers
// and the libraries made for a field of work that the tree uses where the
// work is (zlib, libxml2, libjpeg, libpng, Ogg Vorbis, the processor's
// intrinsics). A header of the system (POSIX, Linux, X11) or of a library
// that stands for a platform facility (SDL, FreeType, FFmpeg, ENet, ImGui)
// belongs behind platform/. Tests and benchmarks stand outside the engine
// and may use the system to drive it (a child process, a signal, a socket
// that plays a hostile peer).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/source/layer_rules.h"
#include "tests/source/source_tree.h"

namespace qvrtest {
namespace {

// The C++ standard library's headers, and the C library's that C++ keeps.
bool IsStandardHeader(const std::string& header) {
  static const std::set<std::string> kStandard = {
      "algorithm",
      "any",
      "array",
      "atomic",
      "barrier",
      "bit",
      "bitset",
      "cassert",
      "cctype",
      "cerrno",
      "cfenv",
      "cfloat",
      "charconv",
      "chrono",
      "cinttypes",
      "climits",
      "clocale",
      "cmath",
      "compare",
      "complex",
      "concepts",
      "condition_variable",
      "coroutine",
      "csetjmp",
      "csignal",
      "cstdarg",
      "cstddef",
      "cstdint",
      "cstdio",
      "cstdlib",
      "cstring",
      "ctime",
      "cuchar",
      "cwchar",
      "cwctype",
      "deque",
      "exception",
      "execution",
      "filesystem",
      "format",
      "forward_list",
      "fstream",
      "functional",
      "future",
      "initializer_list",
      "iomanip",
      "ios",
      "iosfwd",
      "iostream",
      "istream",
      "iterator",
      "latch",
      "limits",
      "list",
      "locale",
      "map",
      "memory",
      "memory_resource",
      "mutex",
      "new",
      "numbers",
      "numeric",
      "optional",
      "ostream",
      "queue",
      "random",
      "ranges",
      "ratio",
      "regex",
      "scoped_allocator",
      "semaphore",
      "set",
      "shared_mutex",
      "source_location",
      "span",
      "sstream",
      "stack",
      "stdexcept",
      "stop_token",
      "streambuf",
      "string",
      "string_view",
      "syncstream",
      "system_error",
      "thread",
      "tuple",
      "type_traits",
      "typeindex",
      "typeinfo",
      "unordered_map",
      "unordered_set",
      "utility",
      "valarray",
      "variant",
      "vector",
      "version",
      "assert.h",
      "ctype.h",
      "errno.h",
      "fenv.h",
      "float.h",
      "inttypes.h",
      "limits.h",
      "locale.h",
      "math.h",
      "setjmp.h",
      "signal.h",
      "stdarg.h",
      "stddef.h",
      "stdint.h",
      "stdio.h",
      "stdlib.h",
      "string.h",
      "time.h",
      "uchar.h",
      "wchar.h",
      "wctype.h",
  };
  return kStandard.count(header) > 0;
}

// Libraries made for a field of work, included where that work is done:
// the header's name or the folder it stands in.
bool IsFieldLibraryHeader(const std::string& header) {
  static const std::vector<std::string_view> kFieldLibraries = {
      "zlib.h",      "zconf.h",                                    // deflate
      "libxml/",                                                   // XML
      "jpeglib.h",   "jerror.h",    "jconfig.h",   "jmorecfg.h",   // JPEG
      "png.h",       "pngconf.h",                                  // PNG
      "vorbis/",     "ogg/",                                       // Ogg Vorbis
      "immintrin.h", "x86intrin.h", "xmmintrin.h", "emmintrin.h",  // the processor's
      "pmmintrin.h", "tmmintrin.h", "smmintrin.h", "nmmintrin.h",  // intrinsics
      "wmmintrin.h",
  };
  for (std::string_view library : kFieldLibraries) {
    if (library.ends_with('/') ? header.starts_with(library) : header == library) return true;
  }
  return false;
}

// One line per include of a system header outside the folders that may.
std::vector<std::string> SystemHeaderFaults(const std::vector<Include>& includes) {
  std::vector<std::string> faults;
  for (const Include& include : includes) {
    if (!include.resolved.empty()) continue;  // the tree's own
    // A list the build generates (fuzz_target_list.inc), found beside its target.
    if (!include.angle && include.header.ends_with(".inc")) continue;
    const std::string folder = LayerOf(include.from.substr(0, include.from.find(':')));
    if (MayUseTheSystem(folder)) continue;
    if (include.computed) {
      faults.push_back(include.from + ": the header a macro names (" + include.header +
                       ") cannot be judged here: name it, or include it behind platform/");
      continue;
    }
    if (IsStandardHeader(include.header) || IsFieldLibraryHeader(include.header)) continue;
    faults.push_back(include.from + ": <" + include.header +
                     "> is the system's or a platform facility's: " + "its work belongs behind platform/");
  }
  return faults;
}

TEST(SystemHeaders, TheCheckFindsSystemHeadersOutsideThePlatform) {
  struct Case {
    const char* from;
    const char* line;
    bool allowed;
  };
  const Case cases[] = {
      {"core/save_folder.cpp", "#include <sys/stat.h>", false},
      {"core/save_folder.cpp", "#include <unistd.h>", false},
      {"uiscript/fe_words.cpp", "#include <strings.h>", false},
      {"core/debugger_link.h", "#include <sys/types.h>", false},
      {"tools/window.cpp", "#include <SDL2/SDL.h>", false},  // a platform facility's library
      {"graphics/glyphs.cpp", "#include <ft2build.h>", false},
      {"net/session.cpp", "#include <enet/enet.h>", false},
      {"app/main.cpp", "#include <X11/Xlib.h>", false},
      {"fuzz/archive.cpp", "#include <fcntl.h>", false},
      {"authoring/writer.cpp", "#include <dirent.h>", false},
      {"demo/make_demo.cpp", "#include \"sys/stat.h\"", false},  // quoted, found on the system's path
      {"fuzz/program/target_by_name.cpp", "#include \"fuzz_target_list.inc\"", true},  // the build's own list
      {"core/zlib_buffer.cpp", "#include <zlib.h>", true},
      {"core/xml_document.cpp", "#include <libxml/parser.h>", true},
      {"graphics/image_jpeg.cpp", "#include <jpeglib.h>", true},
      {"core/adler32.cpp", "#include <immintrin.h>", true},
      {"authoring/ogg_writer.cpp", "#include <vorbis/vorbisenc.h>", true},
      {"core/app.cpp", "#include <vector>", true},
      {"core/app.cpp", "#include <csetjmp>", true},
      {"core/app.cpp", "#include \"core/settings.h\"", true},
      {"core/app.cpp", "#include <core/settings.h>", true},  // the tree's, in angle brackets
      {"platform/os/fs_info.cpp", "#include <sys/stat.h>", true},
      {"platform/ui/window.cpp", "#include <SDL2/SDL.h>", true},
      {"tests/platform/registry_test.cpp", "#include <sys/wait.h>", true},
      {"bench/startup.cpp", "#include <unistd.h>", true},
      {"core/save_folder.cpp", "#include_next <unistd.h>", false},  // the next one on the compiler's paths
      {"core/save_folder.cpp", "#import <unistd.h>", false},        // a GCC extension clang takes silently
      {"core/save_folder.cpp", "#  include_next <cstdio>", true},
      {"core/save_folder.cpp", "#include SYSTEM_HEADER", false},  // a computed include: unreadable here
      {"platform/font/face.cpp", "#include FT_FREETYPE_H", true},
      {"core/save_folder.cpp", "// #include <unistd.h>", true},  // a comment
  };
  const std::set<std::string> tree_files = {"core/settings.h"};
  for (const Case& c : cases) {
    const std::vector<std::string> faults =
        SystemHeaderFaults(FindIncludes({{c.from, std::string(c.line) + "\n"}}, tree_files));
    EXPECT_EQ(faults.empty(), c.allowed) << c.from << ": " << c.line;
  }
}

TEST(SystemHeaders, OnlyThePlatformIncludesTheSystem) {
  const std::vector<Include> includes = FindIncludes(ReadSourceTree());
  // The scan sees the tree: the platform's own system headers are among
  // what it found.
  bool platform_uses_posix = false;
  for (const Include& include : includes) {
    platform_uses_posix =
        platform_uses_posix || (include.from.starts_with("platform/os/") && include.header == "unistd.h");
  }
  EXPECT_TRUE(platform_uses_posix);
  for (const std::string& fault : SystemHeaderFaults(includes)) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace qvrtest
