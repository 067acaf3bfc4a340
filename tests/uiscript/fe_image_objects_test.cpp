// Image objects: what #OBJECT lines set on each class of the image family,
// which setters raise which flags, cells and the cell table, positions
// through parent chains, and how motions move an image.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/shared_buffer.h"
#include "script/script_object_set.h"
#include "tests/uiscript/fe_objects_fixture.h"
#include "uiscript/fe_button_object.h"
#include "uiscript/fe_image_objects.h"
#include "uiscript/fe_object_table.h"
#include "uiscript/fe_plane_objects.h"

namespace {

using qvrtest::FeObjectScript;

// Adds nothing to its base. The tests that load a script run on this fixture, while the setter,
// cell and request tests below build their objects directly and need no script.
class FeImageObjects : public FeObjectScript {};

// All four classes get the same columns with nearly the same values, so the differences between
// the expected rows come from the class. A column that a class does not take, such as FILE on a
// CIMAGE, is passed over without an error line.
TEST_F(FeImageObjects, ObjectLinesSetWhatEachClassTakes) {
  Load({"#DEFINE", "CIMAGE rect", "IMAGE pic", "BUTTON btn", "PANEL pan",
        "#OBJECT FILE POS SIZE COLOR BLEND PRI DISP IDN POS2 SIZE2 PL",
        "rect a.hg3 10,20 64,32 0x80112233 100 5 1 7 p.hg3:4 s.hg3:2 view",
        "pic b.hg3 30 64,32 0x80112233 100 5 1 7 p.hg3:4 s.hg3:2 view",
        "btn c.hg3 30 64,32 0x80112233 100 5 1 7 p.hg3:4 s.hg3:2 view",
        "pan d.hg3 30 64,32 0x80112233 100 5 1 7 p.hg3 s.hg3:2 view"});
  EXPECT_TRUE(errors_.lines.empty());
  struct Expect {
    const char* name;
    int32_t type;
    const char* file;  // null: a CIMAGE, which has no file
    float x, y;
    int32_t width, height, key_x, key_y;
    uint32_t colour;
    int32_t rebuild;
    // The number after the ':' of the POS2 word: "p.hg3:4" gives 4, and the panel's plain "p.hg3"
    // gives 0.
    int32_t pos2_number;
  };
  // The key point follows SIZE as width - 16 and height - 8, so 64,32 gives 48,24. Where SIZE is
  // not taken, the size stays at -1 and the key point at 0.
  const Expect cases[] = {
      {"rect", kFEObjCImage, nullptr, 10, 20, 64, 32, 48, 24, 0x80112233u, 1, 4},
      // A missing coordinate keeps its value; SIZE and COLOR are not an IMAGE's.
      {"pic", kFEObjImage, "b.hg3", 30, 0, -1, -1, 0, 0, 0xFFFFFFFFu, 0, 4},
      {"btn", kFEObjButton, "c.hg3", 30, 0, 64, 32, 48, 24, 0xFFFFFFFFu, 1, 4},
      // A cell reference without ':' names cell 0; a panel's layout file
      // rebuilds its composed picture.
      {"pan", kFEObjPanel, "d.hg3", 30, 0, -1, -1, 0, 0, 0xFFFFFFFFu, 1, 0},
  };
  for (const Expect& e : cases) {
    SCOPED_TRACE(e.name);
    const qnFEScriptObjCImage* image = qn::fe::AsCImage(Find(e.name));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->type(), e.type);
    EXPECT_EQ(image->position_x(), e.x);
    EXPECT_EQ(image->position_y(), e.y);
    EXPECT_EQ(image->width(), e.width);
    EXPECT_EQ(image->height(), e.height);
    EXPECT_EQ(image->key_x(), e.key_x);
    EXPECT_EQ(image->key_y(), e.key_y);
    EXPECT_EQ(image->colour(), e.colour);
    // Raised by SIZE or COLOR on the CIMAGE, by SIZE on the button and by FILE on the panel. The
    // IMAGE takes none of these as a reason to rebuild, so it stays 0 there.
    EXPECT_EQ(image->rebuild(), e.rebuild);
    EXPECT_EQ(image->blend(), 100);
    // PRI 5 is stored as 5 + 20, while the layer keeps the 5 as written.
    EXPECT_EQ(image->stored_priority(), 25);
    EXPECT_EQ(image->layer(), 5);
    EXPECT_EQ(image->shown(), 1);
    EXPECT_EQ(image->display_count(), 1);
    EXPECT_STREQ(image->pos2().name.c_str(), "p.hg3");
    EXPECT_EQ(image->pos2().number, e.pos2_number);
    EXPECT_EQ(image->pos2().set, 1);
    EXPECT_STREQ(image->size2().name.c_str(), "s.hg3");
    EXPECT_EQ(image->size2().number, 2);
    EXPECT_STREQ(image->plane_name(), "view");
    EXPECT_EQ(image->changed(), 1);
    const qnFEScriptObjImage* picture = qn::fe::AsImage(image);
    // A plain CIMAGE is no IMAGE, so the cast must give null exactly where the row names no file.
    // The checks of file and cell below then run only for the other three.
    ASSERT_EQ(picture != nullptr, e.file != nullptr);
    if (picture) {
      EXPECT_STREQ(picture->file_name(), e.file);
      EXPECT_EQ(picture->file_changed(), 1);
      EXPECT_EQ(picture->cell(), 7);
    }
  }
}

