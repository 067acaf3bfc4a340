/*
 * Reads and writes HG-2 pictures, a 12-byte file header followed by a chain of frames. For
 * reading, FindFrame walks the chain by id or position and ReadFrame checks the chosen header;
 * queries stop there, while DecodeFrame goes on to unpack the two streams into a new block and
 * hand it to the image. Encode goes the other way and writes a single version 0x25 frame, after
 * cropping the image in place. The union helpers at the end merge the descriptions of several
 * frames into one.
 */
#include "graphics/image_hg2.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/shared_buffer.h"
#include "graphics/byte_reader.h"
#include "graphics/image_hg2_coder.h"

namespace {

constexpr int16_t kVersion10 = 0x10, kVersion20 = 0x20, kVersion25 = 0x25;
constexpr uint64_t kHg2FileHeader = 12, kFrameHeader = 36;
// Extension bytes counted from frame offset 36: the fields up to the
// next-frame distance, and in 0x25 the base point too.
constexpr uint32_t kExtension20 = 32, kExtension25 = 40;
// Comes to 12 + 36 + 40 = 88 bytes, the file position where the writer puts the first stream.
constexpr uint64_t kEncodedHeader = kHg2FileHeader + kFrameHeader + kExtension25;
// Chains are walked at most this many steps.
constexpr uint32_t kHg2MaxFrames = 1u << 16;

// The stream sizes come from ReadFrame, but the stream pointers are set only in DecodeFrame.
// Fields that a version does not store keep their zero defaults, such as the id in 0x10 or the
// base point in 0x20.
struct Hg2Frame {
  uint32_t width = 0, height = 0, bytes_per_pixel = 0, significant_bits = 0;
  qnHgStreams streams;
  uint64_t streams_at = 0;
  uint32_t id = 0;
  int32_t canvas_width = 0, canvas_height = 0;
  uint32_t offset_x = 0, offset_y = 0, transparency_flag = 0;
  int32_t base_x = 0, base_y = 0;
};

bool ReadVersion(const qnByteReader& file, int16_t* version) {
  if (!file.Matches(0, "HG-2", 4) || !file.I16(8, version)) return false;
  return *version == kVersion10 || *version == kVersion20 || *version == kVersion25;
}

// The header and extension of the frame at start, checked field by field.
// The streams themselves are not required to be present (queries read
// prefixes); DecodeFrame checks them.
bool ReadFrame(const qnByteReader& file, int16_t version, uint64_t start, Hg2Frame* f) {
  int16_t bits = 0, significant = 0;
  if (!file.U32(start, &f->width) || !file.U32(start + 4, &f->height) || !file.I16(start + 8, &bits) ||
      !file.I16(start + 10, &significant) || !file.U32(start + 20, &f->streams.data_packed) ||
      !file.U32(start + 24, &f->streams.data_size) || !file.U32(start + 28, &f->streams.control_packed) ||
      !file.U32(start + 32, &f->streams.control_size)) {
    return false;
  }
  if (bits != 24 && bits != 32) return false;
  // Zero means that no widening is needed. Below 4, the shift 2 * s - 8 in DecodeFrame would turn
  // negative.
  if (significant != 0 && (significant < 4 || significant > 8)) return false;
  f->bytes_per_pixel = uint32_t(bits) / 8;
  f->significant_bits = uint32_t(significant);
  // A zero height must stop here, because DecodeFrame passes height - 1 as the first row and that
  // would wrap.
  if (f->width == 0 || f->height == 0 || !ImageSizeAllowed(f->width, f->height, f->bytes_per_pixel)) return false;
  // Version 0x10 has no extension: the frame is its own canvas, and the streams follow the 36-byte
  // header directly.
  if (version == kVersion10) {
    f->canvas_width = int32_t(f->width);
    f->canvas_height = int32_t(f->height);
    f->streams_at = start + kFrameHeader;
    return true;
  }
  // The next-frame distance is read here only to require that its word is present; NextFrame reads
  // it again when it steps.
  uint32_t extension = 0, next = 0;
  if (!file.U32(start + 36, &extension) || !file.U32(start + 40, &f->id) || !file.I32(start + 44, &f->canvas_width) ||
      !file.I32(start + 48, &f->canvas_height) || !file.U32(start + 52, &f->offset_x) ||
      !file.U32(start + 56, &f->offset_y) || !file.U32(start + 60, &f->transparency_flag) ||
      !file.U32(start + 64, &next)) {
    return false;
  }
  // A longer extension is accepted and its extra bytes are skipped. For a frame at 12, an
  // extension of 40 puts the streams at 88, and one of 48 puts them at 96.
  if (extension < (version == kVersion25 ? kExtension25 : kExtension20)) return false;
  if (f->canvas_width < 0 || f->canvas_height < 0) return false;
  if (version == kVersion25 && (!file.I32(start + 68, &f->base_x) || !file.I32(start + 72, &f->base_y))) return false;
  f->streams_at = start + kFrameHeader + extension;
  return true;
}

// Steps along the chain: frame id at offset 40, distance at 64. Stops (false)
// at the end of the chain or where a distance would leave the file.
bool NextFrame(const qnByteReader& file, uint64_t* start) {
  uint32_t next = 0;
  // The distance counts from the start of the current frame, so 500 at frame 12 leads to 512. As
  // it is unsigned and not 0, the walk moves forward and cannot circle.
  if (!file.U32(*start + 64, &next) || next == 0) return false;
  *start += next;
  return file.Has(*start, kFrameHeader);
}

// Finds the frame with the id (by_index false) or at the index. Version
// 0x10 has one frame whatever the id. Only 0x25 files are read by position;
// the older ones answer index 0 alone, and with the frame whose id is 0.
bool FindFrame(const qnByteReader& file, bool by_index, uint32_t wanted, int16_t* version, Hg2Frame* f) {
  if (!ReadVersion(file, version)) return false;
  if (by_index && *version != kVersion25) {
    if (wanted != 0) return false;
    // Position 0 in an older file becomes a search for id 0, which need not be the first frame of
    // a 0x20 chain.
    by_index = false;
  }
  if (*version == kVersion10) return ReadFrame(file, *version, kHg2FileHeader, f);
  uint64_t start = kHg2FileHeader;
  for (uint32_t step = 0; step < kHg2MaxFrames; ++step) {
    uint32_t id = 0;
    if (!file.U32(start + 40, &id)) return false;
    // The first frame with a matching id wins, and the search ends there even if its header proves
    // bad. Frames passed on the way have only their id and distance read, so damage in their other
    // fields does not stop the search.
    if (by_index ? step == wanted : id == wanted) return ReadFrame(file, *version, start, f);
    if (!NextFrame(file, &start)) return false;
  }
  return false;
}

void ToInfo(const Hg2Frame& f, qnImageFrameInfo* out) {
  *out = qnImageFrameInfo{
      int32_t(f.offset_x), int32_t(f.offset_y),        int32_t(f.width), int32_t(f.height), f.canvas_width,
      f.canvas_height,     int32_t(f.bytes_per_pixel), f.base_x,         f.base_y};
}

// Decodes the frame into a new block and places it on the image; 1/0.
int DecodeFrame(qnImage* image, const qnByteReader& file, int16_t version, Hg2Frame f) {
  // Added in 64 bits, so two large 32-bit sizes cannot wrap and slip past the length check.
  const uint64_t packed = uint64_t(f.streams.data_packed) + f.streams.control_packed;
  if (!file.Has(f.streams_at, packed)) return 0;
  f.streams.data = file.data() + f.streams_at;
  // The control stream lies directly behind the packed data stream.
  f.streams.control = f.streams.data + f.streams.data_packed;
  const uint64_t row_bytes = uint64_t(f.width) * f.bytes_per_pixel;
  const uint64_t n = row_bytes * f.height;
  auto* block = static_cast<uint8_t*>(qn::AllocSharedBuffer(n));
  if (!block) return 0;
  if (!qnHgFrameDecoder::ForThisThread().Decode(
          f.streams, qnHgRows{block, row_bytes, f.width, f.bytes_per_pixel, f.height - 1, f.height})) {
    qn::ReleaseSharedBuffer(block);
    return 0;
  }
  // Widen bytes stored with fewer significant bits to the full 0..255 range.
  if (const uint32_t s = f.significant_bits; s != 0 && s != 8) {
    // The top bits are repeated in the freed low bits. With 5 significant bits, 31 becomes 248 | 7
    // = 255 and 16 becomes 128 | 4 = 132.
    for (uint64_t i = 0; i < n; ++i) block[i] = uint8_t((block[i] << (8 - s)) | (block[i] >> (2 * s - 8)));
  }
  // From here the image owns the block, so only the failure path above releases it.
  image->AdoptPixels(block, f.width, f.height, f.bytes_per_pixel, uint32_t(row_bytes), uint32_t(n));
  qnImageFrameInfo info;
  ToInfo(f, &info);
  PlaceFrame(image, info);
  // Version 0x10 stores no transparency flag, so the answer stays unknown instead of coming from
  // the zero default.
  image->transparency =
      version == kVersion10 ? kTransparencyUnknown : (f.transparency_flag ? kTransparencySome : kTransparencyNone);
  return 1;
}

}  // namespace

