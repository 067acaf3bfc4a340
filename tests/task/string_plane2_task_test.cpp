// The message window (string plane task 2) driven as scripts drive it:
// messages 350-360 from a script task to a window task in a tree whose screen
// runs on the software device, with frames run by the task manager and the
// presented picture read back from the memory window.
#include "task/string_plane2_task.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/input_devices.h"
#include "core/settings.h"
#include "core/shared_buffer.h"
#include "graphics/image.h"
#include "graphics/screen.h"
#include "graphics/text_plane.h"
#include "task/task_numbers.h"
#include "tests/graphics/fake_adapter.h"
#include "tests/graphics/tile_grid_settings.h"
#include "tests/support/sjis_text.h"
#include "tests/support/task_fakes.h"

namespace {

// Drives one message window task from a script task through Msg and checks what comes of it at
// three depths: the layout's characters with their drawn flags, the pixels of the page image, and
// the pixels the screen presents. A usual test sends a setup block, appends text, shows the plane
// with 40 and then, if the block has a character delay, runs frames until the reveal has got far
// enough. Setup has to come first, because the text plane exists only after it. The tests share
// the fixture's tree, screen and frame clock, which are built anew for each test.
constexpr int32_t kScreenW = 640, kScreenH = 480;

class StringPlane2TaskTest : public qvrtest::WrapperTest {
 protected:
  // The adapter goes in before the screen is made, and the screen before the tree that is handed a
  // raw pointer to it. The tree reads fonts through a pointer to font_settings_, so a test can
  // edit those settings in place and the next 350 sees the change. A failed ASSERT here makes
  // gtest skip the test body.
  void SetUp() override {
    WrapperTest::SetUp();
    InstallAdapter(pf::Fmt::X8R8G8B8);
    window_ = std::make_unique<pf::MemoryWindow>(kScreenW, kScreenH);
    qvrtest::ApplyTileGridSettings(screen_settings_, kScreenW, kScreenH, kScreenW, kScreenH);
    screen_ = std::make_unique<qnScreen>(0, 1, 0, &screen_settings_, &devices_, window_.get());
    qn::ApplyDefaultSettings(font_settings_);
    tree_ = std::make_unique<qvrtest::TaskTreeFixture>(true, 60, nullptr, nullptr, screen_.get());
    tree_->settings.values = &font_settings_;
    script_ = tree_->Create(0, kTaskTypeScript, "script");
    ASSERT_GT(script_, 0);
    window_task_ = tree_->Create(script_, kTaskTypeStringPlane2, "message window");
    ASSERT_GT(window_task_, 0);
  }
  // The tree goes before the screen because it was given a raw pointer to it, and both go before
  // the base class tears down. window_ is left to the destructor, so it outlives the screen that
  // draws into it.
  void TearDown() override {
    tree_.reset();
    screen_.reset();
    WrapperTest::TearDown();
  }

