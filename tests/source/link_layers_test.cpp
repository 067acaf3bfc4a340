// Links point down the layers as includes do (layer_rules.h). The check
// reads the links the build itself has configured (the link graph that
// qvr_write_link_graph writes when CMake is done), so a link is seen
// whichever file adds it (a folder's own CMakeLists.txt, the root's,
// another folder's), through a variable or inside a generator expression
// ($<LINK_ONLY:...>, $<$<CONFIG:Debug>:...>), and through a name that is
// no target of the build but stands for one (an ALIAS, an IMPORTED target
// that links it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/source/layer_rules.h"
#include "tests/source/source_tree.h"

#ifndef QVR_LINK_GRAPH_FILE
#error "the link check needs QVR_LINK_GRAPH_FILE, the build's link graph"
#endif

namespace qvrtest {
namespace {

struct LinkedTarget {
  std::string folder;               // relative to the repository root
  std::vector<std::string> linked;  // every name the target's link properties mention
};

struct LinkGraph {
  std::map<std::string, LinkedTarget> targets;  // the build's own targets
  // Names that are no target of the build -> the names they stand for: an
  // alias's target, an imported target's links.
  std::map<std::string, std::vector<std::string>> stand_ins;
};

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '+';
}

// The names a link property's text mentions: every word of the characters
// a target's name may hold, "::" included, wherever it stands, inside
// generator expressions as outside them ("$<LINK_ONLY:qvr_task>" mentions
// qvr_task, "$<LINK_ONLY:engine::task>" engine::task).
std::vector<std::string> NamesIn(const std::string& links) {
  std::vector<std::string> names;
  std::string name;
  for (size_t i = 0; i <= links.size(); ++i) {
    const char c = i < links.size() ? links[i] : ' ';
    if (IsNameChar(c)) {
      name += c;
    } else if (c == ':' && !name.empty() && i + 2 < links.size() && links[i + 1] == ':' && IsNameChar(links[i + 2])) {
      name += "::";
      ++i;
    } else if (!name.empty()) {
      names.push_back(name);
      name.clear();
    }
  }
  return names;
}

// target <tab> folder <tab> links, a line each; a stand-in's folder is "=".
LinkGraph ParseLinkGraph(const std::string& text) {
  LinkGraph graph;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t first = line.find('\t');
    const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos) continue;
    const std::string name = line.substr(0, first);
    const std::string folder = line.substr(first + 1, second - first - 1);
    const std::vector<std::string> names = NamesIn(line.substr(second + 1));
    if (folder == "=") {
      std::vector<std::string>& stands_for = graph.stand_ins[name];
      stands_for.insert(stands_for.end(), names.begin(), names.end());
    } else {
      graph.targets[name] = {folder, names};
    }
  }
  return graph;
}

// The build's targets a linked name reaches: itself, or what it stands for,
// followed through stand-ins of stand-ins.
std::set<std::string> TargetsReached(const LinkGraph& graph, const std::string& linked) {
  std::set<std::string> reached, seen = {linked};
  std::vector<std::string> pending = {linked};
  while (!pending.empty()) {
    const std::string name = pending.back();
    pending.pop_back();
    if (graph.targets.count(name)) reached.insert(name);
    const auto stand_in = graph.stand_ins.find(name);
    if (stand_in == graph.stand_ins.end()) continue;
    for (const std::string& next : stand_in->second) {
      if (seen.insert(next).second) pending.push_back(next);
    }
  }
  return reached;
}

// One line per link from a folder to a target of a folder it may not use.
// Names that reach no target of the build (system libraries, imported
// targets of libraries, the generator expressions' own words) are left
// alone.
std::vector<std::string> LinkFaults(const LinkGraph& graph) {
  std::vector<std::string> faults;
  for (const auto& [name, target] : graph.targets) {
    const std::string from = LayerOf(target.folder + "/");
    std::set<std::string> reported;
    for (const std::string& linked_name : target.linked) {
      for (const std::string& reached : TargetsReached(graph, linked_name)) {
        if (reached == name) continue;
        const std::string to = LayerOf(graph.targets.at(reached).folder + "/");
        if (to == from || !reported.insert(to).second) continue;
        const std::string what = linked_name == reached ? reached : linked_name + " (" + reached + ")";
        const auto rules = AllowedUses().find(from);
        if (rules == AllowedUses().end()) {
          faults.push_back(name + " of folder \"" + target.folder + "\", which has no place in the layers, links " +
                           what);
        } else if (!rules->second.count(to)) {
          faults.push_back(name + " of " + from + " links " + what + " of " + to);
        }
      }
    }
  }
  return faults;
}

