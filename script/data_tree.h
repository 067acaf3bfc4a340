// qnDataTree: a tree of byte blocks read from a serialized form of records
//
//   0   int32    offset of the next sibling record from this record's start (0 = none)
//   4   int32    offset of the first child record from this record's start (0 = none)
//   8   int32    payload size n
//   12  n bytes  payload; its first int32 is the node's value
//
// Every new node becomes its parent's first child, so children are held in
// the reverse of their order in the form and a search by value finds the
// last of several equal values. Offsets, sizes, nesting and the number of
// nodes are checked against the form: a damaged form gives a smaller tree,
// never a read outside it or an endless walk.
//
// ComposePartCodeString reads a part tree of four levels (two levels that
// select an entry, the entry's slots, each slot's options) and makes a
// layered-image code string: an option payload holds a name of 8 bytes at
// kOptionNameOffset and a code pattern of 32 characters at
// kOptionPatternOffset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class qnDataTree {
 public:
  static constexpr size_t kRecordHeaderBytes = 12;
  static constexpr size_t kMaxDepth = 32;
  static constexpr size_t kOptionNameOffset = 36, kOptionNameBytes = 8;
  static constexpr size_t kOptionPatternOffset = 44, kOptionPatternBytes = 32;
  static constexpr size_t kOptionPayloadBytes = kOptionPatternOffset + kOptionPatternBytes;

  struct Node {
    std::vector<uint8_t> payload;
    std::vector<std::unique_ptr<Node>> children;  // first child first
    // The payload's first int32; none for a payload under 4 bytes.
    std::optional<int32_t> Value() const;
    // The first child whose value is `value`, or null.
    const Node* Child(int32_t value) const;
  };

  // Replaces the tree by the records of the form. 1.
  int LoadSerialized(const void* form, size_t size);
  // The number of children of the node the values lead to from the root
  // (the root's own for no values); 0 when the path breaks.
  int32_t CountChildrenAtPath(std::span<const int32_t> values) const;
  // Deletes the node and its subtree (a node of this tree, not the root).
  void DeleteNode(const Node* node);

  const Node& root() const { return root_; }
  size_t NodeCount() const { return nodes_; }

 private:
  Node root_;
  size_t nodes_ = 0;
};

namespace qn {

// 1 and the code string "name,code,code..." for values {entry level 1, entry
// level 2, option of slot 0, option of slot 1, ...}; 0 when the entry or
// its slots are missing.
int ComposePartCodeString(const qnDataTree& tree, std::span<const int32_t> values, std::string* spec);

}  // namespace qn
