/*
 * Implements a sound buffer that callers fill through Lock and Unlock and that MixLocked plays
 * into the device's accumulator. The device's mutex guards the state shared with the mix; methods
 * ending in Locked expect it to be held already. Playback hangs on position_, a 32.32 frame
 * position from which the play and write cursors are derived. Mixing moves it on, collects the
 * notification events it passes, and wraps or stops at the end. The 3D controls keep a current and
 * a pending set of values, and the mix reads only the current one.
 */
#include <algorithm>
#include <cstring>

#include "platform/audio/mix_kernel.h"
#include "platform/audio/mixer_device.h"
#include "platform/audio/mixer_gains.h"

namespace pf {

namespace {

// Staging copies larger than this are given back after each unlock, so a
// whole-buffer lock of a long static sound does not keep a second copy.
constexpr size_t kStagingKeepBytes = size_t{1} << 20;

// The write cursor's lead over the play cursor: 10 ms of the buffer's own
// rate, far below the half second a streaming segment lasts.
constexpr uint32_t kWriteLeadPerSecond = 100;

}  // namespace

MixerBuffer::MixerBuffer(MixerDevice* device, uint32_t flags, const WaveFormat& format)
    : device_(device), flags_(flags), primary_((flags & kBufferPrimary) != 0), format_(format) {}

// Leaves the device's list under its mutex, so whoever walks the list with the mutex held never
// meets a dead buffer. The device must still exist at this point.
MixerBuffer::~MixerBuffer() {
  if (primary_) return;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  auto& list = device_->buffers_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// The fraction of a frame is dropped: position 10.75 with 4-byte frames gives offset 40.
uint32_t MixerBuffer::PlayOffsetLocked() const { return static_cast<uint32_t>(position_ >> 32) * format_.block_align; }

uint32_t MixerBuffer::WriteLeadLocked() const {
  if (!playing_) return 0;
  const uint32_t rate = frequency_ ? frequency_ : format_.samples_per_sec;
  // Rounded up to whole frames: 22050 Hz gives 221 frames, not 220.
  const uint32_t lead_frames = (rate + kWriteLeadPerSecond - 1) / kWriteLeadPerSecond;
  // A ring shorter than the lead has no safe region beyond the play cursor.
  return lead_frames < frames_ ? lead_frames * format_.block_align : 0;
}

// Hands out a staging copy rather than the sound data itself, so the mix goes on reading the old
// content until Unlock copies the new bytes in.
SoundResult MixerBuffer::Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2,
                              uint32_t flags) {
  if (primary_ || !p1 || !n1) return kSoundErrInvalidParam;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  // There is one staging copy, so a second lock must wait for Unlock.
  if (locked_) return kSoundErrInvalidCall;
  const uint32_t size = static_cast<uint32_t>(data_.size());
  if (flags & kLockEntireBuffer) {
    offset = 0;
    bytes = size;
  } else if (flags & kLockFromWriteCursor) {
    // The caller's offset is replaced, but its byte count still applies.
    offset = (PlayOffsetLocked() + WriteLeadLocked()) % size;
  }
  if (offset >= size || bytes == 0 || bytes > size) return kSoundErrInvalidParam;
  // A region past the end continues at the start: offset 900 and 300 bytes in a 1000-byte buffer
  // give 100 bytes, then 200.
  const uint32_t first = std::min(bytes, size - offset);
  const uint32_t second = bytes - first;
  // A wrapped region needs somewhere to report its second part. Refused before locked_ is set, so
  // the caller has nothing to unlock.
  if (second != 0 && (!p2 || !n2)) return kSoundErrInvalidParam;
  try {
    staging_.resize(bytes);
  } catch (const std::bad_alloc&) {
    return kSoundErrOutOfMemory;
  }
  // The caller may write only part of a region: the rest keeps its content.
  std::memcpy(staging_.data(), data_.data() + offset, first);
  if (second) std::memcpy(staging_.data() + first, data_.data(), second);
  locked_ = true;
  lock_offset_ = offset;
  lock_n1_ = first;
  lock_n2_ = second;
  *p1 = staging_.data();
  *n1 = first;
  // Both parts lie back to back in the staging copy, though they come from opposite ends of the
  // buffer.
  if (p2) *p2 = second ? staging_.data() + first : nullptr;
  if (n2) *n2 = second;
  return kSoundOk;
}

SoundResult MixerBuffer::Unlock(void* p1, uint32_t n1, void* p2, uint32_t n2) {
  std::lock_guard<std::mutex> lock(device_->mutex_);
  // Only the pointer that Lock returned is accepted. A refused Unlock leaves the buffer locked, so
  // the call can be repeated with correct arguments.
  if (!locked_ || p1 != staging_.data()) return kSoundErrInvalidCall;
  if (n1 > lock_n1_ || n2 > lock_n2_ || (n2 != 0 && p2 != staging_.data() + lock_n1_)) {
    return kSoundErrInvalidParam;
  }
  // n1 and n2 may be smaller than what was locked; bytes beyond them are not copied back.
  std::memcpy(data_.data() + lock_offset_, staging_.data(), n1);
  if (n2) std::memcpy(data_.data(), staging_.data() + lock_n1_, n2);
  locked_ = false;
  // Swapped with an empty vector because clear() would keep the capacity.
  if (staging_.capacity() > kStagingKeepBytes) std::vector<uint8_t>().swap(staging_);
  return kSoundOk;
}

SoundResult MixerBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
  if (primary_) return kSoundErrInvalidCall;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  const uint32_t p = PlayOffsetLocked();
  if (play) *play = p;
  if (write) *write = (p + WriteLeadLocked()) % static_cast<uint32_t>(data_.size());
  return kSoundOk;
}