TEST_F(FeImageObjects, IdSlotsFillTheCellTable) {
  // The three columns name slots 0, 1 and 31: the 11 under ID.D is read back from slot 1.
  Load({"#DEFINE", "IMAGE pic", "#OBJECT ID.0 ID.D ID.31", "pic 10 11 41"});
  const qnFEScriptObjImage* pic = qn::fe::AsImage(Find("pic"));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->cell_table_in_use(), 1);
  EXPECT_EQ(pic->MapCell(0), 10);
  EXPECT_EQ(pic->MapCell(1), 11);
  EXPECT_EQ(pic->MapCell(31), 41);
  // Slot 2 was never filled. Once the table is in use an empty slot shows cell 0, not its own
  // number.
  EXPECT_EQ(pic->MapCell(2), 0);
}

// One setter call on a fresh CIMAGE, and the flags it leaves.
struct SetterCase {
  const char* what;
  // Takes the image by reference, since the flags are read from the same object after the call.
  std::function<void(qnFEScriptObjCImage&)> call;
  int32_t changed, rebuild, file_changed;
};

// The "same" rows pass the value a fresh image already holds, so they also pin the defaults: scale
// 1, blend 255, white colour, size -1, tone 100. SetColour asks for a rebuild and SetTone marks
// the file as changed even when the value is the same; SetClip raises the changed flag even for an
// all-zero clip. SetPriority leaves these three flags alone because it has a flag of its own.
TEST(FeImageSetters, EachSetterRaisesItsOwnFlags) {
  const SetterCase cases[] = {
      {"same position", [](qnFEScriptObjCImage& o) { o.SetPosition(0.0f, 0.0f); }, 0, 0, 0},
      {"new position", [](qnFEScriptObjCImage& o) { o.SetPosition(1.0f, 0.0f); }, 1, 0, 0},
      {"same scale", [](qnFEScriptObjCImage& o) { o.SetScale(1.0f, 1.0f); }, 0, 0, 0},
      {"new base", [](qnFEScriptObjCImage& o) { o.SetBase(0.0f, 2.0f); }, 1, 0, 0},
      {"new rotation", [](qnFEScriptObjCImage& o) { o.SetRotation(0.5f); }, 1, 0, 0},
      {"same blend", [](qnFEScriptObjCImage& o) { o.SetBlend(255); }, 0, 0, 0},
      {"same colour", [](qnFEScriptObjCImage& o) { o.SetColour(0xFFFFFFFFu); }, 0, 1, 0},
      {"new colour", [](qnFEScriptObjCImage& o) { o.SetColour(0x80FFFFFFu); }, 1, 1, 0},
      {"same size", [](qnFEScriptObjCImage& o) { o.SetSize(-1, -1); }, 0, 0, 0},
      {"new size", [](qnFEScriptObjCImage& o) { o.SetSize(10, 10); }, 1, 1, 0},
      {"same tone", [](qnFEScriptObjCImage& o) { o.SetTone(100, 100, 100); }, 0, 0, 1},
      {"new tone", [](qnFEScriptObjCImage& o) { o.SetTone(50, 100, 100); }, 1, 0, 1},
      {"clip", [](qnFEScriptObjCImage& o) { o.SetClip(0, 0, 0, 0); }, 1, 0, 0},
      {"same plane link", [](qnFEScriptObjCImage& o) { o.SetPlaneLink("", 0); }, 0, 0, 0},
      {"new plane index", [](qnFEScriptObjCImage& o) { o.SetPlaneLink("", 1); }, 1, 0, 0},
      {"priority", [](qnFEScriptObjCImage& o) { o.SetPriority(3); }, 0, 0, 0},
  };
  for (const SetterCase& c : cases) {
    // A new image for each row, as the flags stay up once raised and would carry over into the
    // next row.
    qnFEScriptObjCImage image(nullptr);
    c.call(image);
    EXPECT_EQ(image.changed(), c.changed) << c.what;
    EXPECT_EQ(image.rebuild(), c.rebuild) << c.what;
    EXPECT_EQ(image.file_changed(), c.file_changed) << c.what;
  }
}

