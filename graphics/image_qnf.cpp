/*
 * Converts pictures between memory and a 12-byte header followed by one QNLZ block. Decoding
 * checks the header, measures the block with a first QnlzDecode pass, then unpacks it into a
 * shared buffer that becomes the picture's pixels. Encoding compresses the pixels, or a
 * colour-cleared copy of them, and writes the header and the smallest result into dest.
 */
#include "graphics/image_qnf.h"

#include <cstring>
#include <vector>

#include "core/shared_buffer.h"
#include "graphics/byte_reader.h"
#include "graphics/qnlz.h"

namespace {

constexpr uint64_t kQnfHeaderSize = 12;

}  // namespace

bool IsQnfData(const uint8_t* data, uint32_t size) { return size >= 4 && std::memcmp(data, "QNF\0", 4) == 0; }

int qnImageQnf::Decode(const qnSharedBufferRef& source, uint32_t) {
  const qnByteReader file(source.data, source.size);
  uint16_t w = 0, h = 0, row_bytes = 0, depth = 0;
  if (!file.Matches(0, "QNF\0", 4) || !file.U16(4, &w) || !file.U16(6, &h) || !file.U16(8, &row_bytes) ||
      !file.U16(10, &depth)) {
    return 0;
  }
  // The depth field ends at byte 12, so having read it proves the header is complete and the
  // subtraction below cannot wrap.
  const uint8_t* block = file.data() + kQnfHeaderSize;
  const uint64_t block_size = file.size() - kQnfHeaderSize;
  // The null destination makes this a measuring pass, so the length is known and checked before
  // anything is allocated.
  const int64_t length = QnlzDecode(nullptr, 0, block, block_size);
  // The geometry must describe rows that lie inside the decoded bytes.
  if (length < 0 || w == 0 || h == 0 || depth < 2 || depth > 4 || !ImageSizeAllowed(w, h, depth)) return 0;
  // Rows may carry padding: 10 x 4 pixels at depth 3 need 30 bytes a row, and with row_bytes 32
  // the block must unpack to at least 128 bytes.
  if (row_bytes < uint32_t(w) * depth || uint64_t(length) < uint64_t(row_bytes) * h) return 0;
  if (uint64_t(length) > kImageMaxBytes) return 0;
  auto* pixels_out = static_cast<uint8_t*>(qn::AllocSharedBuffer(uint64_t(length)));
  if (!pixels_out) return 0;
  // The buffer still belongs to this function until AdoptPixels, so a failed second pass has to
  // release it.
  if (QnlzDecode(pixels_out, uint64_t(length), block, block_size) != length) {
    qn::ReleaseSharedBuffer(pixels_out);
    return 0;
  }
  AdoptPixels(pixels_out, w, h, depth, row_bytes, uint32_t(length));
  canvas_width = w;
  canvas_height = h;
  offset_x = offset_y = 0;
  return 1;
}

int qnImageQnf::Encode(qnSharedBufferRef* dest, uint32_t, int32_t, int32_t, int) {
  if (!dest || !pixels || width == 0 || height == 0) return 0;
  // The header keeps every size in 16 bits; a size that does not fit would
  // make a file that decodes to something else.
  if (width > 0xFFFF || height > 0xFFFF || stride > 0xFFFF || bpp < 2 || bpp > 4) return 0;
  const uint64_t length = uint64_t(stride) * height;
  // Transparent pixels lose their colour in the file; the caller's picture is kept.
  std::vector<uint8_t> copy;
  const uint8_t* input = pixels;
  if (bpp == 4) {
    copy.assign(pixels, pixels + length);
    for (uint32_t y = 0; y < height; ++y) {
      uint8_t* p = copy.data() + uint64_t(y) * stride;
      for (uint32_t x = 0; x < width; ++x, p += 4) {
        if (p[3] == 0) p[0] = p[1] = p[2] = 0;
      }
    }
    input = copy.data();
  }
  std::vector<uint8_t> best, trial;
  for (uint32_t row = 0; row < kQnlzRowCount; ++row) {
    if (QnlzEncode(input, length, &trial, row) == 0) return 0;
    // On a tie the earlier row stays: sizes 900, 850, 850 keep the second.
    if (best.empty() || trial.size() < best.size()) best.swap(trial);
  }
  uint8_t* out = dest->Allocate(best.size() + kQnfHeaderSize);
  if (!out) return 0;
  std::memcpy(out, "QNF\0", 4);
  StoreU16(out + 4, width);
  StoreU16(out + 6, height);
  StoreU16(out + 8, stride);
  StoreU16(out + 10, bpp);
  std::memcpy(out + kQnfHeaderSize, best.data(), best.size());
  return 1;
}
