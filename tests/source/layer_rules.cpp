#include "tests/source/layer_rules.h"

#include <vector>

namespace qvrtest {

// What each folder may include and link besides itself: the layers below
// it, and for a subsystem the other subsystems its work needs (none today;
// such uses never form a circle).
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

std::string LayerOf(const std::string& path) {
  const size_t slash = path.find('/');
  if (slash == std::string::npos) return "";
  const std::string top = path.substr(0, slash);
  if (top != "platform") return top;
  const size_t second = path.find('/', slash + 1);
  return second == std::string::npos ? top : path.substr(0, second);
}

bool MayUseTheSystem(const std::string& folder) {
  return folder.starts_with("platform/") || folder == "platform" || folder == "tests" || folder == "bench";
}

}  // namespace qvrtest
