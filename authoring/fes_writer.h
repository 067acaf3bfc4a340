// UI scripts for tests, benchmarks and the demo game: the plain text form
// from lines, and the packed form (the 16-byte header and a zlib stream),
// valid or lying in one field, so tests see what the loader does with each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvrauthor {

// The lines joined by CR LF, with a break after the last one.
std::string FesText(const std::vector<std::string>& lines);

struct PackedFesLayout {
  std::string text;  // the script text before compression
  std::optional<uint32_t> packed_size_override;
  std::optional<uint32_t> unpacked_size_override;
  bool corrupt_stream = false;  // flips bytes inside the zlib stream
  std::optional<size_t> truncate_at;
};

std::string BuildPackedFes(const PackedFesLayout& layout);

}  // namespace qvrauthor
