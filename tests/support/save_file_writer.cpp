/*
 * Compresses a chunk area at zlib's highest level behind a 16-byte header: magic, packed size,
 * used size and user value, the numbers lowest byte first. SaveChunk makes pieces that such an
 * area can be joined from.
 */
#include "tests/support/save_file_writer.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace qvrtest {
namespace {

void Append32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string BuildSaveFile(const SaveFileLayout& layout) {
  uLongf packed_size = compressBound(static_cast<uLong>(layout.area.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(layout.area.data()), static_cast<uLong>(layout.area.size()),
                9) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  packed.resize(packed_size);
  if (layout.corrupt_body) {
    // Starting at 2 keeps the two-byte zlib header intact, and the length stays the same, so the
    // packed size still matches.
    for (size_t i = 2; i < packed.size(); i += 3) packed[i] = static_cast<char>(packed[i] ^ 0x5A);
  }
  std::string out = layout.magic.substr(0, 4);
  out.resize(4, '\0');
  Append32(out, layout.packed_size_override.value_or(static_cast<uint32_t>(packed.size())));
  Append32(out, layout.used_size_override.value_or(static_cast<uint32_t>(layout.area.size())));
  Append32(out, layout.user_value);
  out += packed;
  // Last, so the cut counts from the start of the header: 10 leaves the magic, the packed size and
  // half the used size.
  if (layout.truncate_at && *layout.truncate_at < out.size()) out.resize(*layout.truncate_at);
  return out;
}

std::string SaveChunk(uint32_t tag, const std::string& data, std::optional<uint32_t> size_override) {
  std::string out;
  Append32(out, tag);
  Append32(out, size_override.value_or(static_cast<uint32_t>(data.size())));
  return out + data;
}

}  // namespace qvrtest
