// Any bytes as an Ogg Vorbis file: refused, or decoding to an end within a
// bound, with seeks that fail leaving the position alone.
#include <cstdlib>

#include "fuzz/sound_fuzz_util.h"
#include "sound/wl_ogg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qnFileBase* file = qvrfuzz::OpenInputAsFile("in.ogg", data, size);
  if (!file) return 0;
  qnWLOgg ogg;
  if (!ogg.OpenStream(file)) return 0;
  pf::WaveFormat f;
  if (!ogg.GetFormat(&f) || ogg.GetLength() < 0) std::abort();
  if (f.channels == 0 || f.channels > 255) return 0;  // decoded by nobody: the channel refuses it
  qvrfuzz::DrainDecoder(ogg, int64_t{16} << 20);
  const uint64_t before = ogg.position;
  if (!ogg.Seek(-1) && ogg.position != before) std::abort();
  if (ogg.Rewind()) qvrfuzz::DrainDecoder(ogg, int64_t{1} << 20);
  return 0;
}
