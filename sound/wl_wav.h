// RIFF WAVE files of plain PCM, delivered as they are stored.
#pragma once

#include "sound/wl_base.h"

class qnWLWav : public qnWLBase {
 public:
  int32_t Open(const char* name) override;
  int32_t Read(void* destination, int32_t count) override;
  int32_t Rewind() override;
  int32_t GetFormat(pf::WaveFormat* destination) override;
  // Positions beyond the data, and negative ones, are refused.
  int32_t Seek(int64_t frame) override;

  // Opens a stream already found (taking it); the same checks as Open.
  int32_t OpenStream(qnFileBase* stream);
};
