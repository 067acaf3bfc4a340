// The ImGui view of a dialog, drawn without a desktop window: the frame must
// hold the dialog's controls, seen as dark text pixels on the light face.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/os/text_codec.h"
#include "platform/ui/dialog.h"
#include "platform/ui/imgui_view.h"
#include "platform/ui/window.h"

namespace {

using namespace pf;

INT_PTR QuietProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Pixels inside the rectangle darker than the dialog's face (text, frames).
int DarkPixels(const OffscreenDialogView& view, const RECT& r) {
  int dark = 0;
  for (int y = std::max(0, r.top); y < std::min(view.height(), r.bottom); ++y) {
    for (int x = std::max(0, r.left); x < std::min(view.width(), r.right); ++x) {
      const uint8_t* p = &view.pixels()[(static_cast<size_t>(y) * static_cast<size_t>(view.width()) + static_cast<size_t>(x)) * 4];
      if (p[0] < 128 && p[1] < 128 && p[2] < 128) ++dark;
    }
  }
  return dark;
}

TEST(UiDialogView, TheDebugDialogIsDrawnWithItsTexts) {
  const HWND dialog = CreateDialogParam(112, 0, QuietProc, 0);
  ASSERT_NE(dialog, 0u);
  DialogSnapshot snapshot;
  ASSERT_TRUE(SnapshotDialog(dialog, snapshot));
  OffscreenDialogView view(snapshot.width, snapshot.height);
  ASSERT_TRUE(view.ok());

  ASSERT_TRUE(view.DrawEmpty());
  const RECT whole{0, 0, snapshot.width, snapshot.height};
  EXPECT_EQ(DarkPixels(view, whole), snapshot.width * snapshot.height);  // cleared to black, nothing drawn

  ASSERT_TRUE(view.Draw(dialog));
  // The face is light; the controls put dark pixels where they stand.
  EXPECT_LT(DarkPixels(view, whole), snapshot.width * snapshot.height / 4);
  RECT exec_text{};
  RECT empty_corner{};
  for (const ControlSnapshot& c : snapshot.controls) {
    if (c.id == 1040) exec_text = c.rect;
  }
  ASSERT_FALSE(exec_text.empty());
  EXPECT_GT(DarkPixels(view, exec_text), 20);
  // A text that changes changes the pixels of its control.
  const std::vector<uint8_t> before = view.pixels();
  SetDlgItemText(dialog, 1040, "123456:654321");
  ASSERT_TRUE(view.Draw(dialog));
  EXPECT_NE(before, view.pixels());
  // Below the last row of controls nothing is drawn.
  empty_corner = RECT{0, snapshot.height - 4, 20, snapshot.height};
  EXPECT_EQ(DarkPixels(view, empty_corner), 0);
  DestroyWindow(dialog);
  EXPECT_FALSE(view.Draw(dialog));
}

}  // namespace
