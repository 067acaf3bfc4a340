// Plays one movie from an engine stream: one worker thread demuxes and
// decodes, shows each picture when the movie's clock reaches it and feeds the
// sound to the mixer as a stream of its own. The clock is the movie's sound
// the mixer has played while running (and the mixer's time once the sound
// has ended), or, without sound, the given clock while running. The sound is
// laid on the movie's time by its stamps: it is heard when its pictures are
// shown, whichever of them starts first and across gaps in it.
//
// Run starts or resumes, Pause holds, Stop holds and hides the picture with
// the position kept. The end of every stream, and any read, demux or decode
// failure, is queued as an event and announced by posting the notify message
// to the notify window. Destruction stops and joins the worker and removes
// the sound stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/movie/movie_types.h"
#include "platform/ui/ui_types.h"

namespace pf {

class MixerDevice;
class MoviePace;

class MoviePlayer {
 public:
  struct Outputs {
    MovieVideoSink* video = nullptr;  // null: pictures are decoded and dropped
    MixerDevice* mixer = nullptr;     // null: the sound is not played
    MovieClock* clock = nullptr;      // null: the system's monotonic clock
    // Whoever moves the time by hand (renders the mixer, moves the clock)
    // and lets the player catch up first; null: nobody does.
    MoviePace* pace = nullptr;
  };

  // Null, with a reason, when the movie cannot be opened. The source and
  // the outputs outlive the player.
  static std::unique_ptr<MoviePlayer> Open(MovieSource* source, MovieContainer container, const Outputs& outputs,
                                           std::string* error = nullptr);
  ~MoviePlayer();
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;

  bool has_video() const;
  bool has_audio() const;

  bool Run();
  bool Pause();
  bool Stop();
  // Hundredths of a decibel, -10000 (silence) to 0; false without sound.
  bool SetVolume(int32_t hundredths);
  int32_t volume() const;

  // Posts `message` (wParam 0, lParam `param`) to `window` whenever an event
  // is queued; window 0 posts nothing.
  void SetNotifyWindow(HWND window, WindowMessage message, LPARAM param);
  // The oldest queued event, without waiting; false when none is queued.
  bool GetEvent(MovieEvent* event);
  // Shows the last picture again.
  void Repaint();

  // Pictures shown so far and the clock now (microseconds of the movie).
  uint64_t frames_shown() const;
  int64_t clock_us() const;

 private:
  struct Impl;
  explicit MoviePlayer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pf
