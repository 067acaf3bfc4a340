#include "platform/audio/capture_file.h"

#include <cstdio>
#include <cstdlib>

namespace pf {

namespace {

void PutLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

bool WriteCaptureWav(const std::string& path, const std::vector<int16_t>& stereo) {
  const uint32_t data_bytes = static_cast<uint32_t>(stereo.size() * 2);
  std::string head = "RIFF";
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
  std::string body;
  body.reserve(data_bytes);
  for (int16_t s : stereo) PutLe(body, static_cast<uint16_t>(s), 2);

  const std::string temporary = path + ".part";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(head.data(), 1, head.size(), file) == head.size() &&
                       std::fwrite(body.data(), 1, body.size(), file) == body.size();
  if (std::fclose(file) != 0 || !written) {
    std::remove(temporary.c_str());
    return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

const std::string& ProcessAudioDumpPath() {
  static const std::string path = [] {
    const char* value = std::getenv("QVR_AUDIO_DUMP");
    return std::string(value ? value : "");
  }();
  return path;
}

}  // namespace pf
