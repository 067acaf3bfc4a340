#include "tests/support/view3d_fixture.h"

#include "authoring/hg_picture_writer.h"
#include "tests/support/collada_writer.h"
#include "tests/support/shd_writer.h"

namespace qvrtest::view3d_fixture {
namespace {

namespace cw = qvrtest::collada;

// A cube about the origin: eight corners, one normal per face, the four
// corners of the texture on every face; each face counter-clockwise seen
// from outside, so the device's culling keeps the faces that look at the
// camera.
cw::Mesh CubeMesh(const std::string& id, float h) {
  cw::Mesh mesh;
  mesh.id = id;
  std::vector<float> corners;
  for (int i = 0; i < 8; ++i) {
    corners.push_back(i & 1 ? h : -h);
    corners.push_back(i & 2 ? h : -h);
    corners.push_back(i & 4 ? h : -h);
  }
  mesh.sources = {{id + "-pos", "position", corners, 3},
                  {id + "-nrm", "normal", {0, 0, 1, 0, 0, -1, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0}, 3},
                  {id + "-uv", "map1", {0, 0, 1, 0, 1, 1, 0, 1}, 2}};
  mesh.vertex_inputs = {{"POSITION", id + "-pos", 0}};
  // Corner indices by face, in the order of the normals.
  const int faces[6][4] = {{4, 5, 7, 6}, {1, 0, 2, 3}, {5, 1, 3, 7}, {0, 4, 6, 2}, {6, 7, 3, 2}, {0, 1, 5, 4}};
  cw::Primitive list;
  list.material = "mat";
  list.inputs = {{"VERTEX", id + "-vtx", 0}, {"NORMAL", id + "-nrm", 1}, {"TEXCOORD", id + "-uv", 2}};
  for (int f = 0; f < 6; ++f) {
    list.vcount.push_back(4);
    for (int k = 0; k < 4; ++k) list.p.insert(list.p.end(), {faces[f][k], f, k});
  }
  mesh.primitives = {list};
  return mesh;
}

cw::Node MoverNode() {
  cw::Node box;
  box.name = box.id = "crate";
  box.instances = {{"geometry", "cube-mesh", {{"mat", "crate"}}}};
  cw::Node mover;
  mover.name = mover.id = "mover";
  mover.transforms = {{"translate", {kMoverStartX, 0, 0}, "translate"}, {"rotate", {0, 1, 0, kBoxTurnDegrees}, "ry"}};
  mover.children = {box};
  return mover;
}

void AddBoxLibraries(cw::Document& d) {
  d.images = {{"crate-img", "textures/crate.png"}};
  cw::Effect crate;
  crate.id = "crate-fx";
  crate.diffuse_image = "crate-img";
  d.effects = {crate};
  d.materials = {{"crate", "crate-fx", ""}};
  d.meshes = {CubeMesh("cube-mesh", kBoxHalf)};
  cw::Animation slide;
  slide.id = "slide";
  slide.sources = {{"slide-t", {0, 1}, {}, 1}, {"slide-x", {kMoverStartX, 0, 0, kMoverEndX, 0, 0}, {}, 3}};
  // A sampler's id names its node before the dot.
  slide.samplers = {{"mover.translate", {{"INPUT", "slide-t", 0}, {"OUTPUT", "slide-x", 0}}}};
  slide.channels = {{"mover.translate", "mover/translate"}};
  d.animations = {slide};
}

// The light from the upper right front: a directional light turned 40
// degrees about y and -35 about x from looking down -z.
void AddRoomLibraries(cw::Document& d, std::vector<cw::Node>& nodes) {
  d.cameras = {{"lens", false, true, {}, kFovYDegrees, {}, {}, kZNear, kZFar}};
  d.lights = {{"fill-light", "ambient", {0.35f, 0.35f, 0.35f}, {}, {}, {}, {}, {}},
              {"sun-light", "directional", {1.0f, 1.0f, 1.0f}, {}, {}, {}, {}, {}}};
  cw::Node eye, fill, sun, stage;
  eye.name = eye.id = "eye";
  eye.instances = {{"camera", "lens", {}}};
  eye.transforms = {{"translate", {kEye[0], kEye[1], kEye[2]}, "t"}};
  fill.name = fill.id = "fill";
  fill.instances = {{"light", "fill-light", {}}};
  sun.name = sun.id = "sun";
  sun.instances = {{"light", "sun-light", {}}};
  sun.transforms = {{"rotate", {0, 1, 0, 40}, "ry"}, {"rotate", {1, 0, 0, -35}, "rx"}};
  stage.name = stage.id = "stage";
  nodes = {eye, fill, sun, stage};
}

}  // namespace

std::string RoomFile() {
  cw::Document d;
  d.up_axis = "Y_UP";
  AddRoomLibraries(d, d.nodes);
  return cw::Pack(cw::Write(d));
}

std::string BoxFile() {
  cw::Document d;
  d.up_axis = "Y_UP";
  AddBoxLibraries(d);
  d.nodes = {MoverNode()};
  return cw::Write(d);
}

std::string RoomWithBoxText() {
  cw::Document d;
  d.up_axis = "Y_UP";
  AddBoxLibraries(d);
  AddRoomLibraries(d, d.nodes);
  d.nodes.back().children = {MoverNode()};
  return cw::Write(d);
}

std::vector<uint8_t> ShaderFile() {
  // c0 world-view-projection, c4 world (for the normal), c8 world-view (for
  // the fog's depth), c12 ambient x diffuse, c13 diffuse, c14 the light's
  // direction, c15 the fog's 1/range and far/range, c16 zeros.
  return MakeShd(
      {{"SHADER", {"INPUT = bind", "VS = vs", "EFFECT = fx", "GROUP = 0x10013", "GROUP = 0x13"}},
       {"bind",
        {"M_WORLDVIEWPROJ = 0", "M_WORLD = 4", "M_WORLDVIEW = 8", "V_AMBDIF = 12", "V_DIFFUSE = 13",
         "V_DIRECTIONAL0 = 14", "V_FOG_COEF = 15", "V_ALL0 = 16"}},
       {"vs",
        {"vs.1.1", "m4x4 oPos, v0, c0", "m3x3 r0.xyz, v3, c4", "dp3 r1.x, r0, -c14", "max r1.x, r1.x, c16.x",
         "mad oD0, c13, r1.x, c12", "m4x4 r2, v0, c8", "mad oFog, r2.z, c15.x, c15.y", "mov oT0, v7"}},
       {"fx",
        {"texture tex0;", "dword fogc = 0xFF000000;", "technique t {", "  pass p {", "    Texture[0] = <tex0>;",
         "    ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;",
         "    AlphaOp[0] = SelectArg1; AlphaArg1[0] = Diffuse;", "    FogEnable = true;", "    FogColor = <fogc>;",
         "  }", "}"}}});
}

std::vector<uint8_t> CrateTexture() {
  // 8-pixel squares of orange and cream, so the texture shows on each face.
  constexpr uint32_t kSize = 32;
  std::vector<uint8_t> bgra(kSize * kSize * 4);
  for (uint32_t y = 0; y < kSize; ++y) {
    for (uint32_t x = 0; x < kSize; ++x) {
      const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
      uint8_t* p = &bgra[(y * kSize + x) * 4];
      p[0] = dark ? 0x20 : 0xC0;
      p[1] = dark ? 0x70 : 0xE0;
      p[2] = dark ? 0xE0 : 0xF0;
      p[3] = 0xFF;
    }
  }
  qvrauthor::Hg3Frame frame{
      0, {qvrauthor::Hg3StdInfo(kSize, kSize, 32), qvrauthor::Hg3Stripe(0, 0, kSize, bgra, kSize, kSize, 4)}};
  return qvrauthor::WriteHg3({frame});
}

}  // namespace qvrtest::view3d_fixture
