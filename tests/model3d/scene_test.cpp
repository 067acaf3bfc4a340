// The scene's commands: camera registration and selection, moving and
// removing nodes, shader parameters and the saved state record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

#include "tests/model3d/model_test_fixture.h"

namespace qvrtest {
namespace {

namespace cw = qvrtest::collada;

// These tests drive the scene's commands and check both the return value and the state left
// behind. The fixture cases load the same document first: the box, a "front" camera node, and a
// "wheel" node with a "back" camera node below it. That nesting lets one document serve camera
// selection, removal of a subtree and refused moves. The state tests then carry parameters and the
// texture slot through WriteState and RestoreState, where fixed 32-byte fields decide what
// survives.
cw::Document TwoCameraDocument() {
  cw::Document d = cw::BoxDocument();
  d.cameras = {{"lens", false, true, {}, 45.0f, {}, {}, {}, {}}};
  cw::Node first, second, wheel;
  first.name = first.id = "front";
  // Both nodes instance the one camera "lens", so the scene must tell them apart by node name
  // while their instances share one object.
  first.instances = {{"camera", "lens", {}}};
  // The 10 along z comes back as -10 in the view matrix once this camera is selected.
  first.transforms = {{"translate", {0, 0, 10}, "t"}};
  second.name = second.id = "back";
  second.instances = {{"camera", "lens", {}}};
  wheel.name = wheel.id = "wheel";
  wheel.children = {second};
  d.nodes.push_back(first);
  d.nodes.push_back(wheel);
  return d;
}

// A model is known by its file's name as written, after its last separator:
// ソ (83 5C) and 表 (95 5C) end in the byte of '\' and stay in the name.
TEST(ModelFileName, IsTheLastPartAsWritten) {
  // In the first case the bytes end 5C 95 5C ".dae". Taking the last 5C as the separator would
  // leave just ".dae", so the search has to step over two-byte characters whole. The third case
  // has a real separator straight after such a character.
  const std::pair<const char*, const char*> cases[] = {
      {"model\\\x95\x5C.dae", "\x95\x5C.dae"},
      {"model\\\x83\x5C.dae", "\x83\x5C.dae"},
      {"\x83\x5C\\Car.dae", "Car.dae"},
      {"model/car.dae", "car.dae"},
      {"car.dae", "car.dae"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(ModelFileName(path), name) << path;
}

TEST_F(ModelFolderTest, FirstCameraIsCurrentAndLaterOnesHide) {
  ASSERT_EQ(LoadDocument(TwoCameraDocument(), "model/car.dae"), 1);
  qn3D_ObjNode* front = scene_->FindNode("car.dae", "front");
  qn3D_ObjNode* back = scene_->FindNode("car.dae", "back");
  ASSERT_NE(front, nullptr);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(scene_->current_camera, nullptr);
  // "front" comes before "wheel" in the document, so its camera is met first and becomes current.
  EXPECT_EQ(scene_->current_camera->node, front);
  EXPECT_EQ(front->visible, 1);
  EXPECT_EQ(back->visible, 0);
  EXPECT_EQ(front->instances[0]->object, back->instances[0]->object);

  // Loading may have touched the flag, so it is zeroed here to let the next checks see only what
  // SelectCamera does.
  scene_->changed = 0;
  // An unknown name keeps the current camera and leaves changed alone.
  EXPECT_EQ(scene_->SelectCamera("side"), front->instances[0]);
  EXPECT_EQ(scene_->changed, 0);
  EXPECT_EQ(scene_->SelectCamera("back"), back->instances[0]);
  EXPECT_EQ(scene_->changed, 1);
  // Selecting swaps the visibility of the two nodes: the camera left behind is hidden and the new
  // one shown.
  EXPECT_EQ(front->visible, 0);
  EXPECT_EQ(back->visible, 1);
}

TEST_F(ModelFolderTest, RemovingTheCameraNodeLeavesNoCamera) {
  ASSERT_EQ(LoadDocument(TwoCameraDocument(), "model/car.dae"), 1);
  // "back" must be current before its parent goes; otherwise the removal would not touch the
  // current camera and the null check below would fail.
  ASSERT_NE(scene_->SelectCamera("back"), nullptr);
  // Only "wheel" is named, but its child "back" goes with it, along with the child's entry in the
  // camera map and the current camera pointer.
  EXPECT_EQ(scene_->RemoveNode("car.dae", "wheel"), 1);
  EXPECT_EQ(scene_->current_camera, nullptr);
  EXPECT_EQ(scene_->cameras.count("back"), 0u);
  EXPECT_EQ(scene_->cameras.count("front"), 1u);
  EXPECT_EQ(scene_->FindNode("car.dae", "back"), nullptr);
  // Selecting the removed camera finds nothing; the other one still works.
  EXPECT_EQ(scene_->SelectCamera("back"), nullptr);
  qn3D_InstanceCamera* front = scene_->SelectCamera("front");
  ASSERT_NE(front, nullptr);
  scene_->UpdateNow(0);
  pf::Matrix view, projection;
  front->PrepareView(0, &view, &projection);
  // The view is the inverse of the camera's placement: a node at z = 10 moves the world by -10.
  // The translation sits in the fourth row of the matrix.
  EXPECT_FLOAT_EQ(view.m[3][2], -10.0f);
}

TEST_F(ModelFolderTest, RemoveNodeRules) {
  ASSERT_EQ(LoadDocument(TwoCameraDocument(), "model/car.dae"), 1);
  EXPECT_EQ(scene_->RemoveNode("car.dae", nullptr), 0);
  EXPECT_EQ(scene_->RemoveNode("car.dae", "nothing"), 0);
  // The root exists and has a name, yet it may not be removed: the answer is 0, as for a null or
  // unknown name.
  EXPECT_EQ(scene_->RemoveNode("car.dae", scene_->root->name), 0);
  const int children = scene_->root->child_count;
  // Without a model the root's model is meant.
  EXPECT_EQ(scene_->RemoveNode(nullptr, "box"), 1);
  EXPECT_EQ(scene_->FindNode("car.dae", "box"), nullptr);
  // The count is expected to stay as it was although the box can no longer be found, so
  // child_count cannot be used to notice a removal.
  EXPECT_EQ(scene_->root->child_count, children);
}

TEST_F(ModelFolderTest, MoveNodeRefusesItsOwnSubtree) {
  ASSERT_EQ(LoadDocument(TwoCameraDocument(), "model/car.dae"), 1);
  qn3D_ObjNode* wheel = scene_->FindNode("car.dae", "wheel");
  qn3D_ObjNode* back = scene_->FindNode("car.dae", "back");
  qn3D_ObjNode* box = scene_->FindNode("car.dae", "box");
  // The text dump stands for the whole scene, so comparing it shows that a refused move leaves
  // nothing half done.
  const std::string before = Dump(*scene_);
  // "back" lies below "wheel"; linking "wheel" under it would close a loop that no longer hangs
  // from the root.
  EXPECT_EQ(scene_->MoveNode(wheel, back), 0);
  EXPECT_EQ(scene_->MoveNode(wheel, wheel), 0);
  EXPECT_EQ(scene_->MoveNode(nullptr, box), 0);
  EXPECT_EQ(Dump(*scene_), before);
  // Already there: 1 and nothing changes.
  EXPECT_EQ(scene_->MoveNode(back, wheel), 1);
  EXPECT_EQ(Dump(*scene_), before);

  EXPECT_EQ(scene_->MoveNode("car.dae", "back", "box"), 1);
  EXPECT_EQ(back->parent, box);
  // A moved node becomes the first child of its new parent, and its old parent's list must let go
  // of it.
  EXPECT_EQ(box->first_child, back);
  EXPECT_EQ(wheel->first_child, nullptr);
  // No parent means the root.
  EXPECT_EQ(scene_->MoveNode(back, nullptr), 1);
  EXPECT_EQ(scene_->root->first_child, back);
}

TEST_F(ModelFolderTest, ParametersOverrideNodeThenMaterial) {
  ASSERT_EQ(LoadDocument(TwoCameraDocument(), "model/car.dae"), 1);
  qn3D_ObjNode* wheel = scene_->FindNode("car.dae", "wheel");
  // The full path is cut to its file name before the key is built, so this call and the later ones
  // with plain "car.dae" share the entry "car.dae:wheel".
  EXPECT_EQ(scene_->SetParameter("C:/data/car.dae", "wheel", "Metal"), 1);
  EXPECT_EQ(scene_->parameters["car.dae:wheel"], "Metal");
  EXPECT_STREQ(wheel->shader_override, "Metal");
  // No node of that name: the material of that id.
  EXPECT_EQ(scene_->SetParameter("car.dae", "wood", "Paint"), 1);
  EXPECT_STREQ(scene_->materials[0]->ShaderName(), "Paint");
  // Neither: 0, but the key stays.
  EXPECT_EQ(scene_->SetParameter("car.dae", "ghost", "X"), 0);
  EXPECT_EQ(scene_->parameters.count("car.dae:ghost"), 1u);
  // No value clears.
  EXPECT_EQ(scene_->SetParameter("car.dae", "wheel", nullptr), 1);
  // Clearing drops the map entry as well as the node's override, so a later save does not bring
  // the old value back.
  EXPECT_EQ(scene_->parameters.count("car.dae:wheel"), 0u);
  EXPECT_STREQ(wheel->shader_override, "");
}

TEST_F(ModelFolderTest, StateRecordKeepsTheSmallestKeysAndCutsLongTexts) {
  ASSERT_EQ(LoadDocument(TwoCameraDocument(), "model/car.dae"), 1);
  // The 33 keys go in from p32 down to p00, so the order in the record can only come from sorting.
  // With the long key below there are 34 for 32 places, and p31 and p32 are left out.
  for (int i = 32; i >= 0; --i) {
    char part[16];
    std::snprintf(part, sizeof part, "p%02d", i);
    scene_->SetParameter("car.dae", part, "v");
  }
  scene_->parameters["car.dae:" + std::string(40, 'k')] = std::string(40, 'w');
  const std::string long_path = "image/" + std::string(40, 't');
  scene_->SetTextureSlot(0, long_path.c_str());
  auto record = std::make_unique<qn3D_SceneState>();
  EXPECT_EQ(scene_->WriteState(record.get()), 1);
  // 4 bytes of size, 32 of texture path and 32 entries of 32 + 32 bytes: 4 + 32 + 2048 = 2084.
  EXPECT_EQ(record->size, 2084u);
  // A 32-byte field holds 31 characters and the NUL: "image/" takes 6, which leaves 25 of the 40.
  // The key below keeps 8 + 23 in the same way.
  EXPECT_EQ(std::string(record->texture_path), "image/" + std::string(25, 't'));
  // "car.dae:kkk..." sorts before "car.dae:p00".
  EXPECT_EQ(std::string(record->parameters[0].key), "car.dae:" + std::string(23, 'k'));
  EXPECT_EQ(std::string(record->parameters[0].value), std::string(31, 'w'));
  EXPECT_STREQ(record->parameters[1].key, "car.dae:p00");
  EXPECT_STREQ(record->parameters[31].key, "car.dae:p30");
}

TEST_F(ModelFolderTest, RestoreReadsEachFieldAsAtMost32Bytes) {
  ASSERT_EQ(LoadDocument(TwoCameraDocument(), "model/car.dae"), 1);
  qn3D_ObjNode* wheel = scene_->FindNode("car.dae", "wheel");
  scene_->SetParameter("car.dae", "wheel", "Old");
  // A record from a save file: exactly its size on the heap, the last
  // fields without their NUL.
  auto record = std::make_unique<qn3D_SceneState>();
  std::memset(record.get(), 0, sizeof *record);
  record->size = 2084;
  std::memset(record->texture_path, 'T', sizeof record->texture_path);
  // 8 + 24 = 32 characters fill the key field to its last byte, with no room for a NUL.
  const std::string key = "car.dae:" + std::string(24, 'z');
  std::memcpy(record->parameters[31].key, key.data(), 32);
  // This field ends the record, so a reader that looked for a NUL past 32 bytes would run off the
  // heap block.
  std::memset(record->parameters[31].value, 'V', 32);
  EXPECT_EQ(scene_->RestoreState(record.get()), 1);
  // The earlier override is cleared, and its entry with it: the scene
  // holds (and saves again) only what the record gave.
  EXPECT_STREQ(wheel->shader_override, "");
  EXPECT_EQ(scene_->parameters.count("car.dae:wheel"), 0u);
  EXPECT_EQ(scene_->parameters.at(key), std::string(32, 'V'));
  // The path is completed on restore as well: the folder goes in front and the extension behind
  // the 32 characters read.
  EXPECT_EQ(scene_->texture_slots.begin()->second, "image/" + std::string(32, 'T') + ".hg3");
  auto again = std::make_unique<qn3D_SceneState>();
  EXPECT_EQ(scene_->WriteState(again.get()), 1);
  // Reading accepts 32 characters but writing keeps 31 and a NUL, so a key that fills its field
  // loses its last character when saved again. It comes first now because the 31 empty entries
  // before it were not taken over.
  EXPECT_EQ(std::string(again->parameters[0].key), key.substr(0, 31));
  EXPECT_STREQ(again->parameters[1].key, "");
}

TEST_F(ModelFolderTest, RestoreOfAWrongSizeOnlyClears) {
  ASSERT_EQ(LoadDocument(TwoCameraDocument(), "model/car.dae"), 1);
  qn3D_ObjNode* wheel = scene_->FindNode("car.dae", "wheel");
  scene_->SetParameter("car.dae", "wheel", "Old");
  scene_->SetTextureSlot(0, "image/slot.hg3");
  auto record = std::make_unique<qn3D_SceneState>();
  std::memset(record.get(), 0, sizeof *record);
  // One byte short of the real size. The entry below is otherwise usable, so the empty map at the
  // end proves that it was not read.
  record->size = 2083;
  std::strcpy(record->parameters[0].key, "car.dae:wheel");
  std::strcpy(record->parameters[0].value, "New");
  EXPECT_EQ(scene_->RestoreState(record.get()), 0);
  EXPECT_STREQ(wheel->shader_override, "");
  EXPECT_TRUE(scene_->texture_slots.empty());
  // What was cleared is not saved again as if it still applied.
  EXPECT_TRUE(scene_->parameters.empty());
  auto saved = std::make_unique<qn3D_SceneState>();
  EXPECT_EQ(scene_->WriteState(saved.get()), 1);
  EXPECT_STREQ(saved->parameters[0].key, "");
}

TEST_F(ModelFolderTest, TextureSlotZeroOnly) {
  ASSERT_EQ(LoadDocument(TwoCameraDocument(), "model/car.dae"), 1);
  // Slot 0 is the only one accepted here; another index returns 0 and records nothing.
  EXPECT_EQ(scene_->SetTextureSlot(1, "image/a.hg3"), 0);
  EXPECT_TRUE(scene_->texture_slots.empty());
  // The picture does not exist: the slot still records its path.
  EXPECT_EQ(scene_->SetTextureSlot(0, "glow"), 1);
  ASSERT_EQ(scene_->texture_slots.size(), 1u);
  // A bare name gets its folder and extension before it is stored, while the cache lookup below
  // uses the bare name.
  EXPECT_EQ(scene_->texture_slots.begin()->second, "image/glow.hg3");
  EXPECT_EQ(scene_->texture_cache.Lookup("glow"), nullptr);
  EXPECT_EQ(scene_->SetTextureSlot(0, nullptr), 1);
  EXPECT_TRUE(scene_->texture_slots.empty());
}

TEST_F(ModelFolderTest, MaterialColourGoesToTheEffect) {
  ASSERT_EQ(LoadDocument(TwoCameraDocument(), "model/car.dae"), 1);
  float colour[4];
  scene_->GetMaterialColor("nothing", colour);
  // An unknown material still fills all four floats, with opaque white, so the caller never reads
  // an unset array.
  EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{1, 1, 1, 1}));
  const float red[4] = {1, 0, 0, 0.5f};
  EXPECT_EQ(scene_->SetMaterialColor("wood", red), 1);
  // The colour lands in the effect's diffuse value, alpha included, and GetMaterialColor gives the
  // same four numbers back.
  EXPECT_FLOAT_EQ(scene_->effects[0]->diffuse[3], 0.5f);
  scene_->GetMaterialColor("wood", colour);
  EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{1, 0, 0, 0.5f}));
}

}  // namespace
}  // namespace qvrtest
