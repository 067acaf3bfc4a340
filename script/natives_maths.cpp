// Maths natives (50-64, 318-321, 352-358, 397, 461): single-precision
// functions, the key-frame spline and four-float vectors. Floats travel as
// their IEEE bits in the argument words and the result; vectors, matrices and
// spline keys are read from and written back to script memory through the
// machine's checked ranges, so an address that does not hold the whole
// object changes nothing.
#include <cmath>
#include <vector>

#include "graphics/geometry_vector.h"
#include "script/natives_common.h"
#include "script/script_float.h"
#include "script/script_maths.h"
#include "script/script_native_table.h"

namespace qn {
namespace {

constexpr float kPi = 3.1415927f;
// Far more keys than any motion has; a larger count is refused unread.
constexpr uint32_t kMaxSplineKeys = 65536;

int32_t PushFloat(uint32_t* result, float value) {
  *result = FloatBits(value);
  return kScriptPushContinue;
}

// Natives of one float argument and a float result.
template <float (*kFunction)(float)>
int32_t UnaryFloatNative(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  return PushFloat(result, kFunction(AsFloat(args[0])));
}
template <float (*kFunction)(float, float)>
int32_t BinaryFloatNative(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  return PushFloat(result, kFunction(AsFloat(args[0]), AsFloat(args[1])));
}

float Sin(float x) { return std::sin(x); }
float Cos(float x) { return std::cos(x); }
float Tan(float x) { return std::tan(x); }
float Asin(float x) { return std::asin(x); }
float Acos(float x) { return std::acos(x); }
float Atan(float x) { return std::atan(x); }
float Ceil(float x) { return std::ceil(x); }
float Fabs(float x) { return std::fabs(x); }
float Floor(float x) { return std::floor(x); }
float Sqrt(float x) { return std::sqrt(x); }
float Log10(float x) { return std::log10(x); }
float Fmod(float a, float b) { return std::fmod(a, b); }
float Pow(float a, float b) { return std::pow(a, b); }
float Atan2(float y, float x) { return std::atan2(y, x); }
float DegreesToRadians(float degrees) { return degrees * kPi / 180.0f; }
float RadiansToDegrees(float radians) { return radians * 180.0f / kPi; }

// 64 (int): the absolute value; the most negative value stays itself, as
// the machine's two's-complement arithmetic has it.
int32_t NativeAbsInt(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  const uint32_t v = args[0];
  *result = Signed(v) < 0 ? 0u - v : v;
  return kScriptPushContinue;
}

// 318 (a, b, t0, t1, t): a up to t0, b from t1, linear in between.
int32_t NativeLerpClamped(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  return PushFloat(result, InterpolateClamped(AsFloat(args[0]), AsFloat(args[1]), AsFloat(args[2]), AsFloat(args[3]),
                                              AsFloat(args[4])));
}

// 319 (x): floor(x + 0.5) as an integer, converted as the machine converts.
int32_t NativeRoundToInt(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  *result = FloatToScriptInt(std::floor(AsFloat(args[0]) + 0.5f));
  return kScriptPushContinue;
}

// 321 (x, period): the triangle wave.
int32_t NativeTriangleWave(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  return PushFloat(result, TriangleWave(AsFloat(args[0]), AsFloat(args[1])));
}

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
  table[50] = UnaryFloatNative<Sin>;
  table[51] = UnaryFloatNative<Cos>;
  table[52] = UnaryFloatNative<Tan>;
  table[53] = UnaryFloatNative<Asin>;
  table[54] = UnaryFloatNative<Acos>;
  table[55] = UnaryFloatNative<Atan>;
  table[56] = UnaryFloatNative<Ceil>;
  table[57] = UnaryFloatNative<Fabs>;
  table[58] = UnaryFloatNative<Floor>;
  table[59] = BinaryFloatNative<Fmod>;
  table[60] = UnaryFloatNative<Sqrt>;
  table[61] = BinaryFloatNative<Pow>;
  table[62] = UnaryFloatNative<DegreesToRadians>;
  table[63] = UnaryFloatNative<RadiansToDegrees>;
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
  table[397] = BinaryFloatNative<Atan2>;
  table[461] = UnaryFloatNative<Log10>;
}

}  // namespace qn
