/*
 * Turns the bytes of a compiled script into a checked image, and later copies the image's texts
 * into a data area. ParseScriptFile checks the header fields, inflates the body behind a copy of
 * the header and then has CheckStrings walk the string table. InitScriptStrings repeats that walk
 * without bounds checks, so it may only be given an image that ParseScriptFile accepted.
 */
#include "script/script_file.h"

#include <cstdint>
#include <cstring>

#include "core/shared_buffer.h"
#include "core/zlib_buffer.h"

namespace qn {

const char* ScriptLoadErrorText(ScriptLoadError error) {
  switch (error) {
    case ScriptLoadError::kNone: return "loaded";
    case ScriptLoadError::kNotFound: return "script file not found or empty";
    case ScriptLoadError::kTooShort: return "file shorter than the script header";
    case ScriptLoadError::kBadMagic: return "not a compiled script (wrong magic)";
    case ScriptLoadError::kBadSizes: return "script header sizes out of range";
    case ScriptLoadError::kBadBody: return "script body does not inflate to its stated size";
    case ScriptLoadError::kBadCode: return "script code lies outside the image";
    case ScriptLoadError::kBadStringTable: return "script string initialisers out of bounds";
    case ScriptLoadError::kNoMemory: return "out of memory loading a script";
  }
  return "unknown script load error";
}

namespace {

// Every range of the header checked in 64 bits: offsets and lengths are
// signed words from outside.
bool RangeInside(int64_t offset, int64_t length, int64_t limit) {
  // With 32-bit words an offset of 2147483647 and a length of 1 would wrap negative and pass; in
  // 64 bits the sum stays 2147483648 and fails against the limit.
  return offset >= 0 && length >= 0 && offset + length <= limit;
}

ScriptLoadError CheckStrings(const ScriptImage& image) {
  const qnScriptFileHeader& h = image.header;
  if (h.string_count < 0) return ScriptLoadError::kBadStringTable;
  if (h.string_count == 0) return ScriptLoadError::kNone;
  const int64_t table = h.string_table_offset;
  // Each entry takes 8 bytes: 3 entries at offset 100 need an image of at least 124 bytes.
  if (!RangeInside(table, 8ll * h.string_count, image.size)) return ScriptLoadError::kBadStringTable;
  for (int32_t i = 0; i < h.string_count; ++i) {
    qnScriptStringInit entry;
    // Copied out because nothing makes the table offset a multiple of four.
    std::memcpy(&entry, image.bytes + table + 8ll * i, sizeof entry);
    // Counted from the table start, so a negative text_offset is fine as long as the text still
    // begins inside the image.
    const int64_t text = table + entry.text_offset;
    if (text < 0 || text >= image.size) return ScriptLoadError::kBadStringTable;
    const void* nul = std::memchr(image.bytes + text, 0, image.size - text);
    if (!nul) return ScriptLoadError::kBadStringTable;
    const int64_t length = static_cast<const uint8_t*>(nul) - (image.bytes + text);
    // The NUL is copied too: "abc" bound for data_offset 10 needs a data area of at least 14
    // bytes.
    if (!RangeInside(entry.data_offset, length + 1, image.data_size)) return ScriptLoadError::kBadStringTable;
  }
  return ScriptLoadError::kNone;
}

}  // namespace

ScriptLoadError ParseScriptFile(const uint8_t* file, uint64_t size, ScriptImage* out) {
  *out = ScriptImage{};
  if (!file || size < kScriptHeaderSize) return ScriptLoadError::kTooShort;
  ScriptImage image;
  std::memcpy(&image.header, file, kScriptHeaderSize);
  const qnScriptFileHeader& h = image.header;
  if (std::memcmp(h.magic, "QNS\0", 4) != 0) return ScriptLoadError::kBadMagic;
  // These bounds come first because the 32-bit sums below rely on them.
  if (h.unpacked_size < 0 || h.unpacked_size > kScriptMaxUnpackedSize || h.global_size < 0 || h.stack_size < 0 ||
      int64_t{h.global_size} + h.stack_size > kScriptMaxDataSize) {
    return ScriptLoadError::kBadSizes;
  }
  image.size = kScriptHeaderSize + static_cast<uint32_t>(h.unpacked_size);
  image.data_size = static_cast<uint32_t>(h.global_size + h.stack_size);
  if (h.code_offset < static_cast<int32_t>(kScriptHeaderSize) ||
      !RangeInside(h.code_offset, h.code_length, image.size)) {
    return ScriptLoadError::kBadCode;
  }

  // One spare byte behind the body tells a stream that is longer than the
  // stated size from one that ends exactly there.
  image.bytes = static_cast<uint8_t*>(AllocSharedBuffer(uint64_t{image.size} + 1));
  if (!image.bytes) return ScriptLoadError::kNoMemory;
  std::memcpy(image.bytes, file, kScriptHeaderSize);
  // The image is executed: it must be exactly what the compiler wrote, never
  // a stream that ended early over uninitialised memory.
  const uint64_t packed = size - kScriptHeaderSize;
  // A packed length that does not fit 32 bits becomes -1, which never equals the non-negative
  // unpacked_size and so ends as kBadBody.
  const int32_t got = packed > UINT32_MAX
                          ? -1
                          : InflateBuffer(image.bytes + kScriptHeaderSize, static_cast<uint32_t>(h.unpacked_size) + 1,
                                          file + kScriptHeaderSize, static_cast<uint32_t>(packed));
  ScriptLoadError error = ScriptLoadError::kNone;
  if (got != h.unpacked_size) error = ScriptLoadError::kBadBody;
  // The table is read from the inflated bytes, so it is checked only once the body is known to be
  // complete.
  if (error == ScriptLoadError::kNone) error = CheckStrings(image);
  if (error != ScriptLoadError::kNone) {
    ReleaseSharedBuffer(image.bytes);
    return error;
  }
  *out = image;
  return ScriptLoadError::kNone;
}

void InitScriptStrings(const ScriptImage& image, uint8_t* data) {
  const qnScriptFileHeader& h = image.header;
  for (int32_t i = 0; i < h.string_count; ++i) {
    qnScriptStringInit entry;
    const uint8_t* table = image.bytes + h.string_table_offset;
    std::memcpy(&entry, table + 8ll * i, sizeof entry);
    const char* text = reinterpret_cast<const char*>(table + entry.text_offset);
    // Entries are copied in table order; where two destinations overlap, the later one wins.
    std::memcpy(data + entry.data_offset, text, std::strlen(text) + 1);
  }
}

}  // namespace qn
