/*
 * Builds a complete WAV image in memory, a 44-byte header followed by the samples, and hands it to
 * the atomic file writer in one call; the dump path comes from the environment.
 */
#include "platform/audio/capture_file.h"

#include <cstdio>
#include <cstdlib>

#include "platform/os/by_path_files.h"
#include "platform/os/fs_whole_file.h"

namespace pf {

namespace {

// Appends the low `bytes` bytes of v, lowest first as RIFF wants: 44100 in 4 bytes gives 44 AC 00
// 00.
void PutLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

bool by_path::WriteCaptureWav(const std::string& path, const std::vector<int16_t>& stereo) {
  const uint32_t data_bytes = static_cast<uint32_t>(stereo.size() * 2);
  std::string head = "RIFF";
  // The RIFF size leaves out the first 8 bytes of the file: one stereo frame is 4 data bytes, so
  // it is 36 + 4 = 40.
  PutLe(head, 36 + data_bytes, 4);
  head += "WAVEfmt ";
  PutLe(head, 16, 4);
  PutLe(head, 1, 2);  // PCM
  PutLe(head, 2, 2);
  PutLe(head, 44100, 4);
  PutLe(head, 44100 * 4, 4);
  PutLe(head, 4, 2);
  PutLe(head, 16, 2);
  head += "data";
  PutLe(head, data_bytes, 4);
  head.reserve(head.size() + data_bytes);
  for (int16_t s : stereo) PutLe(head, static_cast<uint16_t>(s), 2);
  // Written beside the target and renamed, so a reader never sees half of it.
  return by_path::WriteWholeFileAtomically(path, head, FlushToDisk::kNo) == WholeFileResult::kOk;
}

const std::string& ProcessAudioDumpPath() {
  static const std::string path = [] {
    const char* value = std::getenv("QVR_AUDIO_DUMP");
    return std::string(value ? value : "");
  }();
  return path;
}

}  // namespace pf
