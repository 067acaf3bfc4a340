// Render-effect natives (520-532, 568): they set up and switch the render
// post effects (blur, mosaic, shade, and the captured picture's fade and
// wipe). Each setup message points at a block built here from the argument
// words (float arguments arrive as their single-precision bits and are
// copied unchanged); the task copies the block before the message returns.
#include <bit>
#include <cstring>

#include "graphics/screen.h"
#include "script/natives_scene.h"
#include "task/render_messages.h"
#include "task/task_numbers.h"

namespace qn {
namespace {

// 520 (task): the value last handed to the task; 0 without a task.
int32_t NativeRenderEnabled(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  if (!args[0]) return PushResult(result, 0);
  return PushResult(result, static_cast<int32_t>(ToTask(host, args, kTaskMsgRenderEnabled)));
}

template <typename Block>
void SendBlock(void* host, const uint32_t* args, qnTaskMessageType type, const Block& block) {
  ToTask(host, args, type, 0, TaskParam(&block));
}

// 521 (task, address of the 64-byte matrix, translate x, y, z, colour,
// depth from, depth to). A matrix that does not lie wholly in the script's
// memory sends nothing.
int32_t NativeBlurBlock(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  qnBlurBlock block;
  static_assert(sizeof block.matrix == 64);
  if (!vm->ReadRange(args[1], block.matrix, sizeof block.matrix)) return kScriptContinue;
  block.translate_x = std::bit_cast<float>(args[2]);
  block.translate_y = std::bit_cast<float>(args[3]);
  block.translate_z = std::bit_cast<float>(args[4]);
  block.color = args[5];
  block.depth_from = std::bit_cast<float>(args[6]);
  block.depth_to = std::bit_cast<float>(args[7]);
  SendBlock(host, args, kRenderMsgBlurBlock, block);
  return kScriptContinue;
}

// 523 (task, x, y, width, height, cell width, cell height, depth from,
// depth to, colour): the nine words in their order.
int32_t NativeMosaicBlock(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  qnMosaicBlock block;
  static_assert(sizeof block == 9 * sizeof(uint32_t));
  std::memcpy(&block, args + 1, sizeof block);
  SendBlock(host, args, kRenderMsgMosaicBlock, block);
  return kScriptContinue;
}

// 525 (task, radius, depth from, depth to).
int32_t NativeShadeBlock(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  qnShadeBlock block{Signed(args[1]), std::bit_cast<float>(args[2]), std::bit_cast<float>(args[3])};
  SendBlock(host, args, kRenderMsgShadeBlock, block);
  return kScriptContinue;
}

// 527 (task, duration, spare, depth split): the block's order is
// {spare, split, duration}.
int32_t NativeDrawBlock(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  qnRenderDrawBlock block{args[2], std::bit_cast<float>(args[3]), Signed(args[1])};
  SendBlock(host, args, kRenderMsgDrawBlock, block);
  return kScriptContinue;
}

// 530 (task, duration, spare, depth split, rule image id): nothing without
// a rule picture. The id goes on as the script's id; the task looks it up.
int32_t NativeWipeBlock(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0] || !args[4]) return kScriptContinue;
  qnRenderWipeBlock block{args[2], std::bit_cast<float>(args[3]), Signed(args[1]), args[4]};
  SendBlock(host, args, kRenderMsgWipeBlock, block);
  return kScriptContinue;
}

// 568 (depth from, depth to): the planes of that band into the screen's
// render target, at once.
int32_t NativeRenderToTarget(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (qnScreen* screen = ScriptHost(host)->screen())
    screen->RenderToTarget(std::bit_cast<float>(args[0]), std::bit_cast<float>(args[1]));
  return kScriptContinue;
}

}  // namespace

void RegisterRenderEffectNatives(qnScriptNative* table) {
  constexpr TaskIdZero kSkip = TaskIdZero::kSkip;
  table[520] = NativeRenderEnabled;
  table[521] = NativeBlurBlock;
  table[522] = SendValueNative<kRenderMsgBlurEnable, kSkip>;
  table[523] = NativeMosaicBlock;
  table[524] = SendValueNative<kRenderMsgMosaicEnable, kSkip>;
  table[525] = NativeShadeBlock;
  table[526] = SendValueNative<kRenderMsgShadeEnable, kSkip>;
  table[527] = NativeDrawBlock;
  table[528] = SendValueNative<kRenderMsgDrawEnable, kSkip>;
  table[529] = SendBareNative<kRenderMsgDrawAccept, kSkip>;
  table[530] = NativeWipeBlock;
  table[531] = SendValueNative<kRenderMsgWipeEnable, kSkip>;
  table[532] = SendBareNative<kTaskMsgUnclaimedRender, kSkip>;
  table[568] = NativeRenderToTarget;
}

}  // namespace qn
