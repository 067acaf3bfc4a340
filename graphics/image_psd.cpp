#include "graphics/image_psd.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/shared_buffer.h"
#include "graphics/byte_reader.h"

namespace {

constexpr uint64_t kPsdHeaderSize = 26;

// Decodes one channel plane of PackBits rows; false when the input runs out.
// Bytes that would land past the width are dropped while the source advances.
bool UnpackRows(const qnByteReader& in, uint64_t* pos, uint8_t* plane, uint32_t w, uint32_t h) {
  uint64_t p = *pos;
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = plane + uint64_t(y) * w;
    uint32_t x = 0;
    while (x < w) {
      const uint8_t* header = in.At(p++, 1);
      if (!header) return false;
      const uint32_t n = *header;
      if (n < 128) {
        const uint8_t* literal = in.At(p, n + 1);
        if (!literal) return false;
        const uint32_t keep = std::min(n + 1, w - x);
        std::memcpy(row + x, literal, keep);
        x += n + 1;
        p += n + 1;
      } else if (n > 128) {
        const uint8_t* value = in.At(p++, 1);
        if (!value) return false;
        const uint32_t count = 257 - n;
        std::memset(row + x, *value, std::min(count, w - x));
        x += count;
      }
      // 128: no output
    }
  }
  *pos = p;
  return true;
}

}  // namespace

bool IsPsdData(const uint8_t* data, uint32_t size) {
  const qnByteReader file(data, size);
  uint16_t mode = 0, length_high = 0;
  return file.Matches(0, "8BPS", 4) && file.U16BE(24, &mode) && file.U16BE(26, &length_high) &&
         (mode == 3 || mode == 8) && (length_high == 0 || length_high == 3);
}

int qnImagePsd::Decode(const qnSharedBufferRef& source, uint32_t) {
  const qnByteReader file(source.data, source.size);
  if (!IsPsdData(source.data, source.size)) return 0;
  uint16_t version = 0, channels = 0, depth = 0;
  uint32_t h = 0, w = 0;
  file.U16BE(4, &version);
  file.U16BE(12, &channels);
  file.U32BE(14, &h);
  file.U32BE(18, &w);
  file.U16BE(22, &depth);
  // Three 8-bit colour planes are read; other depths and layouts would be
  // read as something they are not.
  if (version != 1 || channels < 3 || depth != 8) return 0;
  if (w == 0 || h == 0 || !ImageSizeAllowed(w, h, 4)) return 0;

  // Colour-mode data, image resources, layer and mask information.
  uint64_t pos = kPsdHeaderSize;
  for (int section = 0; section < 3; ++section) {
    uint32_t length = 0;
    if (!file.U32BE(pos, &length) || !file.Has(pos + 4, length)) return 0;
    pos += 4 + uint64_t(length);
  }
  uint16_t compression = 0;
  if (!file.U16BE(pos, &compression)) return 0;
  pos += 2;
  if (compression > 1) return 0;  // only raw and PackBits hold the merged picture
  if (compression == 1) {
    // The row-length table has an entry for every row of every channel.
    pos += uint64_t(channels) * h * 2;
    if (!file.Has(pos, 0)) return 0;
  }

  // The planes are set aside only when the input can hold them: raw data
  // byte for byte, PackBits at least a header and a byte per 128 pixels.
  const uint64_t plane_size = uint64_t(w) * h;
  const uint64_t least = compression == 1 ? uint64_t(h) * ((w + 127) / 128) * 2 : plane_size;
  if (!file.Has(pos, least * 3)) return 0;
  std::vector<uint8_t> planes(plane_size * 3, 0);
  for (int c = 0; c < 3; ++c) {
    uint8_t* plane = planes.data() + plane_size * c;
    if (compression == 1) {
      if (!UnpackRows(file, &pos, plane, w, h)) return 0;
    } else {
      const uint8_t* raw = file.At(pos, plane_size);
      if (!raw) return 0;
      std::memcpy(plane, raw, plane_size);
      pos += plane_size;
    }
  }

  const uint64_t stride = uint64_t(w) * 4;
  auto* block = static_cast<uint8_t*>(qn::AllocSharedBuffer(stride * h));
  if (!block) return 0;
  const uint8_t *red = planes.data(), *green = red + plane_size, *blue = green + plane_size;
  for (uint64_t i = 0; i < plane_size; ++i) {
    block[4 * i] = blue[i];
    block[4 * i + 1] = green[i];
    block[4 * i + 2] = red[i];
    block[4 * i + 3] = 255;
  }
  AdoptPixels(block, w, h, 4, uint32_t(stride), uint32_t(stride * h));
  canvas_width = int32_t(w);
  canvas_height = int32_t(h);
  offset_x = offset_y = 0;
  base_x = base_y = 0;
  transparency = kTransparencyNone;
  return 1;
}