  // Looked up by id on each call, so it turns null once the task is deleted instead of dangling.
  // Text() passes that null on, and is null as well until a setup has been taken.
  qnTaskStringPlane2* Task() const { return dynamic_cast<qnTaskStringPlane2*>(tree_->Find(window_task_)); }
  qnTextPlane* Text() const { return Task() ? Task()->text_plane() : nullptr; }
  // Replies are read through out. The return value is whatever SendFrom returns, which the tests
  // here do not use.
  intptr_t Msg(qvrtest::TestMessage type, intptr_t p1 = 0, intptr_t p2 = 0, intptr_t* out = nullptr) {
    return tree_->SendFrom(script_, window_task_, type, p1, p2, 0, out);
  }
  // The default block as message 350 writes it, with a page that fits the
  // test screen.
  qnTextPlaneSetup Defaults(int32_t width = 240, int32_t height = 80) {
    // The size field must be filled in before 350 is sent, since a block of another size is left
    // untouched. The default page of 800 x 600 would not fit the 640 x 480 screen, hence the
    // smaller page.
    qnTextPlaneSetup block{};
    block.size = qnTextPlaneSetup::kSize;
    Msg(350, 0, TaskParam(&block));
    block.style.page_width = width;
    block.style.page_height = height;
    return block;
  }
  void SendSetup(qnTextPlaneSetup block) { Msg(351, 0, TaskParam(&block)); }
  void SetupAt(int32_t x, int32_t y, int32_t attach, int32_t char_delay) {
    qnTextPlaneSetup block = Defaults();
    block.x = x;
    block.y = y;
    block.attach = attach;
    block.style.char_delay = char_delay;
    SendSetup(block);
  }
  // The converted string lives only until this helper returns, so the message has to be finished
  // with the pointer by then.
  void Append(const char* utf8) {
    const std::string text = qvrtest::Sjis(utf8);
    Msg(353, 0, TaskParam(text.c_str()));
  }
  // Starting from -1 keeps an unanswered message apart from an answer of 0.
  intptr_t AllShown() {
    intptr_t out = -1;
    Msg(355, 0, 0, &out);
    return out;
  }
  // Three outcomes: -1 when the screen has no plane under the task's id, 0 when the plane is
  // hidden, 1 when it is shown.
  int PlaneVisible() {
    int v = -1;
    if (!screen_->GetPlaneVisible(static_cast<uint32_t>(window_task_), &v)) return -1;
    return v;
  }
  // Visible characters of the layout, and how many of them are drawn.
  std::vector<const qnLayoutChar*> Chars() const {
    std::vector<const qnLayoutChar*> chars;
    qnTextLayout& layout = Text()->Layout();
    // Text appended since the last layout is not placed yet, so the layout is brought up to date
    // before its characters are counted.
    layout.UpdateIfDirty();
    for (size_t i = 0; i < layout.CharCount(); ++i)
      if (!IsLayoutControlCode(layout.GetChar(i)->code)) chars.push_back(layout.GetChar(i));
    return chars;
  }
  int Drawn() const {
    int n = 0;
    for (const qnLayoutChar* c : Chars()) n += c->drawn;
    return n;
  }
  // Frames at one sixtieth of a second each, from the task's last frame on.
  void RunFrames(int n) {
    // The clock is raised before each frame and kept between calls, so times go on rising:
    // RunFrames(3) on a new fixture runs times 1, 2 and 3, and the next call begins at 4.
    for (int i = 0; i < n; ++i) tree_->manager->RunFrame(++clock_);
  }
  // Brightness summed over a rectangle of the presented picture.
  int64_t PresentedInk(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Marks the whole screen dirty so that the picture is composed afresh. Only the screen is
    // rendered: clock_ stands still and no task frame runs, so looking at the picture does not
    // move a reveal on.
    screen_->AddDirtyRect(nullptr);
    screen_->RenderFrame();
    int64_t sum = 0;
    for (int32_t j = y; j < y + h; ++j)
      for (int32_t i = x; i < x + w; ++i) {
        const uint32_t p = window_->PixelAt(i, j);
        sum += (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
      }
    return sum;
  }
  // Sums the alpha byte of each page pixel, so dark text and shadows count too, unlike in
  // PresentedInk. The page must exist, as the pointer is used unchecked.
  int64_t PageInk() const {
    const qnImage* page = Text()->PageImage();
    int64_t sum = 0;
    for (uint32_t y = 0; y < page->height; ++y)
      for (uint32_t x = 0; x < page->width; ++x) sum += page->PixelAddress(int32_t(x), int32_t(y))[3];
    return sum;
  }

  // Kept apart from font_settings_, so font changes in a test do not touch the settings the screen
  // was built with.
  qnSettings screen_settings_;
  qnSettings font_settings_;
  qnInputDevices devices_{0};
  std::unique_ptr<pf::MemoryWindow> window_;
  std::unique_ptr<qnScreen> screen_;
  std::unique_ptr<qvrtest::TaskTreeFixture> tree_;
  int32_t script_ = -1;
  int32_t window_task_ = -1;
  int32_t clock_ = 0;
};

TEST_F(StringPlane2TaskTest, TypeFortyFiveIsTheMessageWindow) {
  ASSERT_NE(Task(), nullptr);
  EXPECT_EQ(Text(), nullptr) << "no text before the first setup";
  EXPECT_EQ(Task()->message_limit(), 0);
  EXPECT_FALSE(Task()->revealing());
  intptr_t type = 0;
  Msg(kTaskMsgQueryType, 0, 0, &type);
  EXPECT_EQ(type, kTaskTypeStringPlane2);
}

TEST_F(StringPlane2TaskTest, DefaultSetupTakesTheFontSettings) {
  std::strcpy(font_settings_.font_face, qvrtest::Sjis("ＩＰＡゴシック").c_str());
  font_settings_.font_bold = 1;
  font_settings_.font_shadow_rightdown = 0;
  font_settings_.font_shadow_around = 1;
  font_settings_.font_proportional = 1;
  font_settings_.font_fixed = 0;
  qnTextPlaneSetup block;
  // Filling the block with a pattern shows that 350 really writes the fields. In a zeroed block,
  // the many fields expected to be 0 would pass even if they were never set.
  std::memset(&block, 0x5A, sizeof block);
  block.size = qnTextPlaneSetup::kSize;
  Msg(350, 0, TaskParam(&block));
  const qnTextStyle& s = block.style;
  EXPECT_EQ(block.size, 188u);
  EXPECT_EQ(s.page_width, 800);
  EXPECT_EQ(s.page_height, 600);
  EXPECT_EQ(s.text_color, 0xFFFFFFFFu);
  EXPECT_EQ(s.shadow_color, 0xFF000000u);
  EXPECT_EQ(s.ruby_color, 0xFFFFFFFFu);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(s.sizes[i], 24);
    EXPECT_EQ(s.ruby_sizes[i], 10);
  }
  EXPECT_EQ(s.margin_left + s.margin_top + s.margin_right + s.margin_bottom, 0);
  EXPECT_EQ(s.char_spacing + s.line_spacing + s.ruby_offset, 0);
  EXPECT_EQ(s.vertical_placement, 2);
  EXPECT_EQ(s.markup_applied, 1);
  EXPECT_EQ(s.markup_recognised, 0);
  EXPECT_EQ(s.kinsoku, 1);
  EXPECT_EQ(s.bracket_indent + s.char_delay + s.full_stop_delay + s.free_spaces + s.measure_with_font, 0);
  EXPECT_STREQ(s.face_name, qvrtest::Sjis("ＩＰＡゴシック").c_str());
  EXPECT_EQ(s.weight, 700);
  EXPECT_EQ(s.shadow, 0);
  EXPECT_EQ(s.outline, 1);
  EXPECT_EQ(s.fixed_cells, 0) << "proportional faces take FONT/fixed";
  EXPECT_EQ(block.x, 0);
  EXPECT_EQ(block.y, 0);
  EXPECT_EQ(block.attach, 0);

