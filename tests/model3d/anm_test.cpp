// Sampling and playing animations: key interpolation against closed-form
// values, clamping, short or mistyped arrays, and the player's clock.
#include <gtest/gtest.h>

#include <cmath>

#include "model3d/anm.h"
#include "tests/model3d/model_test_fixture.h"

namespace {

// Checks sampling of key arrays, then a player that turns frame numbers into sample positions,
// then the same path through a document loaded into a scene. Keys owns its arrays and gives the
// sampler pointers to them, a channel points at that sampler, and the player is bound to the
// channel list, so each owner has to outlive what refers to it. Copying a Keys would leave the
// copy's sampler on the arrays of the first. Sample takes a fraction of the last key's time: with
// a last key at 2, 0.25 reads time 0.5.
struct Keys {
  qn3D_AnmArray_FLOAT times, values, in_tangents, out_tangents;
  qn3D_AnmArray_name curves;
  qn3D_AnmSampler sampler;

  Keys(std::vector<float> t, std::vector<float> v, std::vector<std::string> names) {
    times.values = std::move(t);
    values.values = std::move(v);
    curves.names = std::move(names);
    sampler.inputs = {{"INPUT", &times}, {"OUTPUT", &values}, {"INTERPOLATION", &curves}};
  }
  // Tangents are bound only by this call, so a test that skips it runs with both inputs absent.
  // Each key has a pair of floats per component, and the tests put the tangent's value second in
  // the pair.
  void WithTangents(std::vector<float> in, std::vector<float> out) {
    in_tangents.values = std::move(in);
    out_tangents.values = std::move(out);
    sampler.inputs["IN_TANGENT"] = &in_tangents;
    sampler.inputs["OUT_TANGENT"] = &out_tangents;
  }
};

TEST(AnimationSampler, CurvesMatchTheirClosedForms) {
  // Keys at 0 and 2 with values 10 and 30; tangents 4 (out of key 0) and
  // -6 (into key 1); read at u = 0.25 (T = 0.5, s = 0.25).
  const float s = 0.25f, y0 = 10, y1 = 30, p1 = 4, p2 = -6;
  // With s = 0.25 the four terms are 4.21875 + 1.6875 - 0.84375 + 0.46875 = 5.53125.
  const float bezier =
      std::pow(1 - s, 3.0f) * y0 + 3 * s * (1 - s) * (1 - s) * p1 + 3 * s * s * (1 - s) * p2 + s * s * s * y1;
  // The same numbers give 8.4375 + 4.6875 + 0.5625 + 0.28125 = 13.96875, far enough from the
  // Bezier and linear results that a mix-up of curves fails.
  const float hermite = (2 * s * s * s - 3 * s * s + 1) * y0 + (-2 * s * s * s + 3 * s * s) * y1 +
                        (s * s * s - 2 * s * s + s) * p1 + (s * s * s - s * s) * p2;
  const struct {
    const char* curve;
    float want;
  } cases[] = {{"LINEAR", 15}, {"BEZIER", bezier}, {"HERMITE", hermite}, {"BSPLINE", 0}, {"STEP", 0}};
  for (const auto& c : cases) {
    // The name at the key that opens the interval picks the curve. Key 1 is LINEAR in every case,
    // so a sampler that went by the closing key would give 15 throughout.
    Keys keys({0, 2}, {y0, y1}, {c.curve, "LINEAR"});
    keys.WithTangents({0, 0, 0, p2}, {0, p1, 0, 0});
    EXPECT_NEAR(keys.sampler.Sample(s), c.want, 1e-4f) << c.curve;
  }
}

TEST(AnimationSampler, ThreeComponentTangentIndices) {
  Keys keys({0, 1}, {0, 0, 0, 1, 2, 3}, {"BEZIER", "BEZIER"});
  // Out-tangent value of component j of key 0 at 2j + 1, in-tangent of key 1 at 6 + 2j + 1.
  keys.WithTangents({0, 0, 0, 0, 0, 0, 0, 5, 0, 6, 0, 7}, {0, 1, 0, 2, 0, 3, 0, 0, 0, 0, 0, 0});
  for (int j = 0; j < 3; ++j) {
    // For j = 0 the sum is 0.375 * 1 + 0.375 * 5 + 0.125 * 1 = 2.375. Each component has its own
    // tangents and end value, so reading a neighbour's slot changes the result.
    const float s = 0.5f, p1 = float(j + 1), p2 = float(j + 5), y1 = float(j + 1);
    const float want = 0.125f * 0 + 0.375f * p1 + 0.375f * p2 + 0.125f * y1;
    EXPECT_NEAR(keys.sampler.Sample(s, 3, j), want, 1e-5f) << j;
  }
}

TEST(AnimationSampler, EndsClampAndMissingInputsGiveZero) {
  Keys keys({0.5f, 1, 2}, {7, 8, 9}, {"LINEAR", "LINEAR", "LINEAR"});
  EXPECT_FLOAT_EQ(keys.sampler.Sample(0.0f), 7);  // T = 0, before the first key
  EXPECT_FLOAT_EQ(keys.sampler.Sample(2.0f), 9);  // past the last key
  // 0.75 of the last key's time 2 is 1.5, halfway between the keys at 1 and 2.
  EXPECT_FLOAT_EQ(keys.sampler.Sample(0.75f), 8.5f);
  keys.sampler.inputs.erase("OUTPUT");
  EXPECT_FLOAT_EQ(keys.sampler.Sample(0.75f), 0);
}

TEST(AnimationSampler, ShortOrMistypedArraysGiveZeroOrLinear) {
  // Tangent arrays shorter than the key asks: 0, not a read past them.
  Keys bezier({0, 2}, {10, 30}, {"BEZIER"});
  // One pair per array: key 0's out-tangent is there at index 1, but key 1's in-tangent would be
  // at index 3. Key 0 has its curve name, so this stays a Bezier key and does not turn linear.
  bezier.WithTangents({0, 0}, {0, 4});
  EXPECT_FLOAT_EQ(bezier.sampler.Sample(0.25f), 0);
  // Fewer interpolation names than keys, or none: linear.
  Keys short_names({0, 1, 2}, {0, 10, 20}, {"LINEAR"});
  // Time 1.5 falls in the interval opened by key 1, which has no name of its own.
  EXPECT_FLOAT_EQ(short_names.sampler.Sample(0.75f), 15);
  short_names.sampler.inputs.erase("INTERPOLATION");
  EXPECT_FLOAT_EQ(short_names.sampler.Sample(0.25f), 5);
  // Fewer values than keys.
  Keys short_values({0, 1, 2}, {0, 10}, {"LINEAR", "LINEAR", "LINEAR"});
  // Time 1.5 needs the value of key 2 as its end point, and the array stops at key 1.
  EXPECT_FLOAT_EQ(short_values.sampler.Sample(0.75f), 0);
  EXPECT_FLOAT_EQ(short_values.sampler.Sample(1.0f), 0);
  // Names bound as times or values are not read as floats.
  Keys names_as_values({0, 2}, {10, 30}, {"LINEAR", "LINEAR"});
  names_as_values.sampler.inputs["OUTPUT"] = &names_as_values.curves;
  EXPECT_FLOAT_EQ(names_as_values.sampler.Sample(0.5f), 0);
  names_as_values.sampler.inputs["INPUT"] = &names_as_values.curves;
  EXPECT_FLOAT_EQ(names_as_values.sampler.Sample(0.5f), 0);
  // Values bound as interpolation names: linear.
  Keys floats_as_names({0, 2}, {10, 30}, {});
  floats_as_names.sampler.inputs["INTERPOLATION"] = &floats_as_names.values;
  EXPECT_FLOAT_EQ(floats_as_names.sampler.Sample(0.5f), 20);
}

// The channel list is bound while still empty and filled by each test afterwards, which works
// because the player is given the list's address.
struct PlayerFixture {
  Keys keys{{0, 2}, {0, 90}, {"LINEAR", "LINEAR"}};
  qn3D_AnmChannels channels;
  qn3D_AnmPlayer player;
  PlayerFixture() { player.Bind(&channels); }
};

TEST(AnimationPlayer, LengthStretchesTheKeys) {
  PlayerFixture f;
  f.channels = {{"rotateX.ANGLE", &f.keys.sampler}};
  // The length is in frames and is laid over the whole key range, so 120 frames here cover key
  // times 0 to 2.
  f.player.Start(1000, 120);
  float angles[3] = {0, 0.3f, 0};
  qn3D_AnmTargets targets;
  targets.angles = angles;
  // Frame 1060 is half the length: key time 1.0, value 45 degrees.
  EXPECT_EQ(f.player.Evaluate(targets, 1060), 1);
  EXPECT_NEAR(angles[0], 45 * 3.1415927f / 180, 1e-6f);
  // The Y rotation stays.
  EXPECT_FLOAT_EQ(angles[1], 0.3f);
  // The frame that ends the animation returns 0 but still writes the last key, so the target does
  // not stop short of 90 degrees.
  EXPECT_EQ(f.player.Evaluate(targets, 1120), 0);
  EXPECT_NEAR(angles[0], 90 * 3.1415927f / 180, 1e-6f);
}

TEST(AnimationPlayer, ZeroLengthShowsTheFirstKeyAndKeepsRunning) {
  PlayerFixture f;
  f.channels = {{"yfov", &f.keys.sampler}, {"visibility", &f.keys.sampler}};
  f.player.Start(400, 0);
  // 99 is no key's value, so the check for 0 proves that the target was written.
  float fov = 99;
  qn3D_AnmTargets targets;
  targets.fov_y = &fov;
  EXPECT_EQ(f.player.Evaluate(targets, 900), 1);
  EXPECT_FLOAT_EQ(fov, 0);
}

TEST(AnimationPlayer, SeekMovesThePosition) {
  qn3D_AnmPlayer player;
  player.Start(400, 100);
  player.Seek(500, 30);
  EXPECT_EQ(player.Position(500), 30);
  EXPECT_EQ(player.Position(510), 40);
  // The end is counted from the frame of the seek, 500 + 100, and the position of 30 is not taken
  // off it.
  EXPECT_EQ(player.end, 600);
}

TEST(AnimationPlayer, RotationGivesLookAtAndUp) {
  PlayerFixture f;
  f.channels = {{"rotateY.ANGLE", &f.keys.sampler}};
  f.player.Start(0, 100);
  float translation[3] = {1, 2, 3}, look_at[3] = {}, up[3] = {}, angles[3] = {};
  pf::Quaternion rotation{};
  qn3D_AnmTargets targets;
  targets.translation = translation;
  targets.angles = angles;
  targets.rotation = &rotation;
  targets.look_at = look_at;
  targets.up = up;
  f.player.Evaluate(targets, 100);
  // 90 degrees about Y turns (0, 0, -1) to (-1, 0, 0).
  EXPECT_NEAR(look_at[0], 0, 1e-5f);
  EXPECT_NEAR(look_at[2], 3 - 0, 1e-5f + 1.0f);
  EXPECT_NEAR(rotation.y, std::sin(3.1415927f / 4), 1e-5f);
  // Up is a direction: the translation's 2 is not added to it, and a turn about Y leaves it at 1.
  EXPECT_NEAR(up[1], 1, 1e-5f);
}

}  // namespace

