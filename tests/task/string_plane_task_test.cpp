// The string plane task driven as scripts drive it: messages from a script
// task to a string plane in a tree whose screen runs on the software device,
// frames run by the task manager, and one revealed message presented.
#include "task/string_plane_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/handle_table.h"
#include "core/input_devices.h"
#include "core/settings.h"
#include "core/text_field.h"
#include "graphics/glyph_renderer.h"
#include "graphics/image_handle.h"
#include "graphics/screen.h"
#include "task/task_numbers.h"
#include "tests/graphics/fake_adapter.h"
#include "tests/graphics/tile_grid_settings.h"
#include "tests/support/sjis_text.h"
#include "tests/support/task_fakes.h"

namespace {

using qvrtest::Sjis;
using qvrtest::SjisCode;

constexpr int32_t kX = 40, kY = 300, kWidth = 400, kHeight = 120;

qnStringPlaneSetup MakeBlock(int32_t reveal_mode = 0, int32_t capacity = 64) {
  qnStringPlaneSetup b{};
  b.x = kX;
  b.y = kY;
  b.width = kWidth;
  b.height = kHeight;
  b.bytes_per_pixel = 4;
  b.attach = 1;
  b.size = 24;
  b.ruby_size = 10;
  b.char_spacing = 2;
  b.line_spacing = 4;
  b.capacity = capacity;
  b.default_colour = 0xFFFFFFFFu;
  b.reveal_mode = reveal_mode;
  b.char_delay = 2;
  b.markup = 1;
  return b;
}

class StringPlaneTaskTest : public qvrtest::WrapperTest {
 protected:
  void SetUp() override {
    WrapperTest::SetUp();
    InstallAdapter(pf::Fmt::X8R8G8B8);
    window_ = std::make_unique<pf::MemoryWindow>(640, 480);
    qvrtest::ApplyTileGridSettings(settings_, 640, 480, 640, 480);
    screen_ = std::make_unique<qnScreen>(0, 1, 0, &settings_, &devices_, window_.get());
    tree_ = std::make_unique<qvrtest::TaskTreeFixture>(true, 60, nullptr, nullptr, screen_.get());
    script_ = tree_->Create(0, kTaskTypeScript, "script");
    ASSERT_GT(script_, 0);
    Frame(100);
    id_ = tree_->Create(script_, kTaskTypeStringPlane, "text");
    ASSERT_GT(id_, 0);
    ASSERT_NE(Plane(), nullptr);
  }
  void TearDown() override {
    tree_.reset();
    screen_.reset();
    WrapperTest::TearDown();
  }

  qnTaskStringPlane* Plane() const { return dynamic_cast<qnTaskStringPlane*>(tree_->Find(id_)); }
  intptr_t Msg(qvrtest::TestMessage type, intptr_t p1 = 0, intptr_t p2 = 0) {
    intptr_t out = -7;
    tree_->SendFrom(script_, id_, type, p1, p2, 0, &out);
    return out;
  }
  void Configure(const qnStringPlaneSetup& block) { Msg(85, 0, TaskParam(&block)); }
  void Append(const std::string& utf8) {
    const std::string text = Sjis(utf8);
    Msg(87, 0, TaskParam(text.c_str()));
  }
  void Frame(int32_t t) { tree_->manager->RunFrame(t); }
  int Visible() {
    int v = -1;
    screen_->GetPlaneVisible(static_cast<uint32_t>(id_), &v);
    return v;
  }
  const qnStringGlyph& Record(int i) const { return Plane()->text().records()[size_t(i)]; }
  // Drawn flags of the first n records, as a string of 0 and 1.
  std::string Drawn(int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s += Record(i).drawn ? '1' : '0';
    return s;
  }
  // Pixels with any alpha in the text image's rectangle.
  int InkIn(int x, int y, int w, int h) const {
    const qnImageHandle* image = Plane()->text_image();
    int n = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) n += image->GetPixelAddress(i, j)[3] != 0;
    return n;
  }

