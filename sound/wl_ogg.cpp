#include "sound/wl_ogg.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// What the Vorbis reader pulls from: the engine file, with a position of our
// own so that a seek to the very end (which the reader makes to find the
// last page) lands after the last byte, where reads find nothing.
struct OggSource {
  qnFileBase* file;
  int64_t size;
  int64_t position = 0;
};

size_t ReadSource(void* destination, size_t size, size_t count, void* opaque) {
  auto* source = static_cast<OggSource*>(opaque);
  if (size == 0 || count == 0) return 0;
  const uint64_t asked =
      count > std::numeric_limits<uint32_t>::max() / size ? std::numeric_limits<uint32_t>::max() : size * count;
  const int64_t left = source->size - source->position;
  if (left <= 0) return 0;
  const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(asked, static_cast<uint64_t>(left)));
  if (source->file->Seek(static_cast<uint32_t>(source->position)) != source->position) return 0;
  const int32_t got = source->file->Read(destination, want);
  if (got <= 0) return 0;  // a failed read counts as nothing read
  source->position += got;
  return static_cast<size_t>(got) / size;
}

int SeekSource(void* opaque, int64_t offset, int whence) {
  auto* source = static_cast<OggSource*>(opaque);
  int64_t base = 0;
  if (whence == SEEK_CUR)
    base = source->position;
  else if (whence == SEEK_END)
    base = source->size;
  else if (whence != SEEK_SET)
    return -1;
  if (offset > source->size || offset < -source->size) return -1;
  const int64_t target = std::min(base + offset, source->size);
  if (target < 0) return -1;
  source->position = target;
  return 0;
}

int CloseSource(void* opaque) {
  auto* source = static_cast<OggSource*>(opaque);
  DeleteFileObject(source->file);
  delete source;
  return 0;
}

long TellSource(void* opaque) { return static_cast<long>(static_cast<OggSource*>(opaque)->position); }

// Gaps in a damaged stream are stepped over; this many in one read end that
// read (the next one steps on).
constexpr int kMostGapsPerRead = 64;

}  // namespace

qnWLOgg::qnWLOgg() = default;

qnWLOgg::~qnWLOgg() {
  // The stream owns the file through its source and closes it itself.
  vorbis_.Clear();
  file = nullptr;
}

int32_t qnWLOgg::Open(const char* name) {
  qnFileBase* stream = OpenGameFile(name);
  return stream ? OpenStream(stream) : 0;
}

int32_t qnWLOgg::OpenStream(qnFileBase* stream) {
  vorbis_.Clear();
  file = nullptr;
  state = kStateClosed;
  const int32_t size = stream->GetSize();
  auto* source = new OggSource{stream, size < 0 ? 0 : size};
  pf::VorbisCallbacks callbacks;
  callbacks.read = ReadSource;
  callbacks.seek = SeekSource;
  callbacks.close = CloseSource;
  callbacks.tell = TellSource;
  if (!vorbis_.Open(source, callbacks)) {
    CloseSource(source);
    return 0;
  }
  file = stream;
  format = {};
  format.tag = pf::kWaveFormatPcm;
  format.channels = static_cast<uint16_t>(std::clamp(vorbis_.Channels(), 0, 0xFFFF));
  format.samples_per_sec = static_cast<uint32_t>(std::max<long>(vorbis_.Rate(), 0));
  format.bits_per_sample = 16;
  format.block_align = static_cast<uint16_t>(format.channels * 2);
  format.avg_bytes_per_sec = format.samples_per_sec * format.block_align;
  RecomputeLoopEndBytes();
  // The length in bytes, within what the field holds (whole frames).
  const int64_t frames = std::max<int64_t>(vorbis_.PcmTotal(), 0);
  const int64_t frame_bytes = std::max<int64_t>(format.block_align, 1);
  length = static_cast<int32_t>(std::min(frames, int64_t{INT32_MAX} / frame_bytes) * frame_bytes);
  state = kStateDelivering;
  position = 0;
  return 1;
}

int32_t qnWLOgg::Read(void* destination, int32_t count) {
  if (!file || state != kStateDelivering || !destination || count <= 0) return 0;
  const int64_t allowed = AllowedByLoopEnd(count);
  auto* out = static_cast<char*>(destination);
  int64_t done = 0;
  int gaps = 0;
  while (done < allowed) {
    const long got = vorbis_.Read(out + done, static_cast<int>(allowed - done));
    if (got == pf::kVorbisHole && ++gaps <= kMostGapsPerRead) continue;
    if (got == 0) {
      // The end of the data is the end of the sound, whatever length the
      // last page promised.
      state = kStateAtEnd;
      break;
    }
    // A decode error (or a request for less than one frame, which the
    // library refuses) ends only this read; the next one goes on.
    if (got < 0) break;
    done += got;
  }
  Delivered(done);
  if (position >= static_cast<uint64_t>(length) && length > 0) state = kStateAtEnd;
  return static_cast<int32_t>(done);
}

int32_t qnWLOgg::Rewind() {
  if (!file || !vorbis_.TimeSeek(0.0)) return 0;
  state = kStateDelivering;
  position = 0;
  return 1;
}

int32_t qnWLOgg::GetFormat(pf::WaveFormat* destination) {
  if (!file || !destination) return 0;
  *destination = format;
  return 1;
}

int32_t qnWLOgg::Seek(int64_t frame) {
  if (!file || frame < 0 || !vorbis_.PcmSeek(frame)) return 0;
  state = kStateDelivering;
  position = static_cast<uint64_t>(frame) * format.block_align;
  return 1;
}
