// The debug tools' dialogs drawn by the ImGui view without a desktop
// window, filled as their procedures fill them, Japanese texts included.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/os/text_codec.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/imgui_view.h"
#include "platform/ui/window.h"
#include "tools/mes_list_dialog.h"
#include "tools/scene_debug_dialog.h"
#include "tools/scene_list_dialog.h"
#include "tools/variable_editor_dialog.h"

namespace {

// Counts the pixels whose first three bytes are all below 128. The rectangle is clamped to the
// view, so one that reaches past an edge never indexes outside the pixel buffer, and an empty one
// gives 0. Its right and bottom edges are excluded.
int DarkPixelsIn(const pf::OffscreenDialogView& view, const pf::RECT& r) {
  int dark = 0;
  for (int y = std::max(0, r.top); y < std::min(view.height(), r.bottom); ++y) {
    for (int x = std::max(0, r.left); x < std::min(view.width(), r.right); ++x) {
      // Four bytes a pixel, rows packed without padding: in a view 100 wide, pixel x 3, y 2 starts
      // at byte (2 * 100 + 3) * 4 = 812.
      const uint8_t* p =
          &view.pixels()[(static_cast<size_t>(y) * static_cast<size_t>(view.width()) + static_cast<size_t>(x)) * 4];
      if (p[0] < 128 && p[1] < 128 && p[2] < 128) ++dark;
    }
  }
  return dark;
}

// Handles no message itself, so what a dialog shows beyond its template comes from the test.
pf::INT_PTR QuietDebugProc(pf::HWND, pf::WindowMessage, pf::WPARAM, pf::LPARAM) { return 0; }

// The list messages take Shift-JIS bytes, so the UTF-8 literal is converted first. The local
// string keeps the pointer valid until the send returns.
void AddItem(pf::HWND dialog, int32_t id, pf::WindowMessage message, const char* utf8) {
  const std::string text = pf::Utf8ToSjisLossy(utf8);
  pf::SendDlgItemMessage(dialog, id, message, 0, reinterpret_cast<pf::LPARAM>(text.c_str()));
}

// The dark pixels of a list's area, empty and then with two Japanese lines.
void ExpectListDrawn(pf::HWND dialog, int32_t list, pf::WindowMessage add) {
  pf::DialogSnapshot snapshot;
  // A failed ASSERT returns only from this helper, so the calling test still destroys its dialog.
  ASSERT_TRUE(pf::SnapshotDialog(dialog, snapshot));
  pf::RECT area;
  for (const auto& c : snapshot.controls)
    if (c.id == list) area = c.rect;
  pf::OffscreenDialogView view(snapshot.width, snapshot.height);
  ASSERT_TRUE(view.Draw(dialog));
  // The empty list's own dark pixels, such as a frame, are the baseline; only growth over it
  // counts as text.
  const int empty = DarkPixelsIn(view, area);
  const int whole = DarkPixelsIn(view, pf::RECT{0, 0, snapshot.width, snapshot.height});
  // Both bounds are needed: a blank view has no dark pixels, while a buffer left all zero would
  // count as dark everywhere.
  EXPECT_GT(whole, 50);
  EXPECT_LT(whole, snapshot.width * snapshot.height / 2);
  AddItem(dialog, list, add, "アオイおはよう。");
  AddItem(dialog, list, add, "　風が吹いた。");
  ASSERT_TRUE(view.Draw(dialog));
  EXPECT_GT(DarkPixelsIn(view, area), empty + 40) << "the lines' glyphs are drawn";
}

TEST(DebugToolsView, TheSceneListIsDrawn) {
  const pf::HWND dialog = pf::CreateDialogParam(qn::kSceneListDialogId, 0, QuietDebugProc, 0);
  ASSERT_NE(dialog, 0u);
  ExpectListDrawn(dialog, qn::kSceneListFiles, pf::LB_ADDSTRING);
  pf::DestroyWindow(dialog);
}

TEST(DebugToolsView, TheMessageListIsDrawn) {
  const pf::HWND dialog = pf::CreateDialogParam(qn::kMesListDialogId, 0, QuietDebugProc, 0);
  ASSERT_NE(dialog, 0u);
  ExpectListDrawn(dialog, qn::kMesListLines, pf::LB_ADDSTRING);
  pf::DestroyWindow(dialog);
}

TEST(DebugToolsView, TheSceneDebugViewIsDrawn) {
  const pf::HWND dialog = pf::CreateDialogParam(qn::kSceneDebugDialogId, 0, QuietDebugProc, 0);
  ASSERT_NE(dialog, 0u);
  ExpectListDrawn(dialog, qn::kSceneDebugHistory, pf::LB_ADDSTRING);
  pf::DestroyWindow(dialog);
}

// There is no list here, so the whole dialog is counted before and after nine digits go into the
// decimal field; the text must add more than 20 dark pixels.
TEST(DebugToolsView, TheVariableEditorIsDrawn) {
  const pf::HWND dialog = pf::CreateDialogParam(qn::kVariableEditorDialogId, 0, QuietDebugProc, 0);
  ASSERT_NE(dialog, 0u);
  pf::DialogSnapshot snapshot;
  ASSERT_TRUE(pf::SnapshotDialog(dialog, snapshot));
  pf::OffscreenDialogView view(snapshot.width, snapshot.height);
  ASSERT_TRUE(view.Draw(dialog));
  const int before = DarkPixelsIn(view, pf::RECT{0, 0, snapshot.width, snapshot.height});
  EXPECT_GT(before, 50);
  pf::SetDlgItemText(dialog, qn::kVariableEditorDecimal, "123456789");
  ASSERT_TRUE(view.Draw(dialog));
  EXPECT_GT(DarkPixelsIn(view, pf::RECT{0, 0, snapshot.width, snapshot.height}), before + 20);
  pf::DestroyWindow(dialog);
}

}  // namespace
