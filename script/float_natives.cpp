/*
 * Each native here reads its argument words, stores one result word and returns
 * kScriptPushContinue.
 */
#include "script/float_natives.h"

#include "graphics/geometry_vector.h"
#include "script/script_maths.h"

namespace qn {

int32_t NativeAbsInt(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  // Negated as unsigned, where wrapping is defined, while a signed negation could overflow:
  // 0xFFFFFFFB (-5) gives 5.
  const uint32_t v = args[0];
  *result = static_cast<int32_t>(v) < 0 ? 0u - v : v;
  return kScriptPushContinue;
}

int32_t NativeLerpClamped(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  return PushFloat(result, InterpolateClamped(AsFloat(args[0]), AsFloat(args[1]), AsFloat(args[2]), AsFloat(args[3]),
                                              AsFloat(args[4])));
}

// Halves go upwards, not away from zero: 2.5 gives 3 and -2.5 gives -2.
int32_t NativeRoundToInt(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  *result = FloatToScriptInt(std::floor(AsFloat(args[0]) + 0.5f));
  return kScriptPushContinue;
}

int32_t NativeTriangleWave(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  return PushFloat(result, TriangleWave(AsFloat(args[0]), AsFloat(args[1])));
}

}  // namespace qn
