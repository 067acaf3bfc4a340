/*
 * Encodes generated pictures and a generated sine tone, and muxes them into a caller's byte vector
 * through a custom FFmpeg I/O context. EncodeMovie checks the description and hands it to a Job,
 * whose Run sets up the muxer and the streams, writes the header, encodes all the pictures, then
 * all the sound, and finishes with the trailer. Frames go through Send, packets come back through
 * Drain, and both streams share the Job's one frame and one packet. The first failure leaves its
 * reason in the Job and ends the run.
 */
#include "platform/movie/ffmpeg/movie_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace pf {
namespace {

// A growing, seekable memory file (the QuickTime muxer goes back to its
// headers at the end).
struct MemoryOut {
  std::vector<uint8_t>* bytes = nullptr;
  int64_t position = 0;

  // Overwrites at the position and grows the vector only when the end passes its size: 4 bytes at
  // position 10 of a 12-byte file make it 14 long, while a header rewritten near the start leaves
  // the length alone.
  static int Write(void* opaque, uint8_t* data, int size) {
    auto* self = static_cast<MemoryOut*>(opaque);
    const size_t end = static_cast<size_t>(self->position) + static_cast<size_t>(size);
    if (self->bytes->size() < end) self->bytes->resize(end);
    std::memcpy(self->bytes->data() + self->position, data, static_cast<size_t>(size));
    self->position = static_cast<int64_t>(end);
    return size;
  }
  // AVSEEK_SIZE asks for the length and must not move the position. AVSEEK_FORCE is only a hint,
  // so it is masked off before comparing. A target past the end is accepted without growing the
  // file; the next Write fills the hole with zeros.
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<MemoryOut*>(opaque);
    const auto size = static_cast<int64_t>(self->bytes->size());
    if (whence & AVSEEK_SIZE) return size;
    int64_t target = offset;
    if ((whence & ~AVSEEK_FORCE) == SEEK_CUR) target = self->position + offset;
    if ((whence & ~AVSEEK_FORCE) == SEEK_END) target = size + offset;
    if (target < 0) return AVERROR(EINVAL);
    self->position = target;
    return target;
  }
};

// Owns only the codec context; the stream belongs to the format context and is freed with it.
struct Encoder {
  AVCodecContext* context = nullptr;
  AVStream* stream = nullptr;
  // Microseconds added to every stamp of the stream, so that the other one
  // starts first.
  int64_t delay_us = 0;
  ~Encoder() { avcodec_free_context(&context); }
};

// floor(a / b) for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

struct Job {
  const MovieEncodeSpec& spec;
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  MemoryOut memory;
  Encoder video, audio;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  std::string error;

