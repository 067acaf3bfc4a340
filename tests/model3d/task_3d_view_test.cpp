// The 3D view task in a real task tree whose screen runs on the software
// device: scripts' messages load a COLLADA scene, the plane manager draws it
// through the view's callback plane, and the scene commands, the scene state
// for save data and the node references behave as scripts rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model3d/task_3d_view.h"
#include "task/plane_messages.h"
#include "task/view3d_messages.h"
#include "tests/model3d/model_test_fixture.h"
#include "tests/support/shd_writer.h"
#include "tests/task/plane_task_fixture.h"

namespace qvrtest {
namespace task_3d_view_test {

namespace cw = qvrtest::collada;

// Cases cover the three ways the model half is found: text before the first colon with its folder
// removed, the root model when there is no colon, and both halves empty with a false answer for
// null or empty text. Only the first colon splits, so "models/car.dae:wheel:nut" keeps "wheel:nut"
// as its part. Each half is cut to 259 characters, which the 400 and 300 character inputs check.
TEST(NodeReference, SplitsAtTheFirstColonAndFallsBackToTheRootModel) {
  const std::string long_part(400, 'p');
  const std::string long_model = std::string(300, 'm') + ":x";
  struct Case {
    const char* text;
    bool named;
    std::string model, part;
  } cases[] = {
      {"car.dae:wheel", true, "car.dae", "wheel"},
      {"wheel", true, "root.dae", "wheel"},
      {"wheel:", true, "root.dae", "wheel"},
      {"models/car.dae:wheel:nut", true, "car.dae", "wheel:nut"},
      {"a\\b\\car.dae:wheel", true, "car.dae", "wheel"},
      {"", false, "", ""},
      {nullptr, false, "", ""},
      {long_part.c_str(), true, "root.dae", std::string(259, 'p')},
      {long_model.c_str(), true, std::string(259, 'm'), "x"},
  };
  for (const Case& c : cases) {
    qn3D_NodeReference ref;
    // The record starts full of non-zero bytes, so the empty strings expected for null and empty
    // text prove that the split writes both fields even when it answers false.
    std::memset(static_cast<void*>(&ref), 0x5A, sizeof ref);
    EXPECT_EQ(SplitNodeReference(c.text, "root.dae", &ref), c.named) << (c.text ? c.text : "(null)");
    EXPECT_EQ(std::string(ref.model), c.model) << (c.text ? c.text : "(null)");
    EXPECT_EQ(std::string(ref.part), c.part) << (c.text ? c.text : "(null)");
  }
}

// One shader for the quad: the position by the world-view-projection
// matrix, the colour from the material's diffuse.
std::vector<uint8_t> QuadShader() {
  // The register numbers tie the sections together: "bind" puts the matrix at 0 and the diffuse
  // colour at 9, and the vertex shader reads them as c0 and c9. Changing one side alone would
  // break the transform or the colour that the pixel checks rely on.
  return qvrtest::MakeShd(
      {{"SHADER", {"INPUT = bind", "VS = vs", "EFFECT = fx", "GROUP = 0x3", "GROUP = 0x13", "GROUP = 0x1"}},
       {"bind", {"M_WORLDVIEWPROJ = 0", "V_DIFFUSE = 9"}},
       {"vs", {"vs.1.1", "m4x4 oPos, v0, c0", "mov oD0, c9"}},
       {"fx",
        {"technique t {", "  pass p {", "    ColorOp[0] = SelectArg1; ColorArg1[0] = Diffuse;",
         "    AlphaOp[0] = SelectArg1; AlphaArg1[0] = Diffuse;", "  }", "}"}}});
}

// A camera at (0, 0, 2) looking down -z with a 90 degree view, and a red unit
// quad around the origin under a "holder" node: the screen's middle is red,
// its corners are not.
cw::Document QuadScene() {
  cw::Document d;
  d.up_axis = "Y_UP";
  cw::Effect red;
  red.id = "red-fx";
  red.diffuse = {1, 0, 0, 1};
  d.effects = {red};
  d.materials = {{"red", "red-fx", ""}};
  d.meshes = {cw::QuadMesh("quad-mesh")};
  d.cameras = {{"lens", false, true, {}, 90.0f, {}, {}, {}, {}}};
  cw::Node camera, holder, quad;
  camera.name = camera.id = "eye";
  camera.instances = {{"camera", "lens", {}}};
  camera.transforms = {{"translate", {0, 0, 2}, "t"}};
  quad.name = quad.id = "quad";
  // The mesh spans 0 to 1 in x and y, so moving it by -0.5 centres it on the origin. Seen from 2
  // away with a 90 degree view on the 640 x 480 screen, it covers about x 260 to 380 and y 180 to
  // 300.
  quad.transforms = {{"translate", {-0.5f, -0.5f, 0}, "t"}};
  quad.instances = {{"geometry", "quad-mesh", {{"mat", "red"}}}};
  holder.name = holder.id = "holder";
  holder.children = {quad};
  d.nodes = {camera, holder};
  return d;
}

// Fixture with one 3D view task created under the script task. The base set-up must run first,
// because it provides the directory, file system and task tree used here. The shader and the model
// are on disk before a test sends its load message; the view itself starts without a scene.
class Task3DViewTest : public planetest::PlaneTaskFixture {
 protected:
  FactoryHook Customise() override { return &Register3DViewTaskType; }
  void SetUp() override {
    PlaneTaskFixture::SetUp();
    files_.SetConfig(&categories_);
    for (const char* folder : {"model", "image", "shader"}) {
      std::filesystem::create_directories(dir_.Join(folder));
      files_.Mount(folder, "", folder, nullptr);
    }
    WriteGameFile("shader/Common.shd", QuadShader());
    dir_.WriteFile("model/quad.dae", cw::Write(QuadScene()));
    view_id_ = tree_->Create(script_, kTaskType3DView, "view");
    ASSERT_GT(view_id_, 0);
  }
  qnTask3DView* View() { return dynamic_cast<qnTask3DView*>(tree_->Find(view_id_)); }
  // Sends a message to the view and returns its answer. The answer starts at -7, so a message that
  // writes nothing can be told from one that answers 0.
  intptr_t Ask(qvrtest::TestMessage type, intptr_t p1 = 0, intptr_t p2 = 0) {
    intptr_t out = -7;
    Msg(view_id_, type, p1, p2, &out);
    return out;
  }
  intptr_t AskNode(qvrtest::TestMessage type, const char* node) { return Ask(type, TaskParam(node), 0); }
  uint32_t Rgb(int x, int y) { return window_->PixelAt(x, y) & 0xFFFFFFu; }
  // Calls the plane's draw callback directly with 0 as its second argument, which asks whether a
  // draw is due. A non-zero answer does not use up the request: a frame rendered afterwards still
  // shows the change.
  int32_t Redraw() { return qnTask3DView::DrawCallback(View(), 0); }
  // Looks only in the model "quad.dae" and needs a current scene, so it can't be used after a
  // failed load or for the tests that load another model file.
  qn3D_ObjNode* Node(const char* name) { return View()->current_scene()->FindNode("quad.dae", name); }

