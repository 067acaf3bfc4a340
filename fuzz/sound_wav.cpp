// Any bytes as a PCM WAV file: refused, or delivering exactly its (clamped)
// data length in a format the mixer can play, and nothing past a loop end.
#include <cstdlib>

#include "fuzz/sound_fuzz_util.h"
#include "sound/wl_wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qnFileBase* file = qvrfuzz::OpenInputAsFile("in.wav", data, size);
  if (!file) return 0;
  qnWLWav wav;
  if (!wav.OpenStream(file)) return 0;
  pf::WaveFormat f;
  if (!wav.GetFormat(&f) || f.block_align == 0 || f.avg_bytes_per_sec != f.samples_per_sec * f.block_align)
    std::abort();
  if (wav.GetLength() < 0 || wav.GetLength() > static_cast<int64_t>(size)) std::abort();
  if (qvrfuzz::DrainDecoder(wav, INT64_MAX) != wav.GetLength()) std::abort();
  // A loop end taken from the input cuts delivery there.
  const int64_t loop_end = size > 0 ? data[size - 1] * 3 : 0;
  wav.Rewind();
  wav.SetLoopEnd(loop_end);
  if (qvrfuzz::DrainDecoder(wav, INT64_MAX) > loop_end * f.block_align) std::abort();
  return 0;
}