bool IsHg2Data(const uint8_t* data, uint32_t size) { return size >= 4 && std::memcmp(data, "HG-2", 4) == 0; }

int qnImageHg2::Decode(const qnSharedBufferRef& source, uint32_t frame_id) {
  const qnByteReader file = qnByteReader(source);
  int16_t version = 0;
  Hg2Frame f;
  if (!FindFrame(file, false, frame_id, &version, &f)) return 0;
  return DecodeFrame(this, file, version, f);
}

int qnImageHg2::DecodeByIndex(const qnSharedBufferRef& source, uint32_t index, uint32_t* out_frame_id) {
  const qnByteReader file = qnByteReader(source);
  int16_t version = 0;
  Hg2Frame f;
  if (!FindFrame(file, true, index, &version, &f)) return 0;
  // Older versions were asked for id 0, and 0x10 frames carry no id.
  if (out_frame_id) *out_frame_id = f.id;
  return DecodeFrame(this, file, version, f);
}

// Changes this image as it goes: pixels, size, offset, canvas and base point may all differ
// afterwards, even when a later step fails. A caller that needs the original must encode a copy.
int qnImageHg2::Encode(qnSharedBufferRef* dest, uint32_t frame_id, int32_t bx, int32_t by, int clear_flag) {
  if (!dest || !pixels || (bpp != 3 && bpp != 4)) return 0;
  // The full size is taken before Crop changes width and height, because it becomes the canvas.
  const int32_t full_width = int32_t(width), full_height = int32_t(height);
  offset_x = offset_y = 0;
  base_x = bx;
  base_y = by;
  qnRect keep{0, 0, full_width, full_height};
  if (crop) {
    if (!GetOpaqueBounds(&keep)) return 0;
    // Nothing visible: a 2 x 2 corner stands for the picture (never more
    // than the picture has, so 1-pixel-wide or -high pictures stay in bounds).
    if (RectIsEmpty(keep)) keep = {0, 0, std::min(2, full_width), std::min(2, full_height)};
    if (!Crop(keep)) return 0;
    // If only columns 100 to 199 and rows 50 to 79 of a 640 x 480 picture are visible, a 100 x 30
    // frame is stored with offset 100, 50 and canvas 640 x 480.
    offset_x = uint32_t(keep.left);
    offset_y = uint32_t(keep.top);
  }
  canvas_width = full_width;
  canvas_height = full_height;
  if (clear_flag) ClearTransparentRgb();
  transparency = kTransparencyUnknown;  // the crop may have removed every translucent pixel
  const uint32_t has_transparency = uint32_t(HasTransparency());

  qnHgEncodedFrame coded;
  if (!EncodeHgFrame(pixels, stride, width, height, bpp, &coded)) return 0;
  const uint64_t total = kEncodedHeader + coded.data_packed.size() + coded.control_packed.size();
  // The output is allocated after coding has succeeded, so earlier failures leave dest alone.
  uint8_t* out = dest->Allocate(total);
  if (!out) return 0;
  // Clears the fields not written below. Among them is the significant-bits word at frame offset
  // 10, where 0 tells the reader not to widen.
  std::memset(out, 0, kEncodedHeader);
  std::memcpy(out, "HG-2", 4);
  StoreU32(out + 4, uint32_t(kHg2FileHeader));
  StoreU16(out + 8, uint16_t(kVersion25));
  uint8_t* frame = out + kHg2FileHeader;
  StoreU32(frame + 0, width);
  StoreU32(frame + 4, height);
  StoreU16(frame + 8, bpp * 8);
  StoreU32(frame + 12, reserved[0]);
  StoreU32(frame + 16, reserved[1]);
  StoreU32(frame + 20, uint32_t(coded.data_packed.size()));
  StoreU32(frame + 24, coded.data_size);
  StoreU32(frame + 28, uint32_t(coded.control_packed.size()));
  StoreU32(frame + 32, coded.control_size);
  StoreU32(frame + 36, kExtension25);
  StoreU32(frame + 40, frame_id);
  StoreU32(frame + 44, uint32_t(canvas_width));
  StoreU32(frame + 48, uint32_t(canvas_height));
  StoreU32(frame + 52, offset_x);
  StoreU32(frame + 56, offset_y);
  StoreU32(frame + 60, has_transparency);
  // A zero distance ends the chain after this one frame.
  StoreU32(frame + 64, 0);
  StoreU32(frame + 68, uint32_t(base_x));
  StoreU32(frame + 72, uint32_t(base_y));
  std::memcpy(out + kEncodedHeader, coded.data_packed.data(), coded.data_packed.size());
  std::memcpy(out + kEncodedHeader + coded.data_packed.size(), coded.control_packed.data(),
              coded.control_packed.size());
  return 1;
}

