// The vertex-shader interpreter: runs a decoded version 1.x program on one
// vertex at a time.
//
// The results follow the device this stands for where programs can tell:
// rcp(0) = +inf, rsq reads |x| (rsq(0) = +inf), log(0) = -FLT_MAX, lit
// clamps its power to +-127.9961, mov a0.x floors, exp/expp/log/logp are
// computed at full precision, and the colour outputs are saturated to [0, 1].
// A relative constant read outside the constant file reads (0, 0, 0, 0).
//
// An output a program never writes keeps its default: colour 0 (oD0) is
// opaque white and colour 1 (oD1) transparent black, as a fixed-function
// vertex without those colours; every other output is (0, 0, 0, 1), except
// the fog factor, which is 1 (no fog).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pf {

struct VsOutput {
  float position[4];
  float diffuse[4];
  float specular[4];
  float tex[8][4];
  float fog;
  float point_size;
};

// Tokens of a program stream up to and including its end token, walking
// instructions, comments and definitions so that data inside them is never
// taken for the end; 0 when no end comes within `max_tokens`.
size_t VsFunctionLength(const uint32_t* tokens, size_t max_tokens);

class VsProgram {
 public:
  // Reads a token stream (version token first, end token last, at most
  // `count` tokens). False, leaving the program empty, for anything that is
  // not a well-formed version 1.x program.
  bool Decode(const uint32_t* tokens, size_t count);
  bool Empty() const { return code_.empty(); }
  // inputs: 16 registers of 4 floats; constants: `constant_count` registers.
  void Run(const float (*inputs)[4], const float* constants, uint32_t constant_count, VsOutput* out) const;

 private:
  struct Operand {
    uint8_t type = 0;
    uint8_t mask = 0;  // destinations
    uint8_t swizzle[4] = {0, 1, 2, 3};
    bool negate = false;
    bool relative = false;
    bool plain = true;  // xyzw and no negation: the register is read as it stands
    uint16_t index = 0;
  };
  struct Instruction {
    uint32_t op;
    Operand dst;
    Operand src[3];
  };
  std::vector<Instruction> code_;
  uint32_t temps_used_ = 0;  // temporaries below this index are named by the program
  bool writes_colours_ = false;
};

}  // namespace pf
