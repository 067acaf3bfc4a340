/*
 * Fills a data tree from one whole file, and turns a tree plus a list of values into a
 * layered-image name; both functions return 1 on success and 0 on refusal.
 */
#include "uiscript/fe_chtable2_files.h"

#include <span>

#include "core/file_manager.h"
#include "core/shared_buffer.h"
#include "script/data_tree.h"

namespace qn::fe {

int LoadChTable2Tree(qnDataTree* tree, const char* file_name) {
  if (!tree || !file_name || !*file_name) return 0;
  qnSharedBufferRef bytes;
  if (!ReadWholeFileInto(kOpenModeFolderFirst, file_name, kFEMaxTableFileBytes, bytes)) return 0;
  tree->LoadSerialized(bytes.data, bytes.size);
  bytes.Release();
  return 1;
}

int ComposeChTable2File(const qnDataTree& tree, const int32_t* values, int32_t count, std::string* file) {
  if (!file || count < 0 || count > kFEMaxTableValues || (count > 0 && !values)) return 0;
  // Composed into a local first, so a composition that fails leaves the caller's string as it was.
  std::string composed;
  if (!ComposePartCodeString(tree, std::span<const int32_t>(values, static_cast<size_t>(count)), &composed)) return 0;
  *file = std::move(composed);
  return 1;
}

}  // namespace qn::fe
