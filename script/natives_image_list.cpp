// Image-list natives that give a layer an encoded picture file (622 sets the
// layer, 623 updates it): messages 242 and 244 with a set-layer block whose
// image is empty and whose frames are the file a script read earlier.
//
// The script names that file by its file-holder handle, never by an
// address: a stale handle or one of another kind gives the layer no frames
// rather than letting a script word reach the list as a pointer. The script
// keeps its reference; the list decodes what it shows.
#include "core/handle_table.h"
#include "core/shared_buffer.h"
#include "script/natives_scene.h"
#include "task/image_list_messages.h"

namespace qn {
namespace {

// (layer, file holder, x, y, alpha, spare, visible). The alpha is at most
// 255 as an unsigned number, so a negative one is 255 too.
template <int32_t kType>
int32_t NativeLayerFrames(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  qnImageListLayerBlock block;
  block.frames = HandleTable::Global().Get<qnSharedBufferRef>(args[2], HandleType::kFileHolder);
  block.x = Signed(args[3]);
  block.y = Signed(args[4]);
  block.alpha = args[5] > 255 ? 255 : args[5];
  block.spare = Signed(args[6]);
  block.visible = Signed(args[7]);
  ToTask(host, args, kType, Signed(args[1]), TaskParam(&block));
  return kScriptContinue;
}

}  // namespace

void RegisterImageListNatives(qnScriptNative* table) {
  table[622] = NativeLayerFrames<kImageListMsgSetLayer>;
  table[623] = NativeLayerFrames<kImageListMsgUpdateLayer>;
}

}  // namespace qn