// SetSize places the key point at width - 16 and height - 8: 100 by 40 gives 84 and 32. Unlike the
// size flags, this happens on every call, until the key position is marked as fixed.
TEST(FeImageSetters, SizeMovesTheKeyPositionUnlessItIsFixed) {
  qnFEScriptObjCImage image(nullptr);
  image.SetSize(100, 40);
  EXPECT_EQ(image.key_x(), 84);
  EXPECT_EQ(image.key_y(), 32);
  // Moves the key point away from 84, 32, so that the next SetSize shows whether it is computed
  // again.
  image.SetKeyPosition(1, 2);
  // The same size again still moves it.
  image.SetSize(100, 40);
  EXPECT_EQ(image.key_x(), 84);
  image.SetKeyPositionFixed(1);
  // Fixing the key position only stops SetSize from moving it; a direct call still sets it.
  image.SetKeyPosition(1, 2);
  image.SetSize(300, 300);
  EXPECT_EQ(image.key_x(), 1);
  EXPECT_EQ(image.key_y(), 2);
  // At the end of int32 the key position stays there rather than wrapping.
  image.SetKeyPositionFixed(0);
  // INT32_MIN - 16 does not fit in an int32, so the result is held at the lower end.
  image.SetSize(INT32_MIN, INT32_MIN);
  EXPECT_EQ(image.key_x(), INT32_MIN);
}

// The count goes up on a turn from hidden to shown and down on the turn back. Repeats do not
// count: 1, 1 leaves 1, and 1, 0, 1, 0, 0 runs 1, 0, 1, 0, 0 without falling below zero. A value
// such as 2 is shown just like 1, so 1, 2 is no turn.
TEST(FeImageSetters, DisplayCountFollowsTurnsBetweenHiddenAndShown) {
  struct Case {
    std::vector<int32_t> shown;
    int32_t count;
  };
  const Case cases[] = {{{1}, 1}, {{1, 1}, 1}, {{1, 0}, 0}, {{1, 2}, 1}, {{0}, 0}, {{1, 0, 1, 0, 0}, 0}};
  for (const Case& c : cases) {
    qnFEScriptObjCImage image(nullptr);
    for (int32_t shown : c.shown) image.SetShown(shown);
    EXPECT_EQ(image.display_count(), c.count) << c.shown.size();
  }
}

TEST(FeImageSetters, EveryPriorityCallRaisesTheChangedFlag) {
  qnFEScriptObjCImage image(nullptr);
  // Stores 5 + 20 = 25 and keeps the stored value from before the call as the previous one, which
  // is -1 on a fresh image.
  image.SetPriority(5);
  EXPECT_EQ(image.stored_priority(), 25);
  EXPECT_EQ(image.previous_priority(), -1);
  EXPECT_EQ(image.priority_changed(), 1);
  // Without this the flag would still be up from the first call, and the check after the second
  // would prove nothing.
  image.ClearPriorityChanged();
  // p is compared with the stored p + 20, so the same priority again still
  // counts as a change.
  image.SetPriority(5);
  EXPECT_EQ(image.priority_changed(), 1);
  EXPECT_EQ(image.previous_priority(), 25);
  image.ClearPriorityChanged();
  // The comparison is 25 against the stored 25, so the call is passed over. Had it been taken, 45
  // would have been stored.
  image.SetPriority(25);  // equal to the stored value: no change
  EXPECT_EQ(image.priority_changed(), 0);
  // Adding 20 would overflow here, so the stored value is held at INT32_MAX.
  image.SetPriority(INT32_MAX);
  EXPECT_EQ(image.stored_priority(), INT32_MAX);
}

