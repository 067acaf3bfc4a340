/*
 * Turns nested records into one flat byte string by recursion, with offsets counted from the start
 * of the record that holds them, so a finished subtree can be appended without patching.
 */
#include "tests/support/data_tree_writer.h"

#include <algorithm>
#include <cstring>

#include "script/data_tree.h"

namespace qvrtest {
namespace {

void PutInt(std::string& out, size_t at, int32_t v) { std::memcpy(&out[at], &v, 4); }

}  // namespace

std::string TreeInt(int32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

std::string SerializeTree(const std::vector<TreeRecord>& siblings) {
  std::string out;
  for (size_t i = 0; i < siblings.size(); ++i) {
    std::string record(qnDataTree::kRecordHeaderBytes, '\0');
    PutInt(record, 8, int32_t(siblings[i].payload.size()));
    record += siblings[i].payload;
    if (!siblings[i].children.empty()) {
      PutInt(record, 4, int32_t(record.size()));
      record += SerializeTree(siblings[i].children);
    }
    // Set last, since the record's size must already include its children; the last sibling keeps
    // 0.
    if (i + 1 < siblings.size()) PutInt(record, 0, int32_t(record.size()));
    out += record;
  }
  return out;
}

std::string TreeOption(int32_t value, const std::string& name, const std::string& pattern) {
  std::string payload = TreeInt(value);
  // Zero-filled to full size first, so both copies below land inside it; longer texts are cut to
  // their field.
  payload.resize(qnDataTree::kOptionPayloadBytes, '\0');
  std::memcpy(&payload[qnDataTree::kOptionNameOffset], name.data(),
              std::min(name.size(), qnDataTree::kOptionNameBytes));
  std::memcpy(&payload[qnDataTree::kOptionPatternOffset], pattern.data(),
              std::min(pattern.size(), qnDataTree::kOptionPatternBytes));
  return payload;
}

}  // namespace qvrtest
