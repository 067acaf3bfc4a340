// Clocks and the frame yield: the natives every game script needs before any
// other family (4, 5, 7, 65).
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

// 65: ends the slice; the script goes on after the call at its next update.
int32_t NativeFrameYield(qnScriptVm*, void*, const uint32_t*, uint32_t*) { return kScriptWait; }

}  // namespace

void RegisterClockNatives(qnScriptNative* table) {
  table[4] = NativeTickCount;
  table[5] = NativeFrameTime;
  table[7] = NativeFrameRate;
  table[65] = NativeFrameYield;
}

}  // namespace qn
