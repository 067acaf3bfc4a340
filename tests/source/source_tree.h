// The repository's own sources, read by the checks that keep its rules:
// every .h and .cpp below the engine, test, benchmark, fuzz and demo folders.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace qvrtest {

struct SourceFile {
  std::string path;  // relative to the repository root, with '/'
  std::string text;
};

// The folders the checks read, relative to the repository root.
const std::vector<std::string>& SourceFolders();

// Every source file below the folders, sorted by path; read once per run.
const std::vector<SourceFile>& ReadSourceTree();

// A path with its "." and ".." parts folded ("core/../task/a.h" is
// "task/a.h"); "" when it climbs above the root.
std::string NormalisePath(const std::string& path);

// An #include, #include_next or #import.
struct Include {
  std::string from;    // path:line
  std::string header;  // as written; for a computed include, the words that stand there
  // The tree's file the compiler takes: a quoted name is looked for beside
  // the including file first, then from the root, as the include path is
  // the root; "" when the tree has no such file (a system or library
  // header, found on the compiler's own paths).
  std::string resolved;
  // The name as it reads from the root, folded: where an include that the
  // tree lacks would point ("" when it climbs above the root).
  std::string normalised;
  bool angle = false;     // written <...>
  bool computed = false;  // named by a macro (#include FT_FREETYPE_H): the check cannot read what it names
};

// Every include of the files, in any of its directives and outside
// comments; `tree_files` holds the paths of the tree.
std::vector<Include> FindIncludes(const std::vector<SourceFile>& files, const std::set<std::string>& tree_files);
// The same where the files are the whole tree.
std::vector<Include> FindIncludes(const std::vector<SourceFile>& files);

}  // namespace qvrtest
