// libjpeg reports fatal errors through a callback that must not return. It
// leaves by longjmp back into the routine that called the library, so no C++
// exception ever crosses libjpeg's C frames; those routines keep only plain
// data between setjmp and the library calls.
#include "graphics/image_jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "core/shared_buffer.h"

namespace {

struct ErrorExit {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

[[noreturn]] void LeaveOnError(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorExit*>(cinfo->err)->jump, 1); }
void NoMessage(j_common_ptr) {}

void SetUpErrors(ErrorExit* err) {
  jpeg_std_error(&err->manager);
  err->manager.error_exit = LeaveOnError;
  err->manager.output_message = NoMessage;
}

// Memory source: data that ends early ends the picture with an end-of-image marker.
void SourceNothing(j_decompress_ptr) {}
boolean SourceRefill(j_decompress_ptr cinfo) {
  static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
  cinfo->src->next_input_byte = kEnd;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}
void SourceSkip(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  size_t n = size_t(count) < cinfo->src->bytes_in_buffer ? size_t(count) : cinfo->src->bytes_in_buffer;
  cinfo->src->next_input_byte += n;
  cinfo->src->bytes_in_buffer -= n;
}

struct Reader {
  jpeg_decompress_struct cinfo;
  ErrorExit err;
  jpeg_source_mgr source;
};

// Prepares the reader; the caller has set its jump point. The struct is
// zeroed first so that destroying a reader the library never created is safe.
void OpenReader(Reader* r, const uint8_t* data, uint64_t size) {
  r->cinfo.err = &r->err.manager;
  jpeg_create_decompress(&r->cinfo);
  r->source.init_source = SourceNothing;
  r->source.fill_input_buffer = SourceRefill;
  r->source.skip_input_data = SourceSkip;
  r->source.resync_to_restart = jpeg_resync_to_restart;
  r->source.term_source = SourceNothing;
  r->source.next_input_byte = data;
  r->source.bytes_in_buffer = size_t(size);
  r->cinfo.src = &r->source;
}

bool HasJfifMark(const uint8_t* data, uint64_t size) {
  return data && size >= 11 && std::memcmp(data + 6, "JFIF", 4) == 0;
}

// jpeg_read_header's answer, or -1 when the library fails.
int ReadHeaderOnly(const uint8_t* data, uint64_t size, bool require_image, uint32_t* w, uint32_t* h) {
  Reader r;
  std::memset(&r, 0, sizeof r);
  SetUpErrors(&r.err);
  if (setjmp(r.err.jump)) {
    jpeg_destroy_decompress(&r.cinfo);
    return -1;
  }
  OpenReader(&r, data, size);
  int result = jpeg_read_header(&r.cinfo, require_image ? TRUE : FALSE);
  *w = r.cinfo.image_width;
  *h = r.cinfo.image_height;
  jpeg_destroy_decompress(&r.cinfo);
  return result;
}

// Memory destination: fixed capacity; running out is a fatal error.
struct Writer {
  jpeg_compress_struct cinfo;
  ErrorExit err;
  jpeg_destination_mgr dest;
};
void DestNothing(j_compress_ptr) {}
boolean DestFull(j_compress_ptr cinfo) {
  cinfo->err->msg_code = 37;  // the library's "buffer too small" error
  cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
  return FALSE;
}

}  // namespace

bool IsJpegData(const uint8_t* data, uint32_t size) {
  uint32_t w = 0, h = 0;
  return HasJfifMark(data, size) && ReadHeaderOnly(data, size, true, &w, &h) == JPEG_HEADER_OK;
}

int QueryJpegInfo(const qnSharedBufferRef& source, qnImageFrameInfo* out) {
  uint32_t w = 0, h = 0;
  if (!out || !HasJfifMark(source.data, source.size)) return 0;
  int result = ReadHeaderOnly(source.data, source.size, false, &w, &h);
  if (result != JPEG_HEADER_OK && result != JPEG_HEADER_TABLES_ONLY) return 0;
  // Tables without a frame (also what a cut-off header reads as) describe no picture.
  if (w == 0 || h == 0) return 0;
  *out = qnImageFrameInfo{0, 0, int32_t(w), int32_t(h), int32_t(w), int32_t(h), 3, 0, 0};
  return 1;
}

