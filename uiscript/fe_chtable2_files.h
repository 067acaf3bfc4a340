// The two loaders of the CHTABLE2 object, a character viewer whose pictures
// are layered-image names composed from a data tree: the tree is read from
// the file its TABLE parameter names, and the `load` command composes a layered-image name
// from the tree and the values it is given, which becomes the object's file
// name (the object's own SetFileName stores it and marks the file changed).
#pragma once

#include <cstdint>
#include <string>

class qnDataTree;

namespace qn {

// The largest data-tree file read; a larger one is left unread.
inline constexpr uint64_t kFEMaxTableFileBytes = 16ull << 20;
// The values one `load` passes to the composition.
inline constexpr int32_t kFEMaxTableValues = 16;

}  // namespace qn

namespace qn::fe {

// Reads the file whole through the file manager (the game's folders first,
// then its archives; the name as it stands, confined to the game) and makes
// the tree of its records. 0, and the tree as it was, when the file is
// missing, empty or larger than kFEMaxTableFileBytes.
int LoadChTable2Tree(qnDataTree* tree, const char* file_name);

// The layered-image name ("name,code,code...") of the tree for the values
// (entry of level 1, entry of level 2, then one option per slot). 0, and the
// file untouched, when the tree has no such entry or the count is outside
// 0..kFEMaxTableValues.
int ComposeChTable2File(const qnDataTree& tree, const int32_t* values, int32_t count, std::string* file);

}  // namespace qn::fe
