// Object commands on image objects: cells and cell tables, files, pictures
// taken from other objects, animations, plane links and tones; and the
// layout commands: sizes, positions read back, visibility, clips and the key
// point.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/uiscript/fe_object_commands_fixture.h"
#include "uiscript/fe_control_objects.h"
#include "uiscript/fe_image_objects.h"
#include "uiscript/fe_object_types.h"
#include "uiscript/fe_plane_objects.h"
#include "uiscript/fe_sound_objects.h"

namespace {

using qvrtest::FeObjectCommands;

class FeImageCommands : public FeObjectCommands {
 protected:
  void SetUp() override {
    FeObjectCommands::SetUp();
    Load({"#DEFINE", "CIMAGE rect", "IMAGE pic", "IMAGE pics[3]", "BUTTON btn", "PANEL pan", "SAVEPANEL spn",
          "BGTABLE bgt", "PLANE pln", "CPLANE cpl", "SOUND snd", "SNDTABLE tbl", "SCROLL scr", "SLIDER sld"});
  }
  qnFEScriptObjImage* Image(const char* name, int32_t index = 0) { return qn::fe::AsImage(Find(name, index)); }
  qnFEScriptObjCImage* CImage(const char* name) { return qn::fe::AsCImage(Find(name)); }
};

struct ImageStoreCase {
  const char* line;
  int32_t variable;
  int32_t expected;
};

TEST_F(FeImageCommands, GetIdStoresTheCellTheEntryOrZero) {
  Image("pic")->SetCell(3);
  auto* table = qn::fe::AsSndTable(Find("tbl"));
  ASSERT_TRUE(table->SetTableSize(4));
  for (int32_t e = 0; e < 4; ++e) table->SetEntry(e, "e", 1);
  table->SelectPosition(2);
  const ImageStoreCase cases[] = {
      {"pic getid 1", 1, 3}, {"rect getid 2", 2, 0},  // a CIMAGE has no cell
      {"tbl getid 3", 3, 2}, {"snd getid 4", 4, 0},  {"pln getid 5", 5, 0},
  };
  for (const ImageStoreCase& c : cases) {
    SetVar(c.variable, 99);
    Run(c.line);
    EXPECT_EQ(Var(c.variable), c.expected) << c.line;
  }
  // A variable outside the array is no store, and no fault.
  EXPECT_EQ(Run("pic getid -3"), 0);
  EXPECT_EQ(Run("pic getid 100000"), 0);
}

TEST_F(FeImageCommands, SetIdSelectsCellsAndSoundTablePositions) {
  Run("pic setid 12");
  EXPECT_EQ(Image("pic")->cell(), 12);
  // With the cell table in use a cell past its 32 slots is ignored, and a
  // negative one reads no slot.
  Run("btn settbl 0 7");
  Run("btn setid 40");
  EXPECT_EQ(Image("btn")->cell(), 0);
  Run("btn setid -2");
  EXPECT_EQ(Image("btn")->cell(), -2);
  EXPECT_EQ(Image("btn")->MapCell(Image("btn")->cell()), 0);
  // A CIMAGE has no cell to set.
  Run("rect setid 5");
  EXPECT_EQ(CImage("rect")->file_changed(), 0);

  auto* table = qn::fe::AsSndTable(Find("tbl"));
  ASSERT_TRUE(table->SetTableSize(3));
  for (int32_t e = 0; e < 3; ++e) table->SetEntry(e, ("t" + std::to_string(e)).c_str(), 1);
  Run("tbl setid 1");
  EXPECT_EQ(table->position(), 1);
  EXPECT_STREQ(table->file_name(), "t1");
}

TEST_F(FeImageCommands, SetTblFillsSlotsInsideTheTableOnly) {
  struct Case {
    const char* line;
    int32_t slot;
    int32_t value;
    int32_t in_use;
  };
  const Case cases[] = {
      {"settbl 31 5", 31, 5, 1}, {"settbl 0 9", 0, 9, 1},           {"settbl 32 5", 32, 0, 0},
      {"settbl -1 5", -1, 0, 0}, {"settbl 2147483647 5", 31, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(context_.DefineObjects("fresh", kFEObjImage, 1, context_.objects().root()));
    Run(std::string("fresh ") + c.line);
    const qnFEScriptObjImage* image = Image("fresh");
    EXPECT_EQ(image->cell_table(c.slot), c.value) << c.line;
    EXPECT_EQ(image->cell_table_in_use(), c.in_use) << c.line;
    context_.RemoveObjects("fresh", -1);
  }
}

TEST_F(FeImageCommands, LoadSetsFileAndCellOfPicturesAndTheFileOfASound) {
  Run("pic load bg01 4");
  EXPECT_STREQ(Image("pic")->file_name(), "bg01");
  EXPECT_EQ(Image("pic")->cell(), 4);
  EXPECT_EQ(Image("pic")->file_changed(), 1);
  Run("pan load layout");
  EXPECT_STREQ(Image("pan")->file_name(), "layout");
  EXPECT_EQ(Image("pan")->rebuild(), 1);  // a panel's new file rebuilds it
  Run("snd load click");
  EXPECT_STREQ(qn::fe::AsSound(Find("snd"))->file_name(), "click");
  // A SNDTABLE takes its files from its entries.
  Run("tbl load click");
  EXPECT_STREQ(qn::fe::AsSound(Find("tbl"))->file_name(), "");
  // Without arguments: an empty name and cell 0.
  Run("pic load");
  EXPECT_STREQ(Image("pic")->file_name(), "");
  EXPECT_EQ(Image("pic")->cell(), 0);
}

TEST_F(FeImageCommands, CopyAndRefRecordTheirSource) {
  // A reference is required.
  Run("pic copy");
  EXPECT_EQ(Image("pic")->copy_pending(), 0);
  // A reference to every element of an array means its first.
  Run("pic copy pics 1 2 3 4");
  const qnFEScriptObjImage* pic = Image("pic");
  EXPECT_EQ(pic->copy_pending(), 1);
  EXPECT_STREQ(pic->copy_source().name.c_str(), "pics");
  EXPECT_EQ(pic->copy_source().index, 0);
  EXPECT_EQ(pic->copy_rect().x, 1);
  EXPECT_EQ(pic->copy_rect().height, 4);
  Run("btn ref pics[2]");
  EXPECT_EQ(Image("btn")->reference_pending(), 1);
  EXPECT_EQ(Image("btn")->reference_source().index, 2);
  // An unclosed reference is no reference.
  Run("pan ref pics[2");
  EXPECT_EQ(Image("pan")->reference_pending(), 0);
}

TEST_F(FeImageCommands, AnimationsOfImagesAndButtons) {
  Run("pic setanm walk");
  EXPECT_STREQ(Image("pic")->animation_file(), "walk");
  Run("pic anm");
  EXPECT_EQ(Image("pic")->animation_on(), 1);
  for (const char* off : {"pic anm STOP", "pic anm stop", "pic anm Stop"}) {
    Run("pic anm on");
    Run(off);
    EXPECT_EQ(Image("pic")->animation_on(), 0) << off;
  }
  Run("btn anm go");
  EXPECT_EQ(Image("btn")->animation_on(), 1);
  // Panels are pictures but take no animation.
  Run("pan setanm walk");
  Run("pan anm");
  EXPECT_STREQ(Image("pan")->animation_file(), "");
  EXPECT_EQ(Image("pan")->animation_on(), 0);
}

TEST_F(FeImageCommands, PlaneLinkToneAndCoordinateMode) {
  Run("rect pl pln");
  EXPECT_STREQ(CImage("rect")->plane_name(), "pln");
  EXPECT_EQ(CImage("rect")->plane_index(), 0);
  Run("rect pl");  // a reference is required
  EXPECT_STREQ(CImage("rect")->plane_name(), "pln");
  Run("pic tone 50");
  EXPECT_EQ(CImage("pic")->tone_red(), 50);
  EXPECT_EQ(CImage("pic")->tone_green(), 100);
  EXPECT_EQ(CImage("pic")->tone_blue(), 100);
  EXPECT_EQ(CImage("pic")->file_changed(), 1);
  Run("bgt coordmode 1");
  EXPECT_EQ(CImage("bgt")->coordinate_mode(), 1);
}

// An array whose element 0 is a SOUND and the rest images: pl and size end
// their walk at the first element they do not handle.
TEST_F(FeImageCommands, SizeAndPlOnASoundFirstArrayChangeNothing) {
  context_.RemoveObjects("pics", 0);
  ASSERT_TRUE(context_.DefineObjects("pics", kFEObjSound, 1, context_.objects().root()));
  ASSERT_EQ(context_.objects().CountOf("pics"), 3);
  Run("pics size 40 20");
  Run("pics pl pln");
  ASSERT_EQ(Find("pics", 0)->type(), kFEObjSound);
  for (int32_t e = 1; e < 3; ++e) {
    const qnFEScriptObjCImage* image = qn::fe::AsCImage(Find("pics", e));
    EXPECT_EQ(image->width(), -1) << e;
    EXPECT_STREQ(image->plane_name(), "") << e;
  }
  // An image-first array is walked whole.
  context_.RemoveObjects("pics", 0);
  ASSERT_TRUE(context_.DefineObjects("pics", kFEObjImage, 1, context_.objects().root()));
  Run("pics size 40 20");
  for (int32_t e = 0; e < 3; ++e) EXPECT_EQ(qn::fe::AsCImage(Find("pics", e))->width(), 40) << e;
}

TEST_F(FeImageCommands, SizeOfImagesAndPlanes) {
  Run("btn size 40 20");
  EXPECT_EQ(CImage("btn")->width(), 40);
  EXPECT_EQ(CImage("btn")->height(), 20);
  EXPECT_EQ(CImage("btn")->rebuild(), 1);
  EXPECT_EQ(CImage("btn")->key_x(), 24);
  EXPECT_EQ(CImage("btn")->key_y(), 12);
  Run("pln size 320 240");
  EXPECT_EQ(qn::fe::AsCPlane(Find("pln"))->width(), 320);
  EXPECT_EQ(qn::fe::AsCPlane(Find("pln"))->rebuild(), 1);
  // Table objects are images but keep the size of their picture.
  Run("bgt size 40 20");
  EXPECT_EQ(CImage("bgt")->width(), -1);
}

struct LayoutTripleCase {
  const char* command;
  const char* object;
  std::vector<int32_t> expected;  // empty: nothing stored
};

TEST_F(FeImageCommands, GetSizeGetPosAndGetPos2ByType) {
  Run("btn size 40 20");
  CImage("btn")->SetPosition(10.7f, -20.2f);
  CImage("btn")->SetBase(2.0f, 3.0f);
  auto* plane = qn::fe::AsCPlane(Find("pln"));
  plane->SetPlaneSize(320, 240);
  plane->SetPosition({1.9f, 2.5f, -3.5f, 1.0f});
  qn::fe::AsScroll(Find("scr"))->SetValue(17);
  qn::fe::AsSlider(Find("sld"))->SetValue(23);
  const LayoutTripleCase cases[] = {
      {"getsize", "btn", {40, 20, 0}}, {"getsize", "pln", {320, 240, 0}},
      {"getsize", "scr", {17, 0, 0}},  {"getsize", "snd", {}},
      {"getpos", "btn", {10, -20, 0}}, {"getpos", "pln", {1, 2, -3}},
      {"getpos", "sld", {23, 0, 0}},   {"getpos", "tbl", {}},
      {"getpos2", "btn", {8, -23, 0}}, {"getpos2", "pln", {1, 2, -3}},
      {"getpos2", "scr", {}},
  };
  for (const LayoutTripleCase& c : cases) {
    for (int32_t v = 1; v <= 3; ++v) SetVar(v, 99);
    qn::fe::AsScroll(Find("scr"))->SetValue(17);
    qn::fe::AsSlider(Find("sld"))->SetValue(23);
    Run(std::string(c.object) + " " + c.command + " 1 2 3");
    const std::vector<int32_t> got{Var(1), Var(2), Var(3)};
    const std::vector<int32_t> untouched(3, 99);
    EXPECT_EQ(got, c.expected.empty() ? untouched : c.expected) << c.object << " " << c.command;
  }
  // Reading a control's value takes its changed flag.
  Run("scr getpos 1");
  EXPECT_EQ(qn::fe::AsScroll(Find("scr"))->value_changed(), 0);
  // Each variable is optional.
  SetVar(2, 99);
  Run("btn getsize 1");
  EXPECT_EQ(Var(1), 40);
  EXPECT_EQ(Var(2), 99);
}

TEST_F(FeImageCommands, DispShowsByDefaultAndEvaluatesForEachElement) {
  Run("pic disp");
  EXPECT_EQ(CImage("pic")->shown(), 1);
  EXPECT_EQ(CImage("pic")->display_count(), 1);
  Run("pic disp 0");
  EXPECT_EQ(CImage("pic")->shown(), 0);
  Run("pic disp 7");
  EXPECT_EQ(CImage("pic")->shown(), 1);
  Run("pln disp");
  EXPECT_EQ(qn::fe::AsCPlane(Find("pln"))->shown(), 1);
  Run("scr disp");
  EXPECT_EQ(qn::fe::AsScroll(Find("scr"))->shown(), 1);
  // Evaluated again for each element: three elements count three times.
  SetVar(9, 0);
  Run("pics disp $9=$9+1");
  EXPECT_EQ(Var(9), 3);
  // Sounds are passed over without evaluating.
  Run("snd disp $9=$9+1");
  EXPECT_EQ(Var(9), 3);
}

TEST_F(FeImageCommands, ClipNeedsAllFourValuesAndHoldsItsFarEdge) {
  Run("pic clip 1 2 3");
  EXPECT_EQ(CImage("pic")->clip_changed(), 0);
  Run("pic clip 1 2 3 4");
  EXPECT_EQ(CImage("pic")->clip(), (qnFERect{1, 2, 4, 6}));
  EXPECT_EQ(CImage("pic")->clip_changed(), 1);
  Run("rect clip 2147483647 -5 10 -2147483648");
  EXPECT_EQ(CImage("rect")->clip(), (qnFERect{INT_MAX, -5, INT_MAX, INT_MIN}));
  // Not a sized image type.
  Run("bgt clip 1 2 3 4");
  EXPECT_EQ(CImage("bgt")->clip_changed(), 0);
}

TEST_F(FeImageCommands, KeyposZeroMovesTheKeyPointEachTime) {
  Run("btn size 40 20");  // key point (24, 12)
  Run("btn keypos 0");
  EXPECT_EQ(CImage("btn")->key_x(), 48);
  EXPECT_EQ(CImage("btn")->key_y(), 24);
  Run("btn keypos 0");
  EXPECT_EQ(CImage("btn")->key_x(), 72);
  EXPECT_EQ(CImage("btn")->key_y(), 36);
  // Smaller objects move by less: above 16 by width - 8, else half.
  Run("pic size 20 10");  // key point (4, 2)
  Run("pic keypos 0");
  EXPECT_EQ(CImage("pic")->key_x(), 16);
  EXPECT_EQ(CImage("pic")->key_y(), 7);
  // Fixed: the point as given, and a new size leaves it.
  Run("btn keypos 1 5 6");
  Run("btn size 100 100");
  EXPECT_EQ(CImage("btn")->key_x(), 5);
  EXPECT_EQ(CImage("btn")->key_y(), 6);
  EXPECT_EQ(CImage("btn")->key_fixed(), 1);
}

}  // namespace