// TakeClip returns 1 only when a clip was set since the last take, and taking it clears that
// state. With no clip set it returns 0 and hands out the picture's rectangle, which is empty
// before there is a picture.
TEST(FeImageSetters, TakeClipFallsBackToThePictureRectangle) {
  qnFEScriptObjCImage image(nullptr);
  qnFERect clip;
  EXPECT_EQ(image.TakeClip(&clip), 0);
  EXPECT_TRUE(clip.empty());
  image.SetPicture(true, {0, 0, 64, 48});
  EXPECT_EQ(image.TakeClip(&clip), 0);
  EXPECT_EQ(clip, (qnFERect{0, 0, 64, 48}));
  // SetClip takes a corner and a size, while the rectangle holds edges: 5 + 10 = 15 on the right
  // and 6 + 20 = 26 at the bottom.
  image.SetClip(5, 6, 10, 20);
  EXPECT_EQ(image.TakeClip(&clip), 1);
  EXPECT_EQ(clip, (qnFERect{5, 6, 15, 26}));
  EXPECT_EQ(image.TakeClip(&clip), 0);
  // The right edge would be INT32_MAX - 1 + 10, which does not fit, so it stops at INT32_MAX.
  image.SetClip(INT32_MAX - 1, 0, 10, 10);
  image.TakeClip(&clip);
  EXPECT_EQ(clip.right, INT32_MAX);
}

// The first SetCell on a new image counts as a change even for cell 0, as no picture has been made
// for it yet. After that, only a different cell raises the file flag.
TEST(FeImageCells, ANewImageMakesItsFirstCellAndRepeatsAreIgnored) {
  qnFEScriptObjImage image(nullptr);
  image.SetCell(0);
  EXPECT_EQ(image.file_changed(), 1);
  // Lowers the flag so that the repeated SetCell(0) can be seen to leave it down.
  image.SetFileChanged(0);
  image.SetCell(0);
  EXPECT_EQ(image.file_changed(), 0);
  image.SetCell(3);
  EXPECT_EQ(image.file_changed(), 1);
  EXPECT_EQ(image.cell(), 3);
  // Without the table every cell shows as itself, -1 included (the task's
  // loaded picture).
  EXPECT_EQ(image.MapCell(40), 40);
  EXPECT_EQ(image.MapCell(-1), -1);
}

TEST(FeImageCells, TheCellTableMapsOnlyItsOwnSlots) {
  qnFEScriptObjImage image(nullptr);
  // A file name that fills its field lies just before the table: a slot
  // below 0 would read or write it.
  const std::string long_name(255, 'A');
  ASSERT_TRUE(image.SetFileName(long_name.c_str()));
  // A slot outside 0 to 31 is dropped whole: nothing is written, and the table is not put in use
  // either.
  image.SetCellTableEntry(-1, 0x42424242);
  image.SetCellTableEntry(32, 9);
  EXPECT_EQ(image.cell_table_in_use(), 0);
  EXPECT_EQ(image.file_name(), long_name);

  // The first entry inside the table puts it in use, and from then on MapCell goes through the
  // slots.
  image.SetCellTableEntry(2, 77);
  EXPECT_EQ(image.cell_table_in_use(), 1);
  EXPECT_EQ(image.cell_forced(), 1);
  struct Case {
    int32_t n;
    int32_t shown;
  };
  // Slot 2 gives its entry, empty slots give 0, and so does a number outside the 32 slots. Without
  // the table, 40 and -1 would have come back unchanged.
  const Case cases[] = {{2, 77}, {0, 0}, {31, 0}, {32, 0}, {40, 0}, {-1, 0}, {-5, 0}, {INT32_MIN, 0}};
  for (const Case& c : cases) EXPECT_EQ(image.MapCell(c.n), c.shown) << c.n;
  // With the table in use a cell of 32 or more is refused and the current one stays.
  image.SetCell(40);
  EXPECT_EQ(image.cell(), 0);
  image.SetCell(2);
  EXPECT_EQ(image.cell(), 2);
}

