// The packed form of a UI script: a 16-byte header of little-endian words and
// a zlib stream of the script text. The text inside is taken as it stands:
// it is neither normalised nor searched for #INCLUDE lists.
#pragma once

#include <cstdint>

struct qnPackedFesHeader {
  char magic[4];           // "FES" and a NUL
  uint32_t packed_size;    // bytes of the zlib stream behind the header
  uint32_t unpacked_size;  // bytes of the text after inflation
  uint32_t reserved;       // not read
};
static_assert(sizeof(qnPackedFesHeader) == 16);

namespace qn {

inline constexpr char kPackedFesMagic[4] = {'F', 'E', 'S', '\0'};

}  // namespace qn
