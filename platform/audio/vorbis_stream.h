// An Ogg Vorbis stream decoded to 16-bit little-endian PCM, read through
// callbacks the caller supplies (the engine reads through its own files).
// The only way into the Vorbis library: its headers stay in the .cpp file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pf {

struct VorbisCallbacks {
  // As fread: items read.
  size_t (*read)(void* destination, size_t size, size_t count, void* source) = nullptr;
  // whence as fseek's SEEK_SET, SEEK_CUR, SEEK_END; 0 or -1.
  int (*seek)(void* source, int64_t offset, int whence) = nullptr;
  // Called once when the stream lets go of the source.
  int (*close)(void* source) = nullptr;
  long (*tell)(void* source) = nullptr;
};

// Read results below 0: a gap in the data that decoding steps over, and
// anything else, which ends the stream.
inline constexpr long kVorbisHole = -3;

class VorbisStream {
 public:
  VorbisStream();
  ~VorbisStream();  // Clear()
  VorbisStream(const VorbisStream&) = delete;
  VorbisStream& operator=(const VorbisStream&) = delete;

  // Takes the source: on success the close callback runs at Clear; on
  // failure it is not called and the caller keeps the source.
  bool Open(void* source, const VorbisCallbacks& callbacks);
  bool IsOpen() const;
  // Of the first logical stream.
  int Channels() const;
  long Rate() const;
  // Sample frames in the whole stream; -1 when unknown.
  int64_t PcmTotal() const;
  // Up to `bytes` bytes of interleaved signed 16-bit little-endian samples;
  // 0 at the end, below 0 on an error (kVorbisHole for a gap).
  long Read(void* destination, int bytes);
  bool PcmSeek(int64_t frame);
  bool TimeSeek(double seconds);
  void Clear();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pf