SoundResult MixerBuffer::SetCurrentPosition(uint32_t offset) {
  if (primary_) return kSoundErrInvalidCall;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  if (offset >= data_.size()) return kSoundErrInvalidParam;
  // Rounds down to a whole frame: offset 10 with 4-byte frames becomes frame 2, byte 8.
  // Notifications that are jumped over are not raised.
  position_ = static_cast<uint64_t>(offset / format_.block_align) << 32;
  return kSoundOk;
}

// Does not touch position_, so a stopped buffer resumes where it was. On a playing buffer it
// changes only whether it loops.
SoundResult MixerBuffer::Play(uint32_t reserved, uint32_t /*priority*/, uint32_t flags) {
  if (reserved != 0) return kSoundErrInvalidParam;
  if (primary_) return kSoundOk;  // the mix runs whether or not the primary buffer plays
  std::lock_guard<std::mutex> lock(device_->mutex_);
  playing_ = true;
  looping_ = (flags & kPlayLooping) != 0;
  return kSoundOk;
}

// Keeps position_ for the next Play and raises no notification.
SoundResult MixerBuffer::Stop() {
  if (primary_) return kSoundOk;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  playing_ = false;
  return kSoundOk;
}

SoundResult MixerBuffer::GetStatus(uint32_t* status) const {
  if (!status) return kSoundErrInvalidParam;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  *status = 0;
  if (playing_) *status |= kBufferStatusPlaying | (looping_ ? kBufferStatusLooping : 0);
  return kSoundOk;
}

// Replaces the whole list, so an empty span removes all notifications. The event pointers are
// kept, so the events must outlive their use here.
SoundResult MixerBuffer::SetNotificationPositions(std::span<const NotifyPosition> positions) {
  if (primary_ || !(flags_ & kBufferCtrlPositionNotify)) return kSoundErrControlUnavailable;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  if (playing_) return kSoundErrInvalidCall;
  // Everything is checked before the assignment, so one bad entry leaves the old list in force.
  for (const NotifyPosition& p : positions) {
    if (!p.event || p.offset >= data_.size()) return kSoundErrInvalidParam;
  }
  notify_.assign(positions.begin(), positions.end());
  // RaiseBetweenLocked stops at the first offset past its range and so depends on this order.
  // Equal offsets keep the caller's order.
  std::stable_sort(notify_.begin(), notify_.end(),
                   [](const NotifyPosition& a, const NotifyPosition& b) { return a.offset < b.offset; });
  return kSoundOk;
}

SoundResult MixerBuffer::SetVolume(int32_t hundredths) {
  if (!(flags_ & kBufferCtrlVolume)) return kSoundErrControlUnavailable;
  if (hundredths < kVolumeMin || hundredths > kVolumeMax) return kSoundErrInvalidParam;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  volume_ = hundredths;
  return kSoundOk;
}