TEST(FeImageRequests, CopyAndReferenceShareTheirTaking) {
  qnFEScriptObjImage image(nullptr);
  // The arguments after the name are the source's index and then x, y, width and height, so the
  // rectangle's width is 4.
  image.RequestCopy("src", 1, 2, 3, 4, 5);
  image.RequestReference("other", 2);
  image.SetFileChanged(1);
  EXPECT_EQ(image.copy_rect().width, 4);
  // Taking the copy also drops the reference still waiting and lowers the file flag. The earlier
  // TakeReference therefore finds nothing, and a reference must be requested again to be taken.
  EXPECT_EQ(image.TakeCopy(), 1);
  EXPECT_EQ(image.reference_pending(), 0);
  EXPECT_EQ(image.file_changed(), 0);
  EXPECT_EQ(image.TakeReference(), 0);
  image.RequestReference("other", 2);
  EXPECT_EQ(image.TakeReference(), 1);
  EXPECT_STREQ(image.reference_source().name.c_str(), "other");
}

// A new buffer starts with one holder, the test. The image adds itself as a second holder and lets
// go both when another picture replaces the buffer and when the image is destroyed.
TEST(FeImageRequests, TheLoadedPictureIsHeldUntilReplaced) {
  qnSharedBufferRef* first = qnSharedBufferRef::New();
  qnSharedBufferRef* second = qnSharedBufferRef::New();
  {
    // Lives in its own block so that its destructor has run before the last count is checked.
    qnFEScriptObjImage image(nullptr);
    image.SetLoadedPicture(first);
    EXPECT_EQ(first->holder_count, 2u);
    image.SetLoadedPicture(second);
    EXPECT_EQ(first->holder_count, 1u);
    EXPECT_EQ(second->holder_count, 2u);
  }
  EXPECT_EQ(second->holder_count, 1u);
  qnSharedBufferRef::Delete(first);
  qnSharedBufferRef::Delete(second);
}

// An object's own part is position + origin - base, cut to a whole number; the parts of its IMAGE
// parents are then added. For outer that is 100 + 5 - 1 = 104 and 200 + 6 - 2 = 204. inner adds 10
// and 20, cut from 10.5 and 20.9, and leaf adds 1 and 1.
TEST(FeImagePositions, AbsolutePositionsAddUpImageParentsOnly) {
  qnFEScriptObjTable table;
  table.Create("outer", kFEObjImage, 1, table.root());
  auto* outer = qn::fe::AsImage(table.Find("outer", 0));
  table.Create("inner", kFEObjImage, 1, outer);
  auto* inner = qn::fe::AsImage(table.Find("inner", 0));
  table.Create("leaf", kFEObjCImage, 1, inner);
  auto* leaf = qn::fe::AsCImage(table.Find("leaf", 0));
  table.Create("rect", kFEObjCImage, 1, table.root());
  table.Create("under_rect", kFEObjImage, 1, table.Find("rect", 0));
  table.Create("plane", kFEObjPlane, 1, table.root());
  table.Create("under_plane", kFEObjImage, 1, table.Find("plane", 0));
  table.Create("button", kFEObjButton, 1, table.root());
  table.Create("under_button", kFEObjImage, 1, table.Find("button", 0));
  ASSERT_TRUE(outer && inner && leaf);

  outer->SetPosition(100.0f, 200.0f);
  outer->SetOrigin(5.0f, 6.0f);
  outer->SetBase(1.0f, 2.0f);
  inner->SetPosition(10.5f, 20.9f);
  leaf->SetPosition(1.0f, 1.0f);
  qn::fe::AsCImage(table.Find("rect", 0))->SetPosition(1000.0f, 1000.0f);
  qn::fe::AsCPlane(table.Find("plane", 0))->SetPosition({1000.0f, 1000.0f, 0.0f, 1.0f});
  qn::fe::AsCImage(table.Find("button", 0))->SetPosition(1000.0f, 1000.0f);
  struct Case {
    const char* name;
    int32_t x, y;
  };
  const Case cases[] = {
      {"outer", 104, 204},
      // Each object's own part is truncated before the sum.
      {"inner", 114, 224},
      {"leaf", 115, 225},
      // CIMAGE, PLANE and BUTTON parents add nothing.
      {"under_rect", 0, 0},
      {"under_plane", 0, 0},
      {"under_button", 0, 0},
  };
  for (const Case& c : cases) {
    int32_t x = -1;
    int32_t y = -1;
    qn::fe::AsCImage(table.Find(c.name, 0))->GetAbsolutePosition(&x, &y);
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(y, c.y) << c.name;
  }
  // Far positions are held at the ends of int32, also after the sum.
  outer->SetPosition(3.0e9f, -3.0e9f);
  // 2.0e9 fits in an int32 by itself, so here it is the sum with outer's held part that must be
  // held again.
  inner->SetPosition(2.0e9f, -2.0e9f);
  int32_t x = 0;
  int32_t y = 0;
  inner->GetAbsolutePosition(&x, &y);
  EXPECT_EQ(x, INT32_MAX);
  EXPECT_EQ(y, INT32_MIN);
}

