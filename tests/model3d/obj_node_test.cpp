// The node tree's update rules: local values from transforms, the partial
// hierarchy (translations add, scales multiply, rotations compose), the
// skip of unchanged nodes, visibility and the animation commands.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "model3d/obj_node.h"

namespace {

// Builds small node trees by hand, runs Update and compares the world values, the recompute counts
// and the playing state with figures worked out here. MakeTransform and Child allocate with new,
// and the tests then leave the objects to the nodes they are attached to. World values are read
// only after an Update, as that is what computes them. Expected rotations are quaternions, so
// their sines and cosines take half the angle.
constexpr float kPi = 3.1415927f;

// Fills data from the front and leaves the rest as constructed. The count is not checked, so the
// list must fit the array.
qn3D_Transform* MakeTransform(int kind, std::initializer_list<float> values) {
  auto* t = new qn3D_Transform();
  t->kind = kind;
  int i = 0;
  for (float v : values) t->data[i++] = v;
  return t;
}

// Every node gets the model name "m.dae", which Find needs along with the node's name.
qn3D_ObjNode* Child(qn3D_ObjNode* parent, const char* name) {
  auto* node = new qn3D_ObjNode();
  std::snprintf(node->name, sizeof node->name, "%s", name);
  std::snprintf(node->model, sizeof node->model, "m.dae");
  qn3D_ObjNode::LinkChild(parent, node);
  return node;
}

// Compares signs as well: a quaternion with all four parts negated is the same rotation but would
// fail here.
void ExpectRotation(const pf::Quaternion& q, float x, float y, float z, float w) {
  EXPECT_NEAR(q.x, x, 1e-5f);
  EXPECT_NEAR(q.y, y, 1e-5f);
  EXPECT_NEAR(q.z, z, 1e-5f);
  EXPECT_NEAR(q.w, w, 1e-5f);
}

// A 30 degree turn about +z gives sin and cos of 15 degrees, which is pi / 12. About -z the turn
// is ignored and the identity (0, 0, 0, 1) remains.
TEST(NodeRebuild, OnlyPositiveAxisRotationsCount) {
  const struct {
    float axis[3];
    float sin_half_z, cos_half;
  } cases[] = {{{0, 0, -1}, 0, 1}, {{0, 0, 1}, std::sin(kPi / 12), std::cos(kPi / 12)}};
  for (const auto& c : cases) {
    qn3D_ObjNode node;
    node.AddTransform(MakeTransform(kTransformRotate, {c.axis[0], c.axis[1], c.axis[2], 30 * kPi / 180}));
    node.Update(0, 1);
    ExpectRotation(node.world_rotation, 0, 0, c.sin_half_z, c.cos_half);
  }
}

TEST(NodeRebuild, LaterRotateOfAnAxisReplacesTheEarlierOne) {
  qn3D_ObjNode node;
  node.AddTransform(MakeTransform(kTransformRotate, {0, 1, 0, 1.0f}));
  node.AddTransform(MakeTransform(kTransformTranslate, {1, 2, 3}));
  node.AddTransform(MakeTransform(kTransformRotate, {0, 1, 0, 0.5f}));
  node.AddTransform(MakeTransform(kTransformTranslate, {1, 0, 0}));
  node.AddTransform(MakeTransform(kTransformScale, {2, 2, 2}));
  node.AddTransform(MakeTransform(kTransformScale, {1, 3, 1}));
  node.AddTransform(MakeTransform(kTransformMatrix, {9, 9, 9, 9}));
  node.Update(0, 1);
  // Only the second angle, 0.5, counts, so its half is 0.25; adding both would give 0.75. The
  // matrix transform leaves no trace in any of the three results.
  ExpectRotation(node.world_rotation, 0, std::sin(0.25f), 0, std::cos(0.25f));
  // Translations add, (1, 2, 3) + (1, 0, 0), and below scales multiply, (2, 2, 2) by (1, 3, 1).
  EXPECT_EQ(std::vector<float>(node.world_translation, node.world_translation + 3), (std::vector<float>{2, 2, 3}));
  EXPECT_EQ(std::vector<float>(node.world_scale, node.world_scale + 3), (std::vector<float>{2, 6, 2}));
}

TEST(NodeUpdate, ParentRotationDoesNotMoveTheChild) {
  qn3D_ObjNode root;
  qn3D_ObjNode* parent = Child(&root, "parent");
  parent->AddTransform(MakeTransform(kTransformTranslate, {5, 0, 0}));
  parent->AddTransform(MakeTransform(kTransformRotate, {0, 1, 0, kPi / 2}));
  qn3D_ObjNode* child = Child(parent, "child");
  child->AddTransform(MakeTransform(kTransformTranslate, {1, 0, 0}));
  root.Update(0, 1);
  // Just 5 + 1. A full matrix chain would turn the child's (1, 0, 0) to (0, 0, -1) and put it at
  // (5, 0, -1).
  EXPECT_NEAR(child->world_translation[0], 6, 1e-5f);
  EXPECT_NEAR(child->world_translation[1], 0, 1e-5f);
  EXPECT_NEAR(child->world_translation[2], 0, 1e-5f);
  // The rotation is inherited.
  ExpectRotation(child->world_rotation, 0, std::sin(kPi / 4), 0, std::cos(kPi / 4));
  // The world matrix: scale, rotation, translation.
  EXPECT_NEAR(child->world_matrix.m[3][0], 6, 1e-5f);
  // Row 0 is where the x axis goes: a quarter turn about y takes it to -z. Row 3 holds the
  // translation.
  EXPECT_NEAR(child->world_matrix.m[0][2], -1, 1e-5f);
}

TEST(NodeUpdate, AdjustOffsetTurnsWithTheNode) {
  qn3D_ObjNode node;
  node.AddTransform(MakeTransform(kTransformRotate, {0, 0, 1, kPi / 2}));
  qn3D_NodeAdjust adjust;
  adjust.offset[0] = 1;
  adjust.scale[1] = 3;
  node.SetAdjust(adjust);
  node.Update(0, 0);
  // The offset (1, 0, 0), turned a quarter about z, becomes (0, 1, 0), whereas a child's
  // translation is not turned by its parent.
  EXPECT_NEAR(node.world_translation[0], 0, 1e-5f);
  EXPECT_NEAR(node.world_translation[1], 1, 1e-5f);
  EXPECT_FLOAT_EQ(node.world_scale[1], 3);
}

TEST(NodeUpdate, LookAtGivesTheCameraItsTargetAndUp) {
  qn3D_ObjNode node;
  // The values form three rows of four: position (0, 0, 10), target (0, 0, 0) and up (1, 0, 0),
  // each followed by a 0. The expected look-at z is 10 - 1 + 0 = 9.
  node.AddTransform(MakeTransform(kTransformLookAt, {0, 0, 10, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
  node.Update(0, 1);
  EXPECT_FLOAT_EQ(node.world_translation[2], 10);
  // Target (0, 0, -1) plus the look-at target; up replaced.
  EXPECT_FLOAT_EQ(node.world_look_at[2], 9);
  EXPECT_FLOAT_EQ(node.world_up[0], 1);
}

TEST(NodeTree, ChildrenAreVisitedInReverseOfLinking) {
  qn3D_ObjNode root;
  Child(&root, "A");
  Child(&root, "B");
  std::string order;
  for (qn3D_ObjNode* c = root.first_child; c; c = c->next) order += c->name;
  // LinkChild puts a new node at the head of the chain, so the last one linked comes first.
  EXPECT_EQ(order, "BA");
  EXPECT_EQ(root.child_count, 2);
  // Both names match without regard to case, and "A", linked first, is now second in the chain.
  EXPECT_EQ(root.Find("a", "M.DAE"), root.first_child->next);
}

TEST(NodeTree, HiddenAncestorHidesTheSubtree) {
  qn3D_ObjNode root;
  qn3D_ObjNode* middle = Child(&root, "middle");
  qn3D_ObjNode* leaf = Child(middle, "leaf");
  EXPECT_EQ(leaf->IsVisibleInTree(), 1);
  middle->SetVisible(0);
  EXPECT_EQ(leaf->IsVisibleInTree(), 0);
  // A node's own flag counts as well as those of its ancestors, while the root above stays
  // visible.
  EXPECT_EQ(middle->IsVisibleInTree(), 0);
  EXPECT_EQ(root.IsVisibleInTree(), 1);
}

TEST(NodeUpdate, UnchangedNodesAreNotRecomputed) {
  qn3D_ObjNode root;
  qn3D_ObjNode* a = Child(&root, "a");
  qn3D_ObjNode* b = Child(&root, "b");
  qn3D_ObjNode* b_leaf = Child(b, "leaf");
  EXPECT_EQ(root.NeedsUpdate(), 1);
  EXPECT_EQ(root.Update(0, 1), 1);
  EXPECT_EQ(root.NeedsUpdate(), 0);
  // Time alone has moved on and nothing is playing, so the update reports no work and the counts
  // stay at 1.
  EXPECT_EQ(root.Update(1, 0), 0);
  EXPECT_EQ(a->recompute_count, 1u);
  EXPECT_EQ(b_leaf->recompute_count, 1u);

  b->SetVisible(0);
  EXPECT_EQ(root.NeedsUpdate(), 1);
  EXPECT_EQ(root.Update(2, 0), 1);
  // A change deeper down makes the root report that it needs an update, yet the root and the
  // unchanged sibling are not recomputed themselves.
  EXPECT_EQ(root.recompute_count, 1u);
  EXPECT_EQ(a->recompute_count, 1u);
  EXPECT_EQ(b->recompute_count, 2u);
  // Children of a recomputed node follow it.
  EXPECT_EQ(b_leaf->recompute_count, 2u);

  // Adding a transform marks the node as changed, with no call needed to say so.
  a->AddTransform(MakeTransform(kTransformTranslate, {1, 0, 0}));
  EXPECT_EQ(root.Update(3, 0), 1);
  EXPECT_EQ(a->recompute_count, 2u);
  EXPECT_EQ(b->recompute_count, 2u);
  EXPECT_FLOAT_EQ(a->world_translation[0], 1);
}

TEST(NodeAnimation, PlayAndSeekReachInstancesAndChildren) {
  qn3D_AnmArray_FLOAT times, values;
  times.values = {0, 2};
  // Two keys of three values each: (0, 0, 0) at time 0 and (4, 8, 8) at time 2.
  values.values = {0, 0, 0, 4, 8, 8};
  qn3D_AnmSampler sampler;
  sampler.inputs = {{"INPUT", &times}, {"OUTPUT", &values}};
  const qn3D_AnmChannels channels = {{"translate", &sampler}};

  qn3D_ObjNode root;
  qn3D_ObjNode* mover = Child(&root, "mover");
  mover->player.Bind(&channels);
  auto* geometry = new qn3D_Geometry();
  auto* instance = new qn3D_InstanceGeometry(geometry);
  instance->player.Bind(&channels);
  mover->AddInstance(instance);
  root.Update(0, 1);

  // Starts at 1000 and runs for 100. The call goes to the root, which has no channels of its own,
  // and must reach the child and the child's instance.
  root.Play(1, 1000, 100);
  EXPECT_EQ(mover->playing, 1);
  EXPECT_EQ(instance->playing, 1);
  EXPECT_EQ(root.IsAnimating(), 1);
  // 50 of 100 is half way, so the sampler is read at time 1 of 2 and gives (2, 4, 4).
  root.Update(1050, 0);
  EXPECT_FLOAT_EQ(mover->world_translation[0], 2);
  EXPECT_FLOAT_EQ(mover->world_translation[1], 4);
  EXPECT_EQ(mover->last_time, 1050u);

  // Sets position 75 at time 1060; ten later, at 1070, the position is 85.
  root.Seek(1060, 75);
  EXPECT_EQ(mover->AnimationPosition(1060), 75);
  EXPECT_EQ(instance->player.Position(1070), 85);
  // 25 after the seek the position reaches 100, the end: playing stops and the last key's values
  // stay.
  root.Update(1085, 0);
  EXPECT_EQ(mover->playing, 0);
  EXPECT_FLOAT_EQ(mover->world_translation[1], 8);

  root.Play(0, 0, 0);
  EXPECT_EQ(instance->playing, 0);
  EXPECT_EQ(root.IsAnimating(), 0);
  // A stopped node holds the pose of its last time.
  mover->changed = 1;
  // The mark set above makes this update recompute the node; unmarked, it would be skipped and the
  // check would show nothing about the held pose.
  root.Update(5000, 0);
  EXPECT_FLOAT_EQ(mover->world_translation[1], 8);
}

}  // namespace
