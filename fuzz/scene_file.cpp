// Any bytes as a scene file. A file that is taken must answer every line it
// names from inside its body: kinds in 0-255 or -1, texts inside the line
// data. The walk is bounded, as directory rows may overlap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "script/scene_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qnSceneData scene;
  if (scene.SetFileImage(data, size) != 1) {
    if (scene.loaded() || scene.GetLineKind(-1, 0) != -1) std::abort();
    return 0;
  }
  int budget = 4096;
  const int32_t scenes = scene.GetLineKind(-1, 0);
  if (scenes < 0) std::abort();
  for (int32_t s = 0; s < scenes && budget > 0; ++s) {
    const int32_t lines = scene.GetLineKind(s, -1);
    if (lines < 0) std::abort();
    for (int32_t l = 0; l < lines && budget-- > 0; ++l) {
      const int32_t kind = scene.GetLineKind(s, l);
      if (kind < -1 || kind > 255) std::abort();
      const std::string_view text = scene.GetLineText(s, l);
      if (text.data() && std::memchr(text.data(), 0, text.size())) std::abort();
      if (std::strlen(scene.current_name()) >= qnSceneData::kCurrentNameSize) std::abort();
    }
    if (scene.GetLineKind(s, lines) != -1) std::abort();
  }
  return 0;
}