  CategoryTable categories_;
  int32_t view_id_ = -1;
};

TEST_F(Task3DViewTest, ALoadedSceneIsDrawnAtThePlanesDepthAmongThePlanes) {
  ASSERT_NE(View(), nullptr);
  ASSERT_TRUE(View()->plane_present());
  EXPECT_EQ(Visible(view_id_), 0) << "hidden until a model is loaded";
  Ask(k3DMsgLoad, 0, TaskParam("model/quad.dae"));
  ASSERT_NE(View()->current_scene(), nullptr);
  EXPECT_EQ(Visible(view_id_), 1);
  pf::Vector4 origin{};
  ASSERT_EQ(planes_->GetPlaneOrigin(0, view_id_, &origin), 1);
  EXPECT_EQ(origin.z, 0.0f) << "a load before the set-up keeps depth 0";
  screen_->RenderFrame();
  // The middle lies inside the quad's 260 to 380 by 180 to 300 pixels; the two corner points lie
  // far outside it and keep the black background.
  EXPECT_EQ(Rgb(320, 240), 0xFF0000u);
  EXPECT_EQ(Rgb(10, 10), 0u);
  EXPECT_EQ(Rgb(630, 470), 0u);

  // Switching drawing off keeps the plane but draws nothing.
  Ask(k3DMsgSetDrawEnabled, 0, 0);
  EXPECT_EQ(Ask(k3DMsgDrawEnabled), 0);
  // The update asks for a draw, so the black middle below does not depend on whether switching
  // drawing off causes one by itself.
  Ask(k3DMsgUpdateNow);
  screen_->RenderFrame();
  EXPECT_EQ(Rgb(320, 240), 0u);
}

TEST_F(Task3DViewTest, TheSceneLiesBetweenTheLowerAndTheHigherPlanes) {
  // Depth 10 for the view: a blue plane over the whole screen at depth 1
  // lies under it, a green square at depth 20 over it (the planes' depths
  // order the drawing: a greater depth is drawn later, over the others).
  const int32_t back = NewPlane(), front = NewPlane();
  // The square covers x 300 to 340 and y 220 to 260, which is smaller than the quad. That leaves
  // (320, 200) where the quad shows beside the square, and (320, 240) where the square must hide
  // it.
  qnPlaneGeometry all{0, 0, 0, 640, 480, 0, 0, 0xFF0000FFu}, square{300, 220, 0, 40, 40, 0, 0, 0xFF00FF00u};
  Msg(back, kPlaneMsgSolidRect, 0, &all);
  Msg(front, kPlaneMsgSolidRect, 0, &square);
  Msg(back, kPlaneMsgVisible, 0, 1);
  Msg(front, kPlaneMsgVisible, 0, 1);
  // The planes keep their places; only their depths change.
  for (const auto& [id, depth] : {std::pair{back, 1.0f}, std::pair{front, 20.0f}}) {
    // The origin message sets x, y and depth together, so the current x and y are read first and
    // sent back unchanged.
    std::vector<float> origin = Read(id, kPlaneMsgGetOrigin);
    Vec(id, kPlaneMsgOrigin, origin[0], origin[1], depth);
  }
  // The depth is given before the load, since loading is what places the view's plane at the
  // set-up depth.
  qn3D_ViewSetupRecord setup{};
  setup.depth = 10.0f;
  Msg(view_id_, k3DMsgSetup, 0, &setup);
  Ask(k3DMsgLoad, 0, TaskParam("model/quad.dae"));
  screen_->RenderFrame();
  EXPECT_EQ(Rgb(10, 10), 0x0000FFu) << "the lower plane around the scene";
  EXPECT_EQ(Rgb(320, 200), 0xFF0000u) << "the scene over the lower plane";
  EXPECT_EQ(Rgb(320, 240), 0x00FF00u) << "the higher plane over the scene";
}

TEST_F(Task3DViewTest, TheSetUpDepthPlacesTheLoadedPlane) {
  qn3D_ViewSetupRecord setup{};
  setup.depth = 3.5f;
  Msg(view_id_, k3DMsgSetup, 0, &setup);
  // Sent after the real record, so a null that reset the depth to 0 would fail the check for 3.5
  // below.
  Msg(view_id_, k3DMsgSetup, 0, 0);  // a null record changes nothing
  Ask(k3DMsgLoad, 0, TaskParam("model/quad.dae"));
  pf::Vector4 origin{};
  ASSERT_EQ(planes_->GetPlaneOrigin(0, view_id_, &origin), 1);
  EXPECT_EQ(origin.z, 3.5f);
}

TEST_F(Task3DViewTest, AFailedLoadLeavesNoCurrentSceneAndSceneMessagesDoNothing) {
  Ask(k3DMsgLoad, 0, TaskParam("model/missing.dae"));
  EXPECT_EQ(View()->current_scene(), nullptr);
  EXPECT_EQ(Visible(view_id_), 0);
  EXPECT_EQ(AskNode(k3DMsgIsVisible, "holder"), 0);
  EXPECT_EQ(AskNode(k3DMsgIsAnimating, "holder"), 0);
  qn3D_SceneState record;
  // A recognisable fill shows whether the save message wrote to the record. With no scene it must
  // answer 0 and leave the caller's memory alone.
  std::memset(&record, 0xAB, sizeof record);
  EXPECT_EQ(Ask(kTaskMsg3DWriteSceneState, 0, TaskParam(&record)), 0);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&record)[100], 0xAB) << "untouched without a scene";
  EXPECT_EQ(Redraw(), 0);