TEST_F(FeImageObjects, MotionsStartFromTheImageAndMoveItThroughItsSetters) {
  // One frame: position x 7, base z 3 (priority 3), alpha 0x40, rotation z
  // 0.5, then the motion ends.
  AddMotion("fly",
            "set H24.f f:7.0\nset H20.f f:3.0\nset H112 0x40000000\nset H124.f f:0.5\n"
            "set H100.f f:2.0\nset H104.f f:3.0\nnative 38 0");
  Load({"#DEFINE", "IMAGE pic", "#OBJECT POS PRI BLEND", "pic 4,5 9 200"});
  // PRI 9 is stored as 29. The base state below gives back the 9, while the channel state gives
  // the 29.
  auto* pic = qn::fe::AsImage(Find("pic"));
  ASSERT_NE(pic, nullptr);
  // Copies the image's current values into the base state that its motions start from; the blend
  // goes into the top byte of the colour.
  pic->WriteMotionState();
  const qnMotionState& base = pic->motions().base_state();
  EXPECT_EQ(base.position[0], 4.0f);
  EXPECT_EQ(base.position[1], 5.0f);
  EXPECT_EQ(base.base[2], 9.0f);  // the PRI value: stored priority - 20
  EXPECT_EQ(base.colour, 200u << 24);
  EXPECT_EQ(base.scale[2], 1.0f);
  const qnFEChannelState channels = pic->ChannelState();
  EXPECT_EQ(channels.base[2], 29.0f);  // channels read the stored priority
  EXPECT_EQ(channels.colour, 0xFFFFFFFFu);

  // Loading the script raised both flags. They are lowered here so that the checks at the end see
  // only what the motion's setters raise.
  pic->SetChanged(0);
  pic->ClearPriorityChanged();
  ASSERT_EQ(pic->StartMotion("mot/fly.mot", nullptr, 0, 0), 1);
  // The motion is advanced through the root, which passes the frame on to the objects below it.
  EXPECT_EQ(context_.objects().root()->AdvanceMotion(1), 0);
  EXPECT_EQ(pic->position_x(), 7.0f);
  EXPECT_EQ(pic->blend(), 0x40);
  EXPECT_EQ(pic->rotation(), 0.5f);
  EXPECT_EQ(pic->scale_x(), 2.0f);
  EXPECT_EQ(pic->scale_y(), 3.0f);
  // The motion's base z of 3 goes through SetPriority, which adds 20 and raises the priority flag.
  EXPECT_EQ(pic->stored_priority(), 23);
  EXPECT_EQ(pic->priority_changed(), 1);
  EXPECT_EQ(pic->changed(), 1);
  // The motion has ended within its single frame, yet the values it set stay on the image.
  EXPECT_EQ(pic->IsMotionActive(), 0);
}

// Though each object is moved to 5, 5, its channels read position 0 and colour 0, unlike those of
// an IMAGE, which follow its own state.
TEST(FeImageFamily, ThePanelsAndTablesReadTheirChannelsAsStillObjects) {
  qnFEScriptObjTable table;
  for (const int32_t type : {kFEObjPanel, kFEObjBgTable, kFEObjChTable2}) {
    const std::string name = "o" + std::to_string(type);
    table.Create(name.c_str(), type, 1, table.root());
    auto* image = qn::fe::AsCImage(table.Find(name.c_str(), 0));
    ASSERT_NE(image, nullptr) << type;
    image->SetPosition(5.0f, 5.0f);
    EXPECT_EQ(image->ChannelState().position[0], 0.0f) << type;
    EXPECT_EQ(image->ChannelState().colour, 0u) << type;
  }
  // The casts answer null for an object outside the image family, as the root is, and for a null
  // pointer.
  EXPECT_EQ(qn::fe::AsCImage(table.root()), nullptr);
  EXPECT_EQ(qn::fe::AsImage(static_cast<qnFEScriptObjBase*>(nullptr)), nullptr);
}

}  // namespace
