/*
 * Plays one sound through a mixer buffer, held whole (static) or as a ring of segments refilled
 * while it plays. Load picks a decoder, makes or reuses the buffer and fills it; Play fixes the
 * loop and starts it. After that each segment's event leads to OnNotify, which refills what has
 * been heard, counts loop passes and stops at the end. The notification lock is taken before the
 * buffer lock, and both are entered again by nested calls, so they must be re-entrant.
 */
#include "sound/sound_channel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/file_manager.h"
#include "core/game_file_report.h"
#include "sound/sound_decoder_pick.h"

namespace {

using Guard = std::lock_guard<pf::CriticalSection>;

// Rate at which loop points are given in frames of twice the rate.
constexpr uint32_t kHalvedLoopRate = 22050;

}  // namespace

qnSoundChannel::qnSoundChannel(pf::MixerDevice* mixer_device) : device(mixer_device) {}

qnSoundChannel::~qnSoundChannel() { Unload(); }

void qnSoundChannel::ReleaseBuffer() {
  Guard notification(notificationLock);
  Guard guard(bufferLock);
  // The 3D interface comes from the buffer and is not owned here, so its pointer is cleared before
  // the buffer is freed.
  buffer3D = nullptr;
  listener = nullptr;
  buffer.reset();
  notifyCount = 0;
}

void qnSoundChannel::Unload() {
  ReleaseBuffer();
  Guard notification(notificationLock);
  decoder.reset();
  playing = 0;
  bufferFlags = 0;
}

// The old decoder is dropped first, so after a failed load Play returns 0 even where the old
// buffer remains.
int32_t qnSoundChannel::Load(const char* name, uint32_t flags) {
  if (playing) Pause();
  Guard notification(notificationLock);
  decoder.reset();
  uint8_t head[qn::kSoundPickBytes];
  const int32_t got = name ? ReadWholeFile(kOpenModeFolderFirst, name, head, sizeof head) : 0;
  if (got <= 0) {
    if (name) qn::ReportUnusableGameFile("sound", name, qn::UnreadableFileReason(name));
    return 0;
  }
  const qn::SoundDecoderKind kind = qn::PickSoundDecoder(head, static_cast<size_t>(got));
  if (kind == qn::SoundDecoderKind::kNone) {
    qn::ReportUnusableGameFile("sound", name, "not a sound format qvr reads (PCM or MS-ADPCM WAVE, Ogg Vorbis)");
    ReleaseBuffer();
    return 0;
  }
  // Held locally until it has opened the file, so the channel's decoder is either null or usable.
  std::unique_ptr<qnWLBase> fresh(qn::NewSoundDecoder(kind));
  if (!fresh->Open(name)) {
    qn::ReportUnusableGameFile("sound", name, "damaged: its decoder refuses it");
    return 0;
  }
  pf::WaveFormat output;
  fresh->GetFormat(&output);
  decoder = std::move(fresh);

  // A streaming ring can serve another sound with equal flags and format. A static buffer is sized
  // to its own sound and is made anew.
  if (buffer && flags == bufferFlags && !(flags & kLoadStatic) && output == format) {
    Clear();
  } else {
    ReleaseBuffer();
    format = output;
    if (!CreateBuffer(flags)) return 0;
  }
  // A new buffer knows nothing of the channel's settings, so the stored volume and pan are sent
  // again.
  SetVolume(volume);
  SetPan(pan);
  nextSegment = 0;
  SetBufferPosition(0);
  Refill(0, 0);
  // Tells Play that the ring holds the sound's beginning and may be refilled once the loop is
  // known.
  fromStart_ = true;
  return 1;
}

