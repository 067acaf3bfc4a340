/*
 * Finds a binding name's constant code by searching a table whose index is the code.
 */
#include "model3d/shader_constants.h"

namespace {

// Must stay in enum order: "M_LT_SPOT_0" sits at index 6 because kShaderConstLightSpot0 is 6.
constexpr const char* kShaderConstantNames[kShaderConstCount] = {
    "M_WORLDVIEWPROJ",   "M_WORLD",           "M_VIEW",    "M_PROJ",         "M_WVP_BILL_Y", "M_WVP_BILL_XYZ",
    "M_LT_SPOT_0",       "M_WORLDVIEW",       "V_AMBIENT", "V_DIFFUSE",      "V_AMBDIF",     "V_SPECULAR",
    "V_TRANS_WORLD",     "V_AMBDIFPOW",       "V_VIEW",    "V_DIRECTIONAL0", "V_FOG_COEF",   "V_FOGCOLOR",
    "V_SLIDE_X05Y05Z10", "V_SLIDE_X05Y05Z00", "V_ALL1",    "V_ALL0",
};

}  // namespace

int32_t ShaderConstantCode(std::string_view name) {
  for (int32_t i = 0; i < kShaderConstCount; ++i)
    if (name == kShaderConstantNames[i]) return i;
  return -1;
}
