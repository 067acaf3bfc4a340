// Writes the serialized form of a data tree for tests: siblings one after
// another, each record followed by its children, with the next-sibling and
// first-child offsets the reader follows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvrtest {

struct TreeRecord {
  std::string payload;  // its first int32 is the node's value
  std::vector<TreeRecord> children;
};

// The four bytes of an int32 (little-endian, as the form keeps them).
std::string TreeInt(int32_t value);
// The serialized form of the records, first sibling first.
std::string SerializeTree(const std::vector<TreeRecord>& siblings);
// The payload of a part-tree option: its value, an 8-byte name and a
// 32-character code pattern, at the places the part-code reader takes them.
std::string TreeOption(int32_t value, const std::string& name, const std::string& pattern);

}  // namespace qvrtest
