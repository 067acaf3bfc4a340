// Clocks, the date and the frame yield: the natives every game script needs
// before any other family (4, 5, 6, 7, 11, 65, 442, 443).
#include "platform/os/clock.h"
#include "script/natives_common.h"
#include "script/script_native_table.h"

namespace qn {
namespace {

// 4: milliseconds of the system tick count.
int32_t NativeTickCount(qnScriptVm*, void*, const uint32_t*, uint32_t* result) {
  return PushResult(result, static_cast<int32_t>(pf::TickCount()));
}

// 5: the clock value of the script task's last update pass.
int32_t NativeFrameTime(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  return PushResult(result, ScriptHost(host)->frame_time());
}

// 7: the script task's frame rate.
int32_t NativeFrameRate(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  return PushResult(result, static_cast<int32_t>(ScriptHost(host)->frame_rate()));
}

// 6 (value): the value itself.
int32_t NativeIdentity(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  return PushResult(result, Signed(args[0]));
}

// 11 (seven addresses): year, month, day of week, day, hour, minute and
// second of the local time, one int32 at each address (an address the
// script does not own is left out).
int32_t NativeLocalTime(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  const pf::LocalTime now = pf::GetLocalTime();
  const int32_t fields[7] = {now.year, now.month, now.day_of_week, now.day, now.hour, now.minute, now.second};
  for (int i = 0; i < 7; ++i) vm->WriteRange(args[i], &fields[i], sizeof fields[i]);
  return kScriptContinue;
}

// 442: the tick counter starts again from 0.
int32_t NativeResetTicks(qnScriptVm*, void* host, const uint32_t*, uint32_t*) {
  ScriptHost(host)->ResetTickCounter();
  return kScriptContinue;
}

// 443: the tick counter t as t + t / 4 (unsigned).
int32_t NativeTicks(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  const uint32_t t = ScriptHost(host)->tick_counter();
  return PushResult(result, static_cast<int32_t>(t + t / 4));
}

// 65: ends the slice; the script goes on after the call at its next update.
int32_t NativeFrameYield(qnScriptVm*, void*, const uint32_t*, uint32_t*) { return kScriptWait; }

}  // namespace

void RegisterClockNatives(qnScriptNative* table) {
  table[4] = NativeTickCount;
  table[5] = NativeFrameTime;
  table[6] = NativeIdentity;
  table[7] = NativeFrameRate;
  table[11] = NativeLocalTime;
  table[65] = NativeFrameYield;
  table[442] = NativeResetTicks;
  table[443] = NativeTicks;
}

}  // namespace qn