  // Without a proportional face every character takes a fixed cell; a long
  // face name is cut to the field without splitting a character.
  font_settings_.font_bold = 0;
  font_settings_.font_proportional = 0;
  font_settings_.font_fixed = 0;
  // Seventeen two-byte characters make 34 bytes. The expected result keeps fifteen, which is 30
  // bytes and a terminator.
  std::strcpy(font_settings_.font_face, qvrtest::Sjis("あいうえおかきくけこさしすせそたち").c_str());
  Msg(350, 0, TaskParam(&block));
  EXPECT_EQ(block.style.weight, 400);
  EXPECT_EQ(block.style.fixed_cells, 1);
  EXPECT_EQ(std::string(block.style.face_name), qvrtest::Sjis("あいうえおかきくけこさしすせそ"));
}

TEST_F(StringPlane2TaskTest, DefaultSetupLeavesABlockOfAnotherSizeAlone) {
  std::vector<uint8_t> bytes(sizeof(qnTextPlaneSetup), 0x5A);
  // One less than the 188 that 350 accepts. The size is the first four bytes of the block, and the
  // whole block is compared afterwards, so a single written byte would show.
  const uint32_t size = 187;
  std::memcpy(bytes.data(), &size, 4);
  const std::vector<uint8_t> before = bytes;
  Msg(350, 0, TaskParam(bytes.data()));
  EXPECT_EQ(bytes, before);
  Msg(350, 0, 0);  // a null block is no block
}

TEST_F(StringPlane2TaskTest, SetupBlockOfAnotherSizeStillRemovesThePlaneAndClears) {
  SetupAt(10, 20, 1, 0);
  Append("あいう");
  Msg(40, 0, 1);
  ASSERT_EQ(PlaneVisible(), 1);
  ASSERT_EQ(Drawn(), 3);
  // A copy taken before the odd block is sent, to compare with what the task holds afterwards.
  const qnTextPlaneSetup kept = Task()->setup();

  qnTextPlaneSetup odd = Defaults();
  odd.size = 187;
  odd.x = 300;
  SendSetup(odd);
  EXPECT_EQ(PlaneVisible(), -1) << "the plane is gone";
  EXPECT_EQ(Chars().size(), 0u) << "the text is cleared";
  // The page image outlives the plane: it is still there to be read, only emptied.
  EXPECT_EQ(PageInk(), 0);
  EXPECT_EQ(std::memcmp(&Task()->setup(), &kept, sizeof kept), 0) << "the block is not taken";
}

TEST_F(StringPlane2TaskTest, SetupPlacesAPlaneOfThePageSizeAtThePosition) {
  qnTextPlaneSetup block = Defaults(200, 60);
  block.x = 30;
  block.y = 40;
  block.attach = 1;
  SendSetup(block);
  ASSERT_NE(Text(), nullptr);
  EXPECT_EQ(Text()->PageWidth(), 200);
  EXPECT_EQ(Text()->PageHeight(), 60);
  float w = 0, h = 0;
  Msg(67, TaskParam(&w), TaskParam(&h));
  EXPECT_FLOAT_EQ(w, 200);
  EXPECT_FLOAT_EQ(h, 60);
  float at[3] = {};
  Msg(55, 1, TaskParam(at));
  EXPECT_FLOAT_EQ(at[0], 30);
  EXPECT_FLOAT_EQ(at[1], 40);
  EXPECT_EQ(Task()->message_limit(), 0);

  // A page size the image limits refuse leaves no page and makes no plane.
  const int32_t other = tree_->Create(script_, kTaskTypeStringPlane2, "second window");
  ASSERT_GT(other, 0);
  // The sides multiply to 2^60 pixels, which a 32-bit product would wrap to 0. A second window is
  // used so that the first one's valid page plays no part.
  qnTextPlaneSetup huge = Defaults(1 << 30, 1 << 30);
  huge.attach = 1;
  tree_->SendFrom(script_, other, 351, 0, TaskParam(&huge));
  auto* second = dynamic_cast<qnTaskStringPlane2*>(tree_->Find(other));
  ASSERT_NE(second->text_plane(), nullptr);
  EXPECT_EQ(second->text_plane()->PageImage(), nullptr);
  int visible = 0;
  EXPECT_EQ(screen_->GetPlaneVisible(static_cast<uint32_t>(other), &visible), 0);
  // Showing and finishing the reveal must both cope with a text plane that has no page. There is
  // nothing to compare, so getting through the calls is the test.
  tree_->SendFrom(script_, other, 40, 0, 1);
  tree_->SendFrom(script_, other, 356);
}

TEST_F(StringPlane2TaskTest, WithoutDelayTheWholeTextAppearsAtOnce) {
  SetupAt(16, 16, 1, 0);
  Append("今日は良い天気");
  EXPECT_EQ(Drawn(), 0) << "nothing drawn before the window is shown";
  // No frame is run in this test: the show message itself draws the characters and copies the
  // page.
  Msg(40, 0, 1);
  EXPECT_EQ(PlaneVisible(), 1);
  EXPECT_FALSE(Task()->revealing());
  EXPECT_EQ(AllShown(), 1);
  EXPECT_EQ(Drawn(), 7);
  EXPECT_GT(PresentedInk(16, 16, 240, 80), 0) << "the page reached the tiles under the plane";
}

TEST_F(StringPlane2TaskTest, WithADelayTheTextIsRevealedOverFrames) {
  SetupAt(0, 0, 1, 2);
  Append("あいうえおか");
  Msg(40, 0, 1);
  EXPECT_TRUE(Task()->revealing());
  EXPECT_EQ(AllShown(), 0);
  const int first = Drawn();
  EXPECT_LT(first, 6);
  std::vector<int> seen;
  // Six characters at two frames each need about a dozen frames, so the cap of 40 only ends the
  // loop when a reveal never finishes.
  for (int frame = 0; frame < 40 && AllShown() == 0; ++frame) {
    RunFrames(1);
    seen.push_back(Drawn());
  }
  // Must be fatal, because back() on an empty vector is undefined.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 6);
  EXPECT_EQ(AllShown(), 1);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  EXPECT_GT(seen.size(), 3u) << "one character every two sixtieths, not all at once";
  EXPECT_GT(Task()->reveal_clock(), 0u);
}

TEST_F(StringPlane2TaskTest, MessageLimitHoldsTheRevealAtTheMarks) {
  SetupAt(0, 0, 1, 1);
  Append("あい");
  Msg(357);
  Append("うえ");
  Msg(357);
  Append("お");
  Msg(40, 0, 1);
  // Thirty frames are far more than five characters at a delay of 1 need, so a lower count comes
  // from the limit and not from lack of time.
  RunFrames(30);
  EXPECT_EQ(Drawn(), 2) << "limit 0 after setup: the first message only";
  EXPECT_EQ(AllShown(), 1) << "every due character of the allowed messages is drawn";

  Msg(358, 0, 1);
  EXPECT_EQ(Task()->message_limit(), 1);
  // 40 is sent again after each change of limit, so the counts below hold for the two messages
  // together and not for 358 alone.
  Msg(40, 0, 1);
  RunFrames(30);
  EXPECT_EQ(Drawn(), 4);

  Msg(358, 0, -1);
  Msg(40, 0, 1);
  RunFrames(30);
  EXPECT_EQ(Drawn(), 5) << "-1 lets every message through";
}

TEST_F(StringPlane2TaskTest, ShowAllFinishesTheRevealAtOnce) {
  // At 30 frames a character, seven characters would take some 210 frames. The test runs two, so
  // the full count can only come from 356.
  SetupAt(0, 0, 1, 30);
  Append("あいうえお");
  Msg(357);
  Append("かき");
  Msg(40, 0, 1);
  ASSERT_EQ(AllShown(), 0);
  Msg(356);
  EXPECT_EQ(Drawn(), 7) << "every character, past the marks";
  EXPECT_EQ(AllShown(), 1);
  RunFrames(2);
  EXPECT_EQ(AllShown(), 1) << "the reveal does not start again by itself";

  // A hidden window shows nothing.
  Msg(354);
  Append("くけ");
  // The clear above has dropped the seven drawn characters, so any count other than 0 would come
  // from the new text.
  Msg(40, 0, 0);
  Msg(356);
  EXPECT_EQ(Drawn(), 0);
}

TEST_F(StringPlane2TaskTest, WithoutAttachThePageNeverReachesTheTiles) {
  SetupAt(20, 20, 0, 0);
  Append("あいうえお");
  Msg(40, 0, 1);
  EXPECT_EQ(PlaneVisible(), 0) << "without attach 40 leaves the plane alone";
  Msg(41, 0, 1);
  ASSERT_EQ(PlaneVisible(), 1);
  EXPECT_EQ(Drawn(), 5);
  EXPECT_GT(PageInk(), 0) << "the page is drawn";
  EXPECT_EQ(PresentedInk(20, 20, 240, 80), 0) << "but nothing is copied under the plane";
  // Finishing the reveal and clearing both change the page, and neither may copy it to the tiles
  // when attach is 0.
  Msg(356);
  Msg(354);
  EXPECT_EQ(PresentedInk(20, 20, 240, 80), 0);
}

TEST_F(StringPlane2TaskTest, ShowAndHide) {
  SetupAt(0, 0, 1, 5);
  Append("あいう");
  Msg(40, 0, 1);
  EXPECT_EQ(PlaneVisible(), 1);
  EXPECT_TRUE(Task()->revealing());
  Msg(40, 0, 0);
  EXPECT_EQ(PlaneVisible(), 0);
  // Hiding is not a refresh: the reveal runs on behind the hidden plane.
  EXPECT_TRUE(Task()->revealing());
  // Three characters at a delay of 5 need about 15 frames, so 30 are ample.
  RunFrames(30);
  EXPECT_EQ(AllShown(), 1);
  EXPECT_EQ(Drawn(), 3);

  // 41 follows the parent only while 40 asks for the window.
  Msg(41, 0, 1);
  EXPECT_EQ(PlaneVisible(), 0);
  Msg(40, 0, 1);
  Msg(41, 0, 0);
  EXPECT_EQ(PlaneVisible(), 0);
  Msg(41, 0, 1);
  EXPECT_EQ(PlaneVisible(), 1);
  // The frames above had drawn all three characters, yet the reveal counts as running once the
  // plane is shown again.
  EXPECT_TRUE(Task()->revealing());
}

TEST_F(StringPlane2TaskTest, ClearEmptiesThePageAndStopsTheReveal) {
  SetupAt(8, 8, 1, 1);
  Append("あいうえお");
  // Sets a limit other than 0, so that the check below sees the clear reset it. After setup alone
  // it would be 0 anyway.
  Msg(358, 0, 3);
  Msg(40, 0, 1);
  RunFrames(3);
  ASSERT_GT(PageInk(), 0);
  Msg(354);
  EXPECT_EQ(Chars().size(), 0u);
  EXPECT_EQ(PageInk(), 0);
  EXPECT_FALSE(Task()->revealing());
  EXPECT_EQ(Task()->reveal_clock(), 0u);
  EXPECT_EQ(Task()->message_limit(), 0);
  EXPECT_EQ(PresentedInk(8, 8, 240, 80), 0) << "the emptied page is copied to the tiles";
}

TEST_F(StringPlane2TaskTest, RestyleRedrawsWithTheNewStyle) {
  SetupAt(0, 0, 1, 0);
  Append("あい");
  Msg(40, 0, 1);
  const int32_t narrow = Chars()[1]->x - Chars()[0]->x;
  // Starts from the block in use rather than from Defaults(), so only the sizes differ.
  qnTextPlaneSetup block = Task()->setup();
  // All five slots change, so the result does not hang on which slot the text uses.
  for (int32_t& size : block.style.sizes) size = 40;
  Msg(352, 0, TaskParam(&block));
  EXPECT_EQ(Task()->setup().style.sizes[2], 40);
  EXPECT_GT(Chars()[1]->x - Chars()[0]->x, narrow);
  EXPECT_EQ(Drawn(), 2) << "drawn again at once";

  block.size = 187;
  block.style.sizes[2] = 12;
  Msg(352, 0, TaskParam(&block));
  EXPECT_EQ(Task()->setup().style.sizes[2], 40) << "a block of another size is not taken";
}

TEST_F(StringPlane2TaskTest, MessagesBeforeSetupDoNothing) {
  intptr_t out = -1;
  for (qvrtest::TestMessage type : {352, 353, 354, 356, 357, 358, 360}) {
    qnTextPlaneSetup block = {};
    block.size = qnTextPlaneSetup::kSize;
    // Each type gets an argument it could use: a string for 353, a block of the right size for
    // 352, and 7 for the others. They are thus ignored for want of a text plane and not for a bad
    // argument; a limit of 7, for one, must not stick.
    Msg(type, 0x82A0, type == 353 ? TaskParam("abc") : type == 352 ? TaskParam(&block) : 7, &out);
  }
  EXPECT_EQ(Text(), nullptr);
  EXPECT_EQ(Task()->message_limit(), 0);
  // With no text there is nothing left to reveal, so the answer is 1.
  EXPECT_EQ(AllShown(), 1);
}

TEST_F(StringPlane2TaskTest, ImageFileHolderIsOwnedOnce) {
  // Without a text plane the holder handed over has nobody to keep it.
  qnSharedBufferRef* early = qnSharedBufferRef::New();
  ASSERT_NE(early->Allocate(16), nullptr);
  Msg(359, 0, TaskParam(early));  // freed here; the leak checker sees any other outcome

  SetupAt(0, 0, 1, 0);
  qnSharedBufferRef* first = qnSharedBufferRef::New();
  ASSERT_NE(first->Allocate(16), nullptr);
  Msg(359, 0, TaskParam(first));
  // The same holder again, with the sender's second hold: the window keeps one.
  first->holder_count = 2;
  Msg(359, 0, TaskParam(first));
  EXPECT_EQ(first->holder_count, 1u);
  // And again with the window's one hold only: still kept, not freed.
  Msg(359, 0, TaskParam(first));
  // Here the count of 1 is the window's own hold. Dropping it as a duplicate would free the buffer
  // still in use, so the count and the size are both read back.
  EXPECT_EQ(first->holder_count, 1u);
  EXPECT_EQ(first->size, 16u);

  // A new holder lets go of the previous one; a shared one only loses a hold.
  first->holder_count = 2;
  qnSharedBufferRef* second = qnSharedBufferRef::New();
  ASSERT_NE(second->Allocate(16), nullptr);
  Msg(359, 0, TaskParam(second));
  EXPECT_EQ(first->holder_count, 1u);
  qnSharedBufferRef::Delete(first);
  // The window's last holder goes with the window.
  Msg(kTaskMsgDelete);
  // The deleted task is looked for only after a frame has been run.
  RunFrames(1);
  EXPECT_EQ(tree_->Find(window_task_), nullptr);
}

TEST_F(StringPlane2TaskTest, AnImageGlyphNeverBeginsALine) {
  // Two 24-pixel cells on a line, with a right margin a character that must
  // not begin a line can hang into.
  auto line_starts = [&](const char* text) {
    // 78 less the margin of 30 leaves 48 pixels, two cells of 24. A third cell ends at 72, still
    // inside the page, so a hanging character has room.
    qnTextPlaneSetup block = Defaults(78, 200);
    block.style.margin_right = 30;
    // Setup clears the previous text, so the second call sees only its own lines.
    SendSetup(block);
    Append(text);
    std::vector<uint16_t> starts;
    // No line lies at -1, so the first character is counted as a line start.
    int32_t y = -1;
    for (const qnLayoutChar* c : Chars()) {
      if (c->y != y) starts.push_back(c->code);
      y = c->y;
    }
    return starts;
  };
  const uint16_t mark = qvrtest::SjisCode("☆");
  // Breaks as あい, ☆う, え: three lines, with the mark opening the second.
  const std::vector<uint16_t> plain = line_starts("あい☆うえ");
  ASSERT_EQ(plain.size(), 3u);
  ASSERT_EQ(plain[1], mark) << "the test needs the code at a line start";
  Msg(360, mark, 3);
  // With its code registered by 360 the mark hangs after あい, which leaves うえ for the second and
  // last line. The registration was made before this call's setup, so it has to survive a new
  // setup.
  const std::vector<uint16_t> kept = line_starts("あい☆うえ");
  EXPECT_EQ(kept.size(), 2u);
  for (uint16_t code : kept) EXPECT_NE(code, mark);
}

TEST_F(StringPlane2TaskTest, DeleteRemovesThePlane) {
  SetupAt(0, 0, 1, 0);
  Append("あ");
  Msg(40, 0, 1);
  ASSERT_EQ(PlaneVisible(), 1);
  Msg(kTaskMsgDelete);
  RunFrames(1);
  EXPECT_EQ(tree_->Find(window_task_), nullptr);
  EXPECT_EQ(PlaneVisible(), -1);
}

// Golden frame: a revealed message as the player sees it, as mean brightness
// of 6 x 6 cells over the first two characters, pinned to the installed
// gothic face (built-in font settings: shadow to the lower right) and
// compared within a tolerance.
std::vector<int> PresentedCells(pf::MemoryWindow& window, int32_t x0, int32_t y0) {
  // Eight by five cells of 6 pixels cover 48 x 30 pixels: two 24-pixel characters side by side and
  // a strip of 6 rows below them. Cells are listed row by row, the order of the golden values.
  std::vector<int> cells;
  for (int cy = 0; cy < 5; ++cy) {
    for (int cx = 0; cx < 8; ++cx) {
      int sum = 0;
      for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
          const uint32_t p = window.PixelAt(x0 + cx * 6 + x, y0 + cy * 6 + y);
          // The mean of the three colour bytes, so a white pixel adds 255. Dividing the cell's sum
          // by its 36 pixels brings it back to 0 to 255.
          sum += int((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) / 3;
        }
      }
      cells.push_back(sum / 36);
    }
  }
  return cells;
}