  // A good load makes the scene current; a later failed one takes it away
  // again, though the view keeps it.
  Ask(k3DMsgLoad, 0, TaskParam("model/quad.dae"));
  ASSERT_NE(View()->current_scene(), nullptr);
  Ask(k3DMsgLoad, 0, TaskParam("model/missing.dae"));
  EXPECT_EQ(View()->current_scene(), nullptr);
  // The current scene and the view's own scene are separate pointers. After a failed load only the
  // first is null, so code that handles scene messages has to test the current scene, not the
  // view's.
  EXPECT_NE(View()->view()->scene, nullptr);
  EXPECT_EQ(AskNode(k3DMsgIsVisible, "quad"), 0);
}

TEST_F(Task3DViewTest, VisibilityCountsEveryAncestor) {
  Ask(k3DMsgLoad, 0, TaskParam("model/quad.dae"));
  EXPECT_EQ(AskNode(k3DMsgIsVisible, "quad"), 1);
  EXPECT_EQ(AskNode(k3DMsgIsVisible, "quad.dae:quad"), 1);
  EXPECT_EQ(AskNode(k3DMsgIsVisible, "nothing"), 0);
  // Only the parent is hidden. The quad's own flag stays 1, so the visibility question has to walk
  // up the parents: quad is 1, holder is 0, and the answer is 0.
  Msg(view_id_, k3DMsgSetVisible, TaskParam("holder"), 0);
  EXPECT_EQ(Node("quad")->visible, 1);
  EXPECT_EQ(AskNode(k3DMsgIsVisible, "quad"), 0) << "a visible node under a hidden parent";
  screen_->RenderFrame();
  EXPECT_EQ(Rgb(320, 240), 0u);
}

