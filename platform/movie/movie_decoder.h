// One movie's demuxer and decoders: reads packets through the engine's
// stream, decodes them, scales pictures to a target size as B, G, R, X and
// turns sound into 44.1 kHz 16-bit stereo. The player's worker steps it; the
// fuzz target and the benchmark step it on their own thread.
//
// The decoding library and everything it depends on would more than double
// the shared libraries the program maps at every start, for movies that many
// games never play: the decoder lives in a module of its own
// (movie_decoder_module.h), loaded when the first movie opens.
//
// Everything read comes from game files: the stream adapter never asks the
// source for more than its buffer, probing reads a bounded prefix, and each
// step reads at most one packet.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/movie/movie_types.h"

namespace pf {

enum class MovieStream { kVideo, kAudio };

class MovieDecoder {
 public:
  // A picture scaled to the target size; pts in microseconds from the
  // movie's start.
  using VideoOut =
      std::function<void(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int64_t pts_us)>;
  // Interleaved stereo frames at 44.1 kHz; pts in microseconds from the
  // movie's start of the first frame, or kUnstamped for sound that follows
  // on from the sound handed out before it.
  using AudioOut = std::function<void(const int16_t* samples, size_t frames, int64_t pts_us)>;
  static constexpr int64_t kUnstamped = INT64_MIN;

  // kHeld: NextOf read ahead as far as it may for one stream; the other
  // must be taken first.
  enum class Step { kMore, kEnd, kError, kHeld };

  // Opens the container (its demuxer forced, never guessed) and the
  // decoders of its best picture and sound streams; `want_audio` false
  // leaves the sound undecoded. Null, with a reason, when the decoder
  // module cannot be loaded, the container does not open or it holds
  // neither stream.
  static std::unique_ptr<MovieDecoder> Open(MovieSource* source, MovieContainer container, bool want_audio,
                                            std::string* error);
  MovieDecoder() = default;
  virtual ~MovieDecoder() = default;
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  virtual bool has_video() const = 0;
  virtual bool has_audio() const = 0;
  virtual int32_t video_width() const = 0;
  virtual int32_t video_height() const = 0;

  // The size pictures are scaled to; 0 x 0 decodes without converting (the
  // benchmark's reference).
  virtual void SetVideoTarget(int32_t width, int32_t height) = 0;

  // Where converted pictures go: asked for `bytes` bytes before each one,
  // it answers memory of that size, aligned to 64 bytes, that stays the
  // caller's; the decoder converts the picture straight into it and hands
  // out that address, so a caller that keeps pictures copies none. Unset,
  // or answering null: the decoder's own memory, valid until its next step.
  using PictureMemory = std::function<uint8_t*(size_t bytes)>;
  virtual void SetPictureMemory(PictureMemory memory) = 0;

  // Reads and decodes one packet, handing what it gives to the outputs;
  // after the last packet the decoders are drained and kEnd is answered
  // from then on. kError on any read, demux or decode failure.
  virtual Step Next(const VideoOut& video, const AudioOut& audio) = 0;

  // Steps one stream: decodes its next packet, reading past packets of the
  // other stream, which are held for their own steps, one packet per call.
  // Muxes put pictures well ahead of their sound (or the other way round);
  // this way each stream is decoded as far as its own consumer needs. kEnd
  // once the stream is drained (at once for a stream the movie lacks);
  // kHeld when the held packets reached their bound.
  virtual Step NextOf(MovieStream wanted, const VideoOut& video, const AudioOut& audio) = 0;
};

}  // namespace pf
