// Builds save files with zlib directly, valid or lying in one field, so tests
// see what the engine's reader does with each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qvrtest {

struct SaveFileLayout {
  std::string area;  // the chunk area before compression
  uint32_t user_value = 0;
  std::string magic = std::string("QVZ\0", 4);
  std::optional<uint32_t> packed_size_override;
  std::optional<uint32_t> used_size_override;
  bool corrupt_body = false;  // flips bytes inside the zlib stream
  std::optional<size_t> truncate_at;
};

std::string BuildSaveFile(const SaveFileLayout& layout);

// One chunk: tag, size n (or a lying size), then the bytes.
std::string SaveChunk(uint32_t tag, const std::string& data, std::optional<uint32_t> size_override = {});

}  // namespace qvrtest