// The two messages differ in how they treat a missing parent. The move message takes null as the
// root and ignores an empty text; the reparent message ignores null and takes an unknown name as
// the root. The quad starts under "holder", so each step that should do nothing is checked against
// a parent other than the root.
TEST_F(Task3DViewTest, MovingANodeTakesTheRootForANullParentAndNothingForAnEmptyOne) {
  Ask(k3DMsgLoad, 0, TaskParam("model/quad.dae"));
  qn3D_Scene* scene = View()->current_scene();
  Msg(view_id_, k3DMsgMoveNode, TaskParam("quad"), TaskParam(""));
  EXPECT_EQ(Node("quad")->parent, Node("holder"));
  Msg(view_id_, k3DMsgReparentNode, TaskParam("quad"), 0);
  EXPECT_EQ(Node("quad")->parent, Node("holder")) << "328 needs both texts";
  Msg(view_id_, k3DMsgMoveNode, TaskParam("quad"), 0);
  EXPECT_EQ(Node("quad")->parent, scene->root);
  Msg(view_id_, k3DMsgReparentNode, TaskParam("quad"), TaskParam("holder"));
  EXPECT_EQ(Node("quad")->parent, Node("holder"));
  Msg(view_id_, k3DMsgReparentNode, TaskParam("quad"), TaskParam("no-such-node"));
  EXPECT_EQ(Node("quad")->parent, scene->root) << "a parent that does not exist means the root";
}

TEST_F(Task3DViewTest, NullRecordsDoNothingAndAnswerZero) {
  Ask(k3DMsgLoad, 0, TaskParam("model/quad.dae"));
  qn3D_Scene* scene = View()->current_scene();
  const qnTaskMessageType types[] = {k3DMsgAdjustNode, k3DMsgSetMaterialColor, k3DMsgGetMaterialColor,
                                     kTaskMsg3DRestoreSceneState, kTaskMsg3DWriteSceneState};
  // One override and one texture slot are set beforehand, so a restore that reset the scene before
  // looking at its null record would be noticed in the counts at the end.
  scene->SetParameter("quad.dae", "quad", "Flat");
  scene->SetTextureSlot(0, "image/wood");
  for (qnTaskMessageType type : types) {
    intptr_t out = -7;
    // The first parameter names something that exists, a node or a material, so the null record is
    // the only reason for these messages to do nothing.
    Msg(view_id_, type, TaskParam(type == k3DMsgAdjustNode ? "quad" : "red"), 0, &out);
    // Only the two scene state messages write an answer, and it is 0. The others leave the -7 in
    // place.
    const bool answers = type == kTaskMsg3DRestoreSceneState || type == kTaskMsg3DWriteSceneState;
    EXPECT_EQ(out, answers ? 0 : -7) << type;
  }
  EXPECT_EQ(Ask(kTaskMsg3DRestoreSceneState, 0, 0), 0);
  EXPECT_EQ(Ask(kTaskMsg3DWriteSceneState, 0, 0), 0);
  EXPECT_EQ(scene->parameters.size(), 1u) << "a null record restores nothing";
  EXPECT_EQ(scene->texture_slots.size(), 1u);
}

