/*
 * Reads HG-3 files, in which a chain of frame records each carries its own chain of named chunks.
 * A request first finds its record by id or by position, then reads the "stdinfo" chunk for size,
 * depth and placement. Decoding goes on to collect the record's chunks and builds one pixel block,
 * either from a JPEG chunk with an optional alpha plane or from numbered stripes counted from the
 * bottom of the picture. The finished block is handed to the image, and the remaining extras are
 * read after that. The query functions stop after the "stdinfo" step and decode no pixels. Chain
 * links and chunk extents come from the file and are bounds-checked before their bytes are used.
 */
#include "graphics/image_hg3.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/shared_buffer.h"
#include "core/util_number.h"
#include "core/zlib_buffer.h"
#include "graphics/byte_reader.h"
#include "graphics/image_hg2.h"
#include "graphics/image_hg2_coder.h"
#include "graphics/image_jpeg.h"

namespace {

// The value 12 is both the size the file header must state and the offset of the first record. A
// record header holds the distance to the next record and the frame id; a chunk header holds an
// 8-byte name, the distance to the next chunk and the data size.
constexpr uint64_t kHg3FileHeader = 12, kRecordHeader = 8, kChunkHeader = 16;
constexpr uint32_t kStdInfoSize = 40, kStripeHeader = 24;
// Chains are walked at most this many steps.
constexpr uint32_t kHg3MaxFrames = 1u << 16, kMaxChunks = 1u << 16;

struct Chunk {
  char name[8] = {};
  // Counted from the start of the file, not from the record or the chunk header.
  uint64_t data_at = 0;
  uint32_t size = 0;
};

// Compares a stored 8-byte name, which need not end in NUL, with a text.
bool NameIs(const char (&name)[8], const char* want) {
  size_t n = std::strlen(want);
  if (n > 8 || std::memcmp(name, want, n) != 0) return false;
  // A shorter name must end right after the match, so "img_al" does not accept a chunk whose name
  // merely begins that way. Bytes after the NUL are ignored.
  return n == 8 || name[n] == '\0';
}

// "img" and four decimal digits: the stripe's number.
bool StripeNumber(const char (&name)[8], uint32_t* number) {
  // "img0012" gives 12. Exactly four digits and a NUL are required, so the number is at most 9999,
  // which also bounds the stripe table that DecodeRecord sizes from it.
  if (std::memcmp(name, "img", 3) != 0 || name[7] != '\0') return false;
  uint32_t v = 0;
  for (int i = 3; i < 7; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    v = v * 10 + uint32_t(name[i] - '0');
  }
  *number = v;
  return true;
}

// Calls visit(chunk) in chain order until it returns false; the walk moves
// strictly forward. False when a chunk's header or data (or the next
// distance) leaves the file: the frame is damaged.
template <typename Visit>
bool WalkChunks(const qnByteReader& file, uint64_t at, Visit&& visit) {
  for (uint32_t step = 0; step < kMaxChunks; ++step) {
    const uint8_t* header = file.At(at, kChunkHeader);
    if (!header) return false;
    Chunk c;
    uint32_t next = 0;
    std::memcpy(c.name, header, 8);
    // Both reads lie inside the 16 header bytes obtained above, so their results need no check.
    file.U32(at + 8, &next);
    file.U32(at + 12, &c.size);
    c.data_at = at + kChunkHeader;
    // The extent is checked before the visitor runs, so visitors may use the chunk's data without
    // testing it again.
    if (!file.Has(c.data_at, c.size)) return false;
    // A visitor that stops early counts as success, and damage further along the chain then goes
    // unnoticed. The distance runs from this chunk's header, not from the end of its data, and
    // zero marks the last chunk.
    if (!visit(c) || next == 0) return true;
    at += next;
  }
  // A chain still going after kMaxChunks steps is treated as damaged.
  return false;
}

bool HasHg3Header(const qnByteReader& file) {
  uint32_t header_size = 0;
  return file.Matches(0, "HG-3", 4) && file.U32(4, &header_size) && header_size == kHg3FileHeader;
}

// The frame record with the id (or at the index); its offset and id.
bool FindRecord(const qnByteReader& file, bool by_index, uint32_t wanted, uint64_t* record, uint32_t* id) {
  if (!HasHg3Header(file)) return false;
  uint64_t at = kHg3FileHeader;
  for (uint32_t step = 0; step < kHg3MaxFrames; ++step) {
    uint32_t next = 0, frame_id = 0;
    if (!file.U32(at, &next) || !file.U32(at + 4, &frame_id)) return false;
    // By index the step count decides; by id the first record carrying that id wins, so later
    // duplicates can be reached only by index.
    if (by_index ? step == wanted : frame_id == wanted) {
      *record = at;
      *id = frame_id;
      return true;
    }
    // The chain ended before the wanted record, as with an index equal to or above the number of
    // frames.
    if (next == 0) return false;
    at += next;
  }
  return false;
}

struct StdInfo {
  uint32_t width = 0, height = 0, bytes_per_pixel = 0;
  uint32_t offset_x = 0, offset_y = 0;
  int32_t canvas_width = 0, canvas_height = 0;
  // Only zero or nonzero matters; DecodeRecord turns it into the image's transparency setting.
  uint32_t transparency_flag = 0;
  int32_t base_x = 0, base_y = 0;
};

bool ReadStdInfo(const qnByteReader& file, uint64_t record, StdInfo* s) {
  uint32_t size = 0;
  const uint8_t* p = FindHg3Chunk(file, record + kRecordHeader, "stdinfo", &size);
  if (!p || size < kStdInfoSize) return false;
  // The chunk has at least 40 bytes, so all fixed-offset reads below fit and go unchecked. A
  // longer chunk is accepted and its extra bytes are ignored.
  const qnByteReader info(p, size);
  int16_t bits = 0;
  info.U32(0, &s->width);
  info.U32(4, &s->height);
  info.I16(8, &bits);
  info.U32(12, &s->offset_x);
  info.U32(16, &s->offset_y);
  info.I32(20, &s->canvas_width);
  info.I32(24, &s->canvas_height);
  info.U32(28, &s->transparency_flag);
  info.I32(32, &s->base_x);
  info.I32(36, &s->base_y);
  if (bits != 24 && bits != 32) return false;
  s->bytes_per_pixel = uint32_t(bits) / 8;
  // Sizes are refused here, before any caller multiplies them or allocates a block from them.
  if (s->width == 0 || s->height == 0 || !ImageSizeAllowed(s->width, s->height, s->bytes_per_pixel)) return false;
  return s->canvas_width >= 0 && s->canvas_height >= 0;
}

qnImageFrameInfo ToInfo(const StdInfo& s) {
  return qnImageFrameInfo{
      int32_t(s.offset_x), int32_t(s.offset_y),        int32_t(s.width), int32_t(s.height), s.canvas_width,
      s.canvas_height,     int32_t(s.bytes_per_pixel), s.base_x,         s.base_y};
}

// The chunks a picture is made from, found in one walk (first match of each name).
struct PictureChunks {
  // These point into DecodeRecord's chunk vector, which must not grow while they are in use.
  const Chunk* jpeg = nullptr;
  const Chunk* alpha = nullptr;
  std::vector<const Chunk*> stripes;  // by number; null where absent
};

// Writes the alpha plane of an "img_al" chunk into a 32-bit block. A stream
// that does not hold at least one byte per pixel leaves the alpha as it is.
void ApplyAlpha(const qnByteReader& file, const Chunk& c, const StdInfo& s, uint8_t* block) {
  const qnByteReader al = file.Sub(c.data_at, c.size);
  uint32_t packed = 0, size = 0;
  if (!al.U32(0, &packed) || !al.U32(4, &size) || !al.Has(8, packed)) return;
  const uint64_t pixels = uint64_t(s.width) * s.height;
  // Surplus bytes up to 4096 are tolerated and ignored, and the cap keeps a stated size from
  // forcing a huge allocation. A 100 x 50 picture accepts sizes from 5000 to 9096.
  if (size < pixels || size > pixels + 4096) return;
  std::vector<uint8_t> alpha(size);
  // Inflating into a separate buffer means a bad stream leaves the block's alpha untouched instead
  // of half replaced.
  if (InflateBuffer(alpha.data(), size, al.data() + 8, packed) != int64_t(size)) return;
  // Alpha bytes follow the block's own row order, unlike the stripes, which count rows from the
  // bottom.
  for (uint64_t i = 0; i < pixels; ++i) block[4 * i + 3] = alpha[i];
}

uint8_t* DecodeJpegFrame(const qnByteReader& file, const PictureChunks& pc, const StdInfo& s) {
  const uint32_t bpp = s.bytes_per_pixel;
  qnJpegLayout got;
  // The requested layout has rows without padding, the same row size DecodeRecord later gives to
  // AdoptPixels.
  uint8_t* block = DecodeJpegBlock(file.data() + pc.jpeg->data_at, pc.jpeg->size,
                                   qnJpegLayout{s.width, s.height, bpp, uint64_t(s.width) * bpp}, &got);
  if (block && bpp == 4 && pc.alpha) ApplyAlpha(file, *pc.alpha, s, block);
  return block;
}

// One stripe's header and streams; rows count from the bottom of the picture.
struct Stripe {
  uint32_t y = 0, count = 0;
  qnHgStreams streams;
};

bool ReadStripe(const qnByteReader& file, const Chunk& c, const StdInfo& s, Stripe* out) {
  const qnByteReader stripe = file.Sub(c.data_at, c.size);
  uint32_t data_packed = 0, control_packed = 0;
  qnHgStreams& streams = out->streams;
  // The header is six 32-bit values: first row, row count, then packed and inflated size for the
  // data stream and again for the control stream. The packed sizes are added in 64 bits so that a
  // large pair cannot wrap and pass the check.
  if (!stripe.U32(0, &out->y) || !stripe.U32(4, &out->count) || !stripe.U32(8, &data_packed) ||
      !stripe.U32(12, &streams.data_size) || !stripe.U32(16, &control_packed) ||
      !stripe.U32(20, &streams.control_size) || !stripe.Has(kStripeHeader, uint64_t(data_packed) + control_packed)) {
    return false;
  }
  // The 64-bit sum matters here too: y = 0xFFFFFFFF with a count of 1 would wrap to 0 in 32 bits.
  // DecodeStripes relies on this range when it marks rows and works out block positions.
  if (out->count < 1 || uint64_t(out->y) + out->count > s.height) return false;
  streams.data = stripe.data() + kStripeHeader;
  streams.data_packed = data_packed;
  // The control stream starts right where the packed data stream ends.
  streams.control = streams.data + data_packed;
  streams.control_packed = control_packed;
  return true;
}

uint8_t* DecodeStripes(const qnByteReader& file, const PictureChunks& pc, const StdInfo& s) {
  std::vector<Stripe> stripes;
  for (const Chunk* c : pc.stripes) {
    if (!c) break;  // stripes end at the first missing number
    // One damaged stripe fails the whole picture. All headers are read before the block is
    // allocated, so nothing has to be released here.
    if (!ReadStripe(file, *c, s, &stripes.emplace_back())) return nullptr;
  }
  const uint64_t row_bytes = uint64_t(s.width) * s.bytes_per_pixel;
  const uint64_t n = row_bytes * s.height;
  auto* block = static_cast<uint8_t*>(qn::AllocSharedBuffer(n));
  if (!block) return nullptr;
  // Rows no stripe covers stay black and transparent; the others are written
  // whole by their stripes.
  std::vector<bool> covered(s.height, false);
  for (const Stripe& st : stripes) std::fill_n(covered.begin() + st.y, st.count, true);
  for (uint32_t y = 0; y < s.height; ++y) {
    // Stripe row 0 is the bottom row, so in a picture 100 rows high y = 0 clears block row 99.
    // Without any stripes every row is cleared.
    if (!covered[y]) std::memset(block + uint64_t(s.height - 1 - y) * row_bytes, 0, row_bytes);
  }
  qnHgFrameDecoder& decoder = qnHgFrameDecoder::ForThisThread();
  for (const Stripe& st : stripes) {
    // Decoding runs upwards from the stripe's lowest row. With a height of 100, y = 20 and count =
    // 10, first_row is 79 and the rows written are 79 up to 70.
    if (!decoder.Decode(st.streams,
                        qnHgRows{block, row_bytes, s.width, s.bytes_per_pixel, s.height - 1 - st.y, st.count})) {
      // The block belongs to this function until it is returned, so a failed stripe has to release
      // it.
      qn::ReleaseSharedBuffer(block);
      return nullptr;
    }
  }
  return block;
}

void ReadExtras(const qnByteReader& file, uint64_t first_chunk, qnImage* image) {
  // The walk's result can be ignored because DecodeRecord has already walked the same chain to its
  // end.
  WalkChunks(file, first_chunk, [&](const Chunk& c) {
    const qnByteReader data = file.Sub(c.data_at, c.size);
    if (std::memcmp(c.name, "ats", 3) == 0) {
      // The id is the number in the rest of the 8-byte name.
      char text[6] = {};
      // Five name bytes go into a six-byte zeroed array, so the text ends in NUL even when the
      // name fills all eight bytes.
      std::memcpy(text, c.name + 3, 5);
      int32_t id = 0;
      // A chunk that is too short or whose name does not end in a number is skipped and does not
      // fail the picture.
      if (c.size >= sizeof(qnAtsRecord) && qn::ParseInteger(nullptr, text, &id)) {
        qnAtsRecord record;
        for (int i = 0; i < 5; ++i) data.I32(4 * i, &record.v[i]);
        image->SetAtsRecord(uint16_t(id), record);
      }
    } else if (NameIs(c.name, "cptype")) {
      data.U32(0, &image->cptype);
    }
    return true;
  });
}

int DecodeRecord(qnImage* image, const qnByteReader& file, uint64_t record) {
  StdInfo s;
  if (!ReadStdInfo(file, record, &s)) return 0;
  const uint64_t first_chunk = record + kRecordHeader;
  std::vector<Chunk> chunks;
  // All chunks are copied before any pointer to them is taken, since push_back may move the
  // elements. ReadStdInfo stops at its own chunk, so this is the first walk that proves the entire
  // chain sound.
  const bool whole = WalkChunks(file, first_chunk, [&](const Chunk& c) {
    chunks.push_back(c);
    return true;
  });
  if (!whole) return 0;
  PictureChunks pc;
  for (const Chunk& c : chunks) {
    if (!pc.jpeg && NameIs(c.name, "img_jpg")) pc.jpeg = &c;
    if (!pc.alpha && NameIs(c.name, "img_al")) pc.alpha = &c;
    uint32_t number = 0;
    if (StripeNumber(c.name, &number)) {
      // Numbers may arrive in any order, and gaps stay null. With stripes 0, 1 and 3 present, slot
      // 2 is null and DecodeStripes uses only 0 and 1.
      if (pc.stripes.size() <= number) pc.stripes.resize(number + 1, nullptr);
      if (!pc.stripes[number]) pc.stripes[number] = &c;
    }
  }
  // A JPEG chunk takes precedence, and stripes in the same record are then not looked at.
  uint8_t* block = pc.jpeg ? DecodeJpegFrame(file, pc, s) : DecodeStripes(file, pc, s);
  // Every failure returns before this point, so the image is changed only once a complete block
  // exists.
  if (!block) return 0;
  const uint64_t row_bytes = uint64_t(s.width) * s.bytes_per_pixel;
  image->AdoptPixels(block, s.width, s.height, s.bytes_per_pixel, uint32_t(row_bytes), uint32_t(row_bytes * s.height));
  PlaceFrame(image, ToInfo(s));
  image->transparency = s.transparency_flag ? kTransparencySome : kTransparencyNone;
  ReadExtras(file, first_chunk, image);
  return 1;
}

bool RecordInfo(const qnByteReader& file, uint64_t record, qnImageFrameInfo* out) {
  StdInfo s;
  if (!ReadStdInfo(file, record, &s)) return false;
  *out = ToInfo(s);
  return true;
}

}  // namespace