int32_t qnSoundChannel::CreateBuffer(uint32_t flags) {
  Guard guard(bufferLock);
  // Half a second, rounded up to a multiple of 4: 22050 bytes per second gives 11025, then 11028.
  const uint32_t segment = (format.avg_bytes_per_sec / 2 + 3) / 4 * 4;
  // A segment must hold at least one frame, because its notification sits one frame before its
  // end.
  if (segment < format.block_align || format.block_align == 0) return 0;
  uint32_t caps =
      pf::kBufferGetCurrentPosition2 | pf::kBufferCtrlPositionNotify | pf::kBufferCtrlVolume | pf::kBufferLocSoftware;
  // Only mono sounds are placed in 3D. A stereo sound loaded with the 3D flag gets pan control.
  const bool three_d = (flags & kLoad3D) && format.channels == 1;
  caps |= three_d ? pf::kBufferCtrl3D : pf::kBufferCtrlPan;
  if (flags & kLoadSticky) caps |= pf::kBufferGlobalFocus | pf::kBufferStickyFocus;

  auto stream_layout = [&] {
    for (int k = 0; k < kSegmentCount; ++k) {
      segmentStart[k] = segment * k;
      segmentSize[k] = segment;
    }
    return segment * kSegmentCount;
  };
  bool streaming = !(flags & kLoadStatic);
  const int64_t whole = decoder->GetLength();
  // Too long to hold whole: streamed, as when the whole buffer cannot be made.
  if (!streaming && whole > kStaticMaxBytes) {
    streaming = true;
    flags |= kLoadStream;
  }
  description = pf::BufferDesc{};
  description.flags = caps;
  description.format = &format;
  description.bytes = streaming ? stream_layout() : static_cast<uint32_t>(std::max<int64_t>(whole, 0));
  if (!streaming) {
    segmentStart[0] = 0;
    segmentSize[0] = description.bytes;
  }
  std::unique_ptr<pf::MixerBuffer> made;
  // A static buffer that cannot be made gets a second try as a ring. The outcome is judged by
  // whether a buffer came back.
  if (device->CreateSoundBuffer(description, &made) != pf::kSoundOk && !streaming) {
    streaming = true;
    flags |= kLoadStream;
    description.bytes = stream_layout();
    device->CreateSoundBuffer(description, &made);
  }
  if (!made) return 0;

  if (three_d) {
    buffer3D = made->Query3D();
    if (buffer3D) {
      listener = device->Listener();
      listener->SetDistanceFactor(1.0f, pf::k3DImmediate);
      buffer3D->SetMaxDistance(maxDistance, pf::k3DImmediate);
      buffer3D->SetMinDistance(minDistance, pf::k3DImmediate);
      buffer3D->SetVelocity(velocity.x, velocity.y, velocity.z, pf::k3DImmediate);
      listener->SetDopplerFactor(dopplerFactor, pf::k3DImmediate);
    }
  }
  const int32_t count = streaming ? kSegmentCount : 1;
  for (int k = 0; k < count; ++k) {
    // The event sits on the segment's last frame: a segment at 0 of 11028 bytes with 1-byte frames
    // signals at 11027.
    notifyPositions[k] = {segmentStart[k] + segmentSize[k] - format.block_align, &events[k]};
  }
  if (made->SetNotificationPositions({notifyPositions, static_cast<size_t>(count)}) != pf::kSoundOk) {
    // The local buffer dies on this return, so pointers taken from it must not stay.
    buffer3D = nullptr;
    listener = nullptr;
    return 0;
  }
  // The channel takes the buffer only once its notifications are set, so a failure above leaves no
  // half-made one behind.
  buffer = std::move(made);
  bufferFlags = flags;
  notifyCount = count;
  Clear();
  return 1;
}

void qnSoundChannel::SetBufferPosition(uint32_t offset) {
  if (buffer) buffer->SetCurrentPosition(offset);
}

void qnSoundChannel::Clear() {
  Guard guard(bufferLock);
  if (!buffer) return;
  uint32_t status = 0;
  buffer->GetStatus(&status);
  // Silence is not written over a buffer that is still sounding, so callers that want it cleared
  // stop it first.
  if (status & pf::kBufferStatusPlaying) return;
  void* p1 = nullptr;
  uint32_t n1 = 0;
  if (buffer->Lock(0, 0, &p1, &n1, nullptr, nullptr, pf::kLockEntireBuffer) == pf::kSoundOk) {
    std::memset(p1, SilenceByte(), n1);
    buffer->Unlock(p1, n1, nullptr, 0);
  }
  nextSegment = 0;
  SetBufferPosition(0);
}

void qnSoundChannel::RestoreIfLost() {
  if (!buffer) return;
  uint32_t status = 0;
  buffer->GetStatus(&status);
  if (!(status & pf::kBufferStatusLost)) return;
  // Software buffers are never lost; should one be, a bounded wait.
  for (int tries = 0; tries < 1000 && buffer->Restore() == pf::kSoundErrBufferLost; ++tries)
    pf::WaitForOne(events[0], 1);
  Reapply();
}

