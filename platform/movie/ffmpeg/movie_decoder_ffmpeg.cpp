#include "platform/movie/ffmpeg/movie_picture_converter.h"
#include "platform/movie/movie_decoder.h"
#include "platform/movie/movie_decoder_module.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
}

namespace pf {
namespace {

constexpr int kIoBufferSize = 32 * 1024;
// Probing reads at most this much of the file and looks at most this far
// into the movie before the streams are decided.
constexpr int64_t kProbeBytes = 1 << 20;
constexpr int64_t kAnalyzeMicros = 2 * 1000 * 1000;
// Damaged packets a decoder may refuse one after another before the movie
// counts as broken.
constexpr int kBadPacketsInARow = 64;
// Packets of one stream held while the other one is read ahead: far more
// than any mux puts between a picture and its sound (a second or two), and a
// bound on what a file that holds only one stream for long can make us keep.
constexpr int64_t kHeldPackets = 4096;
constexpr int64_t kHeldBytes = 16 << 20;
// What ReadPacket answers besides the stream of a packet.
constexpr int kReadOther = -1;
constexpr int kReadEnd = -2;
constexpr int kReadFailed = -3;
constexpr int kOutRate = 44100;
// Sound beyond these is no movie's.
constexpr int kMaxRate = 384000;
constexpr int kMaxChannels = 16;
// The largest picture a movie may have: far beyond any game's window.
constexpr int kMaxSide = 8192;

const char* DemuxerName(MovieContainer container) {
  switch (container) {
    case MovieContainer::kMpegProgram: return "mpeg";
    // A video CD's file is sectors of a system stream behind a RIFF header;
    // the system-stream demuxer finds its packs by their start codes.
    case MovieContainer::kVideoCd: return "mpeg";
    case MovieContainer::kMpegAudio: return "mp3";
    case MovieContainer::kMpegVideo: return "mpegvideo";
    case MovieContainer::kAvi: return "avi";
    case MovieContainer::kQuickTime: return "mov";
    case MovieContainer::kWave: return "wav";
  }
  return nullptr;
}

// The engine's stream as FFmpeg's I/O: reads never reach past the buffer
// FFmpeg hands over, and a failed read is told apart from the end.
struct StreamAdapter {
  MovieSource* source = nullptr;
  int64_t position = 0;
  bool read_failed = false;

  static int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<StreamAdapter*>(opaque);
    if (size <= 0) return 0;
    self->source->Lock();
    const int32_t n = self->source->Read(buffer, size);
    self->source->Unlock();
    if (n < 0 || n > size) {
      self->read_failed = true;
      return AVERROR(EIO);
    }
    if (n == 0) return AVERROR_EOF;
    self->position += n;
    return n;
  }

  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<StreamAdapter*>(opaque);
    const int64_t size = self->source->Size();
    if (whence & AVSEEK_SIZE) return size;
    int64_t target = 0;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET: target = offset; break;
      case SEEK_CUR: target = self->position + offset; break;
      case SEEK_END: target = size + offset; break;
      default: return AVERROR(EINVAL);
    }
    if (target < 0 || target > size) return AVERROR(EINVAL);
    self->source->Lock();
    const bool moved = self->source->SetPointer(target);
    self->source->Unlock();
    if (!moved) return AVERROR(EIO);
    self->position = target;
    return target;
  }
};

struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;

CodecContextPtr OpenDecoder(const AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  CodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context) return nullptr;
  if (avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) return nullptr;
  // One thread per movie: the worker is the movie's thread.
  context->thread_count = 1;
  context->pkt_timebase = stream->time_base;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
  return context;
}

// The movie's time 0 in microseconds of the container: the earliest start
// of the streams that are decoded, so that the one that starts later waits
// for its own time rather than starting with the other. The container's
// start when none of them tells its own; 0 when that is unknown or not
// after 0.
int64_t MovieOrigin(const AVFormatContext* format, std::initializer_list<int> decoded) {
  int64_t earliest = AV_NOPTS_VALUE;
  for (const int index : decoded) {
    if (index < 0) continue;
    const AVStream* stream = format->streams[index];
    if (stream->start_time == AV_NOPTS_VALUE) continue;
    const int64_t start = av_rescale_q(stream->start_time, stream->time_base, AVRational{1, 1000000});
    if (earliest == AV_NOPTS_VALUE || start < earliest) earliest = start;
  }
  if (earliest == AV_NOPTS_VALUE && format->start_time != AV_NOPTS_VALUE) {
    earliest = av_rescale_q(format->start_time, AV_TIME_BASE_Q, AVRational{1, 1000000});
  }
  return earliest == AV_NOPTS_VALUE || earliest < 0 ? 0 : earliest;
}

