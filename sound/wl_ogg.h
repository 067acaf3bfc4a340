// Ogg Vorbis files, delivered as 16-bit little-endian PCM.
#pragma once

#include <memory>

#include "platform/audio/vorbis_stream.h"
#include "sound/wl_base.h"

class qnWLOgg : public qnWLBase {
 public:
  qnWLOgg();
  ~qnWLOgg() override;

  int32_t Open(const char* name) override;
  int32_t Read(void* destination, int32_t count) override;
  int32_t Rewind() override;
  int32_t GetFormat(pf::WaveFormat* destination) override;
  // A failed seek changes nothing.
  int32_t Seek(int64_t frame) override;

  int32_t OpenStream(qnFileBase* stream);

 private:
  pf::VorbisStream vorbis_;
};
