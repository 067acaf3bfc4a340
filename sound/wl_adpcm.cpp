#include "sound/wl_adpcm.h"

#include <algorithm>
#include <cstring>

#include "sound/riff_wave.h"

namespace {

int16_t Le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// The format chunk's extension: samples per block at 18, the coefficient
// count at 20, the pairs from 22.
constexpr uint32_t kCoefficientsAt = 22;

}  // namespace

int32_t qnWLAdPcm::Open(const char* name) {
  qnFileBase* stream = OpenGameFile(name);
  return stream ? OpenStream(stream) : 0;
}

int32_t qnWLAdPcm::OpenStream(qnFileBase* stream) {
  CloseFile();
  state = kStateClosed;
  file = stream;
  qn::RiffWaveChunks chunks;
  auto refuse = [this] {
    CloseFile();
    return 0;
  };
  if (!qn::ReadRiffWaveChunks(file, &chunks) || chunks.fmt.size() < kCoefficientsAt) return refuse();
  AdPcmFormat f;
  f.head = qn::FormatFromChunk(chunks.fmt);
  f.samplesPerBlock = static_cast<uint16_t>(Le16(chunks.fmt.data() + 18));
  f.coefficientCount = static_cast<uint16_t>(Le16(chunks.fmt.data() + 20));
  const uint16_t channels = f.head.channels;
  // Every block starts with 7 header bytes per channel, and the table must
  // hold at least one pair and lie inside the format chunk. The block size is
  // the block align (what the layout of every well-formed file gives).
  if (f.head.tag != pf::kWaveFormatAdpcm || (channels != 1 && channels != 2)) return refuse();
  if (f.head.samples_per_sec < 1 || f.head.samples_per_sec > 192000) return refuse();
  if (f.head.block_align < qn::kMsAdpcmHeaderPerChannel * channels) return refuse();
  if (f.coefficientCount < 1 || f.coefficientCount > (chunks.fmt.size() - kCoefficientsAt) / 4) return refuse();
  for (uint32_t i = 0; i < f.coefficientCount; ++i) {
    const uint8_t* p = chunks.fmt.data() + kCoefficientsAt + 4 * i;
    f.coefficients.push_back({Le16(p), Le16(p + 2)});
  }
  adpcm_ = std::move(f);
  block_.assign(adpcm_.head.block_align, 0);
  dataStart = static_cast<int32_t>(chunks.data_start);
  data_length_ = chunks.data_length;
  length = 0;
  loopEnd = -1;
  loopEndBytes = -1;
  format = {};
  Rewind();

  // Measured by decoding, so a block that ends the stream early ends the
  // length too. The count stays within what the length field can hold.
  int64_t total = 0;
  int16_t sample;
  const int64_t most = INT32_MAX - 3;
  while (total < most && state == kStateDelivering && NextSample(&sample)) total += 2;
  length = static_cast<int32_t>(total - total % (2 * channels));
  Rewind();

  format.tag = pf::kWaveFormatPcm;
  format.channels = channels;
  format.samples_per_sec = adpcm_.head.samples_per_sec;
  format.bits_per_sample = 16;
  format.block_align = static_cast<uint16_t>(channels * 2);
  format.avg_bytes_per_sec = format.samples_per_sec * format.block_align;
  format.extra_size = 0;
  RecomputeLoopEndBytes();
  return 1;
}

bool qnWLAdPcm::StartBlock() {
  const int64_t left = data_length_ - data_read_;
  if (left <= 0) return false;
  const uint32_t want = static_cast<uint32_t>(std::min<int64_t>(left, adpcm_.head.block_align));
  const int32_t got = file->Read(block_.data(), want);
  if (got <= 0) return false;
  data_read_ += got;
  block_size_ = static_cast<uint32_t>(got);
  const uint32_t channels = adpcm_.head.channels;
  if (block_size_ < qn::kMsAdpcmHeaderPerChannel * channels) return false;
  const uint8_t* p = block_.data();
  for (uint32_t c = 0; c < channels; ++c) {
    const uint8_t index = p[c];
    // A predictor the table does not hold ends the stream.
    if (index >= adpcm_.coefficients.size()) return false;
    channels_[c].coef1 = adpcm_.coefficients[index][0];
    channels_[c].coef2 = adpcm_.coefficients[index][1];
  }
  for (uint32_t c = 0; c < channels; ++c) channels_[c].delta = Le16(p + channels + 2 * c);
  for (uint32_t c = 0; c < channels; ++c) channels_[c].sample1 = Le16(p + 3 * channels + 2 * c);
  for (uint32_t c = 0; c < channels; ++c) channels_[c].sample2 = Le16(p + 5 * channels + 2 * c);
  byte_index_ = qn::kMsAdpcmHeaderPerChannel * channels;
  return true;
}

