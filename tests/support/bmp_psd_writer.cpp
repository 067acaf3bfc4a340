/*
 * Encodes raw pixels as bitmap, PSD or JPEG files in memory. The first two are laid out byte by
 * byte here, with PSD rows optionally packed one at a time, while libjpeg does the JPEG coding.
 * The options also produce unusual files, such as packed runs that pass the row's end or a JFIF
 * header on a four-component picture.
 */
#include "tests/support/bmp_psd_writer.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

#include "authoring/hg_picture_writer.h"

namespace qvrtest {
namespace {

void AppendBE16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
void AppendBE32(std::vector<uint8_t>& out, uint32_t v) {
  AppendBE16(out, v >> 16);
  AppendBE16(out, v & 0xFFFF);
}

// PackBits: runs of three or more equal bytes repeat, the rest are literals.
std::vector<uint8_t> PackRow(const uint8_t* row, uint32_t w, const PsdOptions& o) {
  std::vector<uint8_t> out;
  if (o.noop_headers) out.push_back(128);
  for (uint32_t x = 0; x < w;) {
    uint32_t run = 1;
    while (x + run < w && run < 128 && row[x + run] == row[x]) ++run;
    const bool last = x + run >= w;
    if (run >= 3 || (last && o.overrun)) {
      const uint32_t count = run + (last && o.overrun ? 2 : 0);
      // A repeat header is 257 less the count: 7 7 7 gives 254, or 252 with the overrun, which
      // makes the count 5.
      out.push_back(uint8_t(257 - count));
      out.push_back(row[x]);
      x += run;
      continue;
    }
    uint32_t n = 0;
    while (x + n < w && n < 128) {
      // Stops the literals where a run of three begins. That cannot happen at n = 0, since such a
      // run was taken above, so n - 1 never goes below zero. The row 1 2 5 5 5 packs as 1, 1, 2,
      // then 254, 5.
      if (x + n + 2 < w && row[x + n] == row[x + n + 1] && row[x + n] == row[x + n + 2]) break;
      ++n;
    }
    out.push_back(uint8_t(n - 1));
    out.insert(out.end(), row + x, row + x + n);
    x += n;
  }
  return out;
}

}  // namespace

std::vector<uint8_t> WriteBmp(const std::vector<uint8_t>& bgra, uint32_t w, uint32_t h, uint32_t bits,
                              uint32_t header_size, bool top_down) {
  const uint32_t bpp = bits / 8;
  // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits take 9 bytes, stored as 12.
  const uint32_t file_row = (w * bpp + 3) / 4 * 4;
  const uint32_t offset = 14 + header_size;
  std::vector<uint8_t> out(offset, 0);
  out[0] = 'B', out[1] = 'M';
  qvrauthor::PutU32(out, 2, offset + file_row * h);
  qvrauthor::PutU32(out, 10, offset);
  qvrauthor::PutU32(out, 14, header_size);
  // The 12-byte header keeps width and height in 16 bits, the longer one in 32.
  if (header_size == 12) {
    qvrauthor::PutU16(out, 18, w);
    qvrauthor::PutU16(out, 20, h);
    qvrauthor::PutU16(out, 22, 1);
    qvrauthor::PutU16(out, 24, bits);
  } else {
    qvrauthor::PutU32(out, 18, w);
    qvrauthor::PutU32(out, 22, top_down ? uint32_t(-int32_t(h)) : h);
    qvrauthor::PutU16(out, 26, 1);
    qvrauthor::PutU16(out, 28, bits);
    qvrauthor::PutU32(out, 34, file_row * h);
  }
  for (uint32_t i = 0; i < h; ++i) {
    // Bottom-up files start with the last picture row: with h = 3, i = 0 reads row 2.
    const uint32_t y = top_down ? i : h - 1 - i;
    const uint8_t* src = bgra.data() + uint64_t(y) * w * bpp;
    out.insert(out.end(), src, src + w * bpp);
    out.resize(out.size() + (file_row - w * bpp), 0);
  }
  return out;
}

std::vector<uint8_t> WritePsd(const std::vector<uint8_t>& bgra, uint32_t w, uint32_t h, const PsdOptions& o) {
  std::vector<uint8_t> out = {'8', 'B', 'P', 'S'};
  AppendBE16(out, 1);
  out.resize(out.size() + 6, 0);
  AppendBE16(out, o.channels);
  AppendBE32(out, h);
  AppendBE32(out, w);
  AppendBE16(out, 8);
  AppendBE16(out, o.mode);
  // Three zero lengths leave the colour data, resources and layers empty, so the merged picture
  // follows directly.
  for (int section = 0; section < 3; ++section) AppendBE32(out, 0);
  AppendBE16(out, o.compression);
  // Channel order in the file: red, green, blue, alpha.
  static const int kByte[4] = {2, 1, 0, 3};
  std::vector<std::vector<uint8_t>> planes(o.channels, std::vector<uint8_t>(uint64_t(w) * h));
  for (uint32_t c = 0; c < o.channels; ++c) {
    // The source has four bytes per pixel even when three channels are written, and kByte allows
    // no more than four channels.
    for (uint64_t i = 0; i < uint64_t(w) * h; ++i) planes[c][i] = bgra[4 * i + kByte[c]];
  }
  if (o.compression == 0) {
    for (auto& p : planes) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  std::vector<std::vector<uint8_t>> rows;
  for (auto& p : planes) {
    for (uint32_t y = 0; y < h; ++y) rows.push_back(PackRow(p.data() + uint64_t(y) * w, w, o));
  }
  // The packed sizes of all rows of all planes come before any row data: 3 channels of 2 rows give
  // six 16-bit counts.
  for (auto& r : rows) AppendBE16(out, uint32_t(r.size()));
  for (auto& r : rows) out.insert(out.end(), r.begin(), r.end());
  return out;
}

std::vector<uint8_t> WriteJpeg(const std::vector<uint8_t>& bgr, uint32_t w, uint32_t h, JpegKind kind) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long mem_size = 0;
  jpeg_mem_dest(&cinfo, &mem, &mem_size);
  cinfo.image_width = w;
  cinfo.image_height = h;
  const int components = kind == JpegKind::kGray ? 1 : kind == JpegKind::kCmykWithJfif ? 4 : 3;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  // The defaults depend on in_color_space, so it is set first; the changes below must follow or
  // they would be overwritten.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  if (kind == JpegKind::kCmykWithJfif) {
    // This call clears write_JFIF_header, so the flag is set after it.
    jpeg_set_colorspace(&cinfo, JCS_CMYK);
    cinfo.write_JFIF_header = TRUE;  // claims JFIF although it holds four components
  }
  if (kind == JpegKind::kNoJfif) cinfo.write_JFIF_header = FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(uint64_t(w) * components);
  while (cinfo.next_scanline < h) {
    const uint8_t* src = bgr.data() + uint64_t(cinfo.next_scanline) * w * 3;
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t b = src[3 * x], g = src[3 * x + 1], r = src[3 * x + 2];
      if (components == 1) {
        // Gray takes the green byte alone, without weighing the three colours.
        row[x] = g;
      } else if (components == 4) {
        // Each ink is the colour's complement and black stays 0: red 200 becomes cyan 55.
        row[4 * x] = uint8_t(255 - r), row[4 * x + 1] = uint8_t(255 - g), row[4 * x + 2] = uint8_t(255 - b),
                row[4 * x + 3] = 0;
      } else {
        row[3 * x] = r, row[3 * x + 1] = g, row[3 * x + 2] = b;
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // Copied only after jpeg_finish_compress, which flushes the last bytes and sets the final `mem`
  // and `mem_size`.
  std::vector<uint8_t> out(mem, mem + mem_size);
  jpeg_destroy_compress(&cinfo);
  // libjpeg allocated this buffer with malloc and leaves it to the caller; jpeg_destroy_compress
  // does not release it.
  std::free(mem);
  return out;
}

}  // namespace qvrtest
