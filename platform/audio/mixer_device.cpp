/*
 * Mixes the playing buffers and pulled streams into one stereo 16-bit signal. An attached output
 * calls Render, which works in steps: it sums the sources into a float accumulator, clamps the
 * result, keeps a copy while capturing and sets the events that were passed. Control calls from
 * other threads share the device mutex with Render, so a change lands between two steps. Buffers
 * and streams are held as raw pointers, so they must be gone before the device is.
 */
#include "platform/audio/mixer_device.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "platform/audio/audio_output.h"
#include "platform/audio/capture_file.h"
#include "platform/audio/mix_kernel.h"
#include "platform/os/sync.h"

namespace pf {

// Assembles each value byte by byte, so neither the host's byte order nor the alignment of b
// matters. Bytes 44 AC 00 00 at offset 4 give 0x0000AC44, a rate of 44100.
WaveFormat WaveFormat::FromBytes(const uint8_t* b) {
  auto u16 = [b](int at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); };
  auto u32 = [b](int at) {
    // Widened before shifting: a plain byte promotes to int, and 0x80 or more shifted by 24 would
    // not fit one.
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
  };
  WaveFormat f;
  f.tag = u16(0);
  f.channels = u16(2);
  f.samples_per_sec = u32(4);
  f.avg_bytes_per_sec = u32(8);
  f.block_align = u16(12);
  f.bits_per_sample = u16(14);
  f.extra_size = u16(16);
  return f;
}

void WaveFormat::ToBytes(uint8_t* b) const {
  auto put16 = [b](int at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [b](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put16(0, tag);
  put16(2, channels);
  put32(4, samples_per_sec);
  put32(8, avg_bytes_per_sec);
  put16(12, block_align);
  put16(14, bits_per_sample);
  put16(16, extra_size);
}

WaveFormat MixFormat() {
  WaveFormat f;
  f.tag = kWaveFormatPcm;
  f.channels = 2;
  f.samples_per_sec = MixerDevice::kOutputRate;
  f.block_align = 4;
  // Two channels of two bytes make a 4-byte frame, so 176400 bytes a second.
  f.avg_bytes_per_sec = MixerDevice::kOutputRate * 4;
  f.bits_per_sample = 16;
  return f;
}

namespace {

// What the mixer can play: PCM, one or two channels of 8 or 16 bits, a rate
// it can resample, and a block that is one frame.
bool IsPlayableFormat(const WaveFormat& f) {
  if (f.tag != kWaveFormatPcm) return false;
  if (f.channels != 1 && f.channels != 2) return false;
  if (f.bits_per_sample != 8 && f.bits_per_sample != 16) return false;
  if (f.samples_per_sec < kFrequencyMin || f.samples_per_sec > kFrequencyMax) return false;
  // 16-bit stereo needs 2 * 16 / 8 = 4. This also rules out a zero block, which CreateSoundBuffer
  // divides by.
  return f.block_align == f.channels * f.bits_per_sample / 8;
}

}  // namespace

// Render clears this list but keeps its capacity, so it grows only when one step raises more than
// 64 events.
MixerDevice::MixerDevice() : primary_format_(MixFormat()) { raised_.reserve(64); }

MixerDevice::~MixerDevice() {
  output_.reset();  // no render runs past this point
  assert(buffers_.empty() && "destroy every buffer before its device");
  assert(streams_.empty() && "remove every stream before its device");
  // Read without the mutex, since the output is gone. TakeCaptured empties the list, so the file
  // holds only what came after its last call.
  if (!dump_path_.empty()) by_path::WriteCaptureWav(dump_path_, captured_);
}

void MixerDevice::DumpCaptureOnDestruction(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  dump_path_ = path;
  // An empty path cancels the dump and also ends a capture begun with SetCapture.
  capture_ = !path.empty();
}

SoundResult MixerDevice::SetCooperativeLevel(uintptr_t window, uint32_t level) {
  if (level != kCoopNormal && level != kCoopPriority) return kSoundErrInvalidParam;
  std::lock_guard<std::mutex> lock(mutex_);
  window_ = window;
  level_ = level;
  return kSoundOk;
}

SoundResult MixerDevice::CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<MixerBuffer>* out) {
  if (!out) return kSoundErrInvalidParam;
  // Whatever the caller held is destroyed first, so each failure below leaves null in out.
  out->reset();
  if (desc.flags & kBufferPrimary) {
    if (desc.bytes != 0 || desc.format != nullptr) return kSoundErrInvalidParam;
    // The primary buffer gets no data and does not enter buffers_, so Render never visits it.
    out->reset(new MixerBuffer(this, desc.flags, primary_format_));
    return kSoundOk;
  }
  if (!desc.format || !IsPlayableFormat(*desc.format)) return kSoundErrInvalidParam;
  if (desc.bytes < kBufferSizeMin || desc.bytes > kBufferSizeMax) return kSoundErrInvalidParam;
  if (desc.flags & kBufferCtrl3D) {
    if (desc.format->channels != 1 || (desc.flags & kBufferCtrlPan)) return kSoundErrInvalidParam;
  }
  std::unique_ptr<MixerBuffer> buffer(new MixerBuffer(this, desc.flags, *desc.format));
  try {
    // 8-bit PCM is unsigned with its midpoint at 0x80; 16-bit PCM is signed, so its silence is
    // zero.
    buffer->data_.assign(desc.bytes, desc.format->bits_per_sample == 8 ? 0x80 : 0x00);
  } catch (const std::bad_alloc&) {
    return kSoundErrOutOfMemory;
  }
  // Rounds down: 10 bytes of 4-byte frames give 2 frames. The 4-byte minimum size guarantees at
  // least one.
  buffer->frames_ = desc.bytes / desc.format->block_align;
  if (desc.flags & kBufferCtrl3D) buffer->three_d_.reset(new Mixer3DBuffer(buffer.get()));
  {
    // Listed only once complete, because Render may walk the list as soon as the mutex is free.
    std::lock_guard<std::mutex> lock(mutex_);
    buffers_.push_back(buffer.get());
  }
  *out = std::move(buffer);
  return kSoundOk;
}

void MixerDevice::SetFocus(bool focused) {
  std::lock_guard<std::mutex> lock(mutex_);
  focused_ = focused;
}

void MixerDevice::Render(int16_t* out, size_t frames) {
  float acc[kStepFrames * 2];
  while (frames > 0) {
    // A request for 300 frames runs as 256 and then 44, which bounds both acc and the time the
    // mutex is held.
    const size_t n = std::min(frames, kStepFrames);
    std::fill(acc, acc + n * 2, 0.0f);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      raised_.clear();
      for (MixerBuffer* buffer : buffers_) {
        if (buffer->playing_) buffer->MixLocked(acc, n, focused_, raised_);
      }
      for (MixerStream* stream : streams_) stream->MixInto(acc, n);
      ClampToPcm16(acc, out, n);
      if (capture_) {
        // Counted in samples, two per frame. The inner min keeps the unsigned subtraction from
        // wrapping; once the list is full, room is 0 and nothing is appended.
        const size_t room = kCaptureMaxFrames * 2 - std::min(captured_.size(), kCaptureMaxFrames * 2);
        captured_.insert(captured_.end(), out, out + std::min(room, n * 2));
      }
      // Raised while the buffers' state is consistent with them: a handler
      // woken now sees the cursors that raised its event.
      for (Event* event : raised_) event->Set();
    }
    out += n * 2;
    frames -= n;
  }
}

