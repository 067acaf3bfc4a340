// What the settings sheet's owner-drawn previews ask to have drawn: the
// window colour with its opacity after a track bar moves, faces drawn by the
// font holder, the sample text; and the sheet standing in the middle of the
// desktop. Driven through the real sheet on the fake window server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dialog_services.h"
#include "core/system_config.h"
#include "graphics/font_holder.h"
#include "platform/os/text_codec.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/message.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/window.h"
#include "platform/ui/window_placement.h"
#include "tests/support/config_env.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_windows.h"
#include "tools/font_preview.h"
#include "tools/settings_pages.h"
#include "tools/settings_sheet_dialog.h"

namespace {

using K = pf::DialogInput::Kind;

// Dispatches queued messages until none is left. The bound of 200 keeps a window that goes on
// posting messages from hanging the test.
void PumpSheetMessages() {
  pf::MSG msg;
  for (int i = 0; i < 200 && pf::PeekMessage(msg, pf::PM_REMOVE); ++i) pf::DispatchMessage(msg);
}

// Selects a page by its zero-based tab index and returns its window. The page is asked for after
// the queue is dispatched, so the handle belongs to the newly shown tab and not the one left
// behind.
pf::HWND ShowTab(pf::HWND sheet, int tab) {
  EXPECT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kSelect, pf::kPropertySheetTabId, {}, tab}));
  PumpSheetMessages();
  return static_cast<pf::HWND>(pf::SendMessage(sheet, pf::PSM_GETCURRENTPAGEHWND, 0, 0));
}

// The fill laid over the whole preview last: the colour itself (the checker
// under it is made of smaller squares).
bool ColourFill(const std::vector<pf::OwnerDrawCommand>& drawing, const pf::RECT& whole, uint32_t& argb) {
  // Searches from the end, so the fill drawn last wins. When no fill covers the whole rectangle,
  // argb keeps its old value, so callers must check the result first.
  for (auto it = drawing.rbegin(); it != drawing.rend(); ++it) {
    if (it->kind == pf::OwnerDrawCommand::Kind::kFill && it->rect.left == whole.left && it->rect.top == whole.top &&
        it->rect.right == whole.right && it->rect.bottom == whole.bottom) {
      argb = it->argb;
      return true;
    }
  }
  return false;
}

// The one picture of an owner-drawn control, or null.
std::shared_ptr<const pf::OwnerPicture> PictureOf(pf::HWND page, int32_t id) {
  for (const pf::OwnerDrawCommand& c : pf::ControlDrawing(pf::GetDlgItem(page, id)))
    if (c.kind == pf::OwnerDrawCommand::Kind::kPicture) return c.picture;
  return nullptr;
}

// Each pixel takes four bytes with alpha at offset 3. Every non-zero alpha counts as one, so a
// faint edge pixel weighs as much as a solid one.
int InkedPixels(const std::vector<uint8_t>& bgra) {
  int inked = 0;
  for (size_t i = 3; i < bgra.size(); i += 4) inked += bgra[i] > 0 ? 1 : 0;
  return inked;
}

class SettingsPreviews : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environment is stubbed before the configuration is created, so that creating it already
    // sees the temporary folder.
    qvrtest::StubXdgEnvironment(env_, dir_.path());
    CreateSystemConfig(qvrtest::ConfigEnvironmentIn(dir_, dir_.path()));
    ASSERT_NE(g_settings, nullptr);
    // Mode 1 with type 1 and every page switched on gives the full detailed set. The tab indices
    // below hold only for that set, as switching a page off would shift the later tabs.
    g_settings->config_b_mode = 1;
    g_settings->config_type = 1;
    g_settings->config_b_key = g_settings->config_b_snd = g_settings->config_b_mes = g_settings->config_b_eff =
        g_settings->config_b_font = g_settings->config_b_wnd = g_settings->svoice_page = 1;
    server_.SetScreen(1920, 1080, 32);
  }
  // The answerer refers to variables local to a finished call, so it must not survive into another
  // test.
  void TearDown() override { pf::SetDialogAnswerer(nullptr); }
  // Opens the sheet and runs the given steps while it is up. A failed ASSERT in those steps leaves
  // only the inner function, so the Escape is still sent and the sheet closes.
  void Run(std::function<void(pf::HWND sheet)> answer) {
    // The sheet works on a copy of the settings taken here, so a test must set g_settings before
    // it calls Run.
    qn::CopySettingsForDialogs(nullptr);
    pf::SetDialogAnswerer([&](pf::HWND sheet, int32_t) {
      answer(sheet);
      pf::ApplyDialogInput(sheet, pf::DialogInput{K::kEscape, 0, {}, 0});
    });
    qn::RunSettingsSheet(nullptr, 0);
  }

  // Members are destroyed in reverse order: the window server goes first, then the environment is
  // restored, and the folder it pointed to goes last.
  qvrtest::TempDir dir_;
  qvrtest::ScopedEnv env_;
  pf::FakeWindowServer server_;
};

