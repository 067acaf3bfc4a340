// A decoded picture to B, G, R, X at the window's size, by bands of rows.
//
// A picture of the target's own size in 4:2:0 planes goes to B, G, R, X in
// one pass from the decoder's frame. Any other is scaled in its planes first
// (whole: this library's output slices misplace the luma rows), then
// converted: the scaled conversions of swscale cost far more than the two
// steps. The conversion runs in bands of rows on helper threads, as many as
// the process may run on at once (up to four), and on the caller's thread
// alone when it has but one processor.
//
// Only the decoder module includes this (it names FFmpeg's frames).
#pragma once

#include <cstdint>
#include <memory>

struct AVFrame;

namespace pf {

class MoviePictureConverter {
 public:
  // threads: bands run at once, the caller's own included; 0 picks from the
  // processors the process may run on.
  explicit MoviePictureConverter(int threads = 0);
  ~MoviePictureConverter();
  MoviePictureConverter(const MoviePictureConverter&) = delete;
  MoviePictureConverter& operator=(const MoviePictureConverter&) = delete;

  // Rows of a converted picture are this far apart, padded past the width
  // (the vector converters write whole blocks past a row's end), and its
  // memory this large.
  static int32_t Pitch(int32_t width);
  static size_t Bytes(int32_t width, int32_t height);

  // `frame` as B, G, R, X at width x height with rows Pitch(width) apart:
  // into `into` (Bytes(width, height), aligned to 64) when given, else into
  // memory of the converter's kept until the next call. The pixels; null
  // when the library refuses the sizes or formats, or is out of memory.
  uint8_t* Convert(const AVFrame* frame, int32_t width, int32_t height, uint8_t* into);

  int threads() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pf