SoundResult MixerBuffer::GetVolume(int32_t* hundredths) const {
  if (!hundredths) return kSoundErrInvalidParam;
  if (!(flags_ & kBufferCtrlVolume)) return kSoundErrControlUnavailable;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  *hundredths = volume_;
  return kSoundOk;
}

SoundResult MixerBuffer::SetPan(int32_t pan) {
  if (!(flags_ & kBufferCtrlPan)) return kSoundErrControlUnavailable;
  if (pan < kPanLeft || pan > kPanRight) return kSoundErrInvalidParam;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  pan_ = pan;
  return kSoundOk;
}

SoundResult MixerBuffer::GetPan(int32_t* pan) const {
  if (!pan) return kSoundErrInvalidParam;
  if (!(flags_ & kBufferCtrlPan)) return kSoundErrControlUnavailable;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  *pan = pan_;
  return kSoundOk;
}

SoundResult MixerBuffer::SetFrequency(uint32_t hz) {
  if (primary_ || !(flags_ & kBufferCtrlFrequency)) return kSoundErrControlUnavailable;
  if (hz != kFrequencyOriginal && (hz < kFrequencyMin || hz > kFrequencyMax)) return kSoundErrInvalidParam;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  frequency_ = hz;
  return kSoundOk;
}

// A stored frequency_ of 0 means the format's own rate, so the caller gets the rate in effect, not
// the 0.
SoundResult MixerBuffer::GetFrequency(uint32_t* hz) const {
  if (!hz) return kSoundErrInvalidParam;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  *hz = frequency_ ? frequency_ : format_.samples_per_sec;
  return kSoundOk;
}

// Records the format in the buffer and the device. MixLocked does not use it for its step, which
// is always worked out against MixerDevice::kOutputRate.
SoundResult MixerBuffer::SetFormat(const WaveFormat& format) {
  if (!primary_) return kSoundErrInvalidCall;
  if (format.tag != kWaveFormatPcm || (format.channels != 1 && format.channels != 2) ||
      (format.bits_per_sample != 8 && format.bits_per_sample != 16) || format.samples_per_sec < kFrequencyMin ||
      format.samples_per_sec > kFrequencyMax || format.block_align != format.channels * format.bits_per_sample / 8) {
    return kSoundErrInvalidParam;
  }
  std::lock_guard<std::mutex> lock(device_->mutex_);
  format_ = format;
  device_->primary_format_ = format;
  return kSoundOk;
}

SoundResult MixerBuffer::GetFormat(WaveFormat* format) const {
  if (!format) return kSoundErrInvalidParam;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  *format = format_;
  return kSoundOk;
}

uint64_t MixerBuffer::NotificationsRaised() const {
  std::lock_guard<std::mutex> lock(device_->mutex_);
  return notifications_raised_;
}

// Covers the half-open range from first_frame to end_frame, so adjoining runs neither miss nor
// repeat an offset: frames 10 to 20 of 4 bytes take offsets 40 to 79 and leave 80 to the next run.
// Events are only collected in `raised`, not signalled here.
void MixerBuffer::RaiseBetweenLocked(uint32_t first_frame, uint32_t end_frame, std::vector<Event*>& raised) {
  const uint64_t from = uint64_t{first_frame} * format_.block_align;
  const uint64_t to = uint64_t{end_frame} * format_.block_align;
  for (const NotifyPosition& p : notify_) {
    if (p.offset < from) continue;
    if (p.offset >= to) break;
    raised.push_back(p.event);
    ++notifications_raised_;
  }
}