// FFmpeg tells of every damaged packet; the engine wants only the failures.
void QuietenLibraryLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

// The decoder on FFmpeg; only this module links the library.
class FfmpegMovieDecoder final : public MovieDecoder {
 public:
  struct State;
  explicit FfmpegMovieDecoder(std::unique_ptr<State> state);
  ~FfmpegMovieDecoder() override;

  bool has_video() const override;
  bool has_audio() const override;
  int32_t video_width() const override;
  int32_t video_height() const override;
  void SetVideoTarget(int32_t width, int32_t height) override;
  void SetPictureMemory(PictureMemory memory) override;
  Step Next(const VideoOut& video, const AudioOut& audio) override;
  Step NextOf(MovieStream wanted, const VideoOut& video, const AudioOut& audio) override;

 private:
  std::unique_ptr<State> state_;
};

struct FfmpegMovieDecoder::State {
  StreamAdapter adapter;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  int video_index = -1;
  int audio_index = -1;
  CodecContextPtr video;
  CodecContextPtr audio;
  MoviePictureConverter converter;
  PictureMemory picture_memory;
  SwrContext* resampler = nullptr;
  int in_rate = 0, in_format = -1, in_channels = 0;  // what the resampler takes
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int32_t target_width = 0;
  int32_t target_height = 0;
  std::vector<int16_t> sound;
  int64_t origin_us = 0;
  int64_t next_video_us = 0;  // for pictures without a time
  int64_t frame_step_us = 40000;
  int bad_packets = 0;
  // Packets of one stream read while the other was wanted, oldest first,
  // for the steps that want their stream.
  std::deque<AVPacket*> held[2];
  int64_t held_packets = 0;
  int64_t held_bytes = 0;
  bool file_ended = false;
  bool ended[2] = {false, false};  // the stream's decoder is drained
  bool drained = false;            // every stream's is
  bool failed = false;

  ~State() {
    for (std::deque<AVPacket*>& queue : held) {
      for (AVPacket*& p : queue) av_packet_free(&p);
    }
    swr_free(&resampler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    video.reset();
    audio.reset();
    avformat_close_input(&format);
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }

  int64_t Micros(int64_t pts, AVRational time_base) const {
    return av_rescale_q(pts, time_base, AVRational{1, 1000000}) - origin_us;
  }

  bool EmitVideo(const VideoOut& out) {
    const AVStream* stream = format->streams[video_index];
    int64_t pts_us = next_video_us;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
      pts_us = Micros(frame->best_effort_timestamp, stream->time_base);
    next_video_us = pts_us + frame_step_us;
    if (frame->width <= 0 || frame->height <= 0 || frame->width > kMaxSide || frame->height > kMaxSide) return false;
    if (target_width <= 0 || target_height <= 0) {
      if (out) out(frame->data[0], frame->width, frame->height, frame->linesize[0], pts_us);
      return true;
    }
    uint8_t* into =
        picture_memory ? picture_memory(MoviePictureConverter::Bytes(target_width, target_height)) : nullptr;
    const uint8_t* pixels = converter.Convert(frame, target_width, target_height, into);
    if (!pixels) return false;
    if (out) out(pixels, target_width, target_height, MoviePictureConverter::Pitch(target_width), pts_us);
    return true;
  }

  // The movie time of the sound the resampler gives out next for the frame
  // in `frame`: the frame's stamp less what the resampler still holds of
  // the frames before it.
  int64_t AudioStampUs() const {
    if (frame->best_effort_timestamp == AV_NOPTS_VALUE) return MovieDecoder::kUnstamped;
    const int64_t pts_us = Micros(frame->best_effort_timestamp, format->streams[audio_index]->time_base);
    const int64_t held_us = resampler ? swr_get_delay(resampler, 1000000) : 0;
    return pts_us - std::max<int64_t>(held_us, 0);
  }

  bool EmitAudio(const AudioOut& out, bool flush) {
    if (!flush && !ResamplerFits(frame->ch_layout, frame->format, frame->sample_rate)) {
      // A stream may change its format mid-way: what is queued in the old
      // resampler is given out first.
      if (resampler && !EmitAudio(out, true)) return false;
      if (!OpenResampler(frame->ch_layout, frame->format, frame->sample_rate)) return false;
    }
    if (!resampler) return true;
    const int in_samples = flush ? 0 : frame->nb_samples;
    if (in_samples < 0) return false;
    const int room = swr_get_out_samples(resampler, in_samples);
    if (room < 0) return false;
    if (room == 0) return true;
    // What the resampler still held when flushed follows the sound before it.
    const int64_t pts_us = flush ? MovieDecoder::kUnstamped : AudioStampUs();
    sound.resize(static_cast<size_t>(room) * 2);
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(sound.data())};
    const int made =
        flush ? swr_convert(resampler, planes, room, nullptr, 0)
              : swr_convert(resampler, planes, room, const_cast<const uint8_t**>(frame->extended_data), in_samples);
    if (made < 0) return false;
    if (made > 0 && out) out(sound.data(), static_cast<size_t>(made), pts_us);
    return true;
  }

