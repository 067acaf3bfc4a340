/*
 * Gathers the repository's sources and works out from their text alone which tree file each
 * include names. ReadSourceTree walks the folders of SourceFolders once and caches the texts, and
 * FindIncludes scans such texts line by line. Headers are matched by comparing strings, so both
 * sides must have one form: relative to the root, with '/' and no dot parts. ReadSourceTree stores
 * paths that way, and NormalisePath brings the written names to it.
 */
#include "tests/source/source_tree.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>
#include <string_view>

#include "tests/source/code_text.h"

#ifndef QVR_SOURCE_DIR
#error "the source checks need QVR_SOURCE_DIR, the repository root"
#endif

namespace qvrtest {

const std::vector<std::string>& SourceFolders() {
  static const std::vector<std::string> kFolders = {"platform",  "core",    "graphics", "task", "script", "uiscript",
                                                    "sound",     "model3d", "mahjong",  "net",  "tools",  "app",
                                                    "authoring", "tests",   "bench",    "fuzz", "demo"};
  return kFolders;
}

const std::vector<SourceFile>& ReadSourceTree() {
  static const std::vector<SourceFile> kTree = [] {
    namespace fs = std::filesystem;
    const fs::path root = QVR_SOURCE_DIR;
    std::vector<SourceFile> files;
    for (const std::string& folder : SourceFolders()) {
      // The iterator below would throw on a folder that does not exist, so a listed folder missing
      // from the checkout is passed over.
      if (!fs::is_directory(root / folder)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        files.push_back({fs::relative(entry.path(), root).generic_string(), text.str()});
      }
    }
    // Directory order is unspecified; sorting makes whatever is reported from the list come out in
    // the same order on each machine.
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return files;
  }();
  return kTree;
}

// Keeps a stack of parts that ".." pops: "core//x/./../y.h" pushes core and x, drops x and gives
// "core/y.h". A leading '/' is lost, and a path that folds to nothing gives "" just as one that
// climbs out does.
std::string NormalisePath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return "";
      parts.pop_back();
    } else {
      parts.push_back(part);
    }
  }
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : "/") + part;
  return out;
}

std::vector<Include> FindIncludes(const std::vector<SourceFile>& files, const std::set<std::string>& tree_files) {
  // #include_next and #import take a header as #include does (the first
  // looks further along the compiler's paths, the second is a GCC extension
  // clang takes silently). What stands after the directive is a quoted
  // name, a name in angle brackets or, for a computed include, a macro.
  static const std::regex kInclude(
      R"re(^[ \t]*#[ \t]*(include_next|include|import)\b[ \t]*("([^"]+)"|<([^>]+)>|([^ \t].*)))re");
  std::vector<Include> found;
  for (const SourceFile& file : files) {
    // For "core/a.cpp" this is "core/". Without a slash, npos + 1 wraps to 0 and the folder is
    // empty, which means the root.
    const std::string folder = file.path.substr(0, file.path.find_last_of('/') + 1);
    if (file.text.find("include") == std::string::npos && file.text.find("import") == std::string::npos) continue;
    // Line numbers are counted in the stripped text, so they fit the file only as long as
    // WithoutComments keeps the newlines inside comments.
    const std::string text = WithoutComments(file.text);
    size_t line_start = 0;
    for (int line_number = 1; line_start < text.size(); ++line_number) {
      size_t line_end = text.find('\n', line_start);
      if (line_end == std::string::npos) line_end = text.size();
      const std::string_view view = std::string_view(text).substr(line_start, line_end - line_start);
      // Moved on before the first `continue`, so that a skipped line cannot be scanned again.
      line_start = line_end + 1;
      // A cheap test that spares most lines the string copy and the regex.
      const size_t hash = view.find_first_not_of(" \t");
      if (hash == std::string_view::npos || view[hash] != '#' ||
          (view.find("include") == std::string_view::npos && view.find("import") == std::string_view::npos)) {
        continue;
      }
      const std::string line(view);
      std::smatch match;
      if (!std::regex_search(line, match, kInclude)) continue;
      Include include;
      include.from = file.path + ":" + std::to_string(line_number);
      // The regex tries the quoted and angle forms first, so group 5 holds whatever else follows
      // the directive. `resolved` and `normalised` stay empty for it.
      if (match[5].matched) {
        include.computed = true;
        include.header = match[5];
        while (!include.header.empty() && std::isspace(static_cast<unsigned char>(include.header.back()))) {
          include.header.pop_back();
        }
        found.push_back(include);
        continue;
      }
      include.angle = match[4].matched;
      include.header = include.angle ? match[4] : match[3];
      include.normalised = NormalisePath(include.header);
      // In core/a.cpp, "../task/t.h" gives "task/t.h" here, while `normalised` is "" because from
      // the root the name climbs out. An angle name skips this lookup.
      const std::string beside = NormalisePath(folder + include.header);
      if (!include.angle && !beside.empty() && tree_files.count(beside)) {
        include.resolved = beside;
      } else if (tree_files.count(include.normalised)) {
        include.resolved = include.normalised;
      }
      found.push_back(include);
    }
  }
  return found;
}

// Given only part of the tree, this leaves includes of the other files unresolved; pass the full
// set of paths to the other overload then.
std::vector<Include> FindIncludes(const std::vector<SourceFile>& files) {
  std::set<std::string> tree_files;
  for (const SourceFile& file : files) tree_files.insert(file.path);
  return FindIncludes(files, tree_files);
}

}  // namespace qvrtest
