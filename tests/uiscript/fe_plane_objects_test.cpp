// Plane objects: their #OBJECT set-up, the change flags of their setters,
// placement through chains of PLANE parents, and how motions move them.
#include <gtest/gtest.h>

#include "script/script_object_set.h"
#include "tests/uiscript/fe_objects_fixture.h"
#include "uiscript/fe_object_table.h"
#include "uiscript/fe_plane_objects.h"

namespace {

using qvrtest::FeObjectScript;

// Used by the tests that load a script; the setter and placement tests below build their objects
// by hand and need no fixture.
class FePlaneObjects : public FeObjectScript {};

TEST_F(FePlaneObjects, ObjectLinesSetThePlaneFields) {
  // The second #OBJECT line replaces the column list, so "bare 1" sets DISP alone and leaves the
  // other fields of that plane at their defaults. The cp line stops before BLEND, which leaves its
  // colour as COLOR gave it.
  Load({"#DEFINE", "PLANE pl", "CPLANE cp", "PLANE bare", "#OBJECT POS BASE SIZE VRAM PRI DISP COLOR BLEND",
        "pl 1,2 3,4,5 320,240 16,32 7 1 0x00FF0000 128", "cp 1,2,3 3 320,240 16,32 7 0 0x00FF0000", "#OBJECT DISP",
        "bare 1"});
  EXPECT_TRUE(errors_.lines.empty());
  const qnFEScriptObjPlane* pl = qn::fe::AsPlane(Find("pl"));
  const qnFEScriptObjCPlane* cp = qn::fe::AsCPlane(Find("cp"));
  ASSERT_TRUE(pl && cp);
  EXPECT_EQ(pl->position(), (qnFEVector4{1, 2, 0, 1}));  // z and w keep theirs
  EXPECT_EQ(pl->base_point(), (qnFEVector4{3, 4, 5, 0}));
  EXPECT_EQ(pl->width(), 320);
  EXPECT_EQ(pl->height(), 240);
  // SIZE raises the rebuild flag; bare, which has no SIZE column, still reads 0 below.
  EXPECT_EQ(pl->rebuild(), 1);
  // Setting VRAM leaves w at 0, while an untouched view offset reads (0, 0, 0, 1), as bare shows.
  EXPECT_EQ(pl->view_offset(), (qnFEVector4{16, 32, 0, 0}));
  EXPECT_EQ(pl->priority(), 7);  // no offset, unlike images
  EXPECT_EQ(pl->shown(), 1);
  // BLEND after COLOR in one line: the opacity is BLEND's.
  EXPECT_EQ(pl->colour(), 0x80FF0000u);
  EXPECT_EQ(pl->changed(), 1);

  EXPECT_EQ(cp->position(), (qnFEVector4{1, 2, 3, 1}));
  // A single BASE value fills x and leaves the rest at 0.
  EXPECT_EQ(cp->base_point(), (qnFEVector4{3, 0, 0, 0}));
  // With no BLEND the top byte stays the 0x00 written in COLOR; on pl, BLEND's 128 made it 0x80.
  EXPECT_EQ(cp->colour(), 0x00FF0000u);
  EXPECT_EQ(cp->shown(), 0);

  // A PLANE without VRAM shows its surface from (0, 0).
  const qnFEScriptObjPlane* bare = qn::fe::AsPlane(Find("bare"));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->view_offset(), (qnFEVector4{0, 0, 0, 1}));
  EXPECT_EQ(bare->width(), 800);
  EXPECT_EQ(bare->height(), 600);
  EXPECT_EQ(bare->priority(), 5000);
  EXPECT_EQ(bare->rebuild(), 0);
}

