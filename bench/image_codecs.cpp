// Picture decoding and encoding against references measured in the same run:
// HG-3 stripes against zlib inflating the same streams and libpng decoding
// the same pixels; HG-3 JPEG frames with alpha against plain libjpeg; QNLZ
// encoding per row and as the QNF writer runs it, and decoding.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_scale.h"
#include "core/shared_buffer.h"
#include "graphics/image_hg2.h"
#include "graphics/image_hg3.h"
#include "graphics/image_jpeg.h"
#include "graphics/image_qnf.h"
#include "graphics/qnlz.h"

namespace {

// 1280 x 720 measured; a smoke run of the sanitizer build uses a small picture.
const uint32_t kWidth = uint32_t(qvrbench::Scaled(1280, 64)), kHeight = uint32_t(qvrbench::Scaled(720, 36));

// The values serve as benchmark arguments and as indices into the two-element caches in Striped
// and BM_LibpngDecodeSamePixels, so a third kind needs larger arrays there.
enum Kind { kSmooth = 0, kNoise = 1 };

// The seed is fixed, so each call with the same kind and bpp gives the same bytes and the
// benchmarks compare like with like. bpp is at most 4: a higher channel would make the unsigned 3
// - c wrap.
std::vector<uint8_t> MakePixels(Kind kind, uint32_t bpp) {
  std::vector<uint8_t> p(uint64_t(kWidth) * kHeight * bpp);
  uint32_t s = 99;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      uint8_t* q = &p[(uint64_t(y) * kWidth + x) * bpp];
      for (uint32_t c = 0; c < bpp; ++c) {
        s = s * 1103515245u + 12345;
        // Smooth is a slanted ramp per channel with one random low bit, so neighbours stay close
        // without being constant. The cast wraps at 256: channel 0 at x = 1279, y = 719 gives 3436
        // / 6 = 572, stored as 60 or 61.
        q[c] = kind == kSmooth ? uint8_t((x * (c + 1) + y * (3 - c)) / 6 + ((s >> 20) & 1)) : uint8_t(s >> 16);
      }
      if (bpp == 4) q[3] = 255;
    }
  }
  return p;
}

