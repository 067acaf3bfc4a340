/*
 * Serves the sample bytes of a PCM RIFF file straight from the stream, with no decoding. Opening
 * checks the header and records where the data starts and how long it is, then Rewind places the
 * stream there and makes reading possible. Read and Seek work with position, a byte offset counted
 * from dataStart, so a move of the stream and a change of position belong together.
 */
#include "sound/wl_wav.h"

#include <algorithm>

#include "sound/riff_wave.h"

int32_t qnWLWav::Open(const char* name) {
  qnFileBase* stream = OpenGameFile(name);
  return stream ? OpenStream(stream) : 0;
}

int32_t qnWLWav::OpenStream(qnFileBase* stream) {
  // The former stream goes first; from the assignment of file on, each refusal below closes the
  // new one.
  CloseFile();
  state = kStateClosed;
  file = stream;
  qn::RiffWaveChunks chunks;
  if (!qn::ReadRiffWaveChunks(file, &chunks)) {
    CloseFile();
    return 0;
  }
  pf::WaveFormat f = qn::FormatFromChunk(chunks.fmt);
  // Fields the channel divides by and sizes its buffers with must hold
  // together: a short or inconsistent format is refused.
  if (f.tag != pf::kWaveFormatPcm || !qn::IsSanePcmFormat(f)) {
    CloseFile();
    return 0;
  }
  f.avg_bytes_per_sec = f.samples_per_sec * f.block_align;
  if (chunks.fmt_size < pf::WaveFormat::kStoredSize) f.extra_size = 0;
  format = f;
  dataStart = static_cast<int32_t>(chunks.data_start);
  length = static_cast<int32_t>(chunks.data_length);
  RecomputeLoopEndBytes();
  return Rewind();
}

int32_t qnWLWav::Read(void* destination, int32_t count) {
  if (!file || state != kStateDelivering || count <= 0 || !destination) return 0;
  // Limiting position to length keeps the remainder from going below zero: length 1000 at position
  // 1200 leaves 0 and ends the delivery.
  const int64_t left = int64_t{length} - static_cast<int64_t>(std::min<uint64_t>(position, uint64_t(length)));
  if (left <= 0) {
    state = kStateAtEnd;
    return 0;
  }
  const int64_t want = AllowedByLoopEnd(std::min<int64_t>(left, count));
  if (want <= 0) {
    state = kStateAtEnd;
    return 0;
  }
  const int32_t got = file->Read(destination, static_cast<uint32_t>(want));
  // A read that brings nothing leaves position and state alone, so a later call may try again.
  if (got <= 0) return 0;
  Delivered(got);
  if (position >= static_cast<uint64_t>(length)) state = kStateAtEnd;
  return got;
}

int32_t qnWLWav::Rewind() {
  if (!file) return 0;
  SeekFile(file, static_cast<uint32_t>(dataStart));
  state = kStateDelivering;
  position = 0;
  return 1;
}

int32_t qnWLWav::GetFormat(pf::WaveFormat* destination) {
  if (!file || !destination) return 0;
  *destination = format;
  return 1;
}

int32_t qnWLWav::Seek(int64_t frame) {
  if (!file || frame < 0 || format.block_align == 0) return 0;
  // Only whole frames count: with length 1002 and block_align 4, the last accepted frame is 250,
  // at offset 1000.
  const int64_t frames = length / format.block_align;
  if (frame > frames) return 0;
  const int64_t offset = frame * format.block_align;
  SeekFile(file, static_cast<uint32_t>(dataStart + offset));
  state = kStateDelivering;
  position = static_cast<uint64_t>(offset);
  return 1;
}
