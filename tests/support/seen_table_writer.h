// Writes seen-image table blobs for tests: groups of entries with their
// value strings, with knobs for the offsets and counts a damaged blob has.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qvrtest {

struct SeenBlobEntry {
  std::string name;
  std::vector<std::string> values;
  // The next-entry offset written; -2 = the entry's own size (the next entry follows).
  int32_t next_offset = -2;
  int32_t value_count = -1;  // -1 = values.size()
};

struct SeenBlobGroup {
  int32_t key = 0;
  std::vector<SeenBlobEntry> entries;
  int32_t entry_count = -1;  // -1 = entries.size()
  int32_t next_offset = -2;  // -2 = the group's size, and 0 for the last group
};

inline void AppendInt32(std::string& out, int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

inline std::string SeenBlob(const std::vector<SeenBlobGroup>& groups) {
  std::string out;
  for (size_t g = 0; g < groups.size(); ++g) {
    std::string body;
    for (const SeenBlobEntry& e : groups[g].entries) {
      std::string entry;
      const size_t size = 72 + 64 * e.values.size();
      AppendInt32(entry, e.next_offset == -2 ? int32_t(size) : e.next_offset);
      std::string name = e.name;
      name.resize(64, '\0');
      entry += name;
      AppendInt32(entry, e.value_count == -1 ? int32_t(e.values.size()) : e.value_count);
      for (std::string v : e.values) {
        v.resize(64, '\0');
        entry += v;
      }
      body += entry;
    }
    const int32_t size = int32_t(12 + body.size());
    const bool last = g + 1 == groups.size();
    AppendInt32(out, groups[g].next_offset == -2 ? (last ? 0 : size) : groups[g].next_offset);
    AppendInt32(out, groups[g].key);
    AppendInt32(out, groups[g].entry_count == -1 ? int32_t(groups[g].entries.size()) : groups[g].entry_count);
    out += body;
  }
  return out;
}

}  // namespace qvrtest