// Writes the low byte first whatever the host order: 0x300 becomes 00 03 00 00.
void Append32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A chunk is an 8-byte name padded with zeros, the distance from this chunk's start to the next,
// the data size, then the data. The distance counts the 16 header bytes, so the 40-byte stdinfo
// gives 56; the last chunk stores 0 to end the chain.
void AppendChunk(std::vector<uint8_t>& out, const char* name, const std::vector<uint8_t>& data, bool last) {
  char n[8] = {};
  std::memcpy(n, name, std::min<size_t>(8, std::strlen(name)));
  out.insert(out.end(), n, n + 8);
  Append32(out, last ? 0 : uint32_t(16 + data.size()));
  Append32(out, uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

std::vector<uint8_t> StdInfo(int16_t bits) {
  std::vector<uint8_t> d;
  Append32(d, kWidth);
  Append32(d, kHeight);
  // Going through uint16_t keeps the upper half of the word zero, with no sign extension.
  Append32(d, uint32_t(uint16_t(bits)));
  // The seven words come out as 0, 0, width, height, 0, 0, 0, which brings the chunk's data to 40
  // bytes.
  for (int i = 0; i < 7; ++i) Append32(d, i < 2 ? 0 : i < 4 ? (i == 2 ? kWidth : kHeight) : 0);
  return d;
}

// Lays out a 12-byte file header, two words for the single frame, then the chunks from byte 20 in
// the order given. The list must not be empty, or no chunk would end the chain.
std::vector<uint8_t> Hg3File(const std::vector<std::pair<const char*, std::vector<uint8_t>>>& chunks) {
  std::vector<uint8_t> out = {'H', 'G', '-', '3'};
  Append32(out, 12);
  Append32(out, 0x300);
  Append32(out, 0);  // one frame
  Append32(out, 0);  // id 0
  for (size_t i = 0; i < chunks.size(); ++i)
    AppendChunk(out, chunks[i].first, chunks[i].second, i + 1 == chunks.size());
  return out;
}

// One striped HG-3 picture and its two zlib streams, made with the engine's HG-2 writer.
struct StripedPicture {
  std::vector<uint8_t> pixels, file;
  std::vector<uint8_t> data_packed, control_packed;
  // Sizes of the two streams once inflated; the zlib reference sizes its output buffers by them.
  uint32_t data_size = 0, control_size = 0;
};

// Builds each kind's picture on first use and keeps it for the whole run, so the returned
// reference stays valid. The file is filled last, which is why a non-empty file marks a finished
// entry.
const StripedPicture& Striped(Kind kind) {
  static StripedPicture pictures[2];
  StripedPicture& p = pictures[kind];
  if (!p.file.empty()) return p;
  p.pixels = MakePixels(kind, 4);
  qnImageHg2 image;
  image.Allocate(kWidth, kHeight, 4);
  std::memcpy(image.pixels, p.pixels.data(), p.pixels.size());
  qnSharedBufferRef hg2;
  image.Encode(&hg2, 0, 0, 0, 0);
  // Copies the word out with memcpy, so the offset need not be aligned.
  auto u32 = [&](uint64_t at) {
    uint32_t v;
    std::memcpy(&v, hg2.data + at, 4);
    return v;
  };
  // The two packed sizes sit at bytes 32 and 40 of the HG-2 file, each followed by its unpacked
  // size at 36 and 44. The data stream starts at byte 88 and the control stream follows it
  // directly.
  const uint32_t data_packed = u32(12 + 20), control_packed = u32(12 + 28);
  p.data_size = u32(12 + 24);
  p.control_size = u32(12 + 32);
  p.data_packed.assign(hg2.data + 88, hg2.data + 88 + data_packed);
  p.control_packed.assign(hg2.data + 88 + data_packed, hg2.data + 88 + data_packed + control_packed);
  // Both streams have been copied into the picture's own vectors by now, so nothing kept refers to
  // this buffer.
  hg2.Release();
  std::vector<uint8_t> stripe;
  // Six words, 24 bytes, come before the streams. The first two, 0 and kHeight, make one stripe
  // cover every row.
  for (uint32_t v : {0u, kHeight, data_packed, p.data_size, control_packed, p.control_size}) Append32(stripe, v);
  stripe.insert(stripe.end(), p.data_packed.begin(), p.data_packed.end());
  stripe.insert(stripe.end(), p.control_packed.begin(), p.control_packed.end());
  p.file = Hg3File({{"stdinfo", StdInfo(32)}, {"img0000", stripe}});
  return p;
}

// Passes the vector's own storage without copying it here, so the vector must outlive the
// reference and must not be resized while it is in use.
qnSharedBufferRef Borrowed(const std::vector<uint8_t>& bytes) {
  qnSharedBufferRef ref;
  ref.Borrow(const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size()));
  return ref;
}

// The picture is built before the loop, so only decoding is timed, including construction and
// destruction of the image object. The rate counts decoded pixel bytes, as the zlib and libpng
// references do, so the figures compare directly.
void BM_Hg3DecodeStripes(benchmark::State& state) {
  const StripedPicture& p = Striped(Kind(state.range(0)));
  const qnSharedBufferRef source = Borrowed(p.file);
  for (auto _ : state) {
    qnImageHg3 image;
    if (!image.Decode(source, 0)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image.pixels);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.pixels.size()));
}
BENCHMARK(BM_Hg3DecodeStripes)->Arg(kSmooth)->Arg(kNoise)->Unit(benchmark::kMillisecond);

void BM_ZlibInflateSameStreams(benchmark::State& state) {
  const StripedPicture& p = Striped(Kind(state.range(0)));
  std::vector<uint8_t> data(p.data_size), control(p.control_size);
  for (auto _ : state) {
    // uncompress reads these as buffer capacities and overwrites them with the lengths produced,
    // so they are set again on each pass.
    uLongf n = p.data_size, m = p.control_size;
    uncompress(data.data(), &n, p.data_packed.data(), uLong(p.data_packed.size()));
    uncompress(control.data(), &m, p.control_packed.data(), uLong(p.control_packed.size()));
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.pixels.size()));
}
BENCHMARK(BM_ZlibInflateSameStreams)->Arg(kSmooth)->Arg(kNoise)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> PngOf(const std::vector<uint8_t>& bgra) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // With no buffer given, libpng only reports the size needed; the second call writes the file and
  // updates size to the bytes used, to which the vector is then cut. A row stride of 0 means
  // tightly packed rows.
  png_image_write_to_memory(&image, nullptr, &size, 0, bgra.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, bgra.data(), 0, nullptr);
  out.resize(size);
  return out;
}