  qnSettings settings_;
  qnInputDevices devices_{0};
  std::unique_ptr<pf::MemoryWindow> window_;
  std::unique_ptr<qnScreen> screen_;
  std::unique_ptr<qvrtest::TaskTreeFixture> tree_;
  int32_t script_ = -1;
  int32_t id_ = -1;
};

TEST_F(StringPlaneTaskTest, SetupMakesTheImageAndPlaneAndModeZeroShowsTextAtOnce) {
  Configure(MakeBlock(0));
  const qnImageHandle* image = Plane()->text_image();
  ASSERT_NE(image, nullptr);
  uint32_t w = 0, h = 0;
  image->GetSize(&w, &h);
  EXPECT_EQ(w, uint32_t(kWidth));
  EXPECT_EQ(h, uint32_t(kHeight));
  EXPECT_EQ(image->GetBytesPerPixel(), 4u);
  ASSERT_NE(Plane()->main_renderer(), nullptr);
  EXPECT_EQ(Plane()->ruby_renderer(), Plane()->main_renderer());  // no ruby face set
  EXPECT_EQ(Visible(), 0);                                        // made hidden
  float t[3] = {};
  screen_->GetPlaneTranslation(uint32_t(id_), &t[0], &t[1], &t[2], 1);
  EXPECT_FLOAT_EQ(t[0], kX);
  EXPECT_FLOAT_EQ(t[1], kY);

  Msg(88);
  Append("あい");
  ASSERT_EQ(Plane()->text().count(), 2);
  EXPECT_EQ(Drawn(2), "11");
  EXPECT_GT(InkIn(0, 0, 24, 24), 20);
  EXPECT_GT(InkIn(26, 0, 24, 24), 20);
  EXPECT_EQ(InkIn(60, 0, 100, 40), 0);
  Msg(40, 0, 1);
  EXPECT_EQ(Visible(), 1);
  EXPECT_EQ(Msg(92), 1);
}

TEST_F(StringPlaneTaskTest, ThreeBytesPerPixelTakeGlyphsAndReachTheScreen) {
  qnStringPlaneSetup block = MakeBlock(0);
  block.bytes_per_pixel = 3;
  Configure(block);
  ASSERT_EQ(Plane()->text_image()->GetBytesPerPixel(), 3u);
  Msg(88);
  Append("永");
  Msg(40, 0, 1);
  screen_->RenderFrame();
  int lit = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) lit += (window_->PixelAt(kX + x, kY + y) & 0xFFFFFF) != 0;
  EXPECT_GT(lit, 30);
}

TEST_F(StringPlaneTaskTest, ModeOneRevealsCharacterByCharacterAtTheCharacterDelay) {
  Configure(MakeBlock(1));
  Msg(88);
  Append("あいう");
  EXPECT_EQ(Drawn(3), "000");
  Msg(40, 0, 1);  // shown at frame time 100: reveal times 101, 102, 104
  EXPECT_EQ(Visible(), 1);
  EXPECT_EQ(Record(0).reveal_time, 101u);
  EXPECT_EQ(Record(1).reveal_time, 102u);
  EXPECT_EQ(Record(2).reveal_time, 104u);
  EXPECT_EQ(Msg(92), 0);
  const char* expected[] = {"100", "110", "110", "111"};
  for (int32_t t = 101; t <= 104; ++t) {
    Frame(t);
    EXPECT_EQ(Drawn(3), expected[t - 101]) << "frame " << t;
  }
  EXPECT_EQ(Msg(92), 1);
  EXPECT_EQ(Plane()->reveal_index(), 3);
  EXPECT_GT(InkIn(52, 0, 24, 24), 20);
}