TEST_F(Task3DViewTest, SceneStateRoundTripsAndAWrongSizeStillResets) {
  Ask(k3DMsgLoad, 0, TaskParam("model/quad.dae"));
  qn3D_Scene* scene = View()->current_scene();
  Msg(view_id_, k3DMsgSetTexture, 0, TaskParam("image/wood"));
  Msg(view_id_, k3DMsgSetParameter, TaskParam("quad"), TaskParam("Flat"));
  qn3D_SceneState saved;
  // The fill makes any byte the save leaves unwritten visible, both in the check of the unused
  // entry and in the comparison of the two records further down.
  std::memset(&saved, 0xAB, sizeof saved);
  EXPECT_EQ(Ask(kTaskMsg3DWriteSceneState, 0, TaskParam(&saved)), 1);
  EXPECT_EQ(saved.size, 2084u);
  EXPECT_STREQ(saved.texture_path, "image/wood");
  // The override was set with the bare name "quad", but it is saved under the full reference with
  // its model, so the key does not depend on which model is the root.
  EXPECT_STREQ(saved.parameters[0].key, "quad.dae:quad");
  EXPECT_STREQ(saved.parameters[0].value, "Flat");
  const auto* bytes = reinterpret_cast<const uint8_t*>(&saved.parameters[1]);
  for (size_t i = 0; i < sizeof saved.parameters[1]; ++i) ASSERT_EQ(bytes[i], 0) << "unused entries are zero";

  // The slot and the override are both removed before the restore; otherwise the second save could
  // match the first without the restore doing anything. A null text is what removes an override.
  Msg(view_id_, k3DMsgClearTexture, 0, 0);
  Msg(view_id_, k3DMsgSetParameter, TaskParam("quad"), 0);
  EXPECT_TRUE(scene->parameters.empty());
  EXPECT_EQ(Ask(kTaskMsg3DRestoreSceneState, 0, TaskParam(&saved)), 1);
  qn3D_SceneState again{};
  EXPECT_EQ(Ask(kTaskMsg3DWriteSceneState, 0, TaskParam(&again)), 1);
  // The first record was filled with 0xAB and the second with zero before saving, so equal bytes
  // throughout also mean that the save writes the whole record.
  EXPECT_EQ(std::memcmp(&saved, &again, sizeof saved), 0);

  // A record with a wrong size word is refused after the slot and the
  // overrides are reset; nothing of it is taken.
  qn3D_SceneState wrong = saved;
  // One less than the 2084 the save writes. The rest of the record is valid and its path differs
  // from the saved one, so any part taken from it would show.
  wrong.size = 2083;
  std::strcpy(wrong.texture_path, "image/other");
  ASSERT_STREQ(Node("quad")->shader_override, "Flat");
  // The answer 0 does not mean that nothing happened: the refusal comes after the reset, so the
  // scene has lost its earlier override and texture. A caller can't treat a failed restore as
  // leaving the scene as it was.
  EXPECT_EQ(Ask(kTaskMsg3DRestoreSceneState, 0, TaskParam(&wrong)), 0);
  EXPECT_STREQ(Node("quad")->shader_override, "");
  EXPECT_EQ(Ask(kTaskMsg3DWriteSceneState, 0, TaskParam(&again)), 1);
  EXPECT_STREQ(again.texture_path, "");
  EXPECT_STREQ(again.parameters[0].key, "") << "an override no longer applied is not saved";
}

TEST_F(Task3DViewTest, FogTakesItsColourBytesInMemoryOrderAndItsRangeFromP1) {
  Ask(k3DMsgLoad, 0, TaskParam("model/quad.dae"));
  // The first parameter packs the range, near in the low 16 bits and far in the high 16: 900
  // shifted up, with 40 below it. The colour 0x80FF4020 lies in little-endian memory as 20 40 FF
  // 80, and those bytes become components 0 to 3, each divided by 255.
  Msg(view_id_, k3DMsgSetFog, (uint32_t{900} << 16) | 40u, static_cast<intptr_t>(uint32_t{0x80FF4020u}));
  const qn3D_Scene* scene = View()->current_scene();
  EXPECT_FLOAT_EQ(scene->fog_colour[0], 0x20 / 255.0f);
  EXPECT_FLOAT_EQ(scene->fog_colour[1], 0x40 / 255.0f);
  EXPECT_FLOAT_EQ(scene->fog_colour[2], 1.0f);
  EXPECT_FLOAT_EQ(scene->fog_colour[3], 0x80 / 255.0f);
  EXPECT_EQ(scene->fog_near, 40.0f);
  EXPECT_EQ(scene->fog_far, 900.0f);
}

