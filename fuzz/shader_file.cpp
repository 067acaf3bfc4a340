// Any bytes as a shader definition file: the reader must check every count,
// offset and line against the file, and whatever it accepts must build its
// shaders (assembling their programs) and answer variant requests.
#include <cstddef>
#include <cstdint>

#include "model3d/shader.h"
#include "model3d/shader_file.h"
#include "platform/gfx/d3d_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qn3D_ShaderFile file;
  if (!file.Parse(data, size)) return 0;
  file.BuildShaders();
  for (uint32_t lights = 0; lights < 3; ++lights) {
    qn3D_ShaderRequest r{pf::Fvf::Xyz | pf::Fvf::Normal | pf::Fvf::Tex1, lights, 0, lights, 1};
    file.SelectVariant(r);
  }
  return 0;
}