void qnWLAdPcm::EndAtDataEnd() {
  // The last sample of the data ends the stream at once, so the read that
  // delivers it already reports the end.
  if (phase_ == kBlockStart && data_read_ >= data_length_) state = kStateAtEnd;
}

bool qnWLAdPcm::NextSample(int16_t* sample) {
  const uint32_t channels = adpcm_.head.channels;
  switch (phase_) {
    case kBlockStart:
      if (!StartBlock()) {
        state = kStateAtEnd;
        return false;
      }
      phase_ = kHeaderSample2;
      header_channel_ = 0;
      [[fallthrough]];
    case kHeaderSample2:
      *sample = static_cast<int16_t>(channels_[header_channel_].sample2);
      if (++header_channel_ == channels) {
        phase_ = kHeaderSample1;
        header_channel_ = 0;
      }
      return true;
    case kHeaderSample1:
      *sample = static_cast<int16_t>(channels_[header_channel_].sample1);
      if (++header_channel_ == channels) {
        phase_ = byte_index_ < block_size_ ? kHighNibble : kBlockStart;
        EndAtDataEnd();
      }
      return true;
    case kHighNibble:
      *sample = qn::DecodeMsAdpcmNibble(channels_[0], block_[byte_index_] >> 4);
      phase_ = kLowNibble;
      return true;
    case kLowNibble:
      *sample = qn::DecodeMsAdpcmNibble(channels_[channels - 1], block_[byte_index_] & 0xF);
      ++byte_index_;
      phase_ = byte_index_ < block_size_ ? kHighNibble : kBlockStart;
      EndAtDataEnd();
      return true;
  }
  return false;
}

int32_t qnWLAdPcm::Read(void* destination, int32_t count) {
  if (!file || state != kStateDelivering) return 0;
  const bool measuring = destination == nullptr && count == -1;
  if (!measuring && (destination == nullptr || count <= 0)) return 0;
  int64_t allowed = measuring ? INT32_MAX : AllowedByLoopEnd(count);
  if (allowed <= 0) {
    state = kStateAtEnd;
    return 0;
  }
  auto* out = static_cast<uint8_t*>(destination);
  int64_t done = 0;
  int16_t sample;
  // Each pass delivers one sample or ends the stream.
  while (done + 2 <= allowed && state == kStateDelivering && NextSample(&sample)) {
    if (out) {
      out[done] = static_cast<uint8_t>(sample);
      out[done + 1] = static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8);
    }
    done += 2;
  }
  if (!measuring) Delivered(done);
  return static_cast<int32_t>(done);
}

int32_t qnWLAdPcm::Rewind() {
  if (!file) return 0;
  SeekFile(file, static_cast<uint32_t>(dataStart));
  data_read_ = 0;
  phase_ = kBlockStart;
  header_channel_ = 0;
  position = 0;
  state = kStateDelivering;
  return 1;
}

int32_t qnWLAdPcm::GetFormat(pf::WaveFormat* destination) {
  if (!file || !destination) return 0;
  *destination = format;
  return 1;
}

int32_t qnWLAdPcm::Seek(int64_t) { return Rewind(); }

int32_t qnWLAdPcm::GetLengthMs() {
  if (format.channels == 0 || format.samples_per_sec == 0) return 0;
  // In 64 bits: a long sound's bytes times 1000 do not fit 32.
  const int64_t ms = int64_t{length} / format.channels / 2 * 1000 / format.samples_per_sec;
  return static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
}