TEST_F(StringPlaneTaskTest, RevealAllFinishesAtOnceWhenThePlaneIsShown) {
  Configure(MakeBlock(1));
  Msg(88);
  Append("あいうえお");
  Msg(93);  // hidden: nothing
  EXPECT_EQ(Drawn(5), "00000");
  Msg(40, 0, 1);
  Frame(101);
  EXPECT_EQ(Drawn(5), "10000");
  Msg(93);
  EXPECT_EQ(Drawn(5), "11111");
  EXPECT_EQ(Msg(92), 1);
  EXPECT_FALSE(Plane()->revealing());
}

TEST_F(StringPlaneTaskTest, MessageMarksStopTheRevealUntilMoreMessagesAreAllowed) {
  Configure(MakeBlock(1));
  Msg(88);
  Append("あい");
  Msg(96);
  Append("うえ");
  Msg(96);
  Append("お");
  ASSERT_EQ(Plane()->text().count(), 7);
  EXPECT_EQ(Record(2).code, kStringGlyphMessageMark);
  Msg(40, 0, 1);
  for (int32_t t = 101; t < 120; ++t) Frame(t);
  EXPECT_EQ(Drawn(7), "1100000");
  EXPECT_EQ(Plane()->reveal_index(), 3);  // past the mark
  EXPECT_EQ(Msg(92), 1);

  Msg(97, 0, 1);  // one more message: to the next mark
  EXPECT_EQ(Msg(92), 0);
  for (int32_t t = 120; t < 140; ++t) Frame(t);
  EXPECT_EQ(Drawn(7), "1101100");
  EXPECT_EQ(Plane()->reveal_index(), 6);
  EXPECT_EQ(Msg(92), 1);

  // 93 as well stops at a mark that ends the allowed messages.
  Msg(88);
  Append("あ");
  Msg(96);
  Append("い");
  Msg(40, 0, 1);
  Msg(93);
  EXPECT_EQ(Drawn(3), "100");

  // All messages: every mark is passed.
  Msg(97, 0, -1);
  for (int32_t t = 140; t < 150; ++t) Frame(t);
  EXPECT_EQ(Drawn(3), "101");
  EXPECT_EQ(Plane()->message_count(), -1);
}

TEST_F(StringPlaneTaskTest, ClearEmptiesTheImageAndResetsPenColourAndCounts) {
  qnStringPlaneSetup block = MakeBlock(0);
  block.start_x = 5;
  block.start_y = 7;
  Configure(block);
  Msg(88);
  Msg(106, 0, int32_t(0xFF00FF00u));
  Append("あ");
  Msg(97, 0, 3);
  EXPECT_EQ(Record(0).colour, 0xFF00FF00u);
  EXPECT_GT(InkIn(0, 0, 40, 40), 0);
  Msg(88);
  EXPECT_EQ(Plane()->text().count(), 0);
  EXPECT_EQ(Plane()->message_count(), 0);
  EXPECT_EQ(InkIn(0, 0, kWidth, kHeight), 0);
  EXPECT_EQ(Plane()->text().pen_x(), 5);
  EXPECT_EQ(Plane()->text().pen_y(), 7);
  // The colour of 106 became the default too.
  EXPECT_EQ(Plane()->text().colour(), 0xFF00FF00u);
}

TEST_F(StringPlaneTaskTest, ShowAndHideFollowAttachAndTheStoredShowFlag) {
  // Attached: 40 shows and hides the plane itself.
  Configure(MakeBlock(1));
  Msg(88);
  Append("あ");
  Msg(40, 0, 1);
  EXPECT_EQ(Visible(), 1);
  EXPECT_TRUE(Plane()->revealing());
  Msg(41, 0, 0);  // the parent hid
  EXPECT_EQ(Visible(), 0);
  Msg(41, 0, 1);
  EXPECT_EQ(Visible(), 1);
  Msg(40, 0, 0);
  EXPECT_EQ(Visible(), 0);
  Msg(41, 0, 1);  // the plane's own request is to stay hidden
  EXPECT_EQ(Visible(), 0);

  // Not attached: the plane is never shown by 40, so the reveal never starts.
  qnStringPlaneSetup block = MakeBlock(1);
  block.attach = 0;
  Configure(block);
  Msg(88);
  Append("あ");
  Msg(40, 0, 1);
  EXPECT_EQ(Visible(), 0);
  EXPECT_FALSE(Plane()->revealing());
}

