// Includes and links point down the layers, never up: platform, core,
// graphics, task, script, then the subsystems beside each other, then the
// program. A lower layer that must reach a higher one owns a table the
// higher one fills in, so no library needs a header from above. These checks
// read every include and every library's link line, and fail on one that
// points up or sideways without leave.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/source/source_tree.h"

namespace qvrtest {
namespace {

// The folder a path belongs to, as the layers name it: "platform/os" for
// the platform's parts, else the first folder ("script", "tests", ...).
std::string LayerOf(const std::string& path) {
  const size_t slash = path.find('/');
  if (slash == std::string::npos) return "";
  const std::string top = path.substr(0, slash);
  if (top != "platform") return top;
  const size_t second = path.find('/', slash + 1);
  return second == std::string::npos ? top : path.substr(0, second);
}

// What each folder may include besides itself: the layers below it, and for
// a subsystem the other subsystems its work needs (none today; such uses
// never form a circle).
const std::map<std::string, std::set<std::string>>& AllowedUses() {
  static const std::set<std::string> kPlatform = {"platform/os",   "platform/ui",    "platform/gfx",
                                                  "platform/font", "platform/audio", "platform/movie",
                                                  "platform/peer", "platform/dde",   "platform/collada"};
  static const std::map<std::string, std::set<std::string>> kUses = [] {
    std::map<std::string, std::set<std::string>> uses = {
        {"platform/os", {}},
        // Dialogs and menus draw their Japanese texts in the font layer's faces.
        {"platform/ui", {"platform/os", "platform/font"}},
        {"platform/gfx", {"platform/os", "platform/ui"}},
        {"platform/font", {"platform/os"}},
        {"platform/audio", {"platform/os"}},
        // Movies post their events to windows, show pictures through the window
        // server and play their sound in the mixer.
        {"platform/movie", {"platform/os", "platform/ui", "platform/audio"}},
        {"platform/peer", {"platform/os"}},
        {"platform/dde", {"platform/os"}},
        // The model reader finds its module beside the program as the movie
        // player does.
        {"platform/collada", {"platform/os"}},
    };
    const std::vector<std::string> spine = {"core", "graphics", "task", "script"};
    std::set<std::string> below = kPlatform;
    for (const std::string& layer : spine) {
      uses[layer] = below;
      below.insert(layer);
    }
    // The subsystems stand on the whole spine; one uses another only where
    // its work needs it.
    const std::map<std::string, std::set<std::string>> sideways = {
        {"sound", {}}, {"uiscript", {}}, {"model3d", {}}, {"mahjong", {}}, {"net", {}}, {"tools", {}},
    };
    std::set<std::string> engine = below;
    for (const auto& [name, used] : sideways) {
      uses[name] = below;
      uses[name].insert(used.begin(), used.end());
      engine.insert(name);
    }
    // The program wires everything; the authoring tools write the engine's
    // formats with its own definitions; tests, benchmarks, fuzz targets and
    // the demo may use all of it.
    uses["app"] = engine;
    uses["authoring"] = engine;
    for (const char* outside : {"tests", "bench", "fuzz", "demo"}) {
      uses[outside] = engine;
      uses[outside].insert({"app", "authoring", "tests", "bench", "demo"});
    }
    return uses;
  }();
  return kUses;
}

struct Include {
  std::string from;  // path:line
  std::string header;
  bool angle = false;  // written <...>: ours only if the tree has the file
};

std::vector<Include> FindIncludes(const std::vector<SourceFile>& files) {
  static const std::regex kInclude(R"re(^[ \t]*#[ \t]*include[ \t]*("([^"]+)"|<([^>]+)>))re");
  std::vector<Include> found;
  for (const SourceFile& file : files) {
    size_t line_start = 0;
    for (int line_number = 1; line_start < file.text.size(); ++line_number) {
      size_t line_end = file.text.find('\n', line_start);
      if (line_end == std::string::npos) line_end = file.text.size();
      const std::string line = file.text.substr(line_start, line_end - line_start);
      line_start = line_end + 1;
      if (line.find("include") == std::string::npos) continue;
      std::smatch match;
      if (std::regex_search(line, match, kInclude)) {
        const bool angle = match[3].matched;
        found.push_back({file.path + ":" + std::to_string(line_number), angle ? match[3] : match[2], angle});
      }
    }
  }
  return found;
}

// One line per include that leaves its layer for one it may not use. An
// include in angle brackets is a system header (<net/if.h>) unless the tree
// has that file: the compiler finds ours either way.
std::vector<std::string> LayerFaults(const std::vector<Include>& includes, const std::set<std::string>& tree_files) {
  std::vector<std::string> faults;
  for (const Include& include : includes) {
    if (include.angle && !tree_files.count(include.header)) continue;
    const std::string from = LayerOf(include.from.substr(0, include.from.find(':')));
    const std::string to = LayerOf(include.header);
    if (to.empty() || to == from) continue;  // a system header or a neighbour
    const auto rules = AllowedUses().find(from);
    if (rules == AllowedUses().end()) {
      faults.push_back(include.from + ": folder " + from + " has no place in the layers");
    } else if (!rules->second.count(to)) {
      faults.push_back(include.from + ": " + from + " includes \"" + include.header + "\" of " + to);
    }
  }
  return faults;
}

// The folder of an engine library target: qvr_pf_<part> is platform/<part>,
// qvr_<folder> is <folder>; "" for other targets (system libraries).
std::string FolderOfTarget(const std::string& target) {
  if (target.starts_with("qvr_pf_")) return "platform/" + target.substr(7);
  if (target.starts_with("qvr_")) return target.substr(4);
  return "";
}

struct Link {
  std::string from;  // the library's folder
  std::string to;    // the folder of a library it links
};

// The engine libraries each folder's CMakeLists.txt links: the DEPS of
// qvr_add_library and qvr_add_platform_library, and target_link_libraries.
std::vector<Link> FindLinks(const std::string& folder, const std::string& cmake_text) {
  static const std::regex kCall(R"((qvr_add_library|qvr_add_platform_library|target_link_libraries)\(([^)]*)\))");
  std::vector<Link> links;
  for (auto it = std::sregex_iterator(cmake_text.begin(), cmake_text.end(), kCall); it != std::sregex_iterator();
       ++it) {
    std::istringstream words((*it)[2].str());
    std::string target, word;
    words >> target;
    if (FolderOfTarget(target) != folder) continue;
    while (words >> word) {
      const std::string to = FolderOfTarget(word);
      if (!to.empty() && to != folder) links.push_back({folder, to});
    }
  }
  return links;
}

std::vector<std::string> LinkFaults(const std::vector<Link>& links) {
  std::vector<std::string> faults;
  for (const Link& link : links) {
    const auto rules = AllowedUses().find(link.from);
    if (rules == AllowedUses().end() || !rules->second.count(link.to)) {
      faults.push_back("qvr library of " + link.from + " links the one of " + link.to);
    }
  }
  return faults;
}

TEST(IncludeLayers, TheCheckFindsIncludesThatPointUp) {
  struct Case {
    const char* from;
    const char* header;
    bool allowed;
    bool angle = false;
  };
  // Headers the cases' imagined tree holds.
  const std::set<std::string> tree_files = {"task/task_manager.h", "script/script_task.h", "core/settings.h"};
  const Case cases[] = {
      {"script/natives_a.cpp", "task/task_base.h", true},
      {"graphics/screen.cpp", "platform/gfx/d3d_device.h", true},
      {"core/app_window.cpp", "task/task_manager.h", false},     // core under task
      {"task/task_top.cpp", "script/script_task.h", false},      // task under script
      {"sound/sound_task.cpp", "uiscript/fe_objects.h", false},  // a sideways use nobody needs
      {"uiscript/fe_sound.cpp", "sound/sound_task.h", false},    // sound objects talk to the task by message
      {"platform/os/sync.cpp", "platform/ui/window.h", false},
      {"platform/os/sync.cpp", "core/settings.h", false},
      {"script/natives_a.cpp", "tests/support/temp_dir.h", false},
      {"demo/make_demo_game.cpp", "authoring/qns_assembler.h", true},
      {"tests/script/machine_test.cpp", "app/main.h", true},
      {"core/app_window.cpp", "task/task_manager.h", false, true},       // in angle brackets
      {"task/task_top.cpp", "script/script_task.h", false, true},        // in angle brackets
      {"script/natives_a.cpp", "core/settings.h", true, true},           // down, in angle brackets
      {"platform/peer/peer_local_address.cpp", "net/if.h", true, true},  // the system's, not net/
      {"core/app_window.cpp", "gtest/gtest.h", true, true},
  };
  for (const Case& c : cases) {
    const std::string line =
        c.angle ? "#include <" + std::string(c.header) + ">\n" : "#include \"" + std::string(c.header) + "\"\n";
    const std::vector<std::string> faults = LayerFaults(FindIncludes({{c.from, line}}), tree_files);
    EXPECT_EQ(faults.empty(), c.allowed) << c.from << " -> " << c.header << (c.angle ? " in angle brackets" : "");
  }
}

TEST(LinkLayers, TheCheckFindsLinksThatPointUp) {
  struct Case {
    const char* folder;
    const char* cmake;
    size_t faults;
  };
  const Case cases[] = {
      {"script", "qvr_add_library(qvr_script DIRS . DEPS qvr_task)", 0},
      {"core", "qvr_add_library(qvr_core DIRS . DEPS qvr_pf_os qvr_pf_ui ZLIB::ZLIB)", 0},
      {"sound", "qvr_add_library(qvr_sound DIRS . DEPS qvr_uiscript)", 1},
      {"graphics",
       "qvr_add_library(qvr_graphics DIRS . DEPS qvr_core)\ntarget_link_libraries(qvr_graphics PUBLIC qvr_task)", 1},
      {"platform/font", "qvr_add_platform_library(qvr_pf_font DIRS . DEPS qvr_pf_os qvr_core)", 1},
      {"uiscript", "qvr_add_library(qvr_uiscript DIRS . DEPS qvr_script)", 0},
      {"uiscript", "qvr_add_library(qvr_uiscript DIRS . DEPS qvr_script qvr_sound)", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkFaults(FindLinks(c.folder, c.cmake)).size(), c.faults) << c.cmake;
}

TEST(LinkLayers, EveryLibraryLinksOnlyWhatLiesBelowIt) {
  namespace fs = std::filesystem;
  std::vector<Link> links;
  for (const auto& [folder, allowed] : AllowedUses()) {
    std::ifstream in(fs::path(QVR_SOURCE_DIR) / folder / "CMakeLists.txt");
    if (!in) continue;
    std::stringstream text;
    text << in.rdbuf();
    for (const Link& link : FindLinks(folder, text.str())) links.push_back(link);
  }
  bool script_links_task = false;
  for (const Link& link : links) script_links_task = script_links_task || (link.from == "script" && link.to == "task");
  EXPECT_TRUE(script_links_task);
  for (const std::string& fault : LinkFaults(links)) ADD_FAILURE() << fault;
}

TEST(IncludeLayers, EveryIncludePointsDownTheLayers) {
  const std::vector<SourceFile> files = ReadSourceTree();
  const std::vector<Include> includes = FindIncludes(files);
  std::set<std::string> tree_files;
  for (const SourceFile& file : files) tree_files.insert(file.path);
  // The scan sees the tree: the spine's own uses are among what it found.
  bool script_uses_task = false;
  for (const Include& include : includes) {
    script_uses_task = script_uses_task || (include.from.starts_with("script/") && include.header.starts_with("task/"));
  }
  EXPECT_TRUE(script_uses_task);
  for (const std::string& fault : LayerFaults(includes, tree_files)) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace qvrtest