TEST_F(Task3DViewTest, TheRedrawQuestionFollowsNodeChangesAndUpdates) {
  Ask(k3DMsgLoad, 0, TaskParam("model/quad.dae"));
  screen_->RenderFrame();
  EXPECT_EQ(Redraw(), 0) << "nothing changed since the draw";
  // The quad is already visible, so this sets the value it has. The message still asks for a draw;
  // it does not compare the old and new state.
  Msg(view_id_, k3DMsgSetVisible, TaskParam("quad"), 1);
  EXPECT_NE(Redraw(), 0);
  screen_->RenderFrame();
  EXPECT_EQ(Redraw(), 0);
  Ask(k3DMsgUpdateNow);
  EXPECT_NE(Redraw(), 0) << "335 asks for a draw";
  screen_->RenderFrame();
  EXPECT_EQ(Redraw(), 0);
  qn3D_NodeAdjustRecord adjust{{0.25f, 0, 0}, 0, {1, 1, 1}, 0, {0, 0, 0, 1}};
  Msg(view_id_, k3DMsgAdjustNode, TaskParam("quad"), &adjust);
  EXPECT_EQ(Node("quad")->adjust.offset[0], 0.25f);
  EXPECT_NE(Redraw(), 0);
}

// A second camera "side" at (3, 0, 2) looking down -z: the quad lies left of
// its view, so the middle of the screen is empty.
cw::Document TwoCameraQuadScene() {
  cw::Document d = QuadScene();
  cw::Node side;
  // The quad's right edge at x 0.5 is 2.5 to the left of this camera, which at distance 2 is about
  // 300 pixels left of the middle.
  side.name = side.id = "side";
  side.instances = {{"camera", "lens", {}}};
  side.transforms = {{"translate", {3, 0, 2}, "t"}};
  d.nodes.push_back(side);
  return d;
}

TEST_F(Task3DViewTest, TheRedrawQuestionFollowsCameraSelection) {
  dir_.WriteFile("model/cameras.dae", cw::Write(TwoCameraQuadScene()));
  Ask(k3DMsgLoad, 0, TaskParam("model/cameras.dae"));
  ASSERT_NE(View()->current_scene(), nullptr);
  screen_->RenderFrame();
  EXPECT_EQ(Rgb(320, 240), 0xFF0000u);
  EXPECT_EQ(Redraw(), 0);
  // The name is tried while no draw is pending, so the 0 that follows shows that a failed
  // selection neither asks for a draw nor drops the current camera.
  Msg(view_id_, k3DMsgSelectCamera, TaskParam("no-such-camera"), 0);
  EXPECT_EQ(Redraw(), 0) << "an unknown camera changes nothing";
  Msg(view_id_, k3DMsgSelectCamera, TaskParam("side"), 0);
  EXPECT_NE(Redraw(), 0) << "another camera asks for a draw";
  screen_->RenderFrame();
  EXPECT_EQ(Redraw(), 0);
  EXPECT_EQ(Rgb(320, 240), 0u) << "drawn through the side camera";
  Msg(view_id_, k3DMsgSelectCamera, TaskParam("eye"), 0);
  EXPECT_NE(Redraw(), 0);
  screen_->RenderFrame();
  EXPECT_EQ(Rgb(320, 240), 0xFF0000u);
}

TEST_F(Task3DViewTest, MessagesWithoutAHandlerReachTheBaseHandling) {
  Ask(k3DMsgLoad, 0, TaskParam("model/quad.dae"));
  // A non-zero return means that the view did not consume the message and passed it on. The update
  // message after the loop gives the contrast: handled messages return 0, even with no place for
  // an answer.
  for (qvrtest::TestMessage type : {324, 327, 336, 343})
    EXPECT_NE(View()->HandleMessage(script_, type, 0, 0, 0, nullptr), 0) << type;
  EXPECT_EQ(View()->HandleMessage(script_, k3DMsgUpdateNow, 0, 0, 0, nullptr), 0);
}

