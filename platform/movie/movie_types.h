// What the movie player and its users share: the containers a movie may come
// in, the stream the engine supplies the bytes through, the events a player
// queues, and where pictures go and time comes from.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pf {

// The container of a movie, chosen by the file's extension alone.
enum class MovieContainer {
  kMpegProgram,  // mpg: MPEG-1 system stream
  kMpegAudio,    // mpa: MPEG audio elementary stream
  kMpegVideo,    // mpv: MPEG-1 video elementary stream
  kVideoCd,      // dat: a video CD's RIFF/CDXA file around a system stream
  kAvi,          // avi
  kQuickTime,    // mov
  kWave,         // wav
};

// The container for a file name's extension (any letter case); none for any
// other extension.
std::optional<MovieContainer> MovieContainerForName(std::string_view file_name);

// Event codes a player queues (the numbers the engine's event loop tests).
inline constexpr int32_t kMovieEventComplete = 0x01;            // every stream played out
inline constexpr int32_t kMovieEventUserAbort = 0x02;           // never produced by this player
inline constexpr int32_t kMovieEventStreamErrorStopped = 0x06;  // a read, demux or decode failure ended play

struct MovieEvent {
  int32_t code = 0;
  intptr_t param1 = 0;
  intptr_t param2 = 0;
};

// The bytes of a movie. Read and SetPointer are called on the player's
// threads; the caller of Open keeps the source alive until the player is
// destroyed.
class MovieSource {
 public:
  virtual ~MovieSource() = default;
  virtual int64_t Size() = 0;
  // Moves the read position; false when it cannot.
  virtual bool SetPointer(int64_t position) = 0;
  // Copies up to `count` bytes from the read position: the count copied, 0 at
  // the end of the file, negative on a read error. Never waits without end.
  virtual int32_t Read(void* destination, int32_t count) = 0;
  // Serialise readers.
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

// Where decoded pictures go: 32-bit B, G, R, X pixels, rows top-down.
class MovieVideoSink {
 public:
  virtual ~MovieVideoSink() = default;
  // The size pictures are scaled to (stretched); asked before each picture.
  virtual void TargetSize(int32_t* width, int32_t* height) = 0;
  virtual void ShowFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int64_t pts_us) = 0;
  // The movie is hidden again (stopped, ended or closed).
  virtual void Hide() = 0;
};

// The time of a movie without sound.
class MovieClock {
 public:
  virtual ~MovieClock() = default;
  virtual int64_t NowMicros() = 0;
};

// The monotonic clock of the system.
MovieClock* SystemMovieClock();

}  // namespace pf
