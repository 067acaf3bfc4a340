// Helpers for the mixer tests: buffers with known content, and level
// measurement of the rendered stream.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/audio/mixer_device.h"

namespace qvrtest {

// The order of the assignments matters: avg_bytes_per_sec reads block_align, which must already be
// set. Two channels of 16 bits at 44100 give a block of 4 bytes and 176400 bytes a second.
inline pf::WaveFormat PcmFormat(uint16_t channels, uint16_t bits, uint32_t rate) {
  pf::WaveFormat f;
  f.tag = pf::kWaveFormatPcm;
  f.channels = channels;
  f.bits_per_sample = bits;
  f.samples_per_sec = rate;
  f.block_align = static_cast<uint16_t>(channels * bits / 8);
  f.avg_bytes_per_sec = rate * f.block_align;
  return f;
}

inline constexpr uint32_t kAllControls = pf::kBufferCtrlVolume | pf::kBufferCtrlPan | pf::kBufferCtrlFrequency |
                                         pf::kBufferCtrlPositionNotify | pf::kBufferGetCurrentPosition2;

// A failed creation is only recorded, not fatal, so the caller still gets whatever the device left
// in the pointer.
inline std::unique_ptr<pf::MixerBuffer> MakeBuffer(pf::MixerDevice& device, const pf::WaveFormat& format,
                                                   uint32_t bytes, uint32_t flags = kAllControls) {
  pf::BufferDesc desc;
  desc.flags = flags;
  desc.bytes = bytes;
  desc.format = &format;
  std::unique_ptr<pf::MixerBuffer> buffer;
  EXPECT_EQ(device.CreateSoundBuffer(desc, &buffer), pf::kSoundOk);
  return buffer;
}

// Writes bytes at an offset through Lock/Unlock.
inline void WriteBytes(pf::MixerBuffer& buffer, uint32_t offset, const void* bytes, uint32_t count) {
  void* p1 = nullptr;
  void* p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  // ASSERT leaves only this helper; the calling test runs on after a failure.
  ASSERT_EQ(buffer.Lock(offset, count, &p1, &n1, &p2, &n2, 0), pf::kSoundOk);
  std::memcpy(p1, bytes, n1);
  // The locked range may come back in two pieces. With count 10 and n1 6, the second copy takes
  // source bytes 6 to 9.
  if (n2) std::memcpy(p2, static_cast<const uint8_t*>(bytes) + n1, n2);
  ASSERT_EQ(buffer.Unlock(p1, n1, p2, n2), pf::kSoundOk);
}

inline std::vector<int16_t> Render(pf::MixerDevice& device, size_t frames) {
  std::vector<int16_t> out(frames * 2);
  device.Render(out.data(), frames);
  return out;
}

// Root mean square of one side (0 left, 1 right) of interleaved frames.
inline double Rms(const std::vector<int16_t>& stereo, int side) {
  double sum = 0;
  size_t n = 0;
  // Samples 3, 9, 4, 9 on side 0 sum to 25 over n = 2, about 3.54. An empty side gives 0 rather
  // than dividing by zero.
  for (size_t i = side; i < stereo.size(); i += 2, ++n) sum += double(stereo[i]) * stereo[i];
  return n ? std::sqrt(sum / n) : 0.0;
}

}  // namespace qvrtest
