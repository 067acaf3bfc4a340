/*
 * Turns a message box request into a dialog, draws it into an offscreen view of the snapshot's
 * size and hands back the pixels. The dialog is destroyed whether or not the drawing worked.
 */
#include "tests/app/engine_box_picture.h"

#include "platform/ui/dialog.h"
#include "platform/ui/imgui_view.h"
#include "platform/ui/message_box_dialog.h"
#include "platform/ui/window.h"

namespace qvrtest {

std::vector<uint8_t> EngineBoxPicture(const pf::MessageBoxRequest& request, int* width, int* height) {
  const pf::HWND dialog = pf::CreateDialogIndirectParam(pf::MessageBoxTemplate(request), 0, nullptr, 0);
  pf::DialogSnapshot snapshot;
  std::vector<uint8_t> pixels;
  // Without a dialog or snapshot *width and *height stay untouched; a failed draw sets them yet
  // returns no pixels.
  if (dialog != 0 && pf::SnapshotDialog(dialog, snapshot)) {
    pf::OffscreenDialogView view(snapshot.width, snapshot.height);
    // The second frame: a window's first lays it out before it settles.
    if (view.Draw(dialog) && view.Draw(dialog)) pixels = view.pixels();
    *width = snapshot.width;
    *height = snapshot.height;
  }
  if (dialog != 0) pf::DestroyWindow(dialog);
  return pixels;
}

}  // namespace qvrtest
