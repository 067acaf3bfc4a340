// The values a binding block can give a vertex-shader constant register:
// each code's name as binding blocks write it, and how many registers it
// fills (matrices go in transposed, one column per register).
#pragma once

#include <cstdint>
#include <string_view>

enum qnShaderConstant : int32_t {
  kShaderConstWorldViewProj = 0,    // M_WORLDVIEWPROJ
  kShaderConstWorld = 1,            // M_WORLD
  kShaderConstView = 2,             // M_VIEW
  kShaderConstProj = 3,             // M_PROJ
  kShaderConstWvpBillY = 4,         // M_WVP_BILL_Y
  kShaderConstWvpBillXyz = 5,       // M_WVP_BILL_XYZ
  kShaderConstLightSpot0 = 6,       // M_LT_SPOT_0
  kShaderConstWorldView = 7,        // M_WORLDVIEW
  kShaderConstAmbient = 8,          // V_AMBIENT
  kShaderConstDiffuse = 9,          // V_DIFFUSE
  kShaderConstAmbDif = 10,          // V_AMBDIF
  kShaderConstSpecular = 11,        // V_SPECULAR
  kShaderConstTransWorld = 12,      // V_TRANS_WORLD
  kShaderConstAmbDifPow = 13,       // V_AMBDIFPOW
  kShaderConstViewPosition = 14,    // V_VIEW
  kShaderConstDirectional0 = 15,    // V_DIRECTIONAL0
  kShaderConstFogCoef = 16,         // V_FOG_COEF
  kShaderConstFogColor = 17,        // V_FOGCOLOR
  kShaderConstSlideX05Y05Z10 = 18,  // V_SLIDE_X05Y05Z10
  kShaderConstSlideX05Y05Z00 = 19,  // V_SLIDE_X05Y05Z00
  kShaderConstAll1 = 20,            // V_ALL1
  kShaderConstAll0 = 21,            // V_ALL0
  kShaderConstCount = 22,
};

// The code of a binding name (compared exactly), or -1.
int32_t ShaderConstantCode(std::string_view name);

// Registers a code fills: 4 for the matrices (codes 0-7), else 1.
inline constexpr uint32_t ShaderConstantWidth(int32_t code) { return code >= 0 && code <= 7 ? 4u : 1u; }
