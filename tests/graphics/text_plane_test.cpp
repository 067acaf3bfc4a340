// The text plane: characters reach the page image once, as their time comes,
// limited by message marks, with the changed area following what was drawn.
#include "graphics/text_plane.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/image.h"
#include "tests/support/sjis_text.h"

namespace {

// The style is copied out of a temporary layout, so fields not set here keep the layout's defaults
// after that layout is gone.
qnTextStyle Style(int32_t width = 200, int32_t height = 100) {
  qnTextLayout defaults;
  qnTextStyle s = defaults.PendingStyle();
  s.page_width = width;
  s.page_height = height;
  s.markup_applied = 1;
  return s;
}

// Ink on the page inside a character's cell.
int Ink(const qnTextPlane& plane, const qnLayoutChar& r) {
  const qnImage* page = plane.PageImage();
  int sum = 0;
  // The cell is clamped to the page on all sides, because a character may start above or left of
  // it or run past its edge, and PixelAddress must be given coordinates inside the image.
  for (int y = std::max(r.y, 0); y < std::min<int>(r.y + r.size + 2, int(page->height)); ++y) {
    for (int x = std::max(r.x, 0); x < std::min<int>(r.x + r.size, int(page->width)); ++x) {
      sum += page->PixelAddress(x, y)[3];
    }
  }
  return sum;
}

// Counts from 0 and skips control codes such as message marks and line breaks. The reference
// points into the plane's layout, so take it anew after the text or style changes.
const qnLayoutChar& Visible(qnTextPlane& plane, int n) {
  for (size_t i = 0; i < plane.Layout().CharCount(); ++i) {
    const qnLayoutChar& r = *plane.Layout().GetChar(i);
    if (!IsLayoutControlCode(r.code) && n-- == 0) return r;
  }
  // FAIL cannot be used in a function that returns a value, so the failure is recorded and the
  // first record stands in as the result.
  ADD_FAILURE() << "no visible character " << n;
  return *plane.Layout().GetChar(0);
}

TEST(TextPlane, DrawsEveryCharacterOnce) {
  qnTextPlane plane;
  ASSERT_EQ(plane.ApplyStyle(Style()), 1);
  plane.AppendText(qvrtest::Sjis("あい永").c_str());
  // The first argument is the time reached and the second the last message allowed. The highest
  // value for both holds nothing back.
  EXPECT_EQ(plane.DrawRevealed(0xFFFFFFFFu, 0xFFFFFFFFu), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Visible(plane, i).drawn, 1);
    EXPECT_GT(Ink(plane, Visible(plane, i)), 0) << i;
  }
  qnRect dirty;
  EXPECT_EQ(plane.GetDirtyRect(&dirty), 1);
  // The changed area has to be emptied first, otherwise the rectangle of the first pass would
  // still be there and hide whether the second drew anything.
  plane.EmptyDirtyRect();
  EXPECT_EQ(plane.DrawRevealed(0xFFFFFFFFu, 0xFFFFFFFFu), 1);
  EXPECT_EQ(plane.GetDirtyRect(&dirty), 0) << "nothing drawn the second time";
}

TEST(TextPlane, MessageLimitStopsAtTheMarks) {
  qnTextPlane plane;
  plane.ApplyStyle(Style());
  plane.AppendText(qvrtest::Sjis("あい").c_str());
  plane.Layout().AppendMessageMark();
  plane.AppendText(qvrtest::Sjis("うえ").c_str());
  // Limit 0 stops at the first mark. Visible() skips the mark, so index 2 is う, the first
  // character of the next message.
  plane.DrawRevealed(0xFFFFFFFFu, 0);
  EXPECT_EQ(Visible(plane, 1).drawn, 1);
  EXPECT_EQ(Visible(plane, 2).drawn, 0);
  EXPECT_EQ(Ink(plane, Visible(plane, 2)), 0);
  plane.DrawRevealed(0xFFFFFFFFu, 1);
  EXPECT_GT(Ink(plane, Visible(plane, 3)), 0);
}

TEST(TextPlane, LateCharactersWaitWhileLaterDueOnesAreDrawn) {
  qnTextPlane plane;
  qnTextStyle s = Style();
  s.char_delay = 1;
  plane.ApplyStyle(s);
  // The delay gives あ, い and う the times 0, 1 and 2, and \W0 sets the clock back so that え is due
  // at 0 again. Drawing therefore cannot stop at the first character that is still waiting.
  plane.AppendText(qvrtest::Sjis("あいう\\W0;え").c_str());
  // The result is 0 while a character's time is still ahead, and 1 at time 2, when all four are
  // due.
  EXPECT_EQ(plane.DrawRevealed(0, 0xFFFFFFFFu), 0);
  EXPECT_EQ(Visible(plane, 0).drawn, 1);
  EXPECT_EQ(Visible(plane, 1).drawn, 0);
  EXPECT_EQ(Visible(plane, 2).drawn, 0);
  EXPECT_EQ(Visible(plane, 3).drawn, 1);
  EXPECT_EQ(plane.DrawRevealed(2, 0xFFFFFFFFu), 1);
  EXPECT_EQ(Visible(plane, 2).drawn, 1);
}