// Fills a range from the decoder, or the whole buffer when bytes is 0, and returns the bytes
// decoded. Silence used as padding is not counted, which lets callers notice that the sound ran
// out.
int64_t qnSoundChannel::Refill(uint32_t offset, uint32_t bytes) {
  Guard guard(bufferLock);
  if (!buffer || !decoder) return 0;
  RestoreIfLost();
  void* part[2] = {nullptr, nullptr};
  uint32_t size[2] = {0, 0};
  const uint32_t flags = bytes == 0 ? pf::kLockEntireBuffer : 0;
  // A range running past the end of the ring comes back as two parts, the second at the buffer's
  // start.
  if (buffer->Lock(offset, bytes, &part[0], &size[0], &part[1], &size[1], flags) != pf::kSoundOk) return 0;
  int64_t decoded = 0;
  for (int i = 0; i < 2; ++i) {
    if (!part[i] || size[i] == 0) continue;
    // A negative result counts as 0. With 1000 bytes decoded into a part of 11028, the other 10028
    // become silence.
    const int32_t got =
        std::clamp(decoder->Read(part[i], static_cast<int32_t>(size[i])), 0, static_cast<int32_t>(size[i]));
    std::memset(static_cast<uint8_t*>(part[i]) + got, SilenceByte(), size[i] - static_cast<uint32_t>(got));
    decoded += got;
  }
  buffer->Unlock(part[0], size[0], part[1], size[1]);
  return decoded;
}

// Fills a range across loop passes. Each Refill pads its tail with silence, and the next pass
// overwrites that from where the sound ended. With an endless 400-byte loop and 1000 bytes to
// fill, the steps are 400 at 0, 400 at 400 and 200 at 800.
int64_t qnSoundChannel::RefillRun(uint32_t offset, uint32_t bytes) {
  const uint32_t ring = buffer->size();
  int64_t decoded = Refill(offset, bytes);
  int64_t filled = decoded;
  for (int wraps = 0; filled < bytes && loopCount != 1 && wraps < kMostWrapsPerRun; ++wraps) {
    // 0 repeats without end and 1 is the last pass. A count of 3 therefore wraps twice, for three
    // passes.
    if (loopCount != 0) --loopCount;
    decoder->Seek(loopStart);
    const uint32_t at = static_cast<uint32_t>((offset + filled) % ring);
    const int64_t more = Refill(at, bytes - static_cast<uint32_t>(filled));
    if (more == 0) {
      // A loop that yields nothing (a start at or past its end) can never
      // fill the ring again: the sound ends instead of playing silence forever.
      loopCount = 1;
      break;
    }
    filled += more;
    decoded += more;
  }
  return decoded;
}

int32_t qnSoundChannel::Play(int32_t loops, int64_t loop_start, int64_t loop_end) {
  if (!buffer || !decoder) return 0;
  if (format.samples_per_sec == kHalvedLoopRate) {
    // At this rate a given start of 44100 means frame 22050. A negative end means no loop end and
    // is kept as it is.
    loop_start /= 2;
    if (loop_end >= 0) loop_end /= 2;
  }
  // A loop start at or past the loop end, or past the sound, starts the loop
  // at the beginning: otherwise the loop would decode nothing.
  const int64_t frames = format.block_align ? decoder->GetLength() / format.block_align : 0;
  if (loop_start < 0 || (loop_end >= 0 && loop_start >= loop_end) || loop_start >= frames) loop_start = 0;
  // Set before Stop, whose refill then already respects the new end, and the decoder state read
  // below reflects it.
  decoder->SetLoopEnd(loop_end);
  if (playing) Stop();
  Guard notification(notificationLock);
  RestoreIfLost();
  loopCount = loops;
  loopStart = loop_start;
  const bool short_of_ring = decoder->state == qnWLBase::kStateAtEnd && loops != 1;
  // A paused sound has fromStart_ false, so it resumes from its ring without being decoded again.
  if (fromStart_ && !IsStatic() && (loop_end >= 0 || short_of_ring)) {
    // The ring was filled before the loop was known: fill it again, so the
    // first pass stops at the loop end and a sound or loop shorter than the
    // ring repeats in it with no silence between passes.
    decoder->Rewind();
    RefillRun(0, buffer->size());
  }
  // If the fill already reached the end of the last pass, the ring's last segment ends playback.
  // -1 means the end is not yet known.
  endSegment = decoder->state == qnWLBase::kStateAtEnd && loopCount == 1 ? kSegmentCount - 1 : -1;
  // A static buffer plays once and OnNotify restarts it for each further pass, while a ring has to
  // run round.
  if (buffer->Play(0, 0, IsStatic() ? 0 : pf::kPlayLooping) != pf::kSoundOk) return 0;
  playing = 1;
  playCount = 0;
  fromStart_ = false;
  return 1;
}

