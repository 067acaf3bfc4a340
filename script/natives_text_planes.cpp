// Text-plane natives (123-139, 391, 418, 456, 557, 585, 599): each sends one
// message of the string plane protocol (85-107) to the plane whose task id is
// argument word 0, with the host as sender.
#include <cstddef>
#include <cstring>
#include <vector>

#include "graphics/image_handle.h"
#include "script/natives_scene.h"
#include "script/natives_text_codes.h"
#include "script/script_native_table.h"
#include "task/string_plane_messages.h"

namespace qn {
namespace {

// 123 / 418: the setup record with one or two texts. Settings that do not
// lie wholly in script memory send nothing: the plane would take whatever
// bytes followed as its setup.
int32_t SendSetup(qnScriptVm* vm, void* host, const uint32_t* args, bool two_texts) {
  // The script's settings words come first, as they stand; the tables follow.
  uint8_t settings[offsetof(qnStringPlaneSetup, table1_count)];
  if (!vm->ReadRange(args[1], settings, sizeof settings)) return kScriptContinue;
  qnStringPlaneSetup setup{};
  std::memcpy(&setup, settings, sizeof settings);
  setup.table1_count = ToTextCodes(vm->ReadText(args[2]), setup.table1);
  if (two_texts) setup.table2_count = ToTextCodes(vm->ReadText(args[3]), setup.table2);
  ToTask(host, args, kStringPlaneMsgSetup, 0, TaskParam(&setup));
  return kScriptContinue;
}
int32_t NativeSetupOneText(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  return SendSetup(vm, host, args, false);
}
int32_t NativeSetupTwoTexts(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  return SendSetup(vm, host, args, true);
}

// 134 (value, text): the text's codes in a temporary, 0-ended array.
int32_t NativeCodeList(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  std::vector<int16_t> codes;
  ToTextCodes(vm->ReadText(args[2]), &codes);
  ToTask(host, args, kStringPlaneMsgCodeList, Signed(args[1]), TaskParam(codes.data()));
  return kScriptContinue;
}

// 136 (address of an image handle): the plane's glyph sheet becomes that
// picture. The word is read from script memory and names the picture
// through the handle table, so no script value is ever taken for an engine
// address; an address of 0, or one outside script memory, sends nothing.
int32_t NativeGlyphSheet(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  uint32_t handle_id = 0;
  if (args[1] == 0 || !vm->ReadRange(args[1], &handle_id, 4)) return kScriptContinue;
  const qnImageHandle* handle = ScriptImageHandle(handle_id);
  ToTask(host, args, kStringPlaneMsgGlyphSheet, 0, TaskParam(handle ? handle->image : nullptr));
  return kScriptContinue;
}

// 137 (code, x, y, width, height): a rectangle of the glyph sheet drawn for
// the code.
int32_t NativeSheetGlyph(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  qnSheetGlyphRecord record{
      static_cast<uint16_t>(args[1]), 0, Signed(args[2]), Signed(args[3]), Signed(args[4]), Signed(args[5])};
  ToTask(host, args, kStringPlaneMsgSheetGlyph, 0, TaskParam(&record));
  return kScriptContinue;
}

// 391: the script handle of the plane's text image (the plane answers the
// handle-table id, never an address), 0 without a plane.
int32_t NativeTextImage(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  int32_t word = 0;
  ToTask(host, args, kStringPlaneMsgTextImage, 0, TaskParam(&word));
  return PushResult(result, word);
}

// 599 (five sizes).
int32_t NativeSizes(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  int32_t sizes[5];
  for (int i = 0; i < 5; ++i) sizes[i] = Signed(args[1 + i]);
  ToTask(host, args, kStringPlaneMsgSizes, 0, TaskParam(sizes));
  return kScriptContinue;
}

}  // namespace

void RegisterTextPlaneNatives(qnScriptNative* table) {
  table[123] = NativeSetupOneText;
  table[418] = NativeSetupTwoTexts;
  table[124] = SendExpandedTextNative<kStringPlaneMsgAppendText>;
  table[125] = SendBareNative<kStringPlaneMsgClear>;
  table[126] = SendPairNative<kStringPlaneMsgRevealMode>;
  table[127] = SendValueNative<kStringPlaneMsgLineSpacing>;
  table[128] = SendValueNative<kStringPlaneMsgMarkup>;
  // 129: without a plane nothing is being revealed: 1, so a waiting script goes on.
  table[129] = AnswerNative<kStringPlaneMsgIsRevealDone, 1>;
  table[130] = SendBareNative<kStringPlaneMsgRevealAll>;
  table[131] = SendValueNative<kStringPlaneMsgSize>;
  table[132] = SendBareNative<kStringPlaneMsgMessageMark>;
  table[133] = SendValueNative<kStringPlaneMsgMessageCount>;
  table[134] = NativeCodeList;
  table[135] = SendValueNative<kStringPlaneMsgUnhandledValue>;
  table[136] = NativeGlyphSheet;
  table[137] = NativeSheetGlyph;
  table[138] = SendPairNative<kStringPlaneMsgPen>;
  table[139] = SendValueNative<kStringPlaneMsgVerticalAlign>;
  table[391] = NativeTextImage;
  table[456] = SendValueNative<kStringPlaneMsgBracketIndent>;
  table[557] = SendValueNative<kStringPlaneMsgShadowColour>;
  table[585] = SendValueNative<kStringPlaneMsgColour>;
  table[599] = NativeSizes;
}

}  // namespace qn