int QueryHg2FrameInfo(qnImageFrameInfo* out, const qnSharedBufferRef& source, uint32_t frame_id) {
  int16_t version = 0;
  Hg2Frame f;
  if (!out || !FindFrame(qnByteReader(source), false, frame_id, &version, &f)) return 0;
  ToInfo(f, out);
  return 1;
}

void PlaceFrame(qnImage* image, const qnImageFrameInfo& frame) {
  image->canvas_width = frame.canvas_width;
  image->canvas_height = frame.canvas_height;
  image->offset_x = uint32_t(frame.offset_x);
  image->offset_y = uint32_t(frame.offset_y);
  image->base_x = frame.base_x;
  image->base_y = frame.base_y;
}

// Smallest-value fields start at INT_MAX and largest-value fields at 0, so the first frame added
// replaces them. The bytes per pixel are not merged and stay 0.
void StartFrameUnion(qnImageFrameInfo* acc) {
  *acc = qnImageFrameInfo{INT_MAX, INT_MAX, 0, 0, 0, 0, 0, INT_MAX, INT_MAX};
}

void AddToFrameUnion(qnImageFrameInfo* acc, const qnImageFrameInfo& f) {
  acc->offset_x = std::min(acc->offset_x, f.offset_x);
  acc->offset_y = std::min(acc->offset_y, f.offset_y);
  acc->base_x = std::min(acc->base_x, f.base_x);
  acc->base_y = std::min(acc->base_y, f.base_y);
  // Takes the largest size, not the furthest edge: offset 10 with width 50 and offset 30 with
  // width 100 give offset 10 and width 100, although the second frame ends at 130.
  acc->width = std::max(acc->width, f.width);
  acc->height = std::max(acc->height, f.height);
  acc->canvas_width = std::max(acc->canvas_width, f.canvas_width);
  acc->canvas_height = std::max(acc->canvas_height, f.canvas_height);
}

int QueryHg2UnionInfo(qnImageFrameInfo* out, const qnSharedBufferRef& source) {
  const qnByteReader file = qnByteReader(source);
  int16_t version = 0;
  if (!out || !ReadVersion(file, &version) || version != kVersion25) return 0;
  qnImageFrameInfo acc;
  StartFrameUnion(&acc);
  int frames = 0;
  uint64_t start = kHg2FileHeader;
  for (uint32_t step = 0; step < kHg2MaxFrames; ++step) {
    Hg2Frame f;
    // A frame with a bad header is left out, but the walk goes on as long as its distance can be
    // read.
    if (ReadFrame(file, version, start, &f)) {
      qnImageFrameInfo info;
      ToInfo(f, &info);
      AddToFrameUnion(&acc, info);
      ++frames;
    }
    if (!NextFrame(file, &start)) break;
  }
  // Without a readable frame the result would still hold the INT_MAX starting values, so out is
  // left untouched.
  if (frames == 0) return 0;
  *out = acc;
  return 1;
}