TEST(Task3DViewWithoutDevice, IgnoresEveryMessage) {
  // This tree has no screen, so the view is created without a plane. The task still exists, and
  // its handler must turn down even the messages it would normally handle, such as the update
  // message that returns 0 in the test above.
  qvrtest::TaskTreeFixture tree(true, 60, &Register3DViewTaskType);
  const int32_t id = tree.Create(0, kTaskType3DView, "view");
  ASSERT_GT(id, 0);
  auto* view = dynamic_cast<qnTask3DView*>(tree.Find(id));
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->plane_present());
  for (int32_t type = 315; type <= 342; ++type)
    EXPECT_NE(view->HandleMessage(0, qvrtest::WireMessage(type), 0, 0, 0, nullptr), 0) << type;
}

}  // namespace task_3d_view_test
}  // namespace qvrtest

namespace qvrtest {
namespace task_3d_view_test {

// The quad slides 2 units to the right over the animation's length.
cw::Document SlidingQuadScene() {
  cw::Document d = QuadScene();
  cw::Animation a;
  a.id = "slide";
  // Two keys at times 0 and 2, with three values for each position: from (-0.5, -0.5, 0) to (1.5,
  // -0.5, 0). The first key equals the quad's resting place, so the motion starts without a jump.
  a.sources = {{"slide-t", {0, 2}, {}, 1}, {"slide-pos", {-0.5f, -0.5f, 0, 1.5f, -0.5f, 0}, {}, 3}};
  // A sampler's id names its node before the dot.
  a.samplers = {{"quad.translate", {{"INPUT", "slide-t", 0}, {"OUTPUT", "slide-pos", 0}}}};
  a.channels = {{"quad.translate", "quad/translate"}};
  d.animations = {a};
  return d;
}

TEST_F(Task3DViewTest, ARunningAnimationMovesTheDrawnNodeAndAsksForRedraws) {
  dir_.WriteFile("model/slide.dae", cw::Write(SlidingQuadScene()));
  Ask(k3DMsgLoad, 0, TaskParam("model/slide.dae"));
  ASSERT_NE(View()->current_scene(), nullptr);
  screen_->RenderFrame();
  EXPECT_EQ(Rgb(320, 240), 0xFF0000u);
  EXPECT_EQ(Redraw(), 0);

  // The frame time is set by hand so that the position is exact. Playing starts at 1000 with a
  // length of 100; at 1050 the position is 50, half way, which puts the quad's x offset at 0.5.
  View()->set_frame_time(1000);
  Msg(view_id_, k3DMsgPlayAnimation, TaskParam("slide.dae:quad"), 100);
  EXPECT_EQ(AskNode(k3DMsgIsAnimating, "quad"), 1);
  View()->set_frame_time(1050);
  EXPECT_NE(Redraw(), 0) << "a playing node asks for frames";
  EXPECT_EQ(AskNode(k3DMsgAnimationPosition, "quad"), 50);
  screen_->RenderFrame();
  // Half way the quad spans x 0.5 to 1.5: the middle is empty, the right
  // half of the row shows it.
  EXPECT_EQ(Rgb(320, 240), 0u);
  int red_right = 0;
  // At that offset the quad covers about x 380 to 500, some 120 pixels of this row, so the limit
  // of 20 leaves plenty of room for edge rounding.
  for (int x = 330; x < 640; ++x) red_right += Rgb(x, 240) == 0xFF0000u;
  EXPECT_GT(red_right, 20);
  for (int x = 0; x < 320; ++x) ASSERT_EQ(Rgb(x, 240), 0u) << x;

  // A length of 0 stops the animation instead of starting one.
  Msg(view_id_, k3DMsgPlayAnimation, TaskParam("quad"), 0);
  EXPECT_EQ(AskNode(k3DMsgIsAnimating, "quad"), 0);
  intptr_t out = -7;
  Msg(view_id_, k3DMsgSeekAnimation, TaskParam("quad"), 20, &out);
  EXPECT_EQ(out, 0) << "a seek answers 0";
}

}  // namespace task_3d_view_test
}  // namespace qvrtest
