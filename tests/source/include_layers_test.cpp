// Includes point down the layers, never up: platform, core, graphics, task,
// script, then the subsystems beside each other, then the program. A lower
// layer that must reach a higher one owns a table the higher one fills in,
// so no library needs a header from above. These checks read every include
// where the compiler finds its file and fail on one that points up or
// sideways without leave (link_layers_test.cpp holds the links to it).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/source/layer_rules.h"
#include "tests/source/source_tree.h"

namespace qvrtest {
namespace {

// One line per include that leaves its layer for one it may not use. The
// file an include names is the one the compiler takes (a quoted name beside
// the including file first, "." and ".." folded), so a path that climbs out
// of its folder and into another is judged by where it lands. An include
// the tree lacks in angle brackets is a system or library header
// (<net/if.h>), which the system-header check judges, and so is a computed
// include (the platform's #include FT_FREETYPE_H), which that check allows
// only where the system's headers are.
std::vector<std::string> LayerFaults(const std::vector<Include>& includes) {
  std::vector<std::string> faults;
  for (const Include& include : includes) {
    if (include.computed || (include.resolved.empty() && include.angle)) continue;
    const std::string target = include.resolved.empty() ? include.normalised : include.resolved;
    if (target.empty()) {
      faults.push_back(include.from + ": \"" + include.header + "\" climbs out of the tree");
      continue;
    }
    const std::string from = LayerOf(include.from.substr(0, include.from.find(':')));
    const std::string to = LayerOf(target);
    if (to.empty() || to == from) continue;  // a file at the root or a neighbour
    const auto rules = AllowedUses().find(from);
    if (rules == AllowedUses().end()) {
      faults.push_back(include.from + ": folder " + from + " has no place in the layers");
    } else if (!rules->second.count(to)) {
      faults.push_back(include.from + ": " + from + " includes \"" + include.header + "\" of " + to);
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
  // Files the cases' imagined tree holds.
  const std::set<std::string> tree_files = {"task/task_manager.h", "script/script_task.h",
                                            "core/settings.h",     "task/task_base.h",
                                            "core/app_window.cpp", "tests/platform/gfx/fixture.h"};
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
      {"core/app_window.cpp", "core/../task/task_manager.h", false},         // up, through its own folder
      {"core/app_window.cpp", "core/../task/task_manager.h", false, true},   // the same in angle brackets
      {"core/app_window.cpp", "../task/task_manager.h", false},              // up, beside the file
      {"core/app_window.cpp", "./../task/./task_manager.h", false},          // with "." parts
      {"script/natives_a.cpp", "../task/task_base.h", true},                 // down, beside the file
      {"task/task_top.cpp", "task/../core/settings.h", true},                // down, through its own folder
      {"core/app_window.cpp", "../../outside.h", false},                     // out of the tree
      {"tests/platform/gfx/draw_test.cpp", "fixture.h", true},               // a neighbour by its bare name
      {"script/natives_a.cpp", "tests/../tests/support/temp_dir.h", false},  // folded, still up
  };
  for (const Case& c : cases) {
    const std::string line =
        c.angle ? "#include <" + std::string(c.header) + ">\n" : "#include \"" + std::string(c.header) + "\"\n";
    const std::vector<std::string> faults = LayerFaults(FindIncludes({{c.from, line}}, tree_files));
    EXPECT_EQ(faults.empty(), c.allowed) << c.from << " -> " << c.header << (c.angle ? " in angle brackets" : "");
  }
  // The other directives that take a header, and what is no include.
  struct Written {
    const char* what;
    const char* from;
    const char* text;
    size_t faults;
  };
  const Written written[] = {
      {"#include_next", "core/app_window.cpp", "#include_next \"task/task_manager.h\"\n", 1},
      {"#import", "core/app_window.cpp", "#import <task/task_manager.h>\n", 1},
      {"spaces and a comment inside the directive", "core/app_window.cpp",
       "  #  /* why */ include \"task/task_manager.h\"\n", 1},
      {"an include in a comment", "core/app_window.cpp", "// #include \"task/task_manager.h\"\n", 0},
      {"an include in a block comment", "core/app_window.cpp", "/*\n#include \"task/task_manager.h\"\n*/\n", 0},
      {"a computed include", "platform/font/face.cpp", "#include FT_FREETYPE_H\n", 0},
  };
  for (const Written& w : written) {
    EXPECT_EQ(LayerFaults(FindIncludes({{w.from, w.text}}, tree_files)).size(), w.faults) << w.what;
  }
}

TEST(IncludeLayers, EveryIncludePointsDownTheLayers) {
  const std::vector<Include> includes = FindIncludes(ReadSourceTree());
  // The scan sees the tree: the spine's own uses are among what it found.
  bool script_uses_task = false;
  for (const Include& include : includes) {
    script_uses_task =
        script_uses_task || (include.from.starts_with("script/") && include.resolved.starts_with("task/"));
  }
  EXPECT_TRUE(script_uses_task);
  for (const std::string& fault : LayerFaults(includes)) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace qvrtest
