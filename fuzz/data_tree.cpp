// Any bytes as a serialized data tree: the reading stays inside the form,
// ends, and makes no more nodes than the form has record headers; the
// part-code string of any path stays within its bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/data_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qnDataTree tree;
  tree.LoadSerialized(data, size);
  if (tree.NodeCount() > size / qnDataTree::kRecordHeaderBytes) std::abort();
  std::string spec;
  for (int32_t a = 0; a < 2; ++a) {
    const int32_t values[] = {a, 0, 0, 1, 2};
    tree.CountChildrenAtPath(values);
    if (qn::ComposePartCodeString(tree, values, &spec) && spec.size() > 7 + 2 * qnDataTree::kOptionPatternBytes)
      std::abort();
  }
  return 0;
}