// The detailed set's tabs.
constexpr int kMessageTab = 4;
// Position in the detailed page list: 1053, 1047, 1048, 1062, 1049, 1050, 1051, 1052. Counting
// from zero, template 1051 is tab 6 and 1052 is tab 7.
constexpr int kFontTab = 6;
constexpr int kWindowTab = 7;

TEST_F(SettingsPreviews, TheWindowPreviewShowsTheColourAndOpacityTheTrackBarsSet) {
  g_settings->game.wndcolor = 0x80102030;  // opacity 128, red 16, green 32, blue 48
  struct Move {
    int32_t track;
    int position;
    uint32_t argb;  // what the preview then fills with
  };
  // The moves add up: each row keeps the channels set by the rows before it. The bars run
  // backwards, so a channel is 255 minus the position; 55 gives 200, which is 0xC8.
  const Move moves[] = {
      {1120, 55, 0x80C82030},   // red 255 - 55 = 200
      {1122, 255, 0x80C80030},  // green 0
      {1124, 0, 0x80C800FF},    // blue 255
      {1126, 255, 0x00C800FF},  // opacity 0: nothing of the colour shows
      {1126, 0, 0xFFC800FF},    // fully opaque
  };
  std::vector<uint32_t> seen;
  Run([&](pf::HWND sheet) {
    const pf::HWND page = ShowTab(sheet, kWindowTab);
    ASSERT_EQ(pf::DialogTemplateId(page), 1052);
    const pf::HWND preview = pf::GetDlgItem(page, 1128);
    pf::RECT r;
    ASSERT_TRUE(pf::GetClientRect(preview, r));
    uint32_t argb = 0;
    // The colour before any move is kept as entry 0, so the result of move i is found at i + 1.
    ASSERT_TRUE(ColourFill(pf::ControlDrawing(preview), r, argb));
    seen.push_back(argb);
    for (const Move& m : moves) {
      ASSERT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kSlide, m.track, {}, m.position}));
      PumpSheetMessages();
      ASSERT_TRUE(ColourFill(pf::ControlDrawing(preview), r, argb));
      seen.push_back(argb);
    }
  });
  // An ASSERT that fails inside the lambda does not end the test, so the count is checked before
  // seen is indexed.
  ASSERT_EQ(seen.size(), std::size(moves) + 1);
  EXPECT_EQ(seen[0], 0x80102030u);
  for (size_t i = 0; i < std::size(moves); ++i) EXPECT_EQ(seen[i + 1], moves[i].argb) << i;
}

TEST_F(SettingsPreviews, TheFontPreviewIsDrawnByTheFontHolderInTheChosenFaceAndWeight) {
  const std::vector<std::string> faces = qn::InstalledFontFaces(false);
  ASSERT_GE(faces.size(), 2u) << "two Japanese faces are needed (fonts-ipafont)";
  // Starting from the first face in normal weight makes both later choices real changes.
  std::strcpy(g_settings->font_face, faces[0].c_str());
  g_settings->font_bold = 0;
  std::vector<std::vector<uint8_t>> pictures;  // first face, second face, second face bold
  Run([&](pf::HWND sheet) {
    const pf::HWND page = ShowTab(sheet, kFontTab);
    ASSERT_EQ(pf::DialogTemplateId(page), 1051);
    // Copies the pixels, since the preview is drawn anew after each choice. A missing picture adds
    // no entry and is caught by the count of three below.
    auto keep = [&] {
      auto picture = PictureOf(page, 1112);
      ASSERT_NE(picture, nullptr);
      pictures.push_back(picture->bgra);
    };
    keep();
    // Row 1 of the face list must be faces[1], because the comparison at the end draws with that
    // face.
    ASSERT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kSelect, 1108, {}, 1}));
    PumpSheetMessages();
    keep();
    // Bold starts off, so one click turns it on.
    ASSERT_TRUE(pf::ApplyDialogInput(sheet, pf::DialogInput{K::kClick, 1110, {}, 0}));
    PumpSheetMessages();
    keep();
  });
  ASSERT_EQ(pictures.size(), 3u);
  // Rules out blank or nearly blank pictures before the pictures are compared with each other.
  for (const auto& p : pictures) EXPECT_GT(InkedPixels(p), 200);
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
  // Bold strokes ink more.
  EXPECT_GT(InkedPixels(pictures[2]), InkedPixels(pictures[1]));

  // The same text drawn by a font holder of that face and weight gives
  // those very pixels.
  qnFontHolder holder;
  // Face, height, weight and quality must all match what the sheet uses, or the byte-for-byte
  // comparison fails.
  holder.SetFaceName(faces[1].c_str());
  holder.SetHeight(32);
  holder.SetWeight(700);
  holder.SetQuality(4);
  // The preview's place in the dialog, 232 by 26 dialog units, is converted to pixels so that both
  // pictures have the same size.
  const pf::RECT preview = pf::DialogUnitsToPixels(pf::RECT{14, 34, 14 + 232, 34 + 26});
  const qnFontPreview direct =
      qn::DrawFontPreview(holder, pf::Utf8ToSjisLossy("ABC あいうえお"), preview.width(), preview.height());
  EXPECT_EQ(direct.bgra, pictures[2]);
}

