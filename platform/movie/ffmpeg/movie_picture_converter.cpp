#include "platform/movie/ffmpeg/movie_picture_converter.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace pf {
namespace {

// Rows a band converts in one go (even, for whole 4:2:0 chroma rows): the
// library takes no slice of an odd row count that does not end the picture,
// so each converter takes a chunk as its whole picture.
constexpr int kChunkRows = 32;
constexpr int kMaxThreads = 4;
// Rows are padded to whole blocks of this many pixels.
constexpr int kRowBlock = 64;
// After the last row: the library's own padding for its frames, with room.
constexpr size_t kTailBytes = 128;

int ProcessorsWeMayUse() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// The scaled planes, with rows padded to whole blocks and the library's
// padding after the last row: swscale's vector code writes whole blocks past
// a row's end, up to a block of the next row when the rows are only as long
// as the library's own frames make them, which would let one band write
// into another's first row.
AVFrame* PaddedPlanes(int width, int height) {
  AVFrame* frame = av_frame_alloc();
  if (!frame) return nullptr;
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = (width + kRowBlock - 1) / kRowBlock * kRowBlock;
  frame->height = height;
  if (av_frame_get_buffer(frame, 0) < 0) {
    av_frame_free(&frame);
    return nullptr;
  }
  frame->width = width;
  return frame;
}

// A first row for band `index` of `count` over `rows`, on a multiple of
// `unit` (the last band ends at `rows`).
int BandStart(int rows, int unit, int index, int count) {
  const int units = (rows + unit - 1) / unit;
  return std::min(rows, static_cast<int>(static_cast<int64_t>(units) * index / count) * unit);
}

}  // namespace

struct MoviePictureConverter::Impl {
  // What one band uses, so that bands never share a context. The converters
  // take a whole chunk of rows as their picture: the library refuses a
  // slice of an odd row count unless it ends the picture.
  struct Band {
    SwsContext* converter = nullptr;  // a chunk of planes at the target size to B, G, R, X
    SwsContext* last = nullptr;       // the same for a shorter last chunk
    bool ok = true;
  };

  std::vector<Band> bands;
  SwsContext* scaler = nullptr;  // the decoded picture to the target size, in planes
  AVFrame* scaled = nullptr;     // the scaled planes, each band writing its own rows
  std::vector<uint8_t> own;      // the picture when the caller gives no memory
  AVFrame* out = nullptr;        // a view of where the picture goes

  // Helpers run bands 1..n-1 of the current job; the caller runs band 0.
  std::vector<std::thread> helpers;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable done;
  uint64_t generation = 0;
  int pending = 0;
  bool stop = false;

  // The job, set before the bands start.
  AVFrame* job_out = nullptr;
  const AVFrame* job_source = nullptr;  // what the bands convert: the frame, or the scaled planes
  int job_unit = kChunkRows;            // rows of a chunk (even); bands start on multiples of it

  explicit Impl(int threads) : bands(static_cast<size_t>(threads)) {
    for (int i = 1; i < threads; ++i) helpers.emplace_back([this, i] { HelperLoop(i); });
  }

