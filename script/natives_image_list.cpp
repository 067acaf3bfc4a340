// Image-list natives (256-264, 339-342, 430, 455, 462, 463, 534, 622-627):
// each sends one of the image list's messages (241-264) to the list task
// whose id is the first word.
//
// Pictures are named by the script's image ids and files by its file-holder
// ids, never by addresses: a stale id, or one of another kind, stands for
// no picture rather than letting a script word reach the list as a pointer.
// The layer blocks are built here; the list copies what it keeps before the
// message returns.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

#include "core/file_manager.h"
#include "core/handle_table.h"
#include "core/shared_buffer.h"
#include "core/util_rect.h"
#include "graphics/image_handle.h"
#include "platform/os/game_name_parts.h"
#include "script/natives_resource_path.h"
#include "script/natives_scene.h"
#include "task/image_list_messages.h"

namespace qn {
namespace {

qnImage* ScriptPicture(uint32_t id) {
  qnImageHandle* handle = ScriptImageHandle(id);
  return handle ? handle->image : nullptr;
}

// The alpha is at most 255 as an unsigned number, so a negative one is 255 too.
uint32_t LayerAlpha(uint32_t word) { return std::min<uint32_t>(word, 255); }

// (layer, image or file holder, x, y, alpha, spare, visible). 257 and 259
// give a picture, 622 and 623 an encoded picture file.
template <qnTaskMessageType kType, bool kFromFile>
int32_t NativeLayer(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  qnImageListLayerBlock block;
  if (kFromFile)
    block.frames = HandleTable::Global().Get<qnSharedBufferRef>(args[2], HandleType::kFileHolder);
  else
    block.image = ScriptPicture(args[2]);
  block.x = Signed(args[3]);
  block.y = Signed(args[4]);
  block.alpha = LayerAlpha(args[5]);
  block.spare = Signed(args[6]);
  block.visible = Signed(args[7]);
  ToTask(host, args, kType, Signed(args[1]), TaskParam(&block));
  return kScriptContinue;
}

// 258 (layer): the layer is removed.
template <qnTaskMessageType kType>
int32_t NativeLayerValue(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ToTask(host, args, kType, Signed(args[1]));
  return kScriptContinue;
}

// 626, 627 (layer, image, seven floats, alpha, visible).
template <qnTaskMessageType kType>
int32_t NativeTransformedLayer(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  qnImageListTransformBlock block;
  block.image = ScriptPicture(args[2]);
  static_assert(sizeof(float) * 7 ==
                offsetof(qnImageListTransformBlock, alpha) - offsetof(qnImageListTransformBlock, pivot_x));
  std::memcpy(&block.pivot_x, args + 3, sizeof(float) * 7);
  block.alpha = LayerAlpha(args[10]);
  block.visible = Signed(args[11]);
  ToTask(host, args, kType, Signed(args[1]), TaskParam(&block));
  return kScriptContinue;
}

// 261: the list's canvas as a new image id of the script, which the script
// task holds (and so releases) like the pictures the image-buffer natives
// make; 0 without a list.
int32_t NativeCanvas(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  qnImageHandle* canvas = nullptr;
  ToTask(host, args, kImageListMsgGetCanvas, 0, TaskParam(&canvas));
  return PushResult(result, Signed(HoldNewImage(host, canvas)));
}

// 339 (layer, x, y, width, height): the layer's clip rectangle; right and
// bottom saturate rather than wrap.
int32_t NativeLayerClip(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  auto end = [](uint32_t start, uint32_t size) {
    return int32_t(std::clamp<int64_t>(int64_t{Signed(start)} + Signed(size), INT32_MIN, INT32_MAX));
  };
  qnRect rect{Signed(args[2]), Signed(args[3]), end(args[2], args[4]), end(args[3], args[5])};
  ToTask(host, args, kImageListMsgLayerClip, Signed(args[1]), TaskParam(&rect));
  return kScriptContinue;
}

// 455 (image): the whole picture frozen into the list; 0 (or a stale id)
// unfreezes it.
int32_t NativeCapture(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ToTask(host, args, kImageListMsgCapture, 0, TaskParam(ScriptImageHandle(args[1])));
  return kScriptContinue;
}

// 462 (layer): the layer's depth, -1 when the list does not write one.
int32_t NativeLayerDepth(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  int32_t depth = -1;
  ToTask(host, args, kImageListMsgGetDepth, Signed(args[1]), TaskParam(&depth));
  return PushResult(result, depth);
}

// The animation file beside a picture: the name resolved as a picture and
// given the extension "anm". False when it does not resolve or fit.
bool AnimationPath(qnScriptVm* vm, uint32_t name, char* path, size_t capacity) {
  char text[kScriptTextBufferSize];
  ExpandScriptText(vm, name, text, sizeof text);
  if (!ResolveScriptResourcePath(text, "image", path, capacity)) return false;
  const std::string animation = pf::GameNameWithEnding(path, "anm");
  if (animation.size() >= capacity) return false;
  std::memcpy(path, animation.c_str(), animation.size() + 1);
  return true;
}

// 624 (layer, name): the layer loads the animation file.
int32_t NativeLoadAnimation(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  if (!AnimationPath(vm, args[2], qnScriptTextBuffer2, kScriptTextBuffer2Size)) return kScriptContinue;
  ToTask(host, args, kImageListMsgLoadAnm, Signed(args[1]), TaskParam(qnScriptTextBuffer2));
  return kScriptContinue;
}

// 430 (name): 1 when the picture has an animation file.
int32_t NativeAnimationExists(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  char path[kScriptTextBuffer2Size];
  return PushResult(result, AnimationPath(vm, args[0], path, sizeof path) && ResourceFileExists(path) ? 1 : 0);
}

}  // namespace

void RegisterImageListNatives(qnScriptNative* table) {
  table[256] = SendPairNative<kImageListMsgCreate>;
  table[257] = NativeLayer<kImageListMsgSetLayer, false>;
  table[259] = NativeLayer<kImageListMsgUpdateLayer, false>;
  table[622] = NativeLayer<kImageListMsgSetLayer, true>;
  table[623] = NativeLayer<kImageListMsgUpdateLayer, true>;
  table[626] = NativeTransformedLayer<kImageListMsgSetTransformed>;
  table[627] = NativeTransformedLayer<kImageListMsgUpdateTransformed>;
  table[258] = NativeLayerValue<kImageListMsgRemoveLayer>;
  table[260] = SendPairNative<kImageListMsgOffset>;
  table[261] = NativeCanvas;
  table[262] = SendValueNative<kImageListMsgShow>;
  table[263] = SendPairNative<kImageListMsgLayerVisible>;
  table[264] = AnswerNative<kImageListMsgLayerCount, 0>;
  table[339] = NativeLayerClip;
  table[340] = SendBareNative<kImageListMsgCompose>;
  table[341] = SendBareNative<kImageListMsgClear>;
  table[342] = SendBareNative<kImageListMsgRedrawAll>;
  table[455] = NativeCapture;
  table[462] = NativeLayerDepth;
  table[463] = SendPairNative<kImageListMsgSetDepth>;
  table[534] = SendValueNative<kImageListMsgEnabled>;
  table[624] = NativeLoadAnimation;
  table[625] = SendPairNative<kImageListMsgPlay>;
  table[430] = NativeAnimationExists;
}

}  // namespace qn