uint8_t* DecodeJpegBlock(const uint8_t* data, uint64_t size, const qnJpegLayout& want, qnJpegLayout* got) {
  if (!got || (want.bytes_per_pixel != 3 && want.bytes_per_pixel != 4)) return nullptr;
  // Every JPEG the engine reads, a file or the picture inside an HG-3 frame,
  // passes the same byte tests first.
  if (!HasJfifMark(data, size)) return nullptr;
  Reader r;
  std::memset(&r, 0, sizeof r);
  SetUpErrors(&r.err);
  uint8_t* volatile block = nullptr;
  uint8_t* volatile spare_row = nullptr;
  if (setjmp(r.err.jump)) {
    jpeg_destroy_decompress(&r.cinfo);
    qn::ReleaseSharedBuffer(block);
    qn::ReleaseSharedBuffer(spare_row);
    return nullptr;
  }
  OpenReader(&r, data, size);
  if (jpeg_read_header(&r.cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&r.cinfo);
    return nullptr;
  }
  // Ask for B, G, R (and an opaque fourth byte) whatever the file holds: grey
  // is widened, and files that cannot give that, such as CMYK, are refused
  // rather than written past the rows.
  const uint32_t bpp = want.bytes_per_pixel;
  r.cinfo.out_color_space = bpp == 4 ? JCS_EXT_BGRX : JCS_EXT_BGR;
  jpeg_calc_output_dimensions(&r.cinfo);
  const uint32_t picture_w = r.cinfo.output_width, picture_h = r.cinfo.output_height;
  const uint32_t w = want.width ? want.width : picture_w, h = want.height ? want.height : picture_h;
  if (uint32_t(r.cinfo.output_components) != bpp || w == 0 || h == 0 || picture_w < w || picture_h < h ||
      !ImageSizeAllowed(picture_w, picture_h, bpp)) {
    jpeg_destroy_decompress(&r.cinfo);
    return nullptr;
  }
  const uint64_t stride = want.stride ? want.stride : ImageStride(w, bpp);
  const uint64_t row_bytes = uint64_t(w) * bpp;
  block = static_cast<uint8_t*>(qn::AllocSharedBuffer(stride * h));
  // A picture wider than the rows wanted is read through a row of its own width.
  if (picture_w > w) spare_row = static_cast<uint8_t*>(qn::AllocSharedBuffer(uint64_t(picture_w) * bpp));
  if (!block || (picture_w > w && !spare_row)) {
    jpeg_destroy_decompress(&r.cinfo);
    qn::ReleaseSharedBuffer(block);
    qn::ReleaseSharedBuffer(spare_row);
    return nullptr;
  }
  jpeg_start_decompress(&r.cinfo);
  while (r.cinfo.output_scanline < h) {
    uint8_t* row = block + uint64_t(r.cinfo.output_scanline) * stride;
    JSAMPROW rows[1] = {spare_row ? spare_row : row};
    if (jpeg_read_scanlines(&r.cinfo, rows, 1) != 1) break;
    if (spare_row) std::memcpy(row, spare_row, row_bytes);
    std::memset(row + row_bytes, 0, stride - row_bytes);
  }
  const bool complete = r.cinfo.output_scanline >= h;
  // Rows below the wanted ones are not read; the library is left without finishing.
  if (complete && r.cinfo.output_scanline == picture_h) jpeg_finish_decompress(&r.cinfo);
  jpeg_destroy_decompress(&r.cinfo);
  qn::ReleaseSharedBuffer(spare_row);
  if (!complete) {
    qn::ReleaseSharedBuffer(block);
    return nullptr;
  }
  *got = qnJpegLayout{w, h, bpp, stride};
  return block;
}

int DecodeJpegPixels(const uint8_t* data, uint64_t size, qnImage* image) {
  qnJpegLayout got;
  uint8_t* block = image ? DecodeJpegBlock(data, size, qnJpegLayout{0, 0, 3, 0}, &got) : nullptr;
  if (!block) return 0;
  image->AdoptPixels(block, got.width, got.height, 3, uint32_t(got.stride), uint32_t(got.stride * got.height));
  image->canvas_width = int32_t(got.width);
  image->canvas_height = int32_t(got.height);
  image->offset_x = image->offset_y = 0;
  image->base_x = image->base_y = 0;
  return 1;
}

int qnImageJpeg::Decode(const qnSharedBufferRef& source, uint32_t) {
  return DecodeJpegPixels(source.data, source.size, this);
}

int qnImageJpeg::Encode(qnSharedBufferRef* dest, uint32_t, int32_t, int32_t, int) {
  if (!dest || !pixels || bpp != 3 || width == 0 || height == 0) return 0;
  const uint64_t row_bytes = uint64_t(width) * 3;
  const uint64_t capacity = std::max<uint64_t>(uint64_t(stride) * height, 8192);
  if (capacity > qn::kSharedBufferMaxSize) return 0;
  auto* out = static_cast<uint8_t*>(qn::AllocSharedBuffer(capacity));
  auto* row = static_cast<uint8_t*>(qn::AllocSharedBuffer(row_bytes));
  if (!out || !row) {
    qn::ReleaseSharedBuffer(out);
    qn::ReleaseSharedBuffer(row);
    return 0;
  }
  Writer wr;
  std::memset(&wr, 0, sizeof wr);
  SetUpErrors(&wr.err);
  if (setjmp(wr.err.jump)) {
    jpeg_destroy_compress(&wr.cinfo);
    qn::ReleaseSharedBuffer(out);
    qn::ReleaseSharedBuffer(row);
    return 0;
  }
  wr.cinfo.err = &wr.err.manager;
  jpeg_create_compress(&wr.cinfo);
  wr.dest.init_destination = DestNothing;
  wr.dest.empty_output_buffer = DestFull;
  wr.dest.term_destination = DestNothing;
  wr.dest.next_output_byte = out;
  wr.dest.free_in_buffer = size_t(capacity);
  wr.cinfo.dest = &wr.dest;
  wr.cinfo.image_width = width;
  wr.cinfo.image_height = height;
  wr.cinfo.input_components = 3;
  wr.cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&wr.cinfo);
  jpeg_set_quality(&wr.cinfo, quality, TRUE);
  wr.cinfo.optimize_coding = FALSE;
  jpeg_start_compress(&wr.cinfo, TRUE);
  while (wr.cinfo.next_scanline < height) {
    const uint8_t* src = pixels + uint64_t(wr.cinfo.next_scanline) * stride;
    for (uint32_t x = 0; x < width; ++x) {
      row[3 * x] = src[3 * x + 2];
      row[3 * x + 1] = src[3 * x + 1];
      row[3 * x + 2] = src[3 * x];
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&wr.cinfo, rows, 1);
  }
  jpeg_finish_compress(&wr.cinfo);
  const uint64_t written = capacity - wr.dest.free_in_buffer;
  jpeg_destroy_compress(&wr.cinfo);
  qn::ReleaseSharedBuffer(row);
  dest->Release();
  dest->not_owned = 0;
  dest->data = out;
  dest->size = uint32_t(written);
  dest->capacity = uint32_t(capacity);
  return 1;
}