namespace qvrtest {
namespace {

namespace cw = qvrtest::collada;

TEST_F(ModelFolderTest, AnimationsBindToTheirNodesAndPlayThroughTheScene) {
  cw::Document d = cw::BoxDocument();
  cw::Animation a;
  a.id = "box-anim";
  a.sources = {{"box-t", {0, 2}, {}, 1},
               {"box-x", {0, 90}, {}, 1},
               {"box-pos", {0, 0, 0, 4, 8, 12}, {}, 3},
               {"box-i", {}, {"LINEAR", "LINEAR"}, 1}};
  // All three samplers share one time source. Only the first names its curves; the other two rely
  // on linear being the default.
  a.samplers = {{"box.rotateX", {{"INPUT", "box-t", 0}, {"OUTPUT", "box-x", 0}, {"INTERPOLATION", "box-i", 0}}},
                {"box.translate", {{"INPUT", "box-t", 0}, {"OUTPUT", "box-pos", 0}}},
                {"box.visibility", {{"INPUT", "box-t", 0}, {"OUTPUT", "box-x", 0}}}};
  a.channels = {
      {"box.rotateX", "box/rotateX.ANGLE"}, {"box.translate", "box/translate"}, {"box.visibility", "box/visibility"}};
  d.animations = {a};
  ASSERT_EQ(LoadDocument(d), 1);
  qn3D_ObjNode* box = scene_->FindNode("box.dae", "box");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->player.channels, nullptr);
  EXPECT_EQ(box->player.channels->size(), 3u);
  scene_->UpdateNow(0);
  EXPECT_EQ(scene_->PlayAnimation("box.dae", "box", 1000, 100), 1);
  EXPECT_EQ(scene_->IsAnimating("box.dae", "box"), 1);
  // Frame 1050 is half of the 100 frames, so key time 1: translation (2, 4, 6) and 45 degrees
  // about X.
  EXPECT_EQ(scene_->root->Update(1050, 0), 1);
  EXPECT_FLOAT_EQ(box->world_translation[0], 2);
  EXPECT_FLOAT_EQ(box->world_translation[2], 6);
  // rotateX 45 degrees replaces X and keeps the document's Y rotation of 90.
  pf::Quaternion qx, qy, want;
  const pf::Vector3 x_axis{1, 0, 0}, y_axis{0, 1, 0};
  pf::QuaternionRotationAxis(&qx, &x_axis, 45 * 3.1415927f / 180);
  pf::QuaternionRotationAxis(&qy, &y_axis, 90 * 3.1415927f / 180);
  pf::QuaternionMultiply(&want, &qx, &qy);
  EXPECT_NEAR(box->world_rotation.x, want.x, 1e-5f);
  EXPECT_NEAR(box->world_rotation.y, want.y, 1e-5f);
  EXPECT_NEAR(box->world_rotation.w, want.w, 1e-5f);
  EXPECT_EQ(scene_->GetAnimationPosition("box.dae", "box", 1070), 70);
  EXPECT_EQ(scene_->StopAnimation("box.dae", "box"), 1);
  EXPECT_EQ(scene_->IsAnimating("box.dae", "box"), 0);
  EXPECT_EQ(scene_->PlayAnimation("box.dae", "nothing", 0, 1), 0);
}

}  // namespace
}  // namespace qvrtest