// Adds up to `count` output frames to acc and moves position_ on by as much. An unfocused buffer
// without a focus flag gets zero gains but still advances, notifies and ends on time.
void MixerBuffer::MixLocked(float* acc, size_t count, bool focused, std::vector<Event*>& raised) {
  if (frames_ == 0) return;
  MixGains gains{1.0f, 1.0f};
  const bool audible = focused || (flags_ & (kBufferStickyFocus | kBufferGlobalFocus));
  if (!audible) {
    gains = {0.0f, 0.0f};
  } else {
    float level = HundredthsDbToGain(volume_);
    MixGains side = PanGains(pan_);
    if (three_d_) {
      const Mixer3DBuffer::Values& v = three_d_->current_;
      level *= DistanceGain(v.position, v.min_distance, v.max_distance);
      // For a 3D buffer the side gains come from its position and replace those of SetPan, while
      // the volume still counts.
      side = PanGains(PanOfPosition(v.position));
    }
    gains = {level * side.left, level * side.right};
  }
  MixSource source;
  source.data = data_.data();
  source.frames = frames_;
  source.channels = format_.channels;
  source.bits = format_.bits_per_sample;
  // Interpolation past the last frame blends into frame 0 when looping, which keeps the seam
  // smooth, and holds the last frame otherwise.
  source.after_last = looping_ ? 0 : frames_ - 1;
  const uint64_t step = MixStep(frequency_ ? frequency_ : format_.samples_per_sec, MixerDevice::kOutputRate);
  const uint64_t end = uint64_t{frames_} << 32;
  size_t done = 0;
  // Every pass mixes at least one frame or ends the buffer: at most `count` passes.
  while (done < count && playing_) {
    const size_t run = FramesBeforeEnd(source, position_, step, count - done);
    const uint32_t first = static_cast<uint32_t>(position_ >> 32);
    if (gains.left != 0.0f || gains.right != 0.0f) {
      position_ = MixFrames(acc + 2 * done, run, source, position_, step, gains);
    } else {
      // Moves exactly as MixFrames would, so a silent stretch does not shift later playback.
      position_ += static_cast<uint64_t>(run) * step;
    }
    done += run;
    // Capped at the end, as the last step may overshoot it; the part beyond belongs to the next
    // pass.
    const uint32_t reached = static_cast<uint32_t>(std::min(position_, end) >> 32);
    RaiseBetweenLocked(first, reached, raised);
    if (position_ < end) continue;
    if (!looping_) {
      playing_ = false;
      // Rewound, so the next Play starts from the beginning.
      position_ = 0;
      break;
    }
    // A step longer than one frame may carry past the start of the next pass.
    position_ %= end;
    // Frames skipped at the start of the new pass still notify: with 3 frames and a step of 2,
    // position 4 wraps to 1, and offsets in frame 0 are raised here.
    RaiseBetweenLocked(0, static_cast<uint32_t>(position_ >> 32), raised);
  }
}

// --- 3D controls ----------------------------------------------------------

template <typename Change>
SoundResult Mixer3DBuffer::Apply(uint32_t apply, Change change) {
  if (apply != k3DImmediate && apply != k3DDeferred) return kSoundErrInvalidParam;
  std::lock_guard<std::mutex> lock(owner_->device_->mutex_);
  // Immediate changes go into pending_ as well, so it never holds an older value than current_ for
  // that field.
  change(pending_);
  if (apply == k3DImmediate) {
    change(current_);
  } else {
    has_pending_ = true;
  }
  return kSoundOk;
}

SoundResult Mixer3DBuffer::SetPosition(float x, float y, float z, uint32_t apply) {
  return Apply(apply, [&](Values& v) { v.position = {x, y, z}; });
}

SoundResult Mixer3DBuffer::SetVelocity(float x, float y, float z, uint32_t apply) {
  return Apply(apply, [&](Values& v) { v.velocity = {x, y, z}; });
}

SoundResult Mixer3DBuffer::SetMinDistance(float distance, uint32_t apply) {
  // Written as a negated comparison so that NaN is refused along with zero and negative distances.
  if (!(distance > 0.0f)) return kSoundErrInvalidParam;
  return Apply(apply, [&](Values& v) { v.min_distance = distance; });
}

SoundResult Mixer3DBuffer::SetMaxDistance(float distance, uint32_t apply) {
  if (!(distance > 0.0f)) return kSoundErrInvalidParam;
  return Apply(apply, [&](Values& v) { v.max_distance = distance; });
}

// Reads current_, so a deferred change does not show here while it is still pending; the other
// getters do the same.
SoundVector Mixer3DBuffer::GetPosition() const {
  std::lock_guard<std::mutex> lock(owner_->device_->mutex_);
  return current_.position;
}

SoundVector Mixer3DBuffer::GetVelocity() const {
  std::lock_guard<std::mutex> lock(owner_->device_->mutex_);
  return current_.velocity;
}

float Mixer3DBuffer::GetMinDistance() const {
  std::lock_guard<std::mutex> lock(owner_->device_->mutex_);
  return current_.min_distance;
}

float Mixer3DBuffer::GetMaxDistance() const {
  std::lock_guard<std::mutex> lock(owner_->device_->mutex_);
  return current_.max_distance;
}

}  // namespace pf