void MixerDevice::AddStream(MixerStream* stream) {
  if (!stream) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // A stream listed twice would be pulled twice in each step, so a repeated add does nothing.
  if (std::find(streams_.begin(), streams_.end(), stream) == streams_.end()) streams_.push_back(stream);
}

// Waits for a running step to finish. A stream must not call this from MixInto, which already runs
// under this non-recursive mutex.
void MixerDevice::RemoveStream(MixerStream* stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  streams_.erase(std::remove(streams_.begin(), streams_.end(), stream), streams_.end());
}

void MixerDevice::SetCapture(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  capture_ = on;
}

std::vector<int16_t> MixerDevice::TakeCaptured() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<int16_t> out;
  // Swapping keeps the time under the mutex short and gives a continuing capture its full room
  // again.
  out.swap(captured_);
  return out;
}

// Runs without the mutex on purpose: closing the old output can wait for a running callback, and
// that callback needs the mutex in Render. The old output is destroyed before the new one starts;
// null just detaches.
void MixerDevice::AttachOutput(std::unique_ptr<AudioOutput> output) {
  output_ = std::move(output);
  if (output_) output_->Start([this](int16_t* out, size_t frames) { Render(out, frames); });
}

// --- listener -------------------------------------------------------------

SoundResult MixerListener::SetDistanceFactor(float factor, uint32_t apply) {
  // Written as a negation so that a NaN is refused too.
  if (!(factor > 0.0f)) return kSoundErrInvalidParam;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  // The pending value follows immediate changes as well, because a commit copies both factors.
  // With distance set to 2 at once and Doppler deferred, the commit keeps the 2 instead of
  // bringing back an older value.
  pending_distance_factor_ = factor;
  if (apply == k3DImmediate)
    distance_factor_ = factor;
  else
    has_pending_ = true;
  return kSoundOk;
}

SoundResult MixerListener::SetDopplerFactor(float factor, uint32_t apply) {
  if (!(factor >= 0.0f && factor <= 10.0f)) return kSoundErrInvalidParam;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  pending_doppler_factor_ = factor;
  if (apply == k3DImmediate)
    doppler_factor_ = factor;
  else
    has_pending_ = true;
  return kSoundOk;
}

float MixerListener::GetDistanceFactor() const {
  std::lock_guard<std::mutex> lock(device_->mutex_);
  return distance_factor_;
}

float MixerListener::GetDopplerFactor() const {
  std::lock_guard<std::mutex> lock(device_->mutex_);
  return doppler_factor_;
}

// Everything is applied under one lock, so no render step sees half of a deferred group.
SoundResult MixerListener::CommitDeferredSettings() {
  std::lock_guard<std::mutex> lock(device_->mutex_);
  if (has_pending_) {
    distance_factor_ = pending_distance_factor_;
    doppler_factor_ = pending_doppler_factor_;
    has_pending_ = false;
  }
  for (MixerBuffer* buffer : device_->buffers_) {
    Mixer3DBuffer* three_d = buffer->three_d_.get();
    if (three_d && three_d->has_pending_) {
      three_d->current_ = three_d->pending_;
      three_d->has_pending_ = false;
    }
  }
  return kSoundOk;
}

}  // namespace pf
