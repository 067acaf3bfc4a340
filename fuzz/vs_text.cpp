// Any bytes as vertex-program text: the assembler must finish without
// faulting, and whatever it accepts must decode and run on a vertex with
// every constant set, within the register files.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gfx/vs_assembler.h"
#include "platform/gfx/vs_interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint32_t> tokens;
  std::vector<pf::DefinedConstant> defs;
  if (pf::AssembleVertexShader(std::string_view(reinterpret_cast<const char*>(data), size), &tokens, nullptr, &defs) !=
      pf::Hr::Ok)
    return 0;
  pf::VsProgram program;
  if (!program.Decode(tokens.data(), tokens.size())) __builtin_trap();  // assembled code always decodes
  float inputs[16][4];
  for (int r = 0; r < 16; ++r)
    for (int k = 0; k < 4; ++k) inputs[r][k] = static_cast<float>(r * 4 + k) - 7.5f;
  std::vector<float> constants(96 * 4, 0.5f);
  pf::VsOutput out;
  program.Run(inputs, constants.data(), 96, &out);
  return 0;
}
