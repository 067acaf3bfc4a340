/*
 * Lays an archive out in memory as a header, a table of fixed-size entries and then the data of
 * the entries, and can store the result as a file. Build works on a copy of the entry list, so
 * calling it again gives the same bytes. In the enciphered form a key entry takes index 0, and the
 * index of each later entry enters its scrambled name and stored offset, so the order of the Add
 * calls shapes the output. Overrides change what the table states and leave the data alone;
 * truncation comes last.
 */
#include "authoring/archive_writer.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/archive.h"
#include "core/cipher_key.h"
#include "core/random.h"

namespace qvrauthor {
namespace {

void PutLe32(std::string& out, size_t at, uint32_t v) {
  uint8_t b[4];
  StoreLe32(b, v);
  std::memcpy(out.data() + at, b, 4);
}

}  // namespace

// The shift grows with the position, so a repeated letter scrambles differently each time:
// alphabet index 50 at position 1 with start 3 takes scrambled letter 54 % 52 = 2. Characters
// outside the alphabet stay but still count as positions.
std::string ScrambleArchiveName(const std::string& name, uint32_t seed) {
  std::string out = name;
  uint32_t start = qnCipherKey::NameStart(seed);
  for (size_t j = 0; j < out.size(); ++j) {
    const char* hit = std::strchr(qnCipherKey::kPlainAlphabet, out[j]);
    // strchr also matches the terminator of the alphabet, so a NUL byte needs its own test.
    if (out[j] == '\0' || !hit) continue;
    size_t i = static_cast<size_t>(hit - qnCipherKey::kPlainAlphabet);
    out[j] = qnCipherKey::kScrambledAlphabet[(j + start + i) % 52];
  }
  return out;
}

std::string ArchiveWriter::Build() const {
  std::vector<ArchiveEntryLayout> entries;
  // The seed travels in the size field of the key entry, which the loop below leaves unenciphered.
  if (enciphered_) entries.push_back({kArchiveKeyEntryName, "", 0u, key_seed_, false});
  entries.insert(entries.end(), entries_.begin(), entries_.end());

  qnCipherKey key;
  if (enciphered_) {
    qn::MersenneTwister generator;
    generator.Seed(key_seed_);
    uint8_t key_bytes[4];
    StoreLe32(key_bytes, generator.Next());
    key.SetKey(key_bytes, 4);
  }
  const uint32_t name_seed = StringHash(game_code_.c_str());

  const size_t count = entries.size();
  // With the table reserved first, the current length of out is the file offset of the next data.
  std::string out(kArchiveHeaderSize + count * kArchiveEntrySize, '\0');
  PutLe32(out, 4, count_override_.value_or(static_cast<uint32_t>(count)));
  for (size_t i = 0; i < count; ++i) {
    const ArchiveEntryLayout& e = entries[i];
    bool is_key = enciphered_ && i == 0;
    uint32_t offset = static_cast<uint32_t>(out.size());
    std::string data = e.data;
    if (enciphered_ && !is_key) {
      // Only whole 8-byte blocks are enciphered: of 13 bytes the last 5 stay plain.
      uint32_t whole = static_cast<uint32_t>(data.size()) & ~7u;
      auto* bytes = reinterpret_cast<uint8_t*>(data.data());
      if (whole) key.Encipher(bytes, bytes, whole);
    }
    out += data;
    offset = e.offset_override.value_or(offset);
    uint32_t size = e.size_override.value_or(static_cast<uint32_t>(e.data.size()));

    size_t at = kArchiveHeaderSize + i * kArchiveEntrySize;
    std::string name = e.name.substr(0, kArchiveNameSize);
    if (enciphered_ && !is_key) name = ScrambleArchiveName(name, name_seed + static_cast<uint32_t>(i));
    if (e.name_fills_field) name.resize(kArchiveNameSize, 'X');
    std::memcpy(out.data() + at, name.data(), name.size());
    if (enciphered_ && !is_key) {
      uint8_t block[8];
      StoreLe32(block, offset);
      StoreLe32(block + 4, size);
      key.Encipher(block, block, 8);
      // The index comes off after enciphering, so a reader must add it back before deciphering the
      // block.
      offset = LoadLe32(block) - static_cast<uint32_t>(i);
      size = LoadLe32(block + 4);
    }
    PutLe32(out, at + 32, offset);
    PutLe32(out, at + 36, size);
  }
  if (truncate_at_ && *truncate_at_ < out.size()) out.resize(*truncate_at_);
  return out;
}

std::string ArchiveWriter::WriteTo(const std::string& path) const {
  std::filesystem::path full(path);
  if (full.has_parent_path()) std::filesystem::create_directories(full.parent_path());
  std::ofstream file(full, std::ios::binary | std::ios::trunc);
  std::string bytes = Build();
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that did not open ends here too, since its stream stays failed through the write.
  if (!file) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string BuildListArchive(const std::vector<std::pair<std::string, std::string>>& folder_and_archive,
                             const std::string& line_end) {
  std::string out;
  for (size_t i = 0; i < folder_and_archive.size(); ++i) {
    if (i) out += line_end;
    out += folder_and_archive[i].first + "/" + folder_and_archive[i].second;
  }
  return out;
}

}  // namespace qvrauthor