int32_t qnSoundChannel::Stop() {
  Guard notification(notificationLock);
  if (!buffer || !decoder) return 0;
  if (buffer->Stop() != pf::kSoundOk) return 0;
  // Clear leaves a playing buffer alone, so it has to follow the stop. The rewind and refill then
  // make the channel ready to start from the beginning.
  Clear();
  nextSegment = 0;
  SetBufferPosition(0);
  decoder->Rewind();
  Refill(0, 0);
  playing = 0;
  playCount = 0;
  fromStart_ = true;
  return 1;
}

int32_t qnSoundChannel::Pause() {
  Guard notification(notificationLock);
  if (!buffer || !decoder) return 0;
  // The position, the decoder and nextSegment stay as they are, so Play continues from this point.
  buffer->Stop();
  playing = 0;
  return 1;
}

// Handles the event of segment k. Returns 1 when sound was refilled, a static pass ended or
// playback stopped, else 0. An event arriving after Stop or Pause finds playing 0 and is ignored.
int32_t qnSoundChannel::OnNotify(int32_t k) {
  Guard notification(notificationLock);
  if (!decoder || !buffer || !playing || k < 0 || k >= kSegmentCount) return 0;
  if (IsStatic()) {
    if (k != 0) return 0;
    ++playCount;
    buffer->Stop();
    nextSegment = 0;
    SetBufferPosition(0);
    if (loopCount == 1) {
      playing = 0;
      return 1;
    }
    if (loopCount != 0) --loopCount;
    buffer->Play(0, 0, 0);
    endSegment = -1;
    return 1;
  }

  uint32_t play = 0, write = 0;
  buffer->GetCurrentPosition(&play, &write);
  auto end_of = [this](int s) { return segmentStart[s] + segmentSize[s]; };
  int holding = kSegmentCount;
  for (int s = 0; s < kSegmentCount; ++s) {
    if (end_of(s) > write) {
      holding = s;
      break;
    }
  }
  // The first segment clear of the write cursor. In a ring of four 1000-byte segments, a cursor at
  // 1500 gives 2, and one exactly at 1000 gives 1.
  int w = holding;
  if (holding < kSegmentCount && segmentStart[holding] != write) w = (holding + 1) % kSegmentCount;
  // The segment being heard. A play cursor exactly on a boundary still counts as in the earlier
  // segment.
  int p = kSegmentCount;
  for (int s = 0; s < kSegmentCount; ++s) {
    if (end_of(s) >= play) {
      p = s;
      break;
    }
  }

  const int first_refilled = nextSegment;
  int64_t decoded = 0;
  bool ran = false;
  auto run = [&](int from, int to) {
    if (to <= from) return;
    uint32_t bytes = 0;
    for (int s = from; s < to; ++s) bytes += segmentSize[s];
    decoded += RefillRun(segmentStart[from], bytes);
    ran = true;
  };
  // Refills towards the ring's end, stopping at the playing segment when the write cursor has
  // wrapped behind it. With four 1000-byte segments, nextSegment 2, play 1500 and write 1700, p is
  // 1 and w is 2: segments 2 and 3 are filled and nextSegment becomes 0.
  if (w <= nextSegment) {
    int s = nextSegment;
    while (s < kSegmentCount && (s < p || w >= p)) ++s;
    run(nextSegment, s);
    nextSegment = s % kSegmentCount;
  }
  // Goes on from there up to the playing segment, which is left untouched. In the same example
  // segment 0 is filled and nextSegment becomes 1.
  if (p >= nextSegment) {
    int s = nextSegment;
    while (s < p) ++s;
    run(nextSegment, s);
    nextSegment = s % kSegmentCount;
  }

  const bool finished = decoder->state == qnWLBase::kStateAtEnd && loopCount == 1;
  if (decoded > 0) {
    // The last sound lies just before nextSegment, so playback goes on until that segment's event:
    // nextSegment 1 gives 0, and 0 gives the last one.
    if (finished) endSegment = (nextSegment + kSegmentCount - 1) % kSegmentCount;
    return 1;
  }
  if (k == endSegment) {
    buffer->Stop();
    nextSegment = 0;
    SetBufferPosition(0);
    decoder->Rewind();
    playing = 0;
    return 1;
  }
  // The decoder ran dry in a refill that found nothing more to decode (its
  // length promised more than it had, or a loop that yields nothing ended
  // it): the last sound is in the segment before the ones just refilled.
  if (ran && finished && endSegment < 0) endSegment = (first_refilled + kSegmentCount - 1) % kSegmentCount;
  return 0;
}