TEST_F(StringPlane2TaskTest, GoldenRevealedMessage) {
  SetupAt(40, 30, 1, 1);
  Append("永あ");
  Msg(40, 0, 1);
  RunFrames(10);
  ASSERT_EQ(AllShown(), 1);
  screen_->AddDirtyRect(nullptr);
  screen_->RenderFrame();
  const std::vector<int> got = PresentedCells(*window_, 40, 30);
  // The last eight values are the strip under the characters, hence all 0.
  const std::vector<int> golden = {0,  34,  41, 0,  0,  36, 14, 0,  24, 75, 102, 51, 16, 138, 135, 15, 1, 85, 147, 24,
                                   36, 131, 62, 87, 55, 59, 72, 66, 52, 89, 50,  55, 0,  0,   0,   0,  0, 0,  0,   0};
  // Printed with a failure, so the measured cells can be read next to the golden ones.
  std::string dump;
  for (int v : got) dump += std::to_string(v) + ",";
  // Fatal, because the loop below indexes both vectors by the size of one.
  ASSERT_EQ(got.size(), golden.size()) << dump;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], golden[i], 40) << "cell " << i << "\n" << dump;
  // Covers x 0 to 39 and y 0 to 29, ending just before the page's corner at 40, 30.
  EXPECT_EQ(PresentedInk(0, 0, 40, 30), 0) << "nothing outside the window's page";
}

}  // namespace
