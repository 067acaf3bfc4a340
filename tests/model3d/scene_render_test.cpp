// A scene drawn on the software device (64 x 64): what the camera sees,
// the two passes, the camera rule, unbound material symbols and the ambient
// colour the light pass leaves for the shaders.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/d3d_device.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/memory_window.h"
#include "tests/model3d/model_test_fixture.h"
#include "tests/support/shd_writer.h"

namespace qvrtest {
namespace scene_render_test {

namespace cw = qvrtest::collada;

// One shader for every signature with up to one texture: the position by
// the world-view-projection matrix, the colour from the material's diffuse.
// The ambient colour is bound too, so tests can read what the light pass left.
std::vector<uint8_t> CommonShader() {
  return qvrtest::MakeShd(
      {{"SHADER", {"INPUT = bind", "VS = vs", "EFFECT = fx", "GROUP = 0x3", "GROUP = 0x13", "GROUP = 0x1"}},
       {"bind", {"M_WORLDVIEWPROJ = 0", "V_DIFFUSE = 9", "V_AMBIENT = 10"}},
       {"vs", {"vs.1.1", "m4x4 oPos, v0, c0", "mov oD0, c9"}},
       {"fx",
        {"technique t {", "  pass p {", "    ColorOp[0] = SelectArg1; ColorArg1[0] = Diffuse;",
         "    AlphaOp[0] = SelectArg1; AlphaArg1[0] = Diffuse;", "  }", "}"}}});
}

cw::Effect Colour(const std::string& id, std::vector<float> rgba) {
  cw::Effect e;
  e.id = id;
  e.diffuse = std::move(rgba);
  return e;
}

// A camera at (0, 0, 2) looking down -z with a 90 degree view: the unit
// quad moved to (-0.5, -0.5) covers pixels 24 to 39 both ways.
cw::Document QuadScene() {
  cw::Document d;
  d.up_axis = "Y_UP";
  d.effects = {Colour("red-fx", {1, 0, 0, 1})};
  d.materials = {{"red", "red-fx", ""}};
  d.meshes = {cw::QuadMesh("quad-mesh")};
  d.cameras = {{"lens", false, true, {}, 90.0f, {}, {}, {}, {}}};
  cw::Node camera, quad;
  camera.name = camera.id = "eye";
  camera.instances = {{"camera", "lens", {}}};
  camera.transforms = {{"translate", {0, 0, 2}, "t"}};
  quad.name = quad.id = "quad";
  quad.transforms = {{"translate", {-0.5f, -0.5f, 0}, "t"}};
  quad.instances = {{"geometry", "quad-mesh", {{"mat", "red"}}}};
  d.nodes = {camera, quad};
  return d;
}

// A mesh of primitive groups with the given symbols, group i holding i + 1
// triangles (so the recorded draws say which group they were).
cw::Mesh Groups(const std::string& id, const std::vector<std::string>& symbols) {
  cw::Mesh mesh;
  mesh.id = id;
  cw::Source positions{id + "-pos", "position", {}, 3};
  for (int t = 0; t < 6; ++t) {
    const float x = -0.5f + 0.1f * static_cast<float>(t);
    const float corners[9] = {x, -0.5f, 0, x + 0.1f, -0.5f, 0, x, 0.5f, 0};
    positions.values.insert(positions.values.end(), corners, corners + 9);
  }
  mesh.sources = {positions};
  mesh.vertex_inputs = {{"POSITION", id + "-pos", 0}};
  int64_t next = 0;
  for (size_t g = 0; g < symbols.size(); ++g) {
    cw::Primitive list;
    list.triangles = true;
    list.material = symbols[g];
    list.inputs = {{"VERTEX", id + "-vtx", 0}};
    for (size_t t = 0; t <= g; ++t)
      for (int c = 0; c < 3; ++c) list.p.push_back(next++ % 18);
    mesh.primitives.push_back(list);
  }
  return mesh;
}

class SceneRenderTest : public ModelFolderTest {
 protected:
  void SetUp() override {
    ModelFolderTest::SetUp();
    pf::SetAdapterConfig(pf::SoftwareAdapter());
    window_ = std::make_unique<pf::MemoryWindow>(64, 64);
    device_ = std::make_unique<qnD3DDevice>();
    ASSERT_EQ(device_->Create(window_.get(), 0), 1);
    std::vector<uint8_t> shd = CommonShader();
    WriteFile("shader/Common.shd", std::string(shd.begin(), shd.end()));
  }
  void TearDown() override {
    scene_.reset();
    device_.reset();
    pf::ClearAdapterConfig();
    ModelFolderTest::TearDown();
  }

