/*
 * Turns script text into its plain or packed bytes; the packed form is a header followed by a zlib
 * stream, and the overrides change only the sizes the header states.
 */
#include "authoring/fes_writer.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "uiscript/fe_packed_header.h"

namespace qvrauthor {

std::string FesText(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::string BuildPackedFes(const PackedFesLayout& layout) {
  uLongf packed_size = compressBound(static_cast<uLong>(layout.text.size()));
  std::string packed(packed_size, '\0');
  // packed_size goes in as the buffer's capacity and comes back as the stream's length, hence the
  // resize below.
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(layout.text.data()), static_cast<uLong>(layout.text.size()),
                9) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  packed.resize(packed_size);
  if (layout.corrupt_stream) {
    // Starting at byte 2 spares the two-byte zlib header, so the damage lies in bytes 2, 5, 8 and
    // so on, and the length stays the same.
    for (size_t i = 2; i < packed.size(); i += 3) packed[i] = static_cast<char>(packed[i] ^ 0x5A);
  }
  qnPackedFesHeader header{};
  std::memcpy(header.magic, qn::kPackedFesMagic, sizeof header.magic);
  header.packed_size = layout.packed_size_override.value_or(static_cast<uint32_t>(packed.size()));
  header.unpacked_size = layout.unpacked_size_override.value_or(static_cast<uint32_t>(layout.text.size()));
  std::string out(reinterpret_cast<const char*>(&header), sizeof header);
  out += packed;
  if (layout.truncate_at && *layout.truncate_at < out.size()) out.resize(*layout.truncate_at);
  return out;
}

}  // namespace qvrauthor