TEST(FePlaneSetters, VectorsAndTheMatrixChangeOnlyWhenTheyDiffer) {
  qnFEScriptObjPlane plane(nullptr);
  // A new plane already holds the values passed in these five calls, so none of them may raise the
  // changed flag.
  plane.SetPosition({0, 0, 0, 1});
  plane.SetScale({1, 1, 1, 1});
  plane.SetMatrix(qn::fe::IdentityMatrix());
  plane.SetShown(0);
  plane.SetViewOffset({0, 0, 0, 1});
  EXPECT_EQ(plane.changed(), 0);
  plane.SetRotation({0, 0, 0, 0});  // w alone differs
  EXPECT_EQ(plane.changed(), 1);
  // The flag stays up until it is cleared by hand, so each check needs this reset to show the
  // effect of its own setter.
  plane.SetChanged(0);
  qnFEMatrix4 matrix = qn::fe::IdentityMatrix();
  matrix[12] = 5.0f;
  plane.SetMatrix(matrix);
  EXPECT_EQ(plane.changed(), 1);
  plane.SetChanged(0);
  // Priority and colour mark the plane changed whatever they were.
  plane.SetPriority(5000);
  // 5000 is the default priority, so the flag rises here although the value is the same.
  EXPECT_EQ(plane.changed(), 1);
  plane.SetChanged(0);
  plane.SetPlaneSize(800, 600);
  // A size goes to the rebuild flag and leaves changed alone, even when it equals the 800 x 600
  // default.
  EXPECT_EQ(plane.rebuild(), 1);
  EXPECT_EQ(plane.changed(), 0);
}

// Builds two chains, outer > inner > leaf and flat > under_flat. Only flat is a CPLANE with a
// child, so the difference between the chains shows what kind of parent counts for placement.
TEST(FePlanePlacement, OnlyPlaneParentsPlaceAPlane) {
  qnFEScriptObjTable table;
  table.Create("outer", kFEObjPlane, 1, table.root());
  auto* outer = qn::fe::AsPlane(table.Find("outer", 0));
  table.Create("inner", kFEObjPlane, 1, outer);
  auto* inner = qn::fe::AsPlane(table.Find("inner", 0));
  table.Create("leaf", kFEObjCPlane, 1, inner);
  auto* leaf = qn::fe::AsCPlane(table.Find("leaf", 0));
  table.Create("flat", kFEObjCPlane, 1, table.root());
  auto* flat = qn::fe::AsCPlane(table.Find("flat", 0));
  table.Create("under_flat", kFEObjPlane, 1, flat);
  // AsCPlane accepts a PLANE object as well; under_flat was created as kFEObjPlane.
  auto* under_flat = qn::fe::AsCPlane(table.Find("under_flat", 0));
  ASSERT_TRUE(outer && inner && leaf && flat && under_flat);

  outer->SetPosition({100, 200, 1, 1});
  outer->SetScale({2, 3, 4, 7});
  outer->SetRotation({0.1f, 0.2f, 0.3f, 1});
  inner->SetPosition({10, 20, 2, 1});
  inner->SetScale({5, 1, 1, 9});
  leaf->SetPosition({1, 2, 3, 1});
  leaf->SetScale({1, 1, 2, 1});
  flat->SetPosition({500, 500, 500, 1});
  flat->SetScale({9, 9, 9, 9});
  under_flat->SetPosition({1, 1, 1, 1});

  // Positions add up along the chain, w included: 100+10+1, 200+20+2, 1+2+3 and 1+1+1. The
  // parents' scales do not stretch a child's offset.
  EXPECT_EQ(leaf->GetWorldPosition(), (qnFEVector4{111, 222, 6, 3}));
  // Scales multiply per axis, 2*5*1, 3*1*1 and 4*1*2, while w is given as 0 whatever the planes
  // hold.
  EXPECT_EQ(leaf->GetWorldScale(), (qnFEVector4{10, 3, 8, 0}));
  EXPECT_EQ(outer->GetWorldScale(), (qnFEVector4{2, 3, 4, 0}));
  // Rotations add like positions. Inner and leaf keep their default (0, 0, 0, 1), so x stays 0.1
  // and the three w values sum to 3.
  const qnFEVector4 rotation = leaf->GetWorldRotation();
  EXPECT_FLOAT_EQ(rotation[0], 0.1f);
  EXPECT_FLOAT_EQ(rotation[3], 3.0f);
  // A CPLANE parent places nothing: the plane under it is placed absolutely.
  EXPECT_EQ(under_flat->GetWorldPosition(), (qnFEVector4{1, 1, 1, 1}));
  // The scale of 9 on flat is left out, just as its position of 500 is.
  EXPECT_EQ(under_flat->GetWorldScale(), (qnFEVector4{1, 1, 1, 0}));
  EXPECT_EQ(under_flat->GetParentMatrix(), qn::fe::IdentityMatrix());

  // The outermost PLANE's matrix applies first (row vectors).
  qnFEMatrix4 translate = qn::fe::IdentityMatrix();
  translate[12] = 10.0f;  // x + 10
  qnFEMatrix4 scale = qn::fe::IdentityMatrix();
  scale[0] = 2.0f;  // x * 2
  outer->SetMatrix(translate);
  inner->SetMatrix(scale);
  const qnFEMatrix4 parent = leaf->GetParentMatrix();
  // (0, 0, 0, 1) moved by 10 and then doubled: 20.
  EXPECT_EQ(parent[12], 20.0f);
  EXPECT_EQ(parent[0], 2.0f);
  // A plane's own matrix is not part of its parent matrix: the scale set on inner is absent here.
  EXPECT_EQ(inner->GetParentMatrix(), translate);
  EXPECT_EQ(outer->GetParentMatrix(), qn::fe::IdentityMatrix());
}

