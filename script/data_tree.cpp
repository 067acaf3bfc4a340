/*
 * Builds a tree from linked records in a byte block, then answers searches by node value and
 * composes code strings from it. The reader walks siblings in a loop and children by recursion,
 * checking each record before copying its payload, so the tree does not refer to the block
 * afterwards. Composition follows two values to an entry, then merges one option per slot.
 */
#include "script/data_tree.h"

#include <cstring>
#include <string_view>

std::optional<int32_t> qnDataTree::Node::Value() const {
  if (payload.size() < 4) return std::nullopt;
  int32_t value = 0;
  std::memcpy(&value, payload.data(), sizeof value);
  return value;
}

const qnDataTree::Node* qnDataTree::Node::Child(int32_t value) const {
  for (const auto& child : children) {
    if (child->Value() == value) return child.get();
  }
  return nullptr;
}

namespace {

struct DataTreeReader {
  const uint8_t* bytes;
  uint64_t size;
  // Links only lead forward, so there is no cycle, but several may lead to the same record and
  // copy its subtree repeatedly; the budget bounds that growth.
  size_t budget;  // nodes that may still be made: each record is at least a header
  size_t* nodes;

  int32_t Int(uint64_t at) const {
    int32_t v = 0;
    std::memcpy(&v, bytes + at, sizeof v);
    return v;
  }

  // Adds the record at `at` and its following siblings below `parent`, and
  // their children below them.
  void AddSiblings(qnDataTree::Node& parent, uint64_t at, size_t depth) {
    while (budget > 0 && at + qnDataTree::kRecordHeaderBytes <= size) {
      const int32_t next = Int(at), child = Int(at + 4), n = Int(at + 8);
      // The loop condition has already made room for the header, so this subtraction cannot wrap.
      if (n < 0 || uint64_t(n) > size - at - qnDataTree::kRecordHeaderBytes) return;
      auto node = std::make_unique<qnDataTree::Node>();
      const uint8_t* payload = bytes + at + qnDataTree::kRecordHeaderBytes;
      node->payload.assign(payload, payload + n);
      // Taken before the move; the node stays at its heap address when the parent's vector shifts.
      qnDataTree::Node& added = *node;
      parent.children.insert(parent.children.begin(), std::move(node));
      --budget;
      ++*nodes;
      // At the depth limit the node is kept and its children are dropped.
      if (child > 0 && depth + 1 < qnDataTree::kMaxDepth) AddSiblings(added, at + uint64_t(child), depth + 1);
      if (next <= 0) return;
      at += uint64_t(next);
    }
  }
};

}  // namespace

int qnDataTree::LoadSerialized(const void* form, size_t size) {
  root_.children.clear();
  nodes_ = 0;
  if (!form) return 1;
  DataTreeReader reader{static_cast<const uint8_t*>(form), size, size / kRecordHeaderBytes, &nodes_};
  reader.AddSiblings(root_, 0, 0);
  return 1;
}

int32_t qnDataTree::CountChildrenAtPath(std::span<const int32_t> values) const {
  const Node* node = &root_;
  for (const int32_t value : values) {
    // Only the first match is followed: if a later sibling with the same value holds the rest of
    // the path, the result is still 0.
    node = node->Child(value);
    if (!node) return 0;
  }
  return static_cast<int32_t>(node->children.size());
}

void qnDataTree::DeleteNode(const Node* node) {
  // Depth-first search for the parent; the tree is at most kMaxDepth deep.
  std::vector<Node*> stack{&root_};
  while (!stack.empty()) {
    Node* parent = stack.back();
    stack.pop_back();
    for (auto it = parent->children.begin(); it != parent->children.end(); ++it) {
      // `node` is compared by address only, so a pointer that is not in the tree, null included,
      // deletes nothing. Erasing invalidates the iterator, hence the immediate return.
      if (it->get() == node) {
        parent->children.erase(it);
        return;
      }
      stack.push_back(it->get());
    }
  }
}

namespace qn {

// `*spec` is written only on success. An entry whose slots match no option still gives 1, with an
// empty string.
int ComposePartCodeString(const qnDataTree& tree, std::span<const int32_t> values, std::string* spec) {
  if (values.size() < 2) return 0;
  const qnDataTree::Node* top = tree.root().Child(values[0]);
  const qnDataTree::Node* entry = top ? top->Child(values[1]) : nullptr;
  if (!entry || entry->children.empty()) return 0;
  std::string name;
  char codes[qnDataTree::kOptionPatternBytes] = {};
  for (size_t i = 2; i < values.size(); ++i) {
    // Slots are found by their value, 0 for the third element of `values`, not by their position
    // among the children.
    const qnDataTree::Node* slot = entry->Child(static_cast<int32_t>(i - 2));
    const qnDataTree::Node* option = slot ? slot->Child(values[i]) : nullptr;
    // An option too small to hold its name and pattern is no option.
    if (!option || option->payload.size() < qnDataTree::kOptionPayloadBytes) continue;
    // "@" stands in only until a later option brings a name; after a real name, later ones are
    // ignored.
    if (name.empty() || name == "@") {
      const char* field = reinterpret_cast<const char*>(option->payload.data() + qnDataTree::kOptionNameOffset);
      name.assign(field, strnlen(field, qnDataTree::kOptionNameBytes - 1));
    }
    const uint8_t* pattern = option->payload.data() + qnDataTree::kOptionPatternOffset;
    for (size_t p = 0; p < qnDataTree::kOptionPatternBytes && pattern[p]; ++p) {
      // '@' leaves an earlier slot's code alone, or holds the place with '0', which a later slot
      // may replace: "1@" followed by "@2" gives 1, 2.
      if (pattern[p] != '@') {
        codes[p] = static_cast<char>(pattern[p]);
      } else if (!codes[p]) {
        codes[p] = '0';
      }
    }
  }
  size_t last = qnDataTree::kOptionPatternBytes;
  for (size_t p = 0; p < qnDataTree::kOptionPatternBytes; ++p) {
    if (codes[p]) last = p;
  }
  for (size_t p = 0; last != qnDataTree::kOptionPatternBytes && p < last; ++p) {
    if (!codes[p]) codes[p] = '0';
  }
  *spec = name;
  // Placeholders at the end are kept: "1@" alone gives ",1,0" after the name.
  for (size_t p = 0; p < qnDataTree::kOptionPatternBytes && codes[p]; ++p) {
    *spec += ',';
    *spec += codes[p];
  }
  return 1;
}

}  // namespace qn