  ~Job() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    if (format) avformat_free_context(format);
    // The I/O context does not free its buffer, and FFmpeg may have replaced the one given to it,
    // so the current one is freed through the context before the context itself goes.
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }

  // Returns false so that callers can record the reason and give up in one expression, also after
  // an || as in AddVideo.
  bool Fail(const std::string& why) {
    error = why;
    return false;
  }

  bool AddVideo() {
    const AVCodecID id = spec.video == MovieEncodeSpec::Video::kMpeg1 ? AV_CODEC_ID_MPEG1VIDEO : AV_CODEC_ID_MPEG4;
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec) return Fail("no picture encoder");
    video.stream = avformat_new_stream(format, nullptr);
    video.context = avcodec_alloc_context3(codec);
    if (!video.stream || !video.context) return Fail("out of memory");
    AVCodecContext* c = video.context;
    c->width = spec.width;
    c->height = spec.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, spec.frames_per_second};
    c->framerate = AVRational{spec.frames_per_second, 1};
    c->gop_size = 12;
    // Without B-pictures the decoding order is the display order, so packets come out in the order
    // the pictures went in.
    c->max_b_frames = 0;
    c->thread_count = 1;
    if (spec.video_bit_rate > 0) c->bit_rate = spec.video_bit_rate;
    // Has to be set before the encoder opens, as the headers then go into the context's extradata,
    // which the parameters copied below carry to the muxer.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0) return Fail("the picture encoder does not open");
    video.stream->time_base = c->time_base;
    return avcodec_parameters_from_context(video.stream->codecpar, c) >= 0 || Fail("picture parameters");
  }

  bool AddAudio() {
    const AVCodecID id = spec.audio == MovieEncodeSpec::Audio::kMp2 ? AV_CODEC_ID_MP2 : AV_CODEC_ID_PCM_S16LE;
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec) return Fail("no sound encoder");
    audio.stream = avformat_new_stream(format, nullptr);
    audio.context = avcodec_alloc_context3(codec);
    if (!audio.stream || !audio.context) return Fail("out of memory");
    AVCodecContext* c = audio.context;
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = spec.sample_rate;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&c->ch_layout, &stereo);
    c->time_base = AVRational{1, spec.sample_rate};
    if (spec.audio == MovieEncodeSpec::Audio::kMp2) c->bit_rate = 192000;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0) return Fail("the sound encoder does not open");
    audio.stream->time_base = c->time_base;
    return avcodec_parameters_from_context(audio.stream->codecpar, c) >= 0 || Fail("sound parameters");
  }

  // Takes packets until the encoder wants more input (EAGAIN) or, after a flush, has no more
  // (EOF); both count as success.
  bool Drain(Encoder& encoder) {
    for (;;) {
      const int got = avcodec_receive_packet(encoder.context, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return Fail("encoding failed");
      // Every picture lasts one frame; a muxer that sizes its edit list by
      // durations would otherwise cut the last one.
      if (packet->duration == 0 && &encoder == &video) packet->duration = 1;
      // The muxer may change a stream's time base while writing the header, so it is read here for
      // each packet. With a base of 1/90000, picture 1 at 25 per second gets stamp 3600, and a
      // delay of 500000 microseconds adds 45000.
      av_packet_rescale_ts(packet, encoder.context->time_base, encoder.stream->time_base);
      const int64_t delay = av_rescale_q(encoder.delay_us, AVRational{1, 1000000}, encoder.stream->time_base);
      if (packet->pts != AV_NOPTS_VALUE) packet->pts += delay;
      if (packet->dts != AV_NOPTS_VALUE) packet->dts += delay;
      packet->stream_index = encoder.stream->index;
      // Takes over the packet's reference and leaves it blank, so the same packet can serve the
      // next round.
      if (av_interleaved_write_frame(format, packet) < 0) return Fail("muxing failed");
    }
  }

  // A null frame flushes the encoder: Drain then collects what it still held, and no frame may
  // follow.
  bool Send(Encoder& encoder, AVFrame* with) {
    if (avcodec_send_frame(encoder.context, with) < 0) return Fail("encoding failed");
    return Drain(encoder);
  }

  void FillPicture(int32_t index) {
    const int w = spec.width, h = spec.height;
    if (spec.colour) {
      const uint32_t rgb = spec.colour(index);
      const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
      const auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
      // Studio-range conversion, luma 16 to 235 and chroma centred on 128: white becomes 235, 128,
      // 128 and pure red 81, 90, 240.
      const uint8_t y = clamp(16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256);
      const uint8_t u = clamp(128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256);
      const uint8_t v = clamp(128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256);
      for (int row = 0; row < h; ++row) std::memset(frame->data[0] + row * frame->linesize[0], y, w);
      for (int row = 0; row < h / 2; ++row) {
        std::memset(frame->data[1] + row * frame->linesize[1], u, w / 2);
        std::memset(frame->data[2] + row * frame->linesize[2], v, w / 2);
      }
      return;
    }
    for (int row = 0; row < h; ++row) {
      for (int x = 0; x < w; ++x) {
        // The product wraps in 32 bits and the shift keeps its top five bits, so the noise is 0 to
        // 31 and the same for the same place and picture on every run.
        const uint32_t noise = (static_cast<uint32_t>(x * 7919 + row * 104729 + index * 31) * 2654435761u) >> 27;
        frame->data[0][row * frame->linesize[0] + x] = static_cast<uint8_t>(((x + index * 4) ^ row) + noise);
      }
    }
    for (int row = 0; row < h / 2; ++row) {
      for (int x = 0; x < w / 2; ++x) {
        // Masking with 63 keeps both chroma values within 96 to 159, also when row - index is
        // negative: -1 becomes 63, hence 159.
        frame->data[1][row * frame->linesize[1] + x] = static_cast<uint8_t>(128 + ((x + index) & 63) - 32);
        frame->data[2][row * frame->linesize[2] + x] = static_cast<uint8_t>(128 + ((row - index) & 63) - 32);
      }
    }
  }

  bool EncodeVideo() {
    av_frame_unref(frame);
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = spec.width;
    frame->height = spec.height;
    if (av_frame_get_buffer(frame, 0) < 0) return Fail("out of memory");
    for (int32_t i = 0; i < spec.frames; ++i) {
      // The encoder may still hold a reference to the last picture's buffer; this gives the frame
      // a buffer of its own before it is drawn over.
      if (av_frame_make_writable(frame) < 0) return Fail("out of memory");
      FillPicture(i);
      frame->pts = i;
      if (!Send(video, frame)) return false;
    }
    return Send(video, nullptr);
  }

  // Sample n of the sound is heard at sample `start + n` of the pictures'
  // time (at the sound's rate).
  bool EncodeAudio() {
    const int64_t rate = spec.sample_rate;
    const int64_t start = spec.audio_start_us * rate / 1000000;
    const int64_t pictures_end = static_cast<int64_t>(spec.frames) * rate / spec.frames_per_second;
    // Early sound lengthens the total: 25 pictures at 25 per second and 44100 Hz end at sample
    // 44100, so a start of -500000 microseconds (-22050) makes 66150 samples.
    const int64_t total = pictures_end - start;
    if (total <= 0) return Fail("the sound would start after the pictures end");
    const int64_t gap_from = spec.audio_gap_from_us * rate / 1000000;
    const int64_t gap_end = gap_from + spec.audio_gap_us * rate / 1000000;
    const int chunk = audio.context->frame_size > 0 ? audio.context->frame_size : 1024;
    int64_t done = 0;
    double phase = 0;
    while (done < total) {
      // An encoder with a fixed frame size gets whole frames, the last one filled up with silence;
      // with 1152 a total of 44100 takes 39 frames, the last ending in 828 zero samples. Otherwise
      // the last chunk is just shorter.
      const int n = audio.context->frame_size > 0 ? chunk : static_cast<int>(std::min<int64_t>(chunk, total - done));
      av_frame_unref(frame);
      frame->format = AV_SAMPLE_FMT_S16;
      frame->nb_samples = n;
      frame->sample_rate = spec.sample_rate;
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      av_channel_layout_copy(&frame->ch_layout, &stereo);
      if (av_frame_get_buffer(frame, 0) < 0) return Fail("out of memory");
      auto* samples = reinterpret_cast<int16_t*>(frame->data[0]);
      for (int i = 0; i < n; ++i) {
        const int64_t at = done + i;
        // Negative while the sound runs ahead of the first picture, so tone_hz_of_picture must
        // accept such numbers.
        const auto picture = static_cast<int32_t>(FloorDiv((start + at) * spec.frames_per_second, rate));
        const double hz = spec.tone_hz_of_picture ? spec.tone_hz_of_picture(picture) : spec.tone_hz;
        // The phase runs on across changes of pitch: no click at a change.
        const double value = at < total ? std::sin(phase) * spec.tone_amplitude : 0.0;
        phase = std::fmod(phase + 2 * M_PI * hz / spec.sample_rate, 2 * M_PI);
        const auto s = static_cast<int16_t>(std::lround(value * 32767));
        samples[i * 2] = s;
        samples[i * 2 + 1] = s;
      }
      frame->pts = done;
      // Skipped frames are still computed, so stamps and phase move on as if they had been sent.
      // With no start offset, 1152-sample frames and a gap from 44100 to 88200, the frames
      // starting at 44928 up to 86400 are left out. A zero-length gap holds no frame.
      const bool in_gap = start + done >= gap_from && start + done + n <= gap_end;
      if (!in_gap && !Send(audio, frame)) return false;
      done += n;
    }
    return Send(audio, nullptr);
  }

  bool Run(std::vector<uint8_t>* out) {
    memory.bytes = out;
    out->clear();
    const AVOutputFormat* muxer = av_guess_format(spec.muxer.c_str(), nullptr, nullptr);
    if (!muxer) return Fail("no muxer " + spec.muxer);
    if (avformat_alloc_output_context2(&format, muxer, nullptr, nullptr) < 0) return Fail("out of memory");
    constexpr int kBuffer = 32 * 1024;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    io = avio_alloc_context(buffer, kBuffer, 1, &memory, nullptr, &MemoryOut::Write, &MemoryOut::Seek);
    if (!io) {
      av_free(buffer);
      return Fail("out of memory");
    }
    format->pb = io;
    // Tells the library that the I/O context is ours, to be freed by the destructor.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!frame || !packet) return Fail("out of memory");
    if (spec.video != MovieEncodeSpec::Video::kNone && !AddVideo()) return false;
    if (spec.audio != MovieEncodeSpec::Audio::kNone && !AddAudio()) return false;
    // Whichever stream starts later is delayed by the difference.
    video.delay_us = std::max<int64_t>(-spec.audio_start_us, 0);
    audio.delay_us = std::max<int64_t>(spec.audio_start_us, 0);
    if (avformat_write_header(format, nullptr) < 0) return Fail("the muxer refuses the streams");
    // Each stream is encoded whole; the muxer interleaves by time.
    if (video.context && !EncodeVideo()) return false;
    if (audio.context && !EncodeAudio()) return false;
    if (av_write_trailer(format) < 0) return Fail("the muxer cannot finish");
    // Pushes what is left in the I/O buffer into the vector; without it the file's end could be
    // missing.
    avio_flush(io);
    return true;
  }
};

}  // namespace

// Size and picture count are required even for sound alone, since the sound's length comes from
// the pictures' time. The log level set here holds for the whole process.
bool EncodeMovie(const MovieEncodeSpec& spec, std::vector<uint8_t>* out, std::string* error) {
  if (!out || spec.width <= 0 || spec.height <= 0 || spec.frames <= 0 || spec.frames_per_second <= 0) {
    if (error) *error = "bad movie description";
    return false;
  }
  av_log_set_level(AV_LOG_ERROR);
  Job job{spec, nullptr, nullptr, MemoryOut{out}, {}, {}, nullptr, nullptr, {}};
  const bool ok = job.Run(out);
  if (!ok && error) *error = job.error;
  return ok;
}

}  // namespace pf
