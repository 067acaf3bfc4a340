// The natives motion scripts call. Most of them are the script task's own
// maths, vector, matrix and random natives under other numbers: those are
// taken from the script task's families (they read nothing of their host, so
// a motion object serves as well as a script task). The rest are the motion
// scripts' own: rounding, points moved through three addresses, the matrix
// product and difference, and the end of a motion.
//
// Every address goes through the machine's checked ranges: a native whose
// address does not hold the whole value changes nothing.
#include <array>
#include <cmath>
#include <cstring>

#include "graphics/geometry_vector.h"
#include "platform/gfx/d3dx_math.h"
#include "script/natives_common.h"
#include "script/natives_library.h"
#include "script/script_float.h"
#include "script/script_native_table.h"
#include "script/script_object.h"

namespace qn {
namespace {

// Room for what native 0 formats; nothing reads it, so its size only
// bounds the work.
constexpr size_t kMotionScratchTextSize = 1024;

// 0 (text): formats the text into a scratch buffer nothing reads; scripts
// used it to look at values while they were written.
int32_t MotionFormatText(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  static char scratch[kMotionScratchTextSize];
  const std::string_view text = vm->ReadText(args[0]);
  if (text.data()) vm->FormatText(text, scratch, sizeof scratch);
  return kScriptContinue;
}

// 17 (x): the nearest integer, halves away from zero, converted as the
// machine converts (NaN and values out of range give 0).
int32_t MotionRoundToInt(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  const double x = AsFloat(args[0]);
  const double rounded = x >= 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
  *result = FloatToScriptInt(static_cast<float>(rounded));
  return kScriptPushContinue;
}

// The three floats at three addresses, read and written together: nothing
// is written unless all three lie in script memory.
struct MotionPoint {
  pf::Vector4 v{};
  bool Read(const qnScriptVm* vm, const uint32_t* addresses) {
    return vm->ReadRange(addresses[0], &v.x, 4) && vm->ReadRange(addresses[1], &v.y, 4) &&
           vm->ReadRange(addresses[2], &v.z, 4);
  }
  void Write(qnScriptVm* vm, const uint32_t* addresses) const {
    vm->WriteRange(addresses[0], &v.x, 4);
    vm->WriteRange(addresses[1], &v.y, 4);
    vm->WriteRange(addresses[2], &v.z, 4);
  }
};

// 18, 19, 20 (address x, y, z, angle): the point rotated about one axis.
template <pf::Vector4* (*kRotate)(const pf::Vector4*, pf::Vector4*, float)>
int32_t MotionRotatePoint(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  MotionPoint p;
  if (!p.Read(vm, args)) return kScriptContinue;
  kRotate(&p.v, &p.v, AsFloat(args[3]));
  p.Write(vm, args);
  return kScriptContinue;
}

// 21 (address x, y, z, dx, dy, dz): the point moved.
int32_t MotionAddToPoint(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  MotionPoint p;
  if (!p.Read(vm, args)) return kScriptContinue;
  p.v.x += AsFloat(args[3]);
  p.v.y += AsFloat(args[4]);
  p.v.z += AsFloat(args[5]);
  p.Write(vm, args);
  return kScriptContinue;
}

// 22 (address x, y, z, sx, sy, sz): the point scaled.
int32_t MotionScalePoint(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  MotionPoint p;
  if (!p.Read(vm, args)) return kScriptContinue;
  p.v.x *= AsFloat(args[3]);
  p.v.y *= AsFloat(args[4]);
  p.v.z *= AsFloat(args[5]);
  p.Write(vm, args);
  return kScriptContinue;
}

// 29 (a, b): a = a x b.
int32_t MotionMatrixMultiply(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  pf::Matrix a, b;
  if (!vm->ReadRange(args[0], &a, sizeof a) || !vm->ReadRange(args[1], &b, sizeof b)) return kScriptContinue;
  pf::MatrixMultiply(&a, &a, &b);
  vm->WriteRange(args[0], &a, sizeof a);
  return kScriptContinue;
}

// 30 (a, b): a = a - b, element by element.
int32_t MotionMatrixSubtract(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  float a[16], b[16];
  if (!vm->ReadRange(args[0], a, sizeof a) || !vm->ReadRange(args[1], b, sizeof b)) return kScriptContinue;
  for (int i = 0; i < 16; ++i) a[i] -= b[i];
  vm->WriteRange(args[0], a, sizeof a);
  return kScriptContinue;
}

// 38: the motion has ended; its object is no longer active.
int32_t MotionEnd(qnScriptVm*, void* host, const uint32_t*, uint32_t*) {
  static_cast<qnScriptObject*>(host)->SetWord(kMotionHostActive, 0);
  return kScriptWait;
}

// Motion-script numbers of the natives the script task's families supply,
// with their numbers there.
struct SharedNative {
  uint32_t motion;
  uint32_t script_task;
};
constexpr SharedNative kSharedNatives[] = {
    {1, 50},   {2, 51},   {3, 52},   {4, 53},   {5, 54},   {6, 55},   {7, 397},  {8, 56},   {9, 57},
    {10, 58},  {11, 59},  {12, 60},  {13, 61},  {14, 62},  {15, 63},  {16, 64},  {23, 204}, {24, 205},
    {25, 206}, {26, 207}, {27, 350}, {28, 351}, {31, 352}, {32, 353}, {33, 354}, {34, 355}, {35, 356},
    {36, 357}, {37, 358}, {39, 33},  {40, 34},  {41, 318}, {42, 321},
};

std::array<qnScriptNative, kScriptObjectNativeCount> BuildMotionTable() {
  // The families fill a scratch copy of the script task's table; only the
  // pure natives named above are taken from it.
  std::array<qnScriptNative, kScriptNativeCount> scratch{};
  RegisterMathNatives(scratch.data());
  RegisterMemoryNatives(scratch.data());
  RegisterRectTaskVarNatives(scratch.data());
  std::array<qnScriptNative, kScriptObjectNativeCount> table{};
  for (const SharedNative& shared : kSharedNatives) table[shared.motion] = scratch[shared.script_task];
  table[0] = MotionFormatText;
  table[17] = MotionRoundToInt;
  table[18] = MotionRotatePoint<Vec4RotateX>;
  table[19] = MotionRotatePoint<Vec4RotateY>;
  table[20] = MotionRotatePoint<Vec4RotateZ>;
  table[21] = MotionAddToPoint;
  table[22] = MotionScalePoint;
  table[29] = MotionMatrixMultiply;
  table[30] = MotionMatrixSubtract;
  table[kScriptObjectNativeEndMotion] = MotionEnd;
  return table;
}

}  // namespace

ScriptNatives ScriptObjectNatives() {
  static const std::array<qnScriptNative, kScriptObjectNativeCount> table = BuildMotionTable();
  return {table.data(), static_cast<uint32_t>(table.size())};
}

}  // namespace qn