  ~Impl() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    wake.notify_all();
    for (std::thread& t : helpers) t.join();
    for (Band& band : bands) {
      sws_freeContext(band.converter);
      sws_freeContext(band.last);
    }
    sws_freeContext(scaler);
    av_frame_free(&scaled);
    av_frame_free(&out);
  }

  void HelperLoop(int index) {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return stop || generation != seen; });
        if (stop) return;
        seen = generation;
      }
      RunBand(index);
      std::lock_guard<std::mutex> lock(mutex);
      if (--pending == 0) done.notify_one();
    }
  }

  static bool Fits(const AVFrame* frame, int width, int height) {
    return frame && frame->width == width && frame->height == height;
  }

  static SwsContext* Converter(SwsContext* cached, int width, int rows) {
    return sws_getCachedContext(cached, width, rows, AV_PIX_FMT_YUV420P, width, rows, AV_PIX_FMT_BGRA,
                                SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
  }

  // Sets up the job and every band's contexts (kept while the sizes stay);
  // all on this thread, their set-up not being for several at once. False
  // when the library refuses them.
  bool Prepare(const AVFrame* frame, int width, int height, uint8_t* into) {
    const bool scaling = frame->width != width || frame->height != height || frame->format != AV_PIX_FMT_YUV420P;
    if (!into) {
      // Over-allocated by a block so that the picture can start aligned.
      own.resize(MoviePictureConverter::Bytes(width, height) + kRowBlock);
      const auto address = reinterpret_cast<uintptr_t>(own.data());
      into = own.data() + (kRowBlock - address % kRowBlock) % kRowBlock;
    }
    if (!out) out = av_frame_alloc();
    if (!out) return false;
    out->format = AV_PIX_FMT_BGRA;
    out->width = width;
    out->height = height;
    out->data[0] = into;
    out->linesize[0] = MoviePictureConverter::Pitch(width);
    if (scaling && !Fits(scaled, width, height)) {
      av_frame_free(&scaled);
      scaled = PaddedPlanes(width, height);
      if (!scaled) return false;
    }
    if (scaling) {
      scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                    out->width, out->height, AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR, nullptr, nullptr,
                                    nullptr);
      if (!scaler) return false;
    }
    job_out = out;
    job_source = scaling ? scaled : frame;
    job_unit = kChunkRows;
    const int last_rows = out->height % job_unit;
    for (Band& band : bands) {
      band.ok = true;
      band.converter = Converter(band.converter, out->width, std::min(job_unit, out->height));
      if (!band.converter) return false;
      if (last_rows != 0) {
        band.last = Converter(band.last, out->width, last_rows);
        if (!band.last) return false;
      }
    }
    return true;
  }

  // Converts rows [top, bottom) of the job's source (top even) into the
  // same rows of the picture.
  bool ConvertRows(Band& band, int top, int bottom) {
    const AVFrame* source = job_source;
    AVFrame* out = job_out;
    const uint8_t* planes[4] = {source->data[0] + static_cast<ptrdiff_t>(top) * source->linesize[0],
                                source->data[1] + static_cast<ptrdiff_t>(top / 2) * source->linesize[1],
                                source->data[2] + static_cast<ptrdiff_t>(top / 2) * source->linesize[2], nullptr};
    uint8_t* target[4] = {out->data[0] + static_cast<ptrdiff_t>(top) * out->linesize[0], nullptr, nullptr, nullptr};
    const int rows = bottom - top;
    SwsContext* converter = rows == std::min(job_unit, out->height) ? band.converter : band.last;
    return sws_scale(converter, planes, source->linesize, 0, rows, target, out->linesize) == rows;
  }

  void RunBand(int index) {
    Band& band = bands[static_cast<size_t>(index)];
    const int count = static_cast<int>(bands.size());
    const int height = job_out->height;
    const int top = BandStart(height, job_unit, index, count);
    const int bottom = BandStart(height, job_unit, index + 1, count);
    for (int row = top; row < bottom && band.ok; row += job_unit) {
      band.ok = ConvertRows(band, row, std::min(bottom, row + job_unit));
    }
  }

  uint8_t* Convert(const AVFrame* frame, int width, int height, uint8_t* into) {
    if (!Prepare(frame, width, height, into)) return nullptr;
    if (job_source == scaled && sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, scaled->data,
                                          scaled->linesize) != out->height) {
      return nullptr;
    }
    if (!helpers.empty()) {
      std::lock_guard<std::mutex> lock(mutex);
      pending = static_cast<int>(helpers.size());
      ++generation;
    }
    wake.notify_all();
    RunBand(0);
    if (!helpers.empty()) {
      std::unique_lock<std::mutex> lock(mutex);
      done.wait(lock, [this] { return pending == 0; });
    }
    const bool ok = std::all_of(bands.begin(), bands.end(), [](const Band& band) { return band.ok; });
    return ok ? out->data[0] : nullptr;
  }
};

MoviePictureConverter::MoviePictureConverter(int threads)
    : impl_(std::make_unique<Impl>(std::clamp(threads > 0 ? threads : ProcessorsWeMayUse(), 1, kMaxThreads))) {}

MoviePictureConverter::~MoviePictureConverter() = default;

int32_t MoviePictureConverter::Pitch(int32_t width) { return (width + kRowBlock - 1) / kRowBlock * kRowBlock * 4; }

size_t MoviePictureConverter::Bytes(int32_t width, int32_t height) {
  return static_cast<size_t>(Pitch(width)) * static_cast<size_t>(height) + kTailBytes;
}

uint8_t* MoviePictureConverter::Convert(const AVFrame* frame, int32_t width, int32_t height, uint8_t* into) {
  return impl_->Convert(frame, width, height, into);
}

int MoviePictureConverter::threads() const { return static_cast<int>(impl_->bands.size()); }

}  // namespace pf