  bool ResamplerFits(const AVChannelLayout& layout, int format, int rate) const {
    return resampler && rate == in_rate && format == in_format && layout.nb_channels == in_channels;
  }

  // A resampler from the given sound to 44.1 kHz 16-bit stereo; false for
  // a format no resampler takes.
  bool OpenResampler(const AVChannelLayout& layout, int format, int rate) {
    swr_free(&resampler);
    if (rate <= 0 || rate > kMaxRate || layout.nb_channels <= 0 || layout.nb_channels > kMaxChannels || format < 0 ||
        format >= AV_SAMPLE_FMT_NB) {
      return false;
    }
    AVChannelLayout in_layout{};
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&layout) == 0) {
      av_channel_layout_default(&in_layout, layout.nb_channels);
    } else if (av_channel_layout_copy(&in_layout, &layout) < 0) {
      return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    const int made = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, kOutRate, &in_layout,
                                         static_cast<AVSampleFormat>(format), rate, 0, nullptr);
    av_channel_layout_uninit(&in_layout);
    if (made < 0 || swr_init(resampler) < 0) {
      swr_free(&resampler);
      return false;
    }
    in_rate = rate;
    in_format = format;
    in_channels = layout.nb_channels;
    return true;
  }

  // Takes every frame the decoder has ready; false on a decoder failure.
  bool Receive(AVCodecContext* codec, bool is_video, const VideoOut& video_out, const AudioOut& audio_out) {
    for (;;) {
      const int got = avcodec_receive_frame(codec, frame);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return false;
      const bool ok = is_video ? EmitVideo(video_out) : EmitAudio(audio_out, false);
      av_frame_unref(frame);
      if (!ok) return false;
    }
  }

  static size_t Index(MovieStream kind) { return kind == MovieStream::kVideo ? 0 : 1; }
  std::deque<AVPacket*>& Held(MovieStream kind) { return held[Index(kind)]; }
  bool Ended(MovieStream kind) const { return ended[Index(kind)]; }
  AVCodecContext* Codec(MovieStream kind) const { return kind == MovieStream::kVideo ? video.get() : audio.get(); }

  // Reads the next packet into `packet`: the stream it belongs to (as an
  // int of MovieStream), kReadOther for a stream no decoder takes (already
  // dropped), kReadEnd at a clean end, kReadFailed (the decoder failed).
  int ReadPacket() {
    const int read = av_read_frame(format, packet);
    if (read < 0) {
      // A read the source could not serve, or any demuxer failure, is a
      // broken stream; only a clean end drains the decoders.
      if (read != AVERROR_EOF || adapter.read_failed) {
        failed = true;
        return kReadFailed;
      }
      file_ended = true;
      return kReadEnd;
    }
    if (video && packet->stream_index == video_index) return static_cast<int>(MovieStream::kVideo);
    if (audio && packet->stream_index == audio_index) return static_cast<int>(MovieStream::kAudio);
    av_packet_unref(packet);
    return kReadOther;
  }

  // Keeps the packet just read for a later step of its stream.
  bool Hold(MovieStream kind) {
    AVPacket* kept = av_packet_alloc();
    if (!kept) {
      av_packet_unref(packet);
      failed = true;
      return false;
    }
    av_packet_move_ref(kept, packet);
    held_packets += 1;
    held_bytes += kept->size;
    Held(kind).push_back(kept);
    return true;
  }

  Step DecodeHeld(MovieStream kind, const VideoOut& video_out, const AudioOut& audio_out) {
    AVPacket* oldest = Held(kind).front();
    Held(kind).pop_front();
    held_packets -= 1;
    held_bytes -= oldest->size;
    av_packet_move_ref(packet, oldest);
    av_packet_free(&oldest);
    return Decode(kind, video_out, audio_out);
  }

  // Decodes the packet in `packet` and hands on what it gives.
  Step Decode(MovieStream kind, const VideoOut& video_out, const AudioOut& audio_out) {
    AVCodecContext* codec = Codec(kind);
    const int sent = avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
    if (sent == AVERROR_INVALIDDATA) {
      if (++bad_packets > kBadPacketsInARow) {
        failed = true;
        return Step::kError;
      }
      return Step::kMore;
    }
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
      failed = true;
      return Step::kError;
    }
    bad_packets = 0;
    if (!Receive(codec, kind == MovieStream::kVideo, video_out, audio_out)) {
      failed = true;
      return Step::kError;
    }
    return Step::kMore;
  }

  // The stream's last pictures or sound, after its last packet.
  Step DrainStream(MovieStream kind, const VideoOut& video_out, const AudioOut& audio_out) {
    AVCodecContext* codec = Codec(kind);
    if (!codec || Ended(kind)) return Step::kEnd;
    ended[Index(kind)] = true;
    const bool is_video = kind == MovieStream::kVideo;
    const bool ok = avcodec_send_packet(codec, nullptr) >= 0 && Receive(codec, is_video, video_out, audio_out) &&
                    (is_video || EmitAudio(audio_out, true));
    if (!ok) {
      failed = true;
      return Step::kError;
    }
    return Step::kEnd;
  }

  Step Drain(const VideoOut& video_out, const AudioOut& audio_out) {
    drained = true;
    for (const MovieStream kind : {MovieStream::kVideo, MovieStream::kAudio}) {
      if (DrainStream(kind, video_out, audio_out) == Step::kError) return Step::kError;
    }
    return Step::kEnd;
  }
};

