// Screen natives (8, 12, 441, 565, 566): the logical screen size, the
// perspective distance of 3D planes, and the per-frame screen capture that
// writes every presented frame as a picture file. Without a screen (a task
// tree outside the engine) they change and write nothing, and 565 and 566
// push 0.
#include <bit>
#include <cstdint>

#include "graphics/plane_manager.h"
#include "graphics/screen.h"
#include "script/natives_common.h"
#include "script/script_native_table.h"

namespace qn {
namespace {

// 8 (address width, address height).
int32_t NativeLogicalSize(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  qnScreen* screen = ScriptHost(host)->screen();
  int32_t width = 0, height = 0;
  if (!screen || !screen->GetLogicalSize(&width, &height)) return kScriptContinue;
  vm->WriteRange(args[0], &width, sizeof width);
  vm->WriteRange(args[1], &height, sizeof height);
  return kScriptContinue;
}

// 12 (float distance): for planes drawn in 3D.
int32_t NativePerspectiveDistance(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  qnScreen* screen = ScriptHost(host)->screen();
  qnPlaneManager* planes = nullptr;
  if (!screen || !screen->GetPlaneManager(&planes)) return kScriptContinue;
  // Under the lock a frame being drawn holds, so it never sees half a change.
  planes->Lock();
  planes->SetPerspectiveDistance(std::bit_cast<float>(args[0]));
  planes->Unlock();
  return kScriptContinue;
}

// 441 (flag, text, first number): capture on (non-zero) or off, into files
// named by the expanded text (folder and file-name prefix in one) from that
// number on. The screen keeps the files inside the game folder.
int32_t NativeFrameCapture(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  qnScreen* screen = ScriptHost(host)->screen();
  if (!screen) return kScriptContinue;
  ExpandScriptText(vm, args[1], qnScriptTextBuffer, kScriptTextBufferSize);
  screen->SetFrameCapture(Signed(args[0]), Signed(args[2]), qnScriptTextBuffer);
  return kScriptContinue;
}

// 565: 1 while capturing.
int32_t NativeIsCapturing(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  qnScreen* screen = ScriptHost(host)->screen();
  return PushResult(result, screen ? screen->GetFrameCapture() : 0);
}

// 566: the number the next captured frame gets.
int32_t NativeNextCaptureNumber(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  qnScreen* screen = ScriptHost(host)->screen();
  return PushResult(result, screen ? screen->NextFrameNumber() : 0);
}

}  // namespace

void RegisterScreenNatives(qnScriptNative* table) {
  table[8] = NativeLogicalSize;
  table[12] = NativePerspectiveDistance;
  table[441] = NativeFrameCapture;
  table[565] = NativeIsCapturing;
  table[566] = NativeNextCaptureNumber;
}

}  // namespace qn