// Tests the four magic bytes alone; HasHg3Header also requires the stated header size.
bool IsHg3Data(const uint8_t* data, uint32_t size) { return size >= 4 && std::memcmp(data, "HG-3", 4) == 0; }

const uint8_t* FindHg3Chunk(const qnByteReader& file, uint64_t first_chunk, const char* name, uint32_t* size) {
  const uint8_t* found = nullptr;
  // The returned pointer borrows the file's bytes. When the name is absent, or the chain breaks
  // before it is reached, the result is null and *size is left as it was.
  WalkChunks(file, first_chunk, [&](const Chunk& c) {
    if (!NameIs(c.name, name)) return true;
    found = file.data() + c.data_at;
    if (size) *size = c.size;
    return false;
  });
  return found;
}

int qnImageHg3::Decode(const qnSharedBufferRef& source, uint32_t frame_id) {
  const qnByteReader file = qnByteReader(source);
  uint64_t record = 0;
  uint32_t id = 0;
  if (!FindRecord(file, false, frame_id, &record, &id)) return 0;
  return DecodeRecord(this, file, record);
}

int qnImageHg3::DecodeByIndex(const qnSharedBufferRef& source, uint32_t index, uint32_t* out_frame_id) {
  const qnByteReader file = qnByteReader(source);
  uint64_t record = 0;
  uint32_t id = 0;
  // The record reached is the one decoded, also when an earlier one has the same id.
  if (!FindRecord(file, true, index, &record, &id) || !DecodeRecord(this, file, record)) return 0;
  // The id is reported only after a successful decode, so a failed call leaves the caller's
  // variable alone.
  if (out_frame_id) *out_frame_id = id;
  return 1;
}