FfmpegMovieDecoder::FfmpegMovieDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
FfmpegMovieDecoder::~FfmpegMovieDecoder() = default;

std::unique_ptr<MovieDecoder> OpenFfmpegMovieDecoder(MovieSource* source, MovieContainer container, bool want_audio,
                                                     std::string* error) {
  using State = FfmpegMovieDecoder::State;
  auto fail = [error](const char* why) -> std::unique_ptr<MovieDecoder> {
    if (error) *error = why;
    return nullptr;
  };
  if (!source) return fail("no stream");
  QuietenLibraryLog();
  const AVInputFormat* demuxer = av_find_input_format(DemuxerName(container));
  if (!demuxer) return fail("no demuxer for the container");
  auto state = std::make_unique<State>();
  state->adapter.source = source;
  // The demuxer reads from the start before it ever seeks.
  source->Lock();
  const bool at_start = source->SetPointer(0);
  source->Unlock();
  if (!at_start) return fail("the stream cannot be read from its start");
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) return fail("out of memory");
  state->io = avio_alloc_context(buffer, kIoBufferSize, 0, &state->adapter, &StreamAdapter::ReadPacket, nullptr,
                                 &StreamAdapter::Seek);
  if (!state->io) {
    av_free(buffer);
    return fail("out of memory");
  }
  state->format = avformat_alloc_context();
  if (!state->format) return fail("out of memory");
  state->format->pb = state->io;
  state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  state->format->probesize = kProbeBytes;
  state->format->max_analyze_duration = kAnalyzeMicros;
  if (avformat_open_input(&state->format, nullptr, demuxer, nullptr) < 0) {
    // A failed open frees the context.
    state->format = nullptr;
    return fail("the container does not open");
  }
  if (avformat_find_stream_info(state->format, nullptr) < 0) return fail("the streams cannot be read");
  state->video_index = av_find_best_stream(state->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (state->video_index >= 0) {
    state->video = OpenDecoder(state->format->streams[state->video_index]);
    if (!state->video || state->video->width <= 0 || state->video->height <= 0 || state->video->width > kMaxSide ||
        state->video->height > kMaxSide) {
      state->video.reset();
      state->video_index = -1;
    }
  }
  if (want_audio) {
    state->audio_index = av_find_best_stream(state->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (state->audio_index >= 0) {
      state->audio = OpenDecoder(state->format->streams[state->audio_index]);
      if (!state->audio ||
          !state->OpenResampler(state->audio->ch_layout, state->audio->sample_fmt, state->audio->sample_rate)) {
        state->audio.reset();
        swr_free(&state->resampler);
        state->audio_index = -1;
      }
    }
  }
  // Without a mixer a movie's sound is not decoded, yet a file of sound
  // alone still opens and plays out.
  const bool sound_unplayed =
      !want_audio && av_find_best_stream(state->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
  if (!state->video && !state->audio && !sound_unplayed) {
    return fail("neither pictures nor sound can be decoded");
  }
  state->origin_us = MovieOrigin(state->format, {state->video_index, state->audio_index});
  if (state->video) {
    const AVRational rate = state->format->streams[state->video_index]->avg_frame_rate;
    if (rate.num > 0 && rate.den > 0) state->frame_step_us = av_rescale(1000000, rate.den, rate.num);
  }
  state->packet = av_packet_alloc();
  state->frame = av_frame_alloc();
  if (!state->packet || !state->frame) return fail("out of memory");
  return std::make_unique<FfmpegMovieDecoder>(std::move(state));
}

bool FfmpegMovieDecoder::has_video() const { return state_->video != nullptr; }
bool FfmpegMovieDecoder::has_audio() const { return state_->audio != nullptr; }
int32_t FfmpegMovieDecoder::video_width() const { return state_->video ? state_->video->width : 0; }
int32_t FfmpegMovieDecoder::video_height() const { return state_->video ? state_->video->height : 0; }

void FfmpegMovieDecoder::SetVideoTarget(int32_t width, int32_t height) {
  const bool usable = width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
  state_->target_width = usable ? width : 0;
  state_->target_height = usable ? height : 0;
}

void FfmpegMovieDecoder::SetPictureMemory(PictureMemory memory) { state_->picture_memory = std::move(memory); }

MovieDecoder::Step FfmpegMovieDecoder::Next(const VideoOut& video, const AudioOut& audio) {
  State& s = *state_;
  if (s.failed) return Step::kError;
  if (s.drained) return Step::kEnd;
  // Packets held by earlier steps of one stream go first.
  for (const MovieStream kind : {MovieStream::kVideo, MovieStream::kAudio}) {
    if (!s.Held(kind).empty()) return s.DecodeHeld(kind, video, audio);
  }
  const int read = s.ReadPacket();
  if (read == kReadFailed) return Step::kError;
  if (read == kReadEnd) return s.Drain(video, audio);
  if (read == kReadOther) return Step::kMore;
  return s.Decode(static_cast<MovieStream>(read), video, audio);
}

MovieDecoder::Step FfmpegMovieDecoder::NextOf(MovieStream wanted, const VideoOut& video, const AudioOut& audio) {
  State& s = *state_;
  if (s.failed) return Step::kError;
  if (!s.Codec(wanted) || s.Ended(wanted)) return Step::kEnd;
  if (!s.Held(wanted).empty()) return s.DecodeHeld(wanted, video, audio);
  if (s.file_ended) return s.DrainStream(wanted, video, audio);
  if (s.held_packets >= kHeldPackets || s.held_bytes >= kHeldBytes) return Step::kHeld;
  const int read = s.ReadPacket();
  if (read == kReadFailed) return Step::kError;
  if (read == kReadEnd) return s.DrainStream(wanted, video, audio);
  if (read == kReadOther) return Step::kMore;
  const auto kind = static_cast<MovieStream>(read);
  if (kind == wanted) return s.Decode(kind, video, audio);
  return s.Hold(kind) ? Step::kMore : Step::kError;
}

}  // namespace
}  // namespace pf

// The module's entry point (movie_decoder_module.h); its type is checked
// against the one the loader calls through.
extern "C" __attribute__((visibility("default"))) pf::MovieDecoder* qvr_movie_decoder_open(pf::MovieSource* source,
                                                                                           pf::MovieContainer container,
                                                                                           bool want_audio,
                                                                                           std::string* error) {
  static_assert(std::is_same_v<decltype(&qvr_movie_decoder_open), pf::MovieDecoderEntry>);
  return pf::OpenFfmpegMovieDecoder(source, container, want_audio, error).release();
}
