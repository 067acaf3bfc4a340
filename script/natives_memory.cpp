// Memory natives (27, 28, 33-36): heap blocks, raw copies and fills of
// script memory, and the engine's random numbers. A copy or fill is cut at
// the end of the space its destination lies in (and a copy also at the end
// of its source's space): a count that runs past either writes what fits
// and never a byte outside script memory.
#include <cstring>

#include "core/random.h"
#include "script/natives_common.h"
#include "script/script_float.h"
#include "script/script_native_table.h"

namespace qn {
namespace {

// No script needs a block this large; a negative or larger size is refused.
constexpr int32_t kMaxHeapBlockSize = 64 << 20;

// 27 (size): a new zero-filled heap block; pushes its address, 0 when refused.
int32_t NativeAllocHeapBlock(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const int32_t size = Signed(args[0]);
  if (size < 0 || size > kMaxHeapBlockSize) return PushResult(result, 0);
  const uint32_t address = vm->AllocHeapBlock(static_cast<uint32_t>(size));
  return PushResult(result, address == kScriptNoAddress ? 0 : static_cast<int32_t>(address));
}

// 28 (address): frees the block that starts there; pushes 1 when freed.
int32_t NativeFreeHeapBlock(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  return PushResult(result, vm->FreeHeapBlock(args[0]));
}

// 33: the next integer of the engine's random source.
int32_t NativeRandomInt(qnScriptVm*, void*, const uint32_t*, uint32_t* result) {
  qnRandom* random = qnRandom::Instance();
  *result = random ? random->NextInt() : 0;
  return kScriptPushContinue;
}

// 34: the next float in [0, 1] of the engine's random source.
int32_t NativeRandomFloat(qnScriptVm*, void*, const uint32_t*, uint32_t* result) {
  qnRandom* random = qnRandom::Instance();
  *result = FloatBits(random ? random->NextFloat() : 0.0f);
  return kScriptPushContinue;
}

// The bytes to touch: the count, cut at the end of the space.
uint32_t CutCount(const ScriptSpan& span, int32_t count) {
  if (count <= 0 || !span.ptr) return 0;
  return static_cast<uint32_t>(count) < span.size ? static_cast<uint32_t>(count) : span.size;
}

// 35 (destination, source, count): copies count bytes (overlap allowed).
int32_t NativeCopyMemory(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  const ScriptSpan destination = vm->Resolve(args[0]);
  const ScriptSpan source = vm->Resolve(args[1]);
  uint32_t n = CutCount(destination, Signed(args[2]));
  if (n > source.size) n = source.size;
  if (n > 0) std::memmove(destination.ptr, source.ptr, n);
  return kScriptContinue;
}

// 36 (destination, value, count): fills count bytes with the value's low byte.
int32_t NativeFillMemory(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  const ScriptSpan destination = vm->Resolve(args[0]);
  const uint32_t n = CutCount(destination, Signed(args[2]));
  if (n > 0) std::memset(destination.ptr, static_cast<int>(args[1] & 0xFF), n);
  return kScriptContinue;
}

}  // namespace

void RegisterMemoryNatives(qnScriptNative* table) {
  table[27] = NativeAllocHeapBlock;
  table[28] = NativeFreeHeapBlock;
  table[33] = NativeRandomInt;
  table[34] = NativeRandomFloat;
  table[35] = NativeCopyMemory;
  table[36] = NativeFillMemory;
}

}  // namespace qn
