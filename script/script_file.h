// Compiled script files: "QNS\0", a 52-byte header of little-endian words and
// a zlib body. Loading inflates the body behind a copy of the header (the
// "image") and checks every offset the header gives before anything uses it.
#pragma once

#include <cstdint>

// The header as it lies at the start of the file and of the image.
struct qnScriptFileHeader {
  char magic[4];  // "QNS\0"
  int32_t reserved0;
  uint16_t version_high;  // the state file's version word is high * 65536 + low
  uint16_t version_low;
  int32_t code_offset;  // from the image start
  int32_t code_length;
  int32_t string_table_offset;  // from the image start
  int32_t string_count;
  int32_t reserved1;
  int32_t global_size;
  int32_t stack_size;
  int32_t reserved2;
  int32_t reserved3;
  int32_t unpacked_size;  // body size after inflation
};
static_assert(sizeof(qnScriptFileHeader) == 52);

// One string initialiser: the text at (table start + text_offset) is copied
// with its NUL to data_offset in the data area.
struct qnScriptStringInit {
  int32_t text_offset;
  int32_t data_offset;
};
static_assert(sizeof(qnScriptStringInit) == 8);

namespace qn {

inline constexpr uint32_t kScriptHeaderSize = 52;
// Bodies and data areas are bounded well below bit 31, which marks host-block
// addresses, so heap addresses that follow the data area stay usable.
inline constexpr int64_t kScriptMaxUnpackedSize = 64ll << 20;
inline constexpr int64_t kScriptMaxDataSize = 64ll << 20;

// Why a file was refused.
enum class ScriptLoadError {
  kNone,
  kNotFound,  // no such file, or it is empty
  kTooShort,  // smaller than the header
  kBadMagic,
  kBadSizes,        // unpacked, global or stack size negative or too large
  kBadBody,         // the zlib stream is corrupt or does not give exactly the unpacked size
  kBadCode,         // code range outside the image
  kBadStringTable,  // table outside the image, or a text or its destination out of bounds
  kNoMemory,
};

const char* ScriptLoadErrorText(ScriptLoadError error);

// A checked image: header, unpacked body, code range and string table all
// verified against each other. `bytes` is a shared buffer owned by the caller.
struct ScriptImage {
  uint8_t* bytes = nullptr;
  uint32_t size = 0;  // 52 + unpacked size
  qnScriptFileHeader header{};
  uint32_t data_size = 0;  // global + stack
};

// Parses a file image. On success fills image (the caller releases
// image.bytes with ReleaseSharedBuffer); on failure nothing is allocated.
ScriptLoadError ParseScriptFile(const uint8_t* file, uint64_t size, ScriptImage* image);

// Copies the string initialisers of a checked image into a zero-filled data
// area of image.data_size bytes.
void InitScriptStrings(const ScriptImage& image, uint8_t* data);

}  // namespace qn