TEST(LinkLayers, TheCheckFindsLinksThatPointUp) {
  // The libraries of the cases' imagined build.
  const std::string libraries =
      "qvr_pf_os\tplatform/os\tThreads::Threads\n"
      "qvr_pf_font\tplatform/font\tqvr_pf_os\n"
      "qvr_movie_encoder\tplatform/movie\tPkgConfig::QVR_FFMPEG\n"
      "qvr_core\tcore\tqvr_pf_os\n"
      "qvr_task\ttask\tqvr_graphics\n"
      "qvr_graphics\tgraphics\tqvr_core\n"
      "qvr_script\tscript\tqvr_task\n"
      "qvr_sound\tsound\tqvr_task\n"
      "qvr_authoring\tauthoring\tqvr_uiscript\n";
  struct Case {
    const char* what;
    const char* line;  // the case's own target
    size_t faults;
  };
  const Case cases[] = {
      {"down the spine", "qvr_uiscript\tuiscript\tqvr_script;qvr_script", 0},
      {"system libraries", "qvr_core\tcore\tqvr_pf_os;ZLIB::ZLIB;$<LINK_ONLY:LibXml2::LibXml2>", 0},
      {"a sideways subsystem", "qvr_uiscript\tuiscript\tqvr_script;qvr_sound", 1},
      {"up, as any file may add it (the root's, another folder's)", "qvr_core\tcore\tqvr_pf_os;qvr_task", 1},
      {"up, only in the interface", "qvr_core\tcore\tqvr_pf_os;$<LINK_ONLY:qvr_task>", 1},
      {"up, inside a nested generator expression", "qvr_core\tcore\t$<$<CONFIG:Debug>:qvr_script>", 1},
      {"up, inside another expression", "qvr_core\tcore\t$<BUILD_INTERFACE:qvr_graphics>", 1},
      {"up, added from another folder (CMake's folder markers)", "qvr_core\tcore\t::@(0x55d1c0);qvr_task;::@", 1},
      {"a platform part above another", "qvr_pf_audio\tplatform/audio\tqvr_pf_os;qvr_pf_font", 1},
      {"a platform part on the engine", "qvr_pf_ui\tplatform/ui\tqvr_pf_os;qvr_task", 1},
      {"two faults", "qvr_core\tcore\tqvr_task;qvr_sound", 2},
      {"a program's module above its layer", "qvr_pf_audio\tplatform/audio\tqvr_movie_encoder", 1},
      {"tests use everything", "qvr_test_support\ttests\tqvr_sound;qvr_authoring;qvr_movie_encoder", 0},
      {"the authoring tools use the engine", "qvr_make_demo\tdemo\tqvr_authoring", 0},
      {"a folder outside the layers", "qvr_extra\textra\tqvr_core", 1},
      // Names that are no target of the build but stand for one.
      {"up, through an alias", "qvr_core\tcore\tqvr_pf_os;engine::task\nengine::task\t=\tqvr_task", 1},
      {"up, through an alias in the interface", "qvr_core\tcore\t$<LINK_ONLY:engine::task>\nengine::task\t=\tqvr_task",
       1},
      {"up, through an imported target that links it",
       "qvr_core\tcore\tqvr_pf_os;Engine::Wrap\nEngine::Wrap\t=\tqvr_pf_os;$<LINK_ONLY:qvr_script>", 1},
      {"up, through an alias of an imported target",
       "qvr_core\tcore\tengine::all\nengine::all\t=\tEngine::Wrap\nEngine::Wrap\t=\tqvr_task", 1},
      {"down, through an alias", "qvr_script\tscript\tengine::task\nengine::task\t=\tqvr_task", 0},
      {"a library's imported target", "qvr_core\tcore\tZLIB::ZLIB\nZLIB::ZLIB\t=\t/usr/lib/libz.so", 0},
      {"stand-ins that stand for each other", "qvr_core\tcore\ta::b\na::b\t=\tc::d\nc::d\t=\ta::b", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinkFaults(ParseLinkGraph(libraries + c.line + "\n")).size(), c.faults) << c.what;
  }
}

TEST(LinkLayers, EveryLibraryLinksOnlyWhatLiesBelowIt) {
  std::ifstream in(QVR_LINK_GRAPH_FILE);
  ASSERT_TRUE(in) << QVR_LINK_GRAPH_FILE << " is missing: configure the build again";
  std::stringstream text;
  text << in.rdbuf();
  const LinkGraph graph = ParseLinkGraph(text.str());
  // The graph is the build's: the engine's libraries are in it with their
  // folders, the spine's own links, and what the imported targets the
  // libraries link stand for (FreeType's, named in platform/font only).
  for (const auto& [name, folder] : std::map<std::string, std::string>{
           {"qvr_pf_os", "platform/os"}, {"qvr_core", "core"}, {"qvr_script", "script"}, {"qvr", "app"}}) {
    const auto found = graph.targets.find(name);
    ASSERT_NE(found, graph.targets.end()) << name;
    EXPECT_EQ(found->second.folder, folder) << name;
  }
  const std::vector<std::string>& script_links = graph.targets.at("qvr_script").linked;
  EXPECT_NE(std::find(script_links.begin(), script_links.end(), "qvr_task"), script_links.end());
  EXPECT_TRUE(graph.stand_ins.count("PkgConfig::QVR_FREETYPE"));
  for (const std::string& fault : LinkFaults(graph)) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace qvrtest
