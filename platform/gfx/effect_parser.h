// The effect language: parameter declarations, then techniques of passes
// that assign render states, texture-stage states, textures and shaders.
//
//   texture tex0;  dword fogc = 0xFF808080;
//   technique t { pass p { Texture[0] = <tex0>; ColorOp[0] = Modulate;
//                          FogEnable = True; FogColor = <fogc>; } }
//
// State names and enum values are those of the device without their
// prefixes, compared without regard to case; values are numbers, TRUE and
// FALSE, enum names (texture arguments may be joined with '|') or a
// parameter in angle brackets. A state the device does not know is noted in
// `warnings` and left out, never an error. Vertex-shader and pixel-shader
// assignments, `asm { }` and `decl { }` blocks are kept as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

struct EffectParameter {
  enum class Type { Dword, Float, Vector, Matrix, Texture, VertexShader, PixelShader, String, Int, Bool };
  Type type;
  std::string name;
  uint32_t dword = 0;  // dword, int, bool and float (as bits) parameters
  std::string text;    // shader and string parameters
};

struct EffectAssignment {
  enum class Target { RenderState, StageState, Texture, VertexShader, PixelShader };
  Target target;
  uint32_t state = 0;  // render-state or texture-stage-state number
  uint32_t stage = 0;  // stage states and textures
  uint32_t value = 0;
  std::string param;  // when not empty: the value comes from this parameter
  std::string text;   // shader assignments: the text given in place
};

struct EffectPassDesc {
  std::string name;
  std::vector<EffectAssignment> assignments;
};

struct EffectDesc {
  std::vector<EffectParameter> parameters;
  // The passes of the first technique (the one drawn); the others are read
  // and checked but not kept.
  std::vector<EffectPassDesc> passes;
  std::vector<std::string> warnings;
};

// Parameter names are compared on their first 4 characters.
bool SameParameterName(std::string_view a, std::string_view b);

// False with the reason in `error` when the text is not an effect: a syntax
// error, a reference to an undeclared parameter, or no technique.
bool ParseEffect(std::string_view text, EffectDesc* out, std::string* error);

}  // namespace pf
