// Builds archive files for tests, benchmarks and the demo game: plain and
// enciphered archives, list archives and patch archives, with knobs for every
// malformed form a reader must refuse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvrauthor {

struct ArchiveEntryLayout {
  std::string name;  // Shift-JIS; stored in the 32-byte name field
  std::string data;
  // Malformed forms: stored values that lie about the bytes.
  std::optional<uint32_t> offset_override;
  std::optional<uint32_t> size_override;
  bool name_fills_field = false;  // 32 name bytes with no NUL
};

class ArchiveWriter {
 public:
  void Add(const std::string& name, const std::string& data) { entries_.push_back({name, data, {}, {}, false}); }
  void Add(const ArchiveEntryLayout& layout) { entries_.push_back(layout); }

  // Enciphered form: entry 0 becomes "__key__.dat" with `key_seed` as its size,
  // names are scrambled with the seed of `game_code` (the reader's name seed).
  void SetEnciphered(uint32_t key_seed, const std::string& game_code) {
    enciphered_ = true;
    key_seed_ = key_seed;
    game_code_ = game_code;
  }
  // Malformed forms of the whole file.
  void SetCountOverride(uint32_t count) { count_override_ = count; }
  void SetTruncateAt(uint64_t size) { truncate_at_ = size; }

  std::string Build() const;
  // Writes Build() to a Linux path (creating folders); the path.
  std::string WriteTo(const std::string& path) const;

 private:
  std::vector<ArchiveEntryLayout> entries_;
  bool enciphered_ = false;
  uint32_t key_seed_ = 0;
  std::string game_code_;
  std::optional<uint32_t> count_override_;
  std::optional<uint64_t> truncate_at_;
};

// A list archive: one "folder/archive name" line per entry, CR LF between.
std::string BuildListArchive(const std::vector<std::pair<std::string, std::string>>& folder_and_archive,
                             const std::string& line_end = "\r\n");

// The inverse of the reader's name restoring (for the writer and its tests).
std::string ScrambleArchiveName(const std::string& name, uint32_t seed);

}  // namespace qvrauthor
