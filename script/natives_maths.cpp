// Maths natives (50-64, 318-321, 352-358, 397, 461): single-precision
// functions, the key-frame spline and four-float vectors. Floats travel as
// their IEEE bits in the argument words and the result; vectors, matrices and
// spline keys are read from and written back to script memory through the
// machine's checked ranges, so an address that does not hold the whole
// object changes nothing.
#include <cmath>
#include <vector>

#include "graphics/geometry_vector.h"
#include "script/float_natives.h"
#include "script/natives_common.h"
#include "script/script_float.h"
#include "script/script_maths.h"
#include "script/script_native_table.h"

namespace qn {
namespace {

// Far more keys than any motion has; a larger count is refused unread.
constexpr uint32_t kMaxSplineKeys = 65536;

// 320 (address of n keys, n): the spline coefficients, in place.
int32_t NativeSpline(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  const int32_t n = Signed(args[1]);
  if (n <= 2 || static_cast<uint32_t>(n) > kMaxSplineKeys) return kScriptContinue;
  std::vector<SplineRecord> keys(static_cast<size_t>(n));
  const uint64_t bytes = uint64_t{sizeof(SplineRecord)} * keys.size();
  if (!vm->ReadRange(args[0], keys.data(), bytes)) return kScriptContinue;
  ComputeSplineCoefficients(keys.data(), keys.size());
  vm->WriteRange(args[0], keys.data(), bytes);
  return kScriptContinue;
}

template <typename T>
bool ReadWhole(const qnScriptVm* vm, uint32_t address, T* out) {
  return vm->ReadRange(address, out, sizeof(T));
}

// 352 (v): normalises v in place.
int32_t NativeVec4Normalize(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  pf::Vector4 v;
  if (ReadWhole(vm, args[0], &v)) vm->WriteRange(args[0], Vec4Normalize(&v), sizeof v);
  return kScriptContinue;
}

// 353 / 354 (a, b): a = a + b / a = a - b.
template <pf::Vector4* (*kOperation)(pf::Vector4*, const pf::Vector4*)>
int32_t Vec4PairNative(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  pf::Vector4 a, b;
  if (ReadWhole(vm, args[0], &a) && ReadWhole(vm, args[1], &b)) vm->WriteRange(args[0], kOperation(&a, &b), sizeof a);
  return kScriptContinue;
}

// 355 / 356 (v): the length / squared length of v (0 when v is not there).
template <float (*kMeasure)(const pf::Vector4*)>
int32_t Vec4MeasureNative(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  pf::Vector4 v;
  return PushFloat(result, ReadWhole(vm, args[0], &v) ? kMeasure(&v) : 0.0f);
}

// 357 (v, k): v times the float at k.
int32_t NativeVec4Scale(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  pf::Vector4 v;
  float k;
  if (ReadWhole(vm, args[0], &v) && ReadWhole(vm, args[1], &k)) vm->WriteRange(args[0], Vec4Scale(&v, k), sizeof v);
  return kScriptContinue;
}

// 358 (v, m): v transformed by the 4x4 matrix at m, in place.
int32_t NativeVec4Transform(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  pf::Vector4 v;
  pf::Matrix m;
  if (ReadWhole(vm, args[0], &v) && ReadWhole(vm, args[1], &m))
    vm->WriteRange(args[0], Vec4Transform(&m, &v), sizeof v);
  return kScriptContinue;
}

}  // namespace

void RegisterMathNatives(qnScriptNative* table) {
  table[50] = UnaryFloatNative<float_maths::Sin>;
  table[51] = UnaryFloatNative<float_maths::Cos>;
  table[52] = UnaryFloatNative<float_maths::Tan>;
  table[53] = UnaryFloatNative<float_maths::Asin>;
  table[54] = UnaryFloatNative<float_maths::Acos>;
  table[55] = UnaryFloatNative<float_maths::Atan>;
  table[56] = UnaryFloatNative<float_maths::Ceil>;
  table[57] = UnaryFloatNative<float_maths::Fabs>;
  table[58] = UnaryFloatNative<float_maths::Floor>;
  table[59] = BinaryFloatNative<float_maths::Fmod>;
  table[60] = UnaryFloatNative<float_maths::Sqrt>;
  table[61] = BinaryFloatNative<float_maths::Pow>;
  table[62] = UnaryFloatNative<float_maths::DegreesToRadians>;
  table[63] = UnaryFloatNative<float_maths::RadiansToDegrees>;
  table[64] = NativeAbsInt;
  table[318] = NativeLerpClamped;
  table[319] = NativeRoundToInt;
  table[320] = NativeSpline;
  table[321] = NativeTriangleWave;
  table[352] = NativeVec4Normalize;
  table[353] = Vec4PairNative<Vec4Add>;
  table[354] = Vec4PairNative<Vec4Subtract>;
  table[355] = Vec4MeasureNative<Vec4Length>;
  table[356] = Vec4MeasureNative<Vec4LengthSq>;
  table[357] = NativeVec4Scale;
  table[358] = NativeVec4Transform;
  table[397] = BinaryFloatNative<float_maths::Atan2>;
  table[461] = UnaryFloatNative<float_maths::Log10>;
}

}  // namespace qn