void BM_LibpngDecodeSamePixels(benchmark::State& state) {
  const StripedPicture& p = Striped(Kind(state.range(0)));
  static std::vector<uint8_t> png[2];
  // Encoded once per kind, outside the timed loop, and kept for later runs of the benchmark.
  if (png[state.range(0)].empty()) png[state.range(0)] = PngOf(p.pixels);
  const std::vector<uint8_t>& file = png[state.range(0)];
  std::vector<uint8_t> out(p.pixels.size());
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, file.data(), file.size());
    // Set after the header is read, because beginning the read stores the file's own format in
    // this field; finishing the read then converts to it.
    image.format = PNG_FORMAT_BGRA;
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.pixels.size()));
}
BENCHMARK(BM_LibpngDecodeSamePixels)->Arg(kSmooth)->Arg(kNoise)->Unit(benchmark::kMillisecond);

// The HG-2 writer and reader on the same pictures (saves and loads of script pictures).
void BM_Hg2Encode(benchmark::State& state) {
  const StripedPicture& p = Striped(Kind(state.range(0)));
  qnImageHg2 image;
  image.Allocate(kWidth, kHeight, 4);
  std::memcpy(image.pixels, p.pixels.data(), p.pixels.size());
  for (auto _ : state) {
    qnSharedBufferRef out;
    if (!image.Encode(&out, 0, 0, 0, 0)) state.SkipWithError("encode failed");
    out.Release();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.pixels.size()));
}
BENCHMARK(BM_Hg2Encode)->Arg(kSmooth)->Arg(kNoise)->Unit(benchmark::kMillisecond);

void BM_Hg2Decode(benchmark::State& state) {
  const StripedPicture& p = Striped(Kind(state.range(0)));
  qnImageHg2 image;
  image.Allocate(kWidth, kHeight, 4);
  std::memcpy(image.pixels, p.pixels.data(), p.pixels.size());
  qnSharedBufferRef file;
  image.Encode(&file, 0, 0, 0, 0);
  for (auto _ : state) {
    qnImageHg2 decoded;
    if (!decoded.Decode(file, 0)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(decoded.pixels);
  }
  // Each pass decodes from this buffer, so it is released only after the loop.
  file.Release();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.pixels.size()));
}
BENCHMARK(BM_Hg2Decode)->Arg(kSmooth)->Arg(kNoise)->Unit(benchmark::kMillisecond);

// A 32-bit JPEG frame with its alpha plane, and the bare JPEG.
struct JpegPicture {
  std::vector<uint8_t> jpeg, file;
};

// Makes the bare JPEG and the HG-3 frame around it once. Both hold identical JPEG bytes, so the
// two JPEG benchmarks differ by the frame and alpha work and not by the input.
const JpegPicture& JpegFrame() {
  static JpegPicture p;
  if (!p.file.empty()) return p;
  std::vector<uint8_t> colour = MakePixels(kSmooth, 3);
  qnImageJpeg image;
  image.Allocate(kWidth, kHeight, 3);
  for (uint32_t y = 0; y < kHeight; ++y)
    std::memcpy(image.PixelAddress(0, y), &colour[uint64_t(y) * kWidth * 3], kWidth * 3);
  qnSharedBufferRef out;
  image.Encode(&out, 0, 0, 0, 0);
  p.jpeg.assign(out.data, out.data + out.size);
  out.Release();
  std::vector<uint8_t> alpha(uint64_t(kWidth) * kHeight);
  // A ramp across each row that wraps at 256: column 300 holds 44.
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(i % kWidth);
  uLongf packed_size = compressBound(uLong(alpha.size()));
  std::vector<uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, alpha.data(), uLong(alpha.size()), 9);
  std::vector<uint8_t> al;
  // The alpha chunk is the packed size, the raw size, then the zlib stream. compress2 has lowered
  // packed_size from the worst-case bound to the real length, so only that many bytes are copied.
  Append32(al, uint32_t(packed_size));
  Append32(al, uint32_t(alpha.size()));
  al.insert(al.end(), packed.begin(), packed.begin() + long(packed_size));
  p.file = Hg3File({{"stdinfo", StdInfo(32)}, {"img_jpg", p.jpeg}, {"img_al", al}});
  return p;
}

