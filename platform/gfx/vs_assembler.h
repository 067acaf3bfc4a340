// The vertex-shader assembler: program text (version 1.0 or 1.1) in, the
// token stream of vs_tokens.h out.
//
// The engine asks for no constant table, so `def` lines never reach the
// token stream: their values come back in `defined_constants` when the
// caller wants them, and otherwise the registers keep whatever the caller
// sets. A program that does not assemble gives no tokens at all and a text
// that says which line failed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/d3d_types.h"

namespace pf {

struct DefinedConstant {
  uint32_t reg;
  float value[4];
};

// Hr::Ok with the tokens (ending with the end token), or Hr::InvalidCall with
// `tokens` emptied and the reason in `errors` (when given).
HResult AssembleVertexShader(std::string_view text, std::vector<uint32_t>* tokens, std::string* errors,
                             std::vector<DefinedConstant>* defined_constants = nullptr);

}  // namespace pf
