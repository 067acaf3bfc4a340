// RIFF WAVE files of Microsoft ADPCM (one or two channels), delivered as
// 16-bit PCM. The whole file is decoded once at open to learn its length.
#pragma once

#include <vector>

#include "sound/ms_adpcm.h"
#include "sound/wl_base.h"

class qnWLAdPcm : public qnWLBase {
 public:
  // The format chunk as the file has it: the common 18 bytes, then the
  // samples per block and the coefficient pairs.
  struct AdPcmFormat {
    pf::WaveFormat head;
    uint16_t samplesPerBlock = 0;
    uint16_t coefficientCount = 0;
    std::vector<std::array<int16_t, 2>> coefficients;
  };

  int32_t Open(const char* name) override;
  // With a null destination and count -1, decodes to the end without storing.
  int32_t Read(void* destination, int32_t count) override;
  int32_t Rewind() override;
  int32_t GetFormat(pf::WaveFormat* destination) override;
  int32_t GetLength() override { return length; }
  // Any position goes back to the first sample.
  int32_t Seek(int64_t frame) override;
  int32_t GetLengthMs() override;

  int32_t OpenStream(qnFileBase* stream);
  const AdPcmFormat& adpcmFormat() const { return adpcm_; }

 private:
  enum Phase { kBlockStart, kHeaderSample2, kHeaderSample1, kHighNibble, kLowNibble };

  // Reads and parses the next block; false at the end of the data or at a
  // block that cannot be decoded.
  bool StartBlock();
  // The next sample, or false when the stream has ended.
  bool NextSample(int16_t* sample);
  void EndAtDataEnd();

  AdPcmFormat adpcm_;
  std::vector<uint8_t> block_;
  uint32_t block_size_ = 0;  // bytes of the block now in block_
  uint32_t byte_index_ = 0;
  Phase phase_ = kBlockStart;
  uint32_t header_channel_ = 0;
  int64_t data_read_ = 0;  // bytes of the data chunk read so far
  int64_t data_length_ = 0;
  qn::MsAdpcmChannel channels_[2];
};