int QueryHg3FrameInfo(qnImageFrameInfo* out, const qnSharedBufferRef& source, uint32_t frame_id) {
  const qnByteReader file = qnByteReader(source);
  uint64_t record = 0;
  uint32_t id = 0;
  // RecordInfo writes to out only after the whole "stdinfo" chunk has passed its checks, so a
  // failed query leaves it unchanged.
  return out && FindRecord(file, false, frame_id, &record, &id) && RecordInfo(file, record, out) ? 1 : 0;
}

int QueryHg3UnionInfo(qnImageFrameInfo* out, const qnSharedBufferRef& source) {
  const qnByteReader file = qnByteReader(source);
  if (!out || !HasHg3Header(file)) return 0;
  qnImageFrameInfo acc;
  StartFrameUnion(&acc);
  int frames = 0;
  uint64_t at = kHg3FileHeader;
  for (uint32_t step = 0; step < kHg3MaxFrames; ++step) {
    qnImageFrameInfo info;
    // A record whose "stdinfo" cannot be used is left out of the union, and the walk goes on to
    // the next one.
    if (file.Has(at, kRecordHeader) && RecordInfo(file, at, &info)) {
      AddToFrameUnion(&acc, info);
      ++frames;
    }
    uint32_t next = 0;
    // A broken or finished chain ends the walk, and the frames gathered so far still count.
    if (!file.U32(at, &next) || next == 0) break;
    at += next;
  }
  // With no usable frame the accumulator holds only its starting state, so out is not written.
  if (frames == 0) return 0;
  *out = acc;
  return 1;
}
