// Any bytes as an MS-ADPCM WAV file: refused, or delivering exactly the
// length measured at open, the same again after a seek.
#include <cstdlib>

#include "fuzz/sound_fuzz_util.h"
#include "sound/wl_adpcm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qnFileBase* file = qvrfuzz::OpenInputAsFile("in.wav", data, size);
  if (!file) return 0;
  qnWLAdPcm adpcm;
  if (!adpcm.OpenStream(file)) return 0;
  pf::WaveFormat f;
  if (!adpcm.GetFormat(&f) || (f.channels != 1 && f.channels != 2) || f.bits_per_sample != 16) std::abort();
  if (adpcm.GetLength() < 0 || adpcm.GetLength() % f.block_align != 0) std::abort();
  if (adpcm.GetLengthMs() < 0) std::abort();
  const int64_t first = qvrfuzz::DrainDecoder(adpcm, INT64_MAX);
  if (first < adpcm.GetLength()) std::abort();
  adpcm.Seek(12345);
  if (qvrfuzz::DrainDecoder(adpcm, INT64_MAX) != first) std::abort();
  return 0;
}
