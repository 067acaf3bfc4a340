/*
 * Builds a shader definition file in memory, filling in each block's record as its NUL-ended lines
 * are appended behind the record table.
 */
#include "tests/support/shd_writer.h"

#include <algorithm>
#include <cstring>

#include "model3d/shader_file.h"

namespace qvrtest {

namespace {

// Little-endian on any host: 0x01020304 is stored as 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> MakeShd(const std::vector<ShdBlock>& blocks) {
  // Reserving all records first lets the lines simply be appended; the zero fill also ends the
  // names.
  std::vector<uint8_t> out(kShdHeaderSize + blocks.size() * kShdRecordSize, 0);
  std::memcpy(out.data(), kShdMagic, 4);
  PutU32(out, 4, static_cast<uint32_t>(blocks.size()));
  for (size_t i = 0; i < blocks.size(); ++i) {
    const size_t rec = kShdHeaderSize + i * kShdRecordSize;
    std::memcpy(&out[rec], blocks[i].name.data(), std::min(blocks[i].name.size(), kShdNameSize - 1));
    PutU32(out, rec + 16, static_cast<uint32_t>(blocks[i].lines.size()));
    // Must be taken before the lines are appended, as it is where the block's first line starts.
    PutU32(out, rec + 20, static_cast<uint32_t>(out.size()));
    for (const std::string& line : blocks[i].lines) {
      out.insert(out.end(), line.begin(), line.end());
      out.push_back(0);
    }
  }
  return out;
}

}  // namespace qvrtest
