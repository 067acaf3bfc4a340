// Message-window and wallpaper natives (600, 601, 611-621): each turns its
// arguments into one message to the task whose id is argument word 0 (the
// message window, messages 350-360, or the wallpaper task, 348 and 349).
#include <cstring>

#include "core/handle_table.h"
#include "core/shared_buffer.h"
#include "script/natives_scene.h"
#include "script/script_native_table.h"
#include "task/string_plane2_messages.h"
#include "task/task_numbers.h"

namespace qn {
namespace {

// 611-613 (record): the window gets a copy of the script's 188 bytes, so it
// never reads or writes outside script memory; a record that does not lie
// wholly in script memory sends nothing. Message 350 writes the default
// style into the record, so that copy goes back to the script.
template <qnTaskMessageType kType>
int32_t NativeStyle(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  uint8_t style[qnTextPlaneSetup::kSize];
  if (!vm->ReadRange(args[1], style, sizeof style)) return kScriptContinue;
  ToTask(host, args, kType, 0, TaskParam(style));
  if (kType == kStringPlane2MsgDefaultSetup) vm->WriteRange(args[1], style, sizeof style);
  return kScriptContinue;
}

// 620 (file holder handle): the window's image file becomes the holder and
// takes the script's reference to it. The handle is retired on the way, so
// the script's later release of the same handle finds nothing and the
// holder is freed once, by the window. A handle of 0, a stale one, or a
// window that does not exist sends nothing and leaves the script's handle
// as it was.
int32_t NativeImageFile(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  const uint32_t handle = args[1];
  if (handle == 0 || !HandleTable::Global().Find(handle, HandleType::kFileHolder)) return kScriptContinue;
  qnTaskScript* task = ScriptHost(host);
  if (!task->Ask(0, kTaskMsgIsKnownId, Signed(args[0]))) return kScriptContinue;
  auto* holder = static_cast<qnSharedBufferRef*>(HandleTable::Global().Remove(handle, HandleType::kFileHolder));
  ToTask(host, args, kStringPlane2MsgImageFile, 0, TaskParam(holder));
  return kScriptContinue;
}

// 621 (code, frame id): an image glyph for the code.
int32_t NativeImageGlyph(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ToTask(host, args, kStringPlane2MsgImageGlyph, Signed(args[1]), Signed(args[2]));
  return kScriptContinue;
}

// 601: 1 once no wallpaper worker runs, 0 while one works. Where no
// wallpaper task answers no worker runs either: 1.
int32_t NativeWallpaperIdle(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  return PushResult(
      result, static_cast<int32_t>(ToTask(host, args, kTaskMsgWallpaperIdle, 0, TaskParam(qnScriptTextBuffer), 0, 1)));
}

}  // namespace

void RegisterMessageWindowNatives(qnScriptNative* table) {
  table[611] = NativeStyle<kStringPlane2MsgDefaultSetup>;
  table[612] = NativeStyle<kStringPlane2MsgSetup>;
  table[613] = NativeStyle<kStringPlane2MsgRestyle>;
  table[614] = SendExpandedTextNative<kStringPlane2MsgAppendText>;
  table[615] = SendBareNative<kStringPlane2MsgClearText>;
  // 616: where no window answers nothing is left to show: 1.
  table[616] = AnswerNative<kStringPlane2MsgAllShown, 1>;
  table[617] = SendBareNative<kStringPlane2MsgShowAll>;
  table[618] = SendBareNative<kStringPlane2MsgMessageMark>;
  table[619] = SendValueNative<kStringPlane2MsgMessageLimit>;
  table[620] = NativeImageFile;
  table[621] = NativeImageGlyph;
  // 600: the wallpaper task copies the picture where the player chooses and
  // then offers it as the desktop wallpaper (mode 2).
  table[600] = SendExpandedTextNative<kTaskMsgWallpaperCopy, 2>;
  table[601] = NativeWallpaperIdle;
}

}  // namespace qn
