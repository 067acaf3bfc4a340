// Any bytes as a name from a script or game file, beneath a small game folder
// of real files and links (links that stay inside, links that lead out, out
// and back in, a loop, one to nothing): the one reading of a name must give
// parts that are entry names, the confined resolution must either refuse
// the name or give a path below the base folder, whatever the walk opens
// for it (either way, as a folder or a file) must lie inside the base by its
// real path, a name's text taken apart must give back its own bytes, and the
// Shift-JIS text helpers must stay inside their buffers whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/file_name_wildcard.h"
#include "core/util_number.h"
#include "core/util_text.h"
#include "fuzz/fuzz_scratch_file.h"
#include "platform/os/fs_beneath.h"
#include "platform/os/fs_path.h"
#include "platform/os/game_name.h"
#include "platform/os/game_name_parts.h"

namespace {

namespace fs = std::filesystem;

struct GamePathTree {
  std::string base;       // the game folder, as the engine is given it
  std::string real_base;  // the same by its real path, for the opens' check
};

void WriteGamePathFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Made once per process in the scratch folder, which goes at its exit.
const GamePathTree& GamePathTreeOnce() {
  static const GamePathTree tree = [] {
    const std::string root = qvrfuzz::ScratchFolder() + "/game_path";
    const std::string game = root + "/game", outside = root + "/outside";
    WriteGamePathFile(game + "/file.txt", "inside");
    WriteGamePathFile(game + "/Sub/File.txt", "inside");
    WriteGamePathFile(game + "/Sub/deep/file.txt", "inside");
    WriteGamePathFile(outside + "/secret.txt", "outside");
    std::error_code ignored;
    const auto link = [&](const std::string& target, const std::string& at) {
      fs::create_symlink(target, at, ignored);
    };
    // Inside, however spelt.
    link("Sub", game + "/in");
    link(game + "/Sub", game + "/abs_in");
    link("..", game + "/Sub/up");
    link("deep/file.txt", game + "/Sub/file_link");
    link("../game/Sub", game + "/round");  // out through the game's own name and back
    link("../game/Sub", outside + "/back");
    // Out, and inside again only through a link outside.
    link("../outside/back", game + "/via_outside");
    // Out.
    link("../outside", game + "/out");
    link(outside, game + "/abs_out");
    link("../..", game + "/Sub/up2");
    link(outside + "/secret.txt", game + "/secret");
    link("/proc/self/cwd", game + "/magic");
    link(outside + "/nothing", game + "/dangling");
    // A loop, and a link to itself.
    link("loop_b", game + "/loop_a");
    link("loop_a", game + "/loop_b");
    link("self", game + "/self");
    return GamePathTree{game, fs::canonical(game).string()};
  }();
  return tree;
}

// Each part the reading gives is one entry's name, as it is looked for on
// disk; a name it refuses is no name for the confined resolution either.
void CheckReading(const std::string& base, const std::string& name) {
  const std::optional<pf::GameName> split = pf::SplitGameName(name);
  std::string out;
  if (!split) {
    if (pf::ResolveConfinedPath(base, name, out)) std::abort();
    return;
  }
  for (const std::string& part : split->parts()) {
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of(std::string("/\\\0", 3)) != std::string::npos || part.back() == '.' || part.back() == ' ')
      std::abort();
  }
  if ((split->start() == pf::GameNameStart::kDrive) != (split->drive() >= 0 && split->drive() < 26)) std::abort();
}

void CheckConfinement(const std::string& base, const std::string& name) {
  std::string out;
  if (!pf::ResolveConfinedPath(base, name, out)) return;
  std::string prefix = base + "/";
  if (out.compare(0, prefix.size(), prefix) != 0) std::abort();
  for (size_t start = prefix.size(); start <= out.size();) {
    size_t end = out.find('/', start);
    if (end == std::string::npos) end = out.size();
    if (out.compare(start, end - start, "..") == 0 && end - start == 2) std::abort();
    start = end + 1;
  }
}

// Whatever the walk opens beneath the base lies in it, as the system names
// the open descriptor's place.
void CheckOpensInside(const GamePathTree& tree, std::string_view below) {
  const std::string inside = tree.real_base + "/";
  for (const pf::BeneathWay way : {pf::BeneathWay::kKernelFirst, pf::BeneathWay::kWalkOnly}) {
    for (const pf::BeneathGoal goal :
         {pf::BeneathGoal::kFind, pf::BeneathGoal::kFolder, pf::BeneathGoal::kFileForReading}) {
      const pf::BeneathAnswer answer = pf::GoBeneath(tree.base, below, goal, way);
      if (!answer.opened.IsOpen()) continue;
      std::error_code error;
      const std::string real = fs::read_symlink("/proc/self/fd/" + std::to_string(answer.opened.fd()), error).string();
      if (error) std::abort();
      if (real != tree.real_base && real.compare(0, inside.size(), inside) != 0) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  const GamePathTree& tree = GamePathTreeOnce();
  CheckReading(tree.base, input);
  CheckConfinement(tree.base, input);
  // The name as the engine opens it once checked, and the bytes as they are
  // ('/' between components, ".." and zeros and all), which the walk must
  // judge alone.
  std::string below;
  if (pf::ResolveConfinedBelow(tree.base, input, below)) CheckOpensInside(tree, below);
  CheckOpensInside(tree, input);

  // The C-text helpers see the input cut at its first zero, split in two.
  std::string text = input.substr(0, input.find('\0'));
  std::string first = text.substr(0, text.size() / 2), second = text.substr(text.size() / 2);
  size_t capacity = size % 64;
  std::vector<char> buffer(capacity + 1, 'X');
  char* out = buffer.data();

  // A name's text taken apart gives back its own bytes.
  const std::string_view last_part = pf::GameNameLastPart(text);
  const std::string_view folder_part = pf::GameNameFolderPart(text);
  if (last_part.size() != text.size() && folder_part.size() + 1 + last_part.size() != text.size()) std::abort();
  if (pf::GameNameWithSlashes(text).size() != text.size()) std::abort();
  pf::JoinGameName(first, second);
  pf::GameNameKey(input);
  pf::GameNameWithEnding(text, second.substr(0, 3));
  qn::ReplaceAllText(out, capacity, text.c_str(), first.substr(0, 2).c_str(), second.substr(0, 3).c_str());
  qn::SplitTokens(text.c_str(), ",\\ ", out, capacity);
  qn::SplitTokensKeepParens(out, capacity, text.c_str(), ", ");
  qn::MatchFileNameWildcard(first.c_str(), second.c_str());
  qn::FindText(second.c_str(), first.c_str());
  if (buffer[capacity] != 'X') std::abort();  // nothing written past the capacity

  int used = 0;
  int32_t value = 0;
  qn::ParseInteger(&used, text.c_str(), &value);
  qn::TextToInt64(text.c_str());
  return 0;
}