TEST_F(StringPlaneTaskTest, BlocksThePlaneCannotUseAreIgnored) {
  Msg(85, 0, 0);  // null block
  EXPECT_EQ(Plane()->text_image(), nullptr);
  struct Case {
    int32_t capacity, width, height, bpp;
  } cases[] = {{0, 400, 120, 4}, {1, 400, 120, 4},   {70000, 400, 120, 4},
               {64, 0, 120, 4},  {64, 400, 5000, 4}, {64, 400, 120, 2}};
  for (const Case& c : cases) {
    qnStringPlaneSetup block = MakeBlock();
    block.capacity = c.capacity;
    block.width = c.width;
    block.height = c.height;
    block.bytes_per_pixel = c.bpp;
    Configure(block);
    EXPECT_EQ(Plane()->text_image(), nullptr) << c.capacity << " " << c.width << "x" << c.height;
    EXPECT_EQ(Visible(), -1);  // no plane was made
  }
  // Without a setup every message is harmless.
  Append("あ");
  for (qvrtest::TestMessage type : {86, 88, 92, 93, 95, 96, 97, 98, 99, 100, 101, 103, 107, 13}) Msg(type, 1, 0);
  EXPECT_EQ(Plane()->text().count(), 0);

  // A later good block replaces the whole setup, keeping the renderers.
  Configure(MakeBlock());
  ASSERT_NE(Plane()->text_image(), nullptr);
  const qnGlyphRenderer* renderer = Plane()->main_renderer();
  Configure(MakeBlock(0, 8));
  EXPECT_EQ(Plane()->main_renderer(), renderer);
  EXPECT_EQ(Plane()->text().capacity(), 8);
}

TEST_F(StringPlaneTaskTest, MessagesSetTheLayoutValuesTheTextUses) {
  qnStringPlaneSetup block = MakeBlock(0);
  block.markup = 0;
  Configure(block);
  Msg(88);
  Msg(89, 0, 1);     // markup on
  Msg(94, 0, 30);    // size
  Msg(102, 10, 20);  // pen
  int32_t sizes[5] = {8, 12, 16, 28, 32};
  Msg(107, 0, TaskParam(sizes));  // \F slots
  Append("[漢/かん]");
  ASSERT_EQ(Plane()->text().count(), 3);
  EXPECT_EQ(Record(0).x, 10);
  EXPECT_EQ(Record(0).size, 30);
  EXPECT_EQ(Record(1).ruby, 1);
  EXPECT_EQ(Record(1).size, 10);
  Append("\\FL;a\\FSS;b");
  EXPECT_EQ(Record(3).size, 28);
  EXPECT_EQ(Record(4).size, 8);

  // Line spacing and vertical alignment: bottom alignment puts the small
  // character's foot on the large one's.
  Msg(91, 0, 9);
  Append("\\n\\F28;c\\F8;d");
  const int first = Plane()->text().count() - 2;
  Msg(95, 0, 2);
  EXPECT_EQ(Record(first).y + 28, Record(first + 1).y + 8);

  // Bracket indent: a line that starts with "「" continues under its text.
  Msg(88);
  Msg(104, 0, 1);
  Msg(94, 0, 24);
  Append("「あ\\nい");
  EXPECT_EQ(Record(3).x, block.char_spacing + 24);
}

