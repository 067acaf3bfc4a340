// A channel on a device that renders only when the test asks, with the
// refill thread's part played by the test between renders: after each step
// of output, the signalled segment events are handled in index order.
#pragma once

#include <vector>

#include "authoring/wav_writer.h"
#include "platform/audio/mixer_device.h"
#include "sound/sound_channel.h"
#include "tests/sound/sound_files_fixture.h"

namespace qvrtest {

class ChannelFixture : public SoundFiles {
 protected:
  // One step: 10 ms, as a sound card asks.
  static constexpr size_t kStep = 441;

  static void Service(qnSoundChannel& channel) {
    for (int k = 0; k < qnSoundChannel::kSegmentCount; ++k) {
      if (channel.events[k].IsSignalled()) {
        channel.OnNotify(k);
        channel.events[k].Reset();
      }
    }
  }
  // Renders `frames` (rounded up to steps) and returns them.
  std::vector<int16_t> Run(qnSoundChannel& channel, size_t frames) {
    std::vector<int16_t> out;
    std::vector<int16_t> step(kStep * 2);
    for (size_t done = 0; done < frames; done += kStep) {
      device_.Render(step.data(), kStep);
      out.insert(out.end(), step.begin(), step.end());
      Service(channel);
    }
    return out;
  }
  // Renders until the channel stops playing, at most `most_frames`.
  std::vector<int16_t> RunToEnd(qnSoundChannel& channel, size_t most_frames) {
    std::vector<int16_t> out;
    for (size_t done = 0; done < most_frames && channel.playing; done += kStep) {
      auto step = Run(channel, kStep);
      out.insert(out.end(), step.begin(), step.end());
    }
    return out;
  }
  // An index-coded PCM file (see qvrauthor::IndexPcm16).
  void WriteIndexWav(const std::string& name, uint32_t frames, uint16_t channels = 2, uint32_t rate = 44100) {
    qvrauthor::WavLayout layout;
    layout.channels = channels;
    layout.rate = rate;
    Write(name, qvrauthor::WriteWav(layout, qvrauthor::IndexPcm16(frames, channels)));
  }
  // The stereo output the index-coded frames [from, to) give.
  static std::vector<int16_t> IndexFrames(uint32_t from, uint32_t to) {
    std::vector<int16_t> out;
    for (uint32_t i = from; i < to; ++i) {
      out.push_back(static_cast<int16_t>(i % 32768));
      out.push_back(static_cast<int16_t>(-1 - static_cast<int32_t>(i % 32768)));
    }
    return out;
  }
  static bool IsSilent(const std::vector<int16_t>& s, size_t from_sample) {
    for (size_t i = from_sample; i < s.size(); ++i) {
      if (s[i] != 0) return false;
    }
    return true;
  }

  pf::MixerDevice device_;  // before every channel: it outlives them
};

}  // namespace qvrtest