TEST_F(FePlaneObjects, MotionsStartFromThePlaneAndLeaveTheirWComponentsZero) {
  // As the checks below show, H20 lands in the base point's z, H24 in the position's x, H36 in the
  // first matrix element and H112 in the colour.
  AddMotion("swing", "set H20.f f:42.0\nset H24.f f:7.0\nset H36.f f:3.0\nset H112 0x11223344\nnative 38 0");
  Load({"#DEFINE", "PLANE pl", "#OBJECT POS PRI COLOR", "pl 4,5,6 9 0x55667788"});
  auto* pl = qn::fe::AsPlane(Find("pl"));
  ASSERT_NE(pl, nullptr);
  pl->SetViewOffset({1, 2, 3, 1});
  pl->WriteMotionState();
  const qnMotionState& base = pl->motions().base_state();
  // The base point's z carries the priority in the motion state, so PRI 9 turns up here.
  EXPECT_EQ(base.base[2], 9.0f);
  EXPECT_EQ(base.position[2], 6.0f);
  EXPECT_EQ(base.matrix[0], 1.0f);
  EXPECT_EQ(base.colour, 0x55667788u);
  EXPECT_EQ(pl->ChannelState().view[1], 2.0f);

  // Cleared so that the last check proves the motion itself marks the plane changed.
  pl->SetChanged(0);
  ASSERT_EQ(pl->StartMotion("mot/swing.mot", nullptr, 0, 0), 1);
  context_.objects().root()->AdvanceMotion(1);
  // The motion's 42 is read back twice, as the priority and as the base point's z.
  EXPECT_EQ(pl->priority(), 42);
  EXPECT_EQ(pl->base_point(), (qnFEVector4{0, 0, 42, 0}));
  // Only x was set by the motion; y and z keep the 5 and 6 the plane started with, and w drops
  // from 1 to 0.
  EXPECT_EQ(pl->position(), (qnFEVector4{7, 5, 6, 0}));
  EXPECT_EQ(pl->scale(), (qnFEVector4{1, 1, 1, 0}));
  EXPECT_EQ(pl->rotation()[3], 1.0f);  // the rotation keeps its w
  EXPECT_EQ(pl->matrix()[0], 3.0f);
  EXPECT_EQ(pl->colour(), 0x11223344u);
  EXPECT_EQ(pl->changed(), 1);
}

}  // namespace