TEST_F(StringPlaneTaskTest, RubyPastTheCapacityIsCutAndPendingRubyIsBounded) {
  Configure(MakeBlock(0, 6));
  Msg(88);
  Append("[漢字/かんじかんじ]あいう");
  const int32_t count = Plane()->text().count();
  EXPECT_LE(count, 5);  // one record always stays free
  for (int i = 2; i < count; ++i) EXPECT_EQ(Record(i).ruby, 1);

  Configure(MakeBlock(0, 200));
  Msg(88);
  std::string ruby(80, 'r');
  const std::string text = Sjis("[字/") + ruby + "]";
  Msg(87, 0, TaskParam(text.c_str()));
  EXPECT_EQ(Plane()->text().count(), 1 + kPendingRubyLimit);
}

TEST_F(StringPlaneTaskTest, TextImageHandleNamesTheImageUntilItIsReplaced) {
  int32_t word = -1;
  Msg(103, 0, TaskParam(&word));
  EXPECT_EQ(word, 0);  // no image yet
  Configure(MakeBlock());
  Msg(103, 0, TaskParam(&word));
  ASSERT_NE(word, 0);
  EXPECT_EQ(qn::HandleTable::Global().Get<qnImageHandle>(uint32_t(word), qn::HandleType::kImage),
            Plane()->text_image());
  int32_t again = 0;
  Msg(103, 0, TaskParam(&again));
  EXPECT_EQ(again, word);
  Configure(MakeBlock());  // a new image: the old id names nothing
  EXPECT_EQ(qn::HandleTable::Global().Find(uint32_t(word), qn::HandleType::kImage), nullptr);
  Msg(103, 0, TaskParam(&word));
  ASSERT_NE(word, 0);
  Msg(3);  // the task goes: its id goes with it
  Frame(101);
  EXPECT_EQ(tree_->Find(id_), nullptr);
  EXPECT_EQ(qn::HandleTable::Global().Find(uint32_t(word), qn::HandleType::kImage), nullptr);
  EXPECT_EQ(Visible(), -1);  // plane removed
}

TEST_F(StringPlaneTaskTest, RenderersTakeTheFontSettingsAndSurviveLaterSetups) {
  qnSettings fonts{};
  qn::ApplyDefaultSettings(fonts);
  qn::CopySjisBounded(fonts.font_face, sizeof fonts.font_face, Sjis("ＭＳ 明朝"));
  qn::CopySjisBounded(fonts.font_faceruby, sizeof fonts.font_faceruby, Sjis("ＭＳ ゴシック"));
  fonts.font_bold = 1;
  tree_->settings.values = &fonts;
  Configure(MakeBlock());
  qnGlyphRenderer* main = Plane()->main_renderer();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(Plane()->ruby_renderer(), nullptr);
  EXPECT_NE(Plane()->ruby_renderer(), main);
  EXPECT_EQ(std::string(main->FontHolder().Description().face_name), Sjis("ＭＳ 明朝"));
  EXPECT_EQ(main->FontHolder().Description().weight, 700);
  EXPECT_EQ(std::string(Plane()->ruby_renderer()->FontHolder().Description().face_name), Sjis("ＭＳ ゴシック"));

  // Ruby characters use the ruby renderer.
  Msg(88);
  Append("[字/じ]");
  ASSERT_EQ(Plane()->text().count(), 2);
  EXPECT_EQ(Plane()->ruby_renderer()->CurrentCode(), SjisCode("じ"));
  EXPECT_EQ(main->CurrentCode(), SjisCode("字"));

  // The renderers survive a new block; only 13 changes the main face, with
  // the effects mode of p1 when the block's mode is 1.
  qn::CopySjisBounded(fonts.font_face, sizeof fonts.font_face, Sjis("ＭＳ ゴシック"));
  qnStringPlaneSetup block = MakeBlock();
  block.effects_mode = 1;
  Configure(block);
  EXPECT_TRUE(Plane()->shadow());
  EXPECT_FALSE(Plane()->outline());
  EXPECT_EQ(Plane()->main_renderer(), main);
  EXPECT_EQ(std::string(main->FontHolder().Description().face_name), Sjis("ＭＳ 明朝"));
  const std::string face = Sjis("ＭＳ ゴシック");
  Msg(88);
  Append("あ");
  Msg(13, 2, TaskParam(face.c_str()));
  EXPECT_EQ(std::string(main->FontHolder().Description().face_name), face);
  EXPECT_FALSE(Plane()->shadow());
  EXPECT_TRUE(Plane()->outline());
  tree_->settings.values = nullptr;
  Msg(13, 2, 0);  // no face: the face stays
  EXPECT_EQ(std::string(main->FontHolder().Description().face_name), face);
}