void BM_Hg3DecodeJpegWithAlpha(benchmark::State& state) {
  const JpegPicture& p = JpegFrame();
  const qnSharedBufferRef source = Borrowed(p.file);
  for (auto _ : state) {
    qnImageHg3 image;
    if (!image.Decode(source, 0)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image.pixels);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_Hg3DecodeJpegWithAlpha)->Unit(benchmark::kMillisecond);

// Decodes to 3 bytes a pixel but reports 4, matching the HG-3 benchmark: equal times then show as
// equal rates.
void BM_LibjpegDecodePlain(benchmark::State& state) {
  const JpegPicture& p = JpegFrame();
  std::vector<uint8_t> rows(uint64_t(kWidth) * kHeight * 3);
  for (auto _ : state) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager must be in place before the decompressor is created, since creation itself
    // can report errors through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, p.jpeg.data(), p.jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // Each read advances output_scanline, which both ends the loop and picks the next row's place
    // in the buffer.
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = &rows[uint64_t(cinfo.output_scanline) * kWidth * 3];
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_LibjpegDecodePlain)->Unit(benchmark::kMillisecond);

const std::vector<uint8_t>& QnlzInput() {
  static const std::vector<uint8_t> pixels = MakePixels(kSmooth, 4);
  return pixels;
}

void BM_QnlzEncodeRow(benchmark::State& state) {
  const std::vector<uint8_t>& in = QnlzInput();
  std::vector<uint8_t> block;
  for (auto _ : state) {
    benchmark::DoNotOptimize(QnlzEncode(in.data(), in.size(), &block, uint32_t(state.range(0))));
  }
  // Encoded size over raw size, taken from the block left by the last pass: 0.25 would mean a
  // quarter of the input.
  state.counters["ratio"] = double(block.size()) / double(in.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}
BENCHMARK(BM_QnlzEncodeRow)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The QNF writer: all five rows, the smallest kept.
void BM_QnfEncodeAllRows(benchmark::State& state) {
  const std::vector<uint8_t>& in = QnlzInput();
  qnImageQnf image;
  image.Allocate(kWidth, kHeight, 4);
  std::memcpy(image.pixels, in.data(), in.size());
  for (auto _ : state) {
    qnSharedBufferRef out;
    image.Encode(&out, 0, 0, 0, 0);
    out.Release();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}
BENCHMARK(BM_QnfEncodeAllRows)->Unit(benchmark::kMillisecond);

void BM_QnlzDecode(benchmark::State& state) {
  const std::vector<uint8_t>& in = QnlzInput();
  std::vector<uint8_t> block, out(in.size());
  // Encoded once before timing starts; the argument picks the row, here the first and last of the
  // five that the encoding benchmark covers.
  QnlzEncode(in.data(), in.size(), &block, uint32_t(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(QnlzDecode(out.data(), out.size(), block.data(), block.size()));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}
BENCHMARK(BM_QnlzDecode)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

// The same bytes through zlib, for scale.
void BM_ZlibInflateQnlzInput(benchmark::State& state) {
  const std::vector<uint8_t>& in = QnlzInput();
  uLongf packed_size = compressBound(uLong(in.size()));
  std::vector<uint8_t> packed(packed_size), out(in.size());
  compress2(packed.data(), &packed_size, in.data(), uLong(in.size()), 6);
  for (auto _ : state) {
    uLongf n = uLongf(out.size());
    // The vector keeps its worst-case length, so the real stream length that compress2 returned is
    // passed instead of packed.size().
    uncompress(out.data(), &n, packed.data(), packed_size);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}
BENCHMARK(BM_ZlibInflateQnlzInput)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
