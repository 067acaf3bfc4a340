// Writes small movies with FFmpeg's own encoders, for test fixtures and
// benchmarks: pictures of one flat colour each (or a moving texture), and a
// sine tone. Not used by the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pf {

struct MovieEncodeSpec {
  enum class Video { kNone, kMpeg1, kMpeg4 };
  enum class Audio { kNone, kMp2, kPcm16 };
  // The muxer: "mpeg" (system stream), "vcd" (a system stream laid out as
  // on a Video CD), "mpeg1video" and "mp2" (elementary streams), "avi",
  // "mov", "wav".
  std::string muxer = "mpeg";
  Video video = Video::kMpeg1;
  Audio audio = Audio::kMp2;
  int32_t width = 64;
  int32_t height = 48;
  int32_t frames = 25;
  int32_t frames_per_second = 25;
  // The colour of picture n as 0xRRGGBB; unset: a moving texture instead.
  std::function<uint32_t(int32_t)> colour;
  double tone_hz = 440.0;
  // The tone's pitch while picture n is due, so that what is heard tells
  // which picture it belongs to; unset: tone_hz throughout.
  std::function<double(int32_t)> tone_hz_of_picture;
  double tone_amplitude = 0.5;  // of full scale
  // When the sound starts against the first picture, in microseconds: after
  // it when positive, before it when negative. The sound ends with the
  // pictures either way, and its pitch follows the picture due at each
  // moment.
  int64_t audio_start_us = 0;
  // A stretch of the movie's time (from the first picture, in
  // microseconds) without sound packets: their stamps jump over it. Only
  // whole frames of the sound codec inside it are left out.
  int64_t audio_gap_from_us = 0;
  int64_t audio_gap_us = 0;
  int32_t sample_rate = 44100;
  int32_t video_bit_rate = 0;  // 0: the encoder's default
};

// The movie's bytes; false, with a reason, when an encoder or the muxer
// refuses.
bool EncodeMovie(const MovieEncodeSpec& spec, std::vector<uint8_t>* out, std::string* error = nullptr);

}  // namespace pf