TEST_F(StringPlaneTaskTest, SheetGlyphsDrawInPlaceOfTheFontGlyph) {
  Configure(MakeBlock(0));
  qnImageHandle* sheet = CreateBlankImageHandle(32, 32);
  ASSERT_NE(sheet, nullptr);
  sheet->image->FillRect(0, 0, 32, 32, 0xFFFF0000u);
  Msg(100, 0, TaskParam(sheet->image));
  qnSheetGlyphRecord glyph{uint16_t('A'), 0, 0, 0, 16, 16};
  Msg(101, 0, TaskParam(&glyph));
  Msg(101, 0, 0);  // no record: nothing
  Msg(88);
  Append("A");
  const uint8_t* p = Plane()->text_image()->GetPixelAddress(8, 8);
  EXPECT_GE(p[2], 0xFE);  // red, opaque
  EXPECT_LE(p[0], 0x01);
  EXPECT_GE(p[3], 0xFE);
  qnImageHandle::Release(sheet);
}

TEST_F(StringPlaneTaskTest, FaceChangeRedrawsOnlyWhatWasRevealed) {
  Configure(MakeBlock(1));
  Msg(88);
  Append("あ");
  Msg(96);
  Append("い");
  Msg(40, 0, 1);
  for (int32_t t = 101; t < 110; ++t) Frame(t);
  ASSERT_EQ(Drawn(3), "100");
  const std::string face = Sjis("ＭＳ 明朝");
  Msg(13, 1, TaskParam(face.c_str()));
  EXPECT_EQ(Drawn(3), "100");
  EXPECT_GT(InkIn(0, 0, 26, 26), 20);
  EXPECT_EQ(InkIn(26, 0, 60, 30), 0);
}

// A revealed message as the player sees it: the back buffer under the text
// plane, as mean red levels of 8 x 8 cells over the first 80 x 32 pixels,
// pinned to the installed gothic face and compared within a tolerance.
TEST_F(StringPlaneTaskTest, GoldenRevealedMessage) {
  qnStringPlaneSetup block = MakeBlock(1);
  block.effects_mode = 1;  // drop shadow
  Configure(block);
  Msg(88);
  Msg(105, 0, int32_t(0xFF0000FFu));  // blue shadow
  Append("永あA");
  Msg(40, 0, 1);
  for (int32_t t = 101; t < 110; ++t) Frame(t);
  ASSERT_EQ(Msg(92), 1);
  screen_->RenderFrame();
  std::vector<int> cells;
  std::string dump;
  for (int cy = 0; cy < 4; ++cy) {
    for (int cx = 0; cx < 10; ++cx) {
      int sum = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) sum += (window_->PixelAt(kX + cx * 8 + x, kY + cy * 8 + y) >> 16) & 0xFF;
      cells.push_back(sum / 64);
      dump += std::to_string(cells.back()) + ",";
    }
  }
  const std::vector<int> golden = {10, 62, 7,  11, 75, 16, 0,  57, 0, 0, 41, 117, 36, 18, 124, 66, 26, 112, 0, 0,
                                   35, 50, 34, 30, 50, 46, 22, 22, 0, 0, 0,  0,   0,  0,  0,   0,  0,  0,   0, 0};
  ASSERT_EQ(cells.size(), golden.size()) << dump;
  for (size_t i = 0; i < cells.size(); ++i) EXPECT_NEAR(cells[i], golden[i], 40) << "cell " << i << "\n" << dump;
}

}  // namespace