TEST(TextPlane, ApplyStyleDrawsEverythingAgain) {
  qnTextPlane plane;
  plane.ApplyStyle(Style());
  plane.AppendText(qvrtest::Sjis("あい").c_str());
  plane.DrawRevealed(0xFFFFFFFFu, 0xFFFFFFFFu);
  // Even an unchanged style builds a new page. The text stays in the layout with its drawn flags
  // reset, so the next pass draws it again.
  ASSERT_EQ(plane.ApplyStyle(Style()), 1);
  EXPECT_EQ(Ink(plane, Visible(plane, 0)), 0) << "a new, empty page";
  EXPECT_EQ(Visible(plane, 0).drawn, 0);
  plane.DrawRevealed(0xFFFFFFFFu, 0xFFFFFFFFu);
  EXPECT_GT(Ink(plane, Visible(plane, 0)), 0);

  plane.Clear();
  EXPECT_EQ(plane.Layout().CharCount(), 0u);
  EXPECT_EQ(plane.PageImage()->PixelAddress(5, 5)[3], 0);
}

TEST(TextPlane, ChangedAreaIsTheDrawnGlyphsClippedToThePage) {
  qnTextPlane plane;
  // Sixty pixels hold exactly three characters. The outline makes the glyph rectangles larger than
  // their cells, so the third one passes the right edge and has to be clipped.
  qnTextStyle s = Style(60, 100);
  s.outline = 1;
  plane.ApplyStyle(s);
  plane.AppendText(qvrtest::Sjis("あい永\\N一").c_str());
  plane.DrawRevealed(0xFFFFFFFFu, 0xFFFFFFFFu);
  // The same glyph rectangles from a renderer of the same kind.
  qnGlyphRenderer probe(qnTextPlane::kRendererSide, qnTextPlane::kRendererSide);
  probe.FontHolder().SetQuality(4);
  qnRect want{0, 0, 0, 0};
  bool first = true;
  for (int i = 0; i < 4; ++i) {
    const qnLayoutChar& r = Visible(plane, i);
    qnGlyphRect g = probe.RenderChar(r.size, r.code, {false, true}, false, false);
    qnRect box{std::max(r.x, 0), std::max(r.y, 0), std::min(r.x + g.w, 60), std::min(r.y + g.h, 100)};
    // The first rectangle seeds the union. Starting from the zero rectangle would pin left and top
    // to 0 wherever the glyphs lie.
    if (first) {
      want = box;
      first = false;
    }
    want = qnRect{std::min(want.left, box.left), std::min(want.top, box.top), std::max(want.right, box.right),
                  std::max(want.bottom, box.bottom)};
  }
  qnRect dirty;
  ASSERT_EQ(plane.GetDirtyRect(&dirty), 1);
  EXPECT_EQ(dirty.left, want.left);
  EXPECT_EQ(dirty.top, want.top);
  EXPECT_EQ(dirty.right, want.right);
  EXPECT_EQ(dirty.bottom, want.bottom);
  EXPECT_EQ(dirty.right, 60) << "the third glyph's rectangle runs past the page";
}

TEST(TextPlane, PageSizesOutsideTheImageLimitsAreRefused) {
  qnTextPlane plane;
  ASSERT_EQ(plane.ApplyStyle(Style(200, 100)), 1);
  EXPECT_EQ(plane.ApplyStyle(Style(0, 100)), 0);
  EXPECT_EQ(plane.ApplyStyle(Style(200, -5)), 0);
  // This size would need 10,000,000,000 pixels, more than a 32-bit count can hold.
  EXPECT_EQ(plane.ApplyStyle(Style(100000, 100000)), 0);
  // The three refused styles leave the page of the first one in place.
  EXPECT_EQ(plane.PageWidth(), 200);
  EXPECT_EQ(plane.PageImage()->width, 200u);
  qnTextPlane fresh;
  EXPECT_EQ(fresh.DrawRevealed(0xFFFFFFFFu, 0xFFFFFFFFu), 1) << "no page yet: nothing to draw";
  qnRect dirty;
  EXPECT_EQ(fresh.GetDirtyRect(&dirty), 0);
}

}  // namespace
