// The maths natives that the script task's table and the particle scripts'
// table both hold (each at numbers of its own): single-precision functions
// of one or two floats, the clamped interpolation, rounding, the triangle
// wave and the integer absolute value. Floats travel as their IEEE bits in
// the argument words and the result.
#pragma once

#include <cmath>
#include <cstdint>

#include "script/script_float.h"
#include "script/script_native.h"

namespace qn {

inline int32_t PushFloat(uint32_t* result, float value) {
  *result = FloatBits(value);
  return kScriptPushContinue;
}

// Natives of one float argument and a float result.
template <float (*kFunction)(float)>
int32_t UnaryFloatNative(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  return PushFloat(result, kFunction(AsFloat(args[0])));
}
// Natives of two float arguments and a float result.
template <float (*kFunction)(float, float)>
int32_t BinaryFloatNative(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  return PushFloat(result, kFunction(AsFloat(args[0]), AsFloat(args[1])));
}

// The single-precision functions the templates above are made of.
namespace float_maths {

inline constexpr float kPi = 3.1415927f;

inline float Sin(float x) { return std::sin(x); }
inline float Cos(float x) { return std::cos(x); }
inline float Tan(float x) { return std::tan(x); }
inline float Asin(float x) { return std::asin(x); }
inline float Acos(float x) { return std::acos(x); }
inline float Atan(float x) { return std::atan(x); }
inline float Ceil(float x) { return std::ceil(x); }
inline float Fabs(float x) { return std::fabs(x); }
inline float Floor(float x) { return std::floor(x); }
inline float Sqrt(float x) { return std::sqrt(x); }
inline float Log10(float x) { return std::log10(x); }
inline float Fmod(float a, float b) { return std::fmod(a, b); }
inline float Pow(float a, float b) { return std::pow(a, b); }
inline float Atan2(float y, float x) { return std::atan2(y, x); }
inline float DegreesToRadians(float degrees) { return degrees * kPi / 180.0f; }
inline float RadiansToDegrees(float radians) { return radians * 180.0f / kPi; }

}  // namespace float_maths

// (int): the absolute value; the most negative value stays itself, as the
// machine's two's-complement arithmetic has it.
int32_t NativeAbsInt(qnScriptVm*, void*, const uint32_t* args, uint32_t* result);
// (a, b, t0, t1, t): a up to t0, b from t1, linear in between.
int32_t NativeLerpClamped(qnScriptVm*, void*, const uint32_t* args, uint32_t* result);
// (x): floor(x + 0.5) as an integer, converted as the machine converts.
int32_t NativeRoundToInt(qnScriptVm*, void*, const uint32_t* args, uint32_t* result);
// (x, period): the triangle wave.
int32_t NativeTriangleWave(qnScriptVm*, void*, const uint32_t* args, uint32_t* result);

}  // namespace qn
