/*
 * Keeps one slot per picture format and finds the format of encoded bytes. Registration fills a
 * slot, detection asks the formats in a fixed order, and frame queries go straight to the codecs
 * that offer them. One lock guards the table and stays held while codec callbacks run; being
 * recursive, it lets a callback use the registry again on the same thread.
 */
#include "graphics/image_codec_registry.h"

#include <cstring>
#include <mutex>

#include "core/shared_buffer.h"

namespace {

// Codecs register once at start-up, before pictures are decoded; the lock
// keeps a late registration from racing a reader all the same.
std::recursive_mutex g_codec_lock;
qnImageCodec g_codecs[kCodecKindCount];

bool HasMagic(const uint8_t* data, uint32_t size, const char* magic, uint32_t n) {
  return size >= n && std::memcmp(data, magic, n) == 0;
}

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The tests for formats recognised by their magic; the JPEG and PSD tests
// belong to their codecs.
bool CoreTest(qnImageCodecKind kind, const uint8_t* data, uint32_t size) {
  switch (kind) {
    case kCodecHg3: return HasMagic(data, size, "HG-3", 4);
    case kCodecHg2: return HasMagic(data, size, "HG-2", 4);
    case kCodecBmp: {
      // 30 bytes are needed because the 16-bit count is read at offset 28.
      if (size < 30 || !HasMagic(data, size, "BM", 2)) return false;
      uint16_t bits = ReadU16(data + 28);
      return bits == 24 || bits == 32;
    }
    // The length is given explicitly, so the zero byte is compared as part of the magic.
    case kCodecQnf: return HasMagic(data, size, "QNF\0", 4);
    default: return false;
  }
}

}  // namespace

bool RegisterImageCodec(qnImageCodecKind kind, const qnImageCodec& codec) {
  if (kind <= kCodecBlank || kind >= kCodecKindCount) return false;
  std::lock_guard<std::recursive_mutex> lock(g_codec_lock);
  // Registering a kind again replaces its former codec.
  g_codecs[kind] = codec;
  return true;
}

void UnregisterImageCodec(qnImageCodecKind kind) {
  if (kind <= kCodecBlank || kind >= kCodecKindCount) return;
  std::lock_guard<std::recursive_mutex> lock(g_codec_lock);
  g_codecs[kind] = qnImageCodec{};
}

const qnImageCodec* FindImageCodec(qnImageCodecKind kind) {
  if (kind <= kCodecBlank || kind >= kCodecKindCount) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(g_codec_lock);
  // A slot without create counts as empty. The pointer leads into the table and outlives the lock,
  // so a later change to that slot shows through it.
  return g_codecs[kind].create ? &g_codecs[kind] : nullptr;
}

qnImageCodecKind DetectImageCodec(const uint8_t* data, uint32_t size) {
  if (!data || size == 0) return kCodecBlank;
  static constexpr qnImageCodecKind kOrder[] = {kCodecHg3, kCodecHg2, kCodecJpeg, kCodecBmp, kCodecPsd, kCodecQnf};
  std::lock_guard<std::recursive_mutex> lock(g_codec_lock);
  for (qnImageCodecKind kind : kOrder) {
    const qnImageCodec& codec = g_codecs[kind];
    // A codec's own test replaces the built-in one. Without it the built-in test runs even for an
    // empty slot, so a kind can be detected that FindImageCodec answers with null.
    bool holds = codec.matches ? codec.matches(data, size) : CoreTest(kind, data, size);
    if (holds) return kind;
  }
  return kCodecBlank;
}

int QueryImageFrameInfo(qnImageFrameInfo* out, const qnSharedBufferRef& source, uint32_t frame_id) {
  if (!out || !source.data || source.size == 0) return 0;
  static constexpr qnImageCodecKind kOrder[] = {kCodecHg3, kCodecHg2, kCodecJpeg};
  std::lock_guard<std::recursive_mutex> lock(g_codec_lock);
  for (qnImageCodecKind kind : kOrder) {
    const qnImageCodec& codec = g_codecs[kind];
    // A codec that declines passes the question on to the next; the format is not detected first.
    if (codec.query_frame && codec.query_frame(out, source, frame_id)) return 1;
  }
  return 0;
}
