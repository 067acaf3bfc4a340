#include "model3d/model_file.h"

#include <algorithm>
#include <cstring>

#include "core/file_manager.h"
#include "core/shared_buffer.h"
#include "core/zlib_buffer.h"
#include "platform/os/game_name_parts.h"

namespace {

uint32_t PackedHeaderField(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The zero bytes behind the text terminate it.
constexpr size_t kTextPadding = 8;
// The first buffer a packed text inflates into, before it grows.
constexpr uint64_t kFirstInflateRoom = 64 * 1024;

}  // namespace

bool ModelTextFromBytes(const uint8_t* bytes, size_t size, std::vector<char>* text, bool* packed) {
  *packed = size >= sizeof kPackedModelMagic && std::memcmp(bytes, kPackedModelMagic, sizeof kPackedModelMagic) == 0;
  if (!*packed) {
    if (size > kMaxModelTextSize) return false;
    text->assign(size + kTextPadding, '\0');
    std::memcpy(text->data(), bytes, size);
    return true;
  }
  if (size < kPackedModelHeaderSize) return false;
  const uint64_t unpacked_size = PackedHeaderField(bytes + kPackedModelUnpackedSizeOffset);
  const uint64_t packed_size = PackedHeaderField(bytes + kPackedModelPackedSizeOffset);
  // The stream must lie inside the file and the text fit the cap, so that
  // neither the read nor the allocation can go wrong on a damaged header.
  if (kPackedModelHeaderSize + packed_size > size || unpacked_size > kMaxModelTextSize) return false;
  // The stated size is only a cap: a few bytes may claim a huge text. The
  // buffer starts small and doubles while the stream fills it, so memory
  // follows what the stream really yields; inflating again from the start
  // each time costs at most twice the final work.
  uint64_t room = std::min<uint64_t>(unpacked_size, std::max<uint64_t>(kFirstInflateRoom, packed_size * 4));
  for (;;) {
    text->assign(room + kTextPadding, '\0');
    const int32_t got =
        InflateBuffer(text->data(), uint32_t(room), bytes + kPackedModelHeaderSize, uint32_t(packed_size));
    // A damaged stream keeps what came before the damage, as a cut one does.
    if (got < 0 || uint64_t(got) < room || room == unpacked_size) {
      if (got >= 0) text->resize(uint64_t(got) + kTextPadding);
      return true;
    }
    room = std::min<uint64_t>(unpacked_size, room * 2);
  }
}

bool ReadModelText(char* path, std::vector<char>* text) {
  qnSharedBufferRef bytes;
  if (!ReadWholeFileInto(kOpenModeFolderFirst, path, kMaxModelTextSize, bytes)) return false;
  bool packed = false;
  const bool read = ModelTextFromBytes(bytes.data, bytes.size, text, &packed);
  bytes.Release();
  if (!read) return false;
  if (packed) {
    const std::string unpacked_name = pf::GameNameWithEnding(path, "dae");
    // A name that would not fit keeps its own ending.
    if (unpacked_name.size() < kModelPathSize) std::memcpy(path, unpacked_name.c_str(), unpacked_name.size() + 1);
  }
  return true;
}

std::string MakeFileUri(const char* path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  if (!path) return uri;
  // The second byte of a double-byte character may be 0x5C: it is part of
  // the character, not a folder separator, and is escaped with the rest.
  const std::string slashed = pf::GameNameWithSlashes(path);
  if (slashed[0] != '/') uri += '/';
  for (const unsigned char c : slashed) {
    if (c <= 0x20 || c >= 0x7F || c == '%' || c == '#' || c == '?' || c == '"' || c == '<' || c == '>' || c == '\\') {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    } else {
      uri += char(c);
    }
  }
  return uri;
}