  // Clears to black, renders at time 0 and lists the triangle counts of the
  // indexed draws in order.
  std::vector<uint32_t> Render() {
    pf::Device8* d = device_->GetDevice();
    d->Clear(0, nullptr, pf::Clear::Target | pf::Clear::ZBuffer, 0xFF000000u, 1.0f, 0);
    d->RecordCalls(true);
    scene_->Render(0);
    std::vector<uint32_t> draws;
    for (const pf::Device8::CallRecord& r : d->TakeCallRecords())
      if (r.kind == pf::Device8::CallRecord::kDraw) draws.push_back(r.primitive_count);
    d->RecordCalls(false);
    return draws;
  }

  uint32_t Pixel(int x, int y) {
    pf::Surface8* target = nullptr;
    device_->GetDevice()->GetRenderTarget(&target);
    const uint32_t p = target->Pixels32()[y * (target->Pitch() / 4) + x];
    target->Release();
    return p & 0xFFFFFFu;
  }

  std::unique_ptr<pf::MemoryWindow> window_;
  std::unique_ptr<qnD3DDevice> device_;
};

TEST_F(SceneRenderTest, AQuadInFrontOfTheCameraCoversItsPixels) {
  ASSERT_EQ(LoadDocument(QuadScene(), "model/quad.dae"), 1);
  ASSERT_NE(scene_->current_camera, nullptr);
  EXPECT_EQ(Render(), (std::vector<uint32_t>{2}));
  for (int y = 0; y < 64; y += 3)
    for (int x = 0; x < 64; x += 3) {
      const bool inside = x >= 24 && x < 40 && y >= 24 && y < 40;
      EXPECT_EQ(Pixel(x, y), inside ? 0xFF0000u : 0u) << x << "," << y;
    }
  EXPECT_EQ(scene_->changed, 0);
}

TEST_F(SceneRenderTest, NoCameraDrawsNothing) {
  ASSERT_EQ(LoadDocument(QuadScene(), "model/quad.dae"), 1);
  scene_->current_camera = nullptr;
  EXPECT_TRUE(Render().empty());
  EXPECT_EQ(Pixel(32, 32), 0u);
}

TEST_F(SceneRenderTest, SecondPassNodesComeAfterTheirFirstPassChildren) {
  cw::Document d = QuadScene();
  d.meshes.push_back(Groups("three", {"m1", "m2", "m3"}));  // 1 + 2 + 3 triangles
  cw::Node glass = d.nodes[1];
  glass.name = glass.id = "glass";
  glass.instances = {{"geometry", "three", {{"m1", "red"}, {"m2", "red"}, {"m3", "red"}}}};
  glass.attributes = {{"Alpha", "1"}};
  cw::Node inner = d.nodes[1];  // the 2-triangle quad, drawn in the first pass
  glass.children = {inner};
  d.nodes = {d.nodes[0], glass};
  ASSERT_EQ(LoadDocument(d, "model/order.dae"), 1);
  EXPECT_EQ(Render(), (std::vector<uint32_t>{2, 1, 2, 3}));
}

TEST_F(SceneRenderTest, UnboundSymbolsKeepThePreviousGroupsChoice) {
  cw::Document d = QuadScene();
  // Groups: "loose" (first, unbound: not drawn), "mat" (bound), "stray"
  // (unbound: drawn as "mat" was), "" (no symbol: the same).
  d.meshes.push_back(Groups("mixed", {"loose", "mat", "stray", ""}));
  d.nodes[1].instances = {{"geometry", "mixed", {{"mat", "red"}}}};
  ASSERT_EQ(LoadDocument(d, "model/mixed.dae"), 1);
  EXPECT_EQ(Render(), (std::vector<uint32_t>{2, 3, 4}));
}

TEST_F(SceneRenderTest, TheLastAmbientLightGivesTheAmbientColour) {
  cw::Document d = QuadScene();
  d.lights = {{"dim", "ambient", {0.25f, 0.25f, 0.25f}, {}, {}, {}, {}, {}},
              {"warm", "ambient", {0.5f, 0.25f, 0.125f}, {}, {}, {}, {}, {}}};
  cw::Node first, second;
  first.name = first.id = "dim-light";
  first.instances = {{"light", "dim", {}}};
  second.name = second.id = "warm-light";
  second.instances = {{"light", "warm", {}}};
  d.nodes.insert(d.nodes.begin(), first);
  d.nodes.push_back(second);
  ASSERT_EQ(LoadDocument(d, "model/lit.dae"), 1);
  // The walk follows the tree's chains (the loader links each node at the
  // head of its chain); the ambient light met last there wins.
  const qn3D_ObjNode* last_light = nullptr;
  for (const qn3D_ObjNode* n = scene_->root->first_child; n; n = n->next)
    if (std::string(n->name).find("-light") != std::string::npos) last_light = n;
  ASSERT_NE(last_light, nullptr);
  const float* want = static_cast<const qn3D_InstanceLight*>(last_light->instances[0])->light()->colour;
  EXPECT_EQ(Render().size(), 1u);
  float ambient[4] = {};
  ASSERT_EQ(device_->GetDevice()->GetVertexShaderConstant(10, ambient, 1), pf::Hr::Ok);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(ambient[k], want[k]) << k;
  EXPECT_NE(ambient[0], 1.0f) << "not the default (1, 1, 1, 1)";
}

TEST_F(SceneRenderTest, AVariantWithoutAProgramDrawsNothing) {
  // "Broken" has the same groups, but its program does not assemble: its
  // quad must not be drawn with the stride and shader the first quad left.
  std::vector<uint8_t> broken = qvrtest::MakeShd({{"SHADER", {"INPUT = bind", "VS = vs", "EFFECT = fx", "GROUP = 0x3"}},
                                                  {"bind", {"M_WORLDVIEWPROJ = 0"}},
                                                  {"vs", {"vs.1.1", "m4x4 oPos, v0"}},
                                                  {"fx", {"technique t { pass p { } }"}}});
  WriteFile("shader/Broken.shd", std::string(broken.begin(), broken.end()));
  cw::Document d = QuadScene();
  cw::Node second = d.nodes[1];
  second.name = second.id = "second";
  second.attributes = {{"Shader", "Broken"}};
  d.nodes.insert(d.nodes.begin(), second);
  ASSERT_EQ(LoadDocument(d, "model/two.dae"), 1);
  // The walk meets the working quad first.
  const qn3D_ObjNode* first_drawn = nullptr;
  for (const qn3D_ObjNode* n = scene_->root->first_child; n && !first_drawn; n = n->next)
    if (std::string(n->name) == "quad" || std::string(n->name) == "second") first_drawn = n;
  ASSERT_NE(first_drawn, nullptr);
  ASSERT_STREQ(first_drawn->name, "quad");
  EXPECT_EQ(Render(), (std::vector<uint32_t>{2}));
}

TEST_F(SceneRenderTest, FogColourPacksItsComponentsInOrder) {
  const float fog[4] = {1.0f, 0.5f, 0.0f, 2.0f};
  EXPECT_EQ(PackFogColour(fog), 0xFF007FFFu);
}

}  // namespace scene_render_test
}  // namespace qvrtest