int32_t qnSoundChannel::PercentToHundredthsDb(int32_t percent) const {
  if (percent >= 100) return volumeMax;
  if (percent <= 0) return volumeMin;
  // Single precision as the curve was tuned: 10 percent is -3322.
  const float x = std::clamp(static_cast<float>(percent) * 0.01f, 0.0f, 1.0f);
  const float db = std::log10(x) * 33.22f * 100.0f;
  return static_cast<int32_t>(db);
}

int32_t qnSoundChannel::SetVolume(int32_t percent) {
  volume = percent;
  // The scale applies to what the buffer gets, not to the stored volume: 80 percent at scale 50
  // plays as 40. The 64-bit product cannot overflow, and the result is capped at 100.
  const int64_t scaled = std::min<int64_t>(int64_t{percent} * volumeScale / 100, 100);
  const int32_t v = std::clamp(PercentToHundredthsDb(static_cast<int32_t>(scaled)), volumeMin, volumeMax);
  if (buffer) buffer->SetVolume(v);
  return 1;
}

int32_t qnSoundChannel::SetPan(int32_t p) {
  if (p < -99) p = -100;
  if (p > 99) p = 100;
  pan = p;
  // A 3D buffer was made without pan control, so the pan becomes a position.
  if (buffer3D) {
    const pf::SoundVector at = PanToPosition(p);
    return SetPosition3D(at.x, at.y, at.z);
  }
  int32_t value = 0;
  if (p == 100)
    value = pf::kPanRight;
  else if (p == -100)
    value = pf::kPanLeft;
  else if (p > 0)
    value = -PercentToHundredthsDb(100 - p);
  else if (p < 0)
    value = PercentToHundredthsDb(100 + p);
  if (buffer) buffer->SetPan(value);
  return 1;
}

pf::SoundVector qnSoundChannel::PanToPosition(int32_t p) {
  const float a = std::clamp(static_cast<float>(p) * 0.01f, -1.0f, 1.0f);
  const float t = std::acos(a);
  // Pan runs along a unit half circle: 0 gives (0, 0, -1) and 100 gives about (1, 0, 0), so the
  // distance stays the same.
  return {std::cos(t), 0.0f, -std::sin(t)};
}

int32_t qnSoundChannel::SetPosition3D(float x, float y, float z) {
  position = {x, y, z};
  if (buffer3D) {
    buffer3D->SetPosition(x, y, z, pf::k3DImmediate);
    return 1;
  }
  // Without 3D the direction becomes a pan, ignoring height and distance: x 3 and z 4 give about
  // 0.6, a pan near 60. SetPan calls back here only with a 3D buffer, so the two do not recurse.
  return SetPan(static_cast<int32_t>(std::sin(std::atan2(x, z)) * 100.0f));
}

int32_t qnSoundChannel::Reapply() {
  if (!buffer || !decoder) return 0;
  const int32_t kept = volume;
  // A neighbouring value goes first, so the buffer gets a change even if the volume is the same.
  // For 0 it is 1, because -1 maps to the same floor.
  SetVolume(kept == 0 ? 1 : kept - 1);
  SetVolume(kept);
  if (buffer3D) {
    buffer3D->SetMaxDistance(maxDistance, pf::k3DDeferred);
    buffer3D->SetMinDistance(minDistance, pf::k3DDeferred);
    buffer3D->SetPosition(position.x, position.y, position.z, pf::k3DDeferred);
    buffer3D->SetVelocity(velocity.x, velocity.y, velocity.z, pf::k3DDeferred);
  } else {
    SetPan(pan);
  }
  if (listener) {
    listener->SetDopplerFactor(dopplerFactor, pf::k3DDeferred);
    // The deferred 3D settings above take effect together here and would stay pending without this
    // call.
    listener->CommitDeferredSettings();
  }
  return 1;
}