TEST_F(SettingsPreviews, TheSampleIsDrawnInTheSettingsFont) {
  const std::vector<std::string> faces = qn::InstalledFontFaces(false);
  ASSERT_FALSE(faces.empty());
  std::strcpy(g_settings->font_face, faces[0].c_str());
  g_settings->message.speed = 0;  // shown whole
  // Starts at -1, so the test also fails if the answerer never ran or left early.
  int inked = -1;
  Run([&](pf::HWND sheet) {
    const pf::HWND page = ShowTab(sheet, kMessageTab);
    ASSERT_EQ(pf::DialogTemplateId(page), 1049);
    auto picture = PictureOf(page, 1128);
    ASSERT_NE(picture, nullptr);
    inked = InkedPixels(picture->bgra);
  });
  EXPECT_GT(inked, 200);
}

// The same twelve letters are drawn at both widths, so less ink in the narrow picture shows that
// the text was cut. Its buffer stays 40 * 30 * 4 = 4800 bytes, however long the text is.
TEST(FontPreview, TheTextIsCutAtTheRightEdgeAndBlanksInkNothing) {
  qnFontHolder holder;
  holder.SetHeight(24);
  holder.SetFaceName(pf::Utf8ToSjisLossy("IPAGothic").c_str());
  const qnFontPreview wide = qn::DrawFontPreview(holder, "WWWWWWWWWWWW", 400, 30);
  const qnFontPreview narrow = qn::DrawFontPreview(holder, "WWWWWWWWWWWW", 40, 30);
  EXPECT_EQ(narrow.bgra.size(), 40u * 30u * 4u);
  EXPECT_GT(InkedPixels(wide.bgra), InkedPixels(narrow.bgra));
  EXPECT_GT(InkedPixels(narrow.bgra), 0);
  // Blank text inks nothing.
  EXPECT_EQ(InkedPixels(qn::DrawFontPreview(holder, "   ", 100, 30).bgra), 0);
}

TEST(WindowPlacement, CentredInTheAreaAndKeptInViewWhenLarger) {
  struct Case {
    pf::RECT area;
    int32_t w, h;
    int32_t x, y;
  };
  // Half the spare room is added to the area's corner: 100 + (800 - 200) / 2 = 400. An odd
  // remainder rounds down, as 1519 / 2 gives 759. An 800 wide window in 640 would start at -80 and
  // is held at the area's edge, 0.
  const Case cases[] = {
      {{0, 0, 1920, 1080}, 400, 300, 760, 390},
      {{0, 0, 1920, 1080}, 401, 301, 759, 389},
      {{100, 50, 900, 650}, 200, 100, 400, 300},
      {{0, 0, 640, 480}, 800, 600, 0, 0},
  };
  for (const Case& c : cases) {
    const pf::POINT at = pf::CentredIn(c.area, c.w, c.h);
    EXPECT_EQ(at.x, c.x) << c.w;
    EXPECT_EQ(at.y, c.y) << c.w;
  }
}

TEST_F(SettingsPreviews, TheSheetStandsInTheMiddleOfTheDesktopWhateverItsOwner) {
  // The owner stands in a corner: a sheet centred over it would be off-centre.
  const pf::HWND owner =
      qvrtest::MakeTestWindow("settings sheet owner", qvrtest::PlainWindowProc, pf::RECT{0, 0, 320, 200});
  ASSERT_NE(owner, 0u);
  // Two screen sizes show that the position is worked out at each opening and not kept from the
  // last one.
  for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1024, 768}}) {
    server_.SetScreen(w, h, 32);
    pf::RECT placed;
    qn::CopySettingsForDialogs(nullptr);
    pf::SetDialogAnswerer([&](pf::HWND sheet, int32_t) {
      // The rectangle is read before the Escape, while the sheet's window still exists.
      ASSERT_TRUE(pf::GetWindowRect(sheet, placed));
      pf::ApplyDialogInput(sheet, pf::DialogInput{K::kEscape, 0, {}, 0});
    });
    qn::RunSettingsSheet(nullptr, owner);
    EXPECT_EQ(placed.left, (w - placed.width()) / 2) << w;
    EXPECT_EQ(placed.top, (h - placed.height()) / 2) << w;
    // A window collapsed to nothing could also be centred, so the width is checked too.
    EXPECT_GT(placed.width(), 300);
  }
  pf::DestroyWindow(owner);
}

}  // namespace
