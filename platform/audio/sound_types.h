// The records, flags and result codes of the sound output layer, with the
// numbers the engine was written against: it tests these results and passes
// these flags as they stand.
#pragma once

#include <cstdint>

namespace pf {

class Event;

// Results: 0 is success, everything else negative.
using SoundResult = int32_t;
inline constexpr SoundResult kSoundOk = 0;
inline constexpr SoundResult kSoundErrAllocated = static_cast<int32_t>(0x8878000Au);  // device taken
inline constexpr SoundResult kSoundErrControlUnavailable = static_cast<int32_t>(0x8878001Eu);
inline constexpr SoundResult kSoundErrInvalidCall = static_cast<int32_t>(0x88780032u);
inline constexpr SoundResult kSoundErrNoDriver = static_cast<int32_t>(0x88780078u);
inline constexpr SoundResult kSoundErrBufferLost = static_cast<int32_t>(0x88780096u);
inline constexpr SoundResult kSoundErrInvalidParam = static_cast<int32_t>(0x80070057u);
inline constexpr SoundResult kSoundErrOutOfMemory = static_cast<int32_t>(0x8007000Eu);

inline constexpr uint16_t kWaveFormatPcm = 1;
inline constexpr uint16_t kWaveFormatAdpcm = 2;

// A wave format as files and the engine store it: 18 bytes, little-endian,
// in this order.
struct WaveFormat {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t samples_per_sec = 0;
  uint32_t avg_bytes_per_sec = 0;
  uint16_t block_align = 0;
  uint16_t bits_per_sample = 0;
  uint16_t extra_size = 0;

  static constexpr uint32_t kStoredSize = 18;
  // Reads the stored bytes (exactly kStoredSize of them).
  static WaveFormat FromBytes(const uint8_t* bytes);
  void ToBytes(uint8_t* bytes) const;
  bool operator==(const WaveFormat&) const = default;
};

// The mixer's own format, which the primary buffer is set to.
WaveFormat MixFormat();

// Buffer capability flags.
inline constexpr uint32_t kBufferPrimary = 0x1;
inline constexpr uint32_t kBufferStatic = 0x2;
inline constexpr uint32_t kBufferLocHardware = 0x4;
inline constexpr uint32_t kBufferLocSoftware = 0x8;
inline constexpr uint32_t kBufferCtrl3D = 0x10;
inline constexpr uint32_t kBufferCtrlFrequency = 0x20;
inline constexpr uint32_t kBufferCtrlPan = 0x40;
inline constexpr uint32_t kBufferCtrlVolume = 0x80;
inline constexpr uint32_t kBufferCtrlPositionNotify = 0x100;
inline constexpr uint32_t kBufferStickyFocus = 0x4000;
inline constexpr uint32_t kBufferGlobalFocus = 0x8000;
inline constexpr uint32_t kBufferGetCurrentPosition2 = 0x10000;

// Buffer status bits.
inline constexpr uint32_t kBufferStatusPlaying = 0x1;
inline constexpr uint32_t kBufferStatusLost = 0x2;  // never set: software buffers are never lost
inline constexpr uint32_t kBufferStatusLooping = 0x4;

// Lock and play flags.
inline constexpr uint32_t kLockFromWriteCursor = 0x1;
inline constexpr uint32_t kLockEntireBuffer = 0x2;
inline constexpr uint32_t kPlayLooping = 0x1;

// Cooperative levels.
inline constexpr uint32_t kCoopNormal = 1;
inline constexpr uint32_t kCoopPriority = 2;

// When a 3D setting takes effect: at once, or at the listener's commit.
inline constexpr uint32_t k3DImmediate = 0;
inline constexpr uint32_t k3DDeferred = 1;

// Limits of buffer sizes, volumes (hundredths of a decibel), pans and rates.
inline constexpr uint32_t kBufferSizeMin = 4;
inline constexpr uint32_t kBufferSizeMax = 0x0FFFFFFF;
inline constexpr int32_t kVolumeMin = -10000;
inline constexpr int32_t kVolumeMax = 0;
inline constexpr int32_t kPanLeft = -10000;
inline constexpr int32_t kPanRight = 10000;
inline constexpr uint32_t kFrequencyMin = 100;
inline constexpr uint32_t kFrequencyMax = 200000;
inline constexpr uint32_t kFrequencyOriginal = 0;

struct BufferDesc {
  uint32_t size = 36;  // of the original record; kept for callers that fill it in
  uint32_t flags = 0;
  uint32_t bytes = 0;                  // 0 for the primary buffer
  const WaveFormat* format = nullptr;  // null for the primary buffer
};

struct NotifyPosition {
  uint32_t offset = 0;  // byte offset in the buffer
  Event* event = nullptr;
};

struct SoundVector {
  float x = 0, y = 0, z = 0;
  bool operator==(const SoundVector&) const = default;
};

}  // namespace pf
