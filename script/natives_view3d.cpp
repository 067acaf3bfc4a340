// 3D-view natives (543-556, 559-563, 573-574, 578-581): they only turn a
// script's arguments into the 3D view task's messages. Names are expanded
// into the shared text buffer, or into buffers of their own where a message
// carries two texts, each cut to its buffer; the view copies what it keeps
// before the message returns, so the buffers live on this call's stack.
#include <bit>
#include <cstring>

#include "core/file_manager.h"
#include "platform/gfx/d3dx_quaternion.h"
#include "script/natives_resource_path.h"
#include "script/natives_scene.h"
#include "task/view3d_messages.h"

namespace qn {
namespace {

constexpr size_t kView3DShortText = 32;
constexpr size_t kView3DLongText = 64;

// The expansion of word `index` in the shared text buffer, as p1 or p2.
intptr_t View3DSharedText(qnScriptVm* vm, const uint32_t* args, int index) {
  return TaskParam(ExpandScriptText(vm, args[index], qnScriptTextBuffer, kScriptTextBufferSize));
}

// The script's file name in word `index` as a resource path of the
// category, in the shared text buffer (empty when it does not resolve: the
// view then loads nothing).
intptr_t View3DModelPath(qnScriptVm* vm, const uint32_t* args, int index, const char* category) {
  char name[k3DViewTextSize];
  ExpandScriptText(vm, args[index], name, sizeof name);
  ResolveScriptResourcePath(name, category, qnScriptTextBuffer, kScriptTextBufferSize);
  return TaskParam(qnScriptTextBuffer);
}

// 543 (task, model name, float depth): the set-up record with the picture
// category's mount name and extension, then the scene's load.
int32_t NativeView3DOpen(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  qn3D_ViewSetupRecord setup{};
  GetResourceCategoryNames("image", setup.folder, sizeof setup.folder, setup.extension, sizeof setup.extension);
  setup.depth = std::bit_cast<float>(args[2]);
  ToTask(host, args, k3DMsgSetup, 0, TaskParam(&setup));
  ToTask(host, args, k3DMsgLoad, 0, View3DModelPath(vm, args, 1, "kxs"));
  return kScriptContinue;
}

// 544 (task, unused, node name, model name): the model under that node.
int32_t NativeView3DLoadUnder(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  char node[k3DViewTextSize];
  ExpandScriptText(vm, args[2], node, sizeof node);
  ToTask(host, args, k3DMsgLoadUnder, View3DModelPath(vm, args, 3, "kx3"), TaskParam(node));
  return kScriptContinue;
}

// 545 (task, value): the value goes as p1 and no node name as p2, so the
// view removes nothing; scripts that call it rely on it doing no harm.
int32_t NativeView3DRemove(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ToTask(host, args, k3DMsgRemoveNode, Signed(args[1]), 0);
  return kScriptContinue;
}

// (task, text): the expanded text as p1.
template <qnTaskMessageType kType>
int32_t View3DTextNative(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  ToTask(host, args, kType, View3DSharedText(vm, args, 1));
  return kScriptContinue;
}
// (task, text, value): the expanded text as p1, the value as p2.
template <qnTaskMessageType kType>
int32_t View3DTextValueNative(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  ToTask(host, args, kType, View3DSharedText(vm, args, 1), Signed(args[2]));
  return kScriptContinue;
}
// (task, text): the view's answer to the expanded text, 0 when none.
template <qnTaskMessageType kType>
int32_t View3DTextAnswerNative(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  return PushResult(result, static_cast<int32_t>(ToTask(host, args, kType, View3DSharedText(vm, args, 1))));
}
// (task, value): the value as p1.
template <qnTaskMessageType kType>
int32_t View3DFirstValueNative(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ToTask(host, args, kType, Signed(args[1]));
  return kScriptContinue;
}

// 552, 559 (task, node, parent) and 562: two texts in buffers of their own.
// An empty parent goes as null where the view reads that as the root.
template <qnTaskMessageType kType, size_t kFirst, size_t kSecond, bool kEmptySecondIsNull>
int32_t View3DTwoTextNative(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  char first[kFirst];
  char second[kSecond];
  ExpandScriptText(vm, args[1], first, sizeof first);
  ExpandScriptText(vm, args[2], second, sizeof second);
  const bool null_second = kEmptySecondIsNull && second[0] == '\0';
  ToTask(host, args, kType, TaskParam(first), null_second ? 0 : TaskParam(second));
  return kScriptContinue;
}

// 560, 561 (task, node, address of translation, of scale, of a 4x4 rotation
// matrix): the node's adjustment, the rotation as a quaternion. Nothing is
// sent unless all three blocks lie in script memory.
template <qnTaskMessageType kType>
int32_t View3DAdjustNative(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  float translation[4], scale[4];
  pf::Matrix rotation;
  static_assert(sizeof translation == 16 && sizeof rotation == 64);
  if (!vm->ReadRange(args[2], translation, sizeof translation) || !vm->ReadRange(args[3], scale, sizeof scale) ||
      !vm->ReadRange(args[4], &rotation, sizeof rotation))
    return kScriptContinue;
  qn3D_NodeAdjustRecord record;
  static_assert(sizeof record.offset + sizeof record.unused0 == sizeof translation);
  std::memcpy(record.offset, translation, sizeof record.offset);
  record.unused0 = translation[3];
  std::memcpy(record.scale, scale, sizeof record.scale);
  record.unused1 = scale[3];
  pf::Quaternion q;
  pf::QuaternionRotationMatrix(&q, &rotation);
  record.rotation[0] = q.x, record.rotation[1] = q.y, record.rotation[2] = q.z, record.rotation[3] = q.w;
  char node[kView3DShortText];
  ExpandScriptText(vm, args[1], node, sizeof node);
  ToTask(host, args, kType, TaskParam(node), TaskParam(&record));
  return kScriptContinue;
}

// 563 (task, slot, texture name).
int32_t NativeView3DSetTexture(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  char name[kView3DShortText];
  ExpandScriptText(vm, args[2], name, sizeof name);
  ToTask(host, args, k3DMsgSetTexture, Signed(args[1]), TaskParam(name));
  return kScriptContinue;
}

// 574 (task, part reference, value text).
int32_t NativeView3DSetParameter(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  char part[kView3DLongText];
  ExpandScriptText(vm, args[1], part, sizeof part);
  ToTask(host, args, k3DMsgSetParameter, TaskParam(part), View3DSharedText(vm, args, 2));
  return kScriptContinue;
}

// 578 (task, colour, near, far): the range packed as far << 16 | near.
int32_t NativeView3DSetFog(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  const uint32_t range = (args[3] << 16) | (args[2] & 0xFFFFu);
  ToTask(host, args, k3DMsgSetFog, Signed(range), Signed(args[1]));
  return kScriptContinue;
}

// 579 (task, material, colour): the colour's bytes, lowest first, as
// fractions of 255.
int32_t NativeView3DSetMaterialColor(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  float colour[4];
  for (int i = 0; i < 4; ++i) colour[i] = static_cast<float>((args[2] >> (8 * i)) & 0xFFu) / 255.0f;
  ToTask(host, args, k3DMsgSetMaterialColor, View3DSharedText(vm, args, 1), TaskParam(colour));
  return kScriptContinue;
}

// A colour fraction as a byte: x 255, truncated. Values outside 0..1 (and
// NaN) come from a view or a script, so they are held to the byte's range
// before the conversion, whose result would be undefined otherwise.
uint32_t View3DColourByte(float value) {
  const float scaled = value * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<uint32_t>(scaled);
}

// 580 (task, material): the view's colour for it, lowest byte first.
int32_t NativeView3DGetMaterialColor(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  float colour[4] = {0, 0, 0, 0};
  ToTask(host, args, k3DMsgGetMaterialColor, View3DSharedText(vm, args, 1), TaskParam(colour));
  uint32_t packed = 0;
  for (int i = 0; i < 4; ++i) packed |= View3DColourByte(colour[i]) << (8 * i);
  return PushResult(result, Signed(packed));
}

}  // namespace

void RegisterView3DNatives(qnScriptNative* table) {
  table[543] = NativeView3DOpen;
  table[544] = NativeView3DLoadUnder;
  table[545] = NativeView3DRemove;
  table[546] = SendValueNative<k3DMsgUnansweredValue>;
  table[547] = View3DTextNative<k3DMsgSelectCamera>;
  table[548] = SendValueNative<k3DMsgSetDrawEnabled>;
  table[549] = AnswerNative<k3DMsgDrawEnabled, 0>;
  table[550] = View3DTextValueNative<k3DMsgSetVisible>;
  table[551] = View3DTextAnswerNative<k3DMsgIsVisible>;
  table[552] = View3DTwoTextNative<k3DMsgMoveNode, kView3DLongText, kView3DLongText, true>;
  table[553] = View3DTextValueNative<k3DMsgPlayAnimation>;
  table[554] = View3DTextAnswerNative<k3DMsgIsAnimating>;
  table[555] = View3DTextAnswerNative<k3DMsgAnimationPosition>;
  table[556] = View3DTextValueNative<k3DMsgSeekAnimation>;
  table[559] = View3DTwoTextNative<k3DMsgMoveNode, kView3DShortText, kView3DShortText, true>;
  table[560] = View3DAdjustNative<k3DMsgAdjustNode>;
  table[561] = View3DAdjustNative<k3DMsgUnansweredAdjust>;
  table[562] = View3DTwoTextNative<k3DMsgReparentNode, kView3DShortText, kView3DLongText, false>;
  table[563] = NativeView3DSetTexture;
  table[573] = View3DFirstValueNative<k3DMsgClearTexture>;
  table[574] = NativeView3DSetParameter;
  table[578] = NativeView3DSetFog;
  table[579] = NativeView3DSetMaterialColor;
  table[580] = NativeView3DGetMaterialColor;
  table[581] = SendBareNative<k3DMsgUpdateNow>;
}

}  // namespace qn
