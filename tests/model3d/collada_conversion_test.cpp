// What a COLLADA document becomes: nodes, transforms, instances, materials,
// effects, primitive groups, lights, cameras and skins; and documents
// written wrong on purpose, which load without reading past any list.
#include <gtest/gtest.h>

#include <cmath>

#include "model3d/collada_reader.h"
#include "model3d/direct3d_light.h"
#include "tests/model3d/model_test_fixture.h"

namespace qvrtest {
namespace {

namespace cw = qvrtest::collada;

// Builds COLLADA documents in memory, loads them through the fixture and compares the scene that
// comes out with exact values. Documents with bad references or short lists are still expected to
// load with 1; only the broken part goes missing, and the tests look at what is left. Apart from
// the test of long names, the documents load as box.dae, the name the lookups use, so a test that
// loads twice drops the old scene first. Index lists are compared through a helper that turns a
// null group into an empty list, so a missing group fails the comparison without being
// dereferenced.
std::vector<uint16_t> Indices(const qn3D_PrimitiveGroup* group) {
  return group ? group->index_buffer->indices : std::vector<uint16_t>{};
}

TEST_F(ModelFolderTest, BoxBecomesNodesMaterialsAndAQuadOfTwoTriangles) {
  ASSERT_EQ(LoadDocument(cw::BoxDocument()), 1);
  // The format 274 is 2 + 16 + 256: position, normal and one set of texture coordinates, which
  // makes 3 + 3 + 2 floats or 32 bytes a vertex. The quad is cut as a fan from its first corner,
  // and the rotation of 90 degrees is held in radians.
  EXPECT_EQ(Dump(*scene_),
            "up 1\n"
            "node @-TOPNODE-Scene id= model=box.dae visible=1 pass2=0\n"
            "  node box id=box model=box.dae shader=Glass visible=1 pass2=1\n"
            "    transform 1 t 1,2,3,0\n"
            "    transform 0 ry 0,1,0,1.5708\n"
            "    instance 4 box-mesh uses=1\n"
            "      group mat fvf=274 stride=32 vertices=4 indices=6 [0 1 2 0 2 3]\n"
            "material wood shader=Toon effect=wood-fx\n"
            "bind mat -> wood\n"
            "effect wood-fx diffuse=1,1,1,1 shininess=20 textures=Wood;\n");
  const qn3D_PrimitiveGroup* group = GroupOf(*scene_, "box.dae", "box");
  ASSERT_NE(group, nullptr);
  // Position, normal and texture coordinate of the third corner.
  const std::vector<float> third(group->vertex_buffer->vertices.begin() + 16,
                                 group->vertex_buffer->vertices.begin() + 24);
  // At 8 floats a vertex the third one begins at float 16: position (1, 1, 0), normal (0, 0, 1),
  // texture coordinate (1, 1).
  EXPECT_EQ(third, (std::vector<float>{1, 1, 0, 0, 0, 1, 1, 1}));
}

TEST_F(ModelFolderTest, SourcesAreFoundByTheirNameAttribute) {
  const struct {
    // The input's semantic is the same in both cases and only the source's name changes. Under the
    // name pos the position drops out of the vertex format, yet the corners are still indexed and
    // the group is still built.
    const char* name;
    uint32_t fvf;
  } cases[] = {{"POSITION", pf::Fvf::Xyz | pf::Fvf::Normal | pf::Fvf::Tex1}, {"pos", pf::Fvf::Normal | pf::Fvf::Tex1}};
  for (const auto& c : cases) {
    scene_.reset();
    cw::Document d = cw::BoxDocument();
    d.meshes[0].sources[0].name = c.name;
    ASSERT_EQ(LoadDocument(d), 1) << c.name;
    const qn3D_PrimitiveGroup* group = GroupOf(*scene_, "box.dae", "box");
    ASSERT_NE(group, nullptr) << c.name;
    EXPECT_EQ(group->vertex_buffer->fvf, c.fvf) << c.name;
    EXPECT_EQ(Indices(group), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3})) << c.name;
  }
}

TEST_F(ModelFolderTest, OneMaterialBoundUnderTwoSymbols) {
  cw::Document d = cw::BoxDocument();
  cw::Node second;
  second.name = second.id = "lid";
  // The symbol mat is bound a second time to the same material, so three bindings in the document
  // leave two entries in the map and one material.
  second.instances = {{"geometry", "box-mesh", {{"other", "wood"}, {"mat", "wood"}}}};
  d.nodes.push_back(second);
  ASSERT_EQ(LoadDocument(d), 1);
  ASSERT_EQ(scene_->materials.size(), 1u);
  ASSERT_EQ(scene_->material_bindings.size(), 2u);
  EXPECT_EQ(scene_->material_bindings["mat"], scene_->materials[0]);
  EXPECT_EQ(scene_->material_bindings["other"], scene_->materials[0]);
  // Two instances share one geometry.
  const qn3D_ObjNode* lid = scene_->FindNode("box.dae", "lid");
  ASSERT_NE(lid, nullptr);
  EXPECT_EQ(lid->instances[0]->object->use_count, 2);
  // Removing one instance's node leaves the geometry to the other.
  const qn3D_DataBase* geometry = lid->instances[0]->object;
  EXPECT_EQ(scene_->RemoveNode("box.dae", "box"), 1);
  EXPECT_EQ(geometry->use_count, 1);
  EXPECT_EQ(GroupOf(*scene_, "box.dae", "lid")->index_buffer->index_count, 6u);
}

TEST_F(ModelFolderTest, NodeAlsoReachedByInstanceNodeIsReadOnce) {
  cw::Document d;
  cw::Node leaf, holder;
  leaf.name = leaf.id = "leaf";
  holder.name = holder.id = "holder";
  holder.instance_nodes = {"leaf"};
  // The leaf is a child of the scene and also the target of the holder's instance, so following
  // both routes would count it twice.
  d.nodes = {leaf, holder};
  ASSERT_EQ(LoadDocument(d), 1);
  int leaves = 0;
  scene_->root->ForEachInSubtree([&](qn3D_ObjNode* n) { leaves += std::string(n->name) == "leaf"; });
  EXPECT_EQ(leaves, 1);
}

TEST_F(ModelFolderTest, InstanceNodeOfItsOwnAncestorIsNotFollowed) {
  // Names differ from ids, so the check by name never stops the walk.
  cw::Document d;
  cw::Node outer, inner;
  outer.id = "outer-id";
  outer.name = "outer";
  inner.id = "inner-id";
  inner.name = "inner";
  // One reference goes up to the parent and one to the node itself. Either would recurse without
  // end if followed; the dump shows both left out while the two nodes themselves stay.
  inner.instance_nodes = {"outer-id", "inner-id"};
  outer.children = {inner};
  d.nodes = {outer};
  ASSERT_EQ(LoadDocument(d), 1);
  EXPECT_EQ(Dump(*scene_),
            "up 1\n"
            "node @-TOPNODE-Scene id= model=box.dae visible=1 pass2=0\n"
            "  node outer id=outer-id model=box.dae visible=1 pass2=0\n"
            "    node inner id=inner-id model=box.dae visible=1 pass2=0\n");
}

TEST_F(ModelFolderTest, NodesThatNameEachOtherManyTimesStayBounded) {
  // Each level instances the next one eight times: 8^7 copies if followed.
  cw::Document d;
  for (int level = 0; level < 7; ++level) {
    cw::Node n;
    n.id = "level" + std::to_string(level);
    n.name = "n" + std::to_string(level);
    // The last level instances nothing, which ends the chain. Names differ from ids here as well,
    // so a check by name does not cut the repeats short.
    if (level < 6) n.instance_nodes.assign(8, "level" + std::to_string(level + 1));
    // Library nodes are not part of the scene by themselves; these are reached only through the
    // instance in the top node.
    d.library_nodes.push_back(n);
  }
  cw::Node top;
  top.name = top.id = "top";
  top.instance_nodes = {"level0"};
  d.nodes = {top};
  ASSERT_EQ(LoadDocument(d), 1);
  size_t nodes = 0;
  scene_->root->ForEachInSubtree([&](qn3D_ObjNode*) { ++nodes; });
  // The extra one leaves room for the root, where the walk starts.
  EXPECT_LE(nodes, kMaxNodesPerModel + 1);
  // The lower bound shows that repeats really are followed up to the limit: reading each node just
  // once would give only a handful.
  EXPECT_GT(nodes, 1000u);
}

TEST_F(ModelFolderTest, BadIndicesAndShortListsAreDropped) {
  cw::Document d;
  cw::Mesh mesh;
  mesh.id = "bad";
  mesh.sources = {{"bad-pos", "position", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, 3}};
  mesh.vertex_inputs = {{"POSITION", "bad-pos", 0}};
  cw::Primitive polylist;
  polylist.material = "poly";
  polylist.inputs = {{"VERTEX", "bad-vtx", 0}};
  // 3 corners with index 9 (no such position), 1 and 0 corners, a good
  // quad, then a triangle whose p runs out.
  polylist.vcount = {3, 1, 0, 4, 3};
  // The counts take (0 1 9), (2), nothing, (0 1 2 3) and then (1 2), one short of the last 3. A
  // dropped polygon still has to use up its own indices, or the good quad would start at the wrong
  // place.
  polylist.p = {0, 1, 9, 2, 0, 1, 2, 3, 1, 2};
  cw::Primitive triangles;
  triangles.triangles = true;
  triangles.material = "tri";
  triangles.inputs = {{"VERTEX", "bad-vtx", 0}};
  triangles.p = {3, 2, 1, -1, 0, 1, 0};  // a good one, one with -1, a partial one
  mesh.primitives = {polylist, triangles};
  d.meshes = {mesh};
  cw::Node node;
  node.name = node.id = "bad";
  node.instances = {{"geometry", "bad", {}}};
  d.nodes = {node};
  ASSERT_EQ(LoadDocument(d), 1);
  // The last argument picks the group; the two primitives give one group each, in document order.
  const qn3D_PrimitiveGroup* poly = GroupOf(*scene_, "box.dae", "bad", 0);
  const qn3D_PrimitiveGroup* tri = GroupOf(*scene_, "box.dae", "bad", 1);
  ASSERT_NE(poly, nullptr);
  ASSERT_NE(tri, nullptr);
  EXPECT_STREQ(poly->symbol, "poly");
  EXPECT_EQ(Indices(poly), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(poly->vertex_buffer->vertex_count, 4u);
  // Vertices are numbered in the order the corners first use them, so positions 3, 2, 1 become 0,
  // 1, 2.
  EXPECT_EQ(Indices(tri), (std::vector<uint16_t>{0, 1, 2}));
}

TEST_F(ModelFolderTest, NormalAndTexcoordIndicesAreCheckedAgainstTheirSources) {
  cw::Document d = cw::BoxDocument();
  // The second triangle's last corner names normal 5 of a one-normal source.
  d.meshes[0].primitives[0].p = {0, 0, 0, 1, 0, 1, 2, 0, 2, 3, 5, 3};
  ASSERT_EQ(LoadDocument(d), 1);
  // Each corner takes three indices: position, normal, texture coordinate. The bad corner (3, 5,
  // 3) belongs only to the second triangle of the quad, so the first one survives: the check drops
  // triangles here, not the whole polygon.
  EXPECT_EQ(Indices(GroupOf(*scene_, "box.dae", "box")), (std::vector<uint16_t>{0, 1, 2}));
}

TEST_F(ModelFolderTest, LargeMeshSplitsIntoGroupsOfSixtyThousandCorners) {
  cw::Document d;
  // 20001 triangles have 60003 corners, one triangle more than a group takes. The limit of 60000
  // keeps every vertex number within the 16 bits of an index.
  d.meshes = {cw::GridMesh("grid", 20001)};
  cw::Node node;
  node.name = node.id = "grid";
  node.instances = {{"geometry", "grid", {}}};
  d.nodes = {node};
  ASSERT_EQ(LoadDocument(d), 1);
  const qn3D_PrimitiveGroup* first = GroupOf(*scene_, "box.dae", "grid", 0);
  const qn3D_PrimitiveGroup* second = GroupOf(*scene_, "box.dae", "grid", 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GroupOf(*scene_, "box.dae", "grid", 2), nullptr);
  EXPECT_EQ(first->index_buffer->index_count, 60000u);
  EXPECT_EQ(first->vertex_buffer->vertex_count, 60000u);
  EXPECT_EQ(first->index_buffer->indices.back(), 59999);
  // The second group's vertices are renumbered from 0.
  EXPECT_EQ(Indices(second), (std::vector<uint16_t>{0, 1, 2}));
  // Nine floats for three vertices: this mesh has positions only. They belong to the triangle
  // after the first 20000, so none is lost or repeated at the split.
  EXPECT_EQ(second->vertex_buffer->vertices, (std::vector<float>{0, 20, 0, 1, 20, 0, 0, 21, 0}));
}

TEST_F(ModelFolderTest, SharedCornersAreNumberedOnce) {
  cw::Document d = cw::BoxDocument();
  // Corner 0 appears with two texture coordinates: it becomes two vertices.
  d.meshes[0].primitives[0].vcount = {3, 3};
  // The triples (0,0,0), (1,0,1), (2,0,2) become vertices 0, 1, 2. Then (0,0,3) is new and becomes
  // 3, (2,0,2) is found again as 2, and (3,0,3) becomes 4. A vertex is shared only when all three
  // indices agree.
  d.meshes[0].primitives[0].p = {0, 0, 0, 1, 0, 1, 2, 0, 2, 0, 0, 3, 2, 0, 2, 3, 0, 3};
  ASSERT_EQ(LoadDocument(d), 1);
  const qn3D_PrimitiveGroup* group = GroupOf(*scene_, "box.dae", "box");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(Indices(group), (std::vector<uint16_t>{0, 1, 2, 3, 2, 4}));
  EXPECT_EQ(group->vertex_buffer->vertex_count, 5u);
}

// One document serves the light and camera tests. Each object gets a node of its own, named after
// its id with -node added, and the tests look it up by that name. Empty braces leave a value unset
// so that the reader's default shows. The order matters for cameras, since the first one read
// becomes current.
cw::Document LightsAndCameras() {
  cw::Document d;
  d.lights = {{"amb", "ambient", {0.1f, 0.2f, 0.3f}, {}, {}, {}, {}, {}},
              {"sun", "directional", {1, 1, 1}, {}, {}, {}, {}, {}},
              {"bulb", "point", {1, 0, 0}, {}, {}, 2.0f, 0.5f, 0.25f},
              {"spot45", "spot", {0, 1, 0}, 45.0f, 2.0f, {}, {}, {}},
              {"spot", "spot", {0, 0, 1}, {}, {}, {}, {}, {}}};
  d.cameras = {{"persp", false, true, {}, 45.0f, {}, {}, 0.1f, 500.0f},
               {"xonly", false, true, 60.0f, {}, {}, {}, {}, {}},
               {"bare", false, false, {}, {}, {}, {}, {}, {}},
               {"ortho", true, true, {}, {}, 4.0f, 3.0f, 2.0f, 50.0f}};
  for (const auto& l : d.lights) {
    cw::Node n;
    n.name = n.id = l.id + "-node";
    n.instances = {{"light", l.id, {}}};
    d.nodes.push_back(n);
  }
  for (const auto& c : d.cameras) {
    cw::Node n;
    n.name = n.id = c.id + "-node";
    n.instances = {{"camera", c.id, {}}};
    d.nodes.push_back(n);
  }
  return d;
}

// Gives the object behind a node's first instance, or null when the node is missing or has no
// instances. The cast is not checked, so the caller must name the type that the node really holds.
template <typename Object>
const Object* ObjectOf(const qn3D_Scene& scene, const char* node) {
  const qn3D_ObjNode* found = scene.FindNode("box.dae", node);
  return found && !found->instances.empty() ? static_cast<const Object*>(found->instances[0]->object) : nullptr;
}

TEST_F(ModelFolderTest, LightsKeepTheirKindColourAndAngles) {
  ASSERT_EQ(LoadDocument(LightsAndCameras()), 1);
  // The falloff of 45 degrees is kept as 0.7853982 radians. Unset attenuation becomes 1 for the
  // constant part and 0 for the quadratic one, and lights that are not spots carry the default
  // angle of 180 degrees too.
  const struct {
    const char* node;
    int type;
    float colour0, attenuation0, attenuation2, falloff, exponent;
  } cases[] = {
      {"amb-node", qn3D_Light::kAmbient, 0.1f, 1, 0, 3.1415927f, 0},
      {"sun-node", qn3D_Light::kDirectional, 1, 1, 0, 3.1415927f, 0},
      {"bulb-node", qn3D_Light::kPoint, 1, 2, 0.25f, 3.1415927f, 0},
      {"spot45-node", qn3D_Light::kSpot, 0, 1, 0, 0.7853982f, 2},
      // COLLADA's default falloff angle is 180 degrees.
      {"spot-node", qn3D_Light::kSpot, 0, 1, 0, 3.1415927f, 0},
  };
  for (const auto& c : cases) {
    const qn3D_Light* light = ObjectOf<qn3D_Light>(*scene_, c.node);
    ASSERT_NE(light, nullptr) << c.node;
    EXPECT_EQ(light->type, c.type) << c.node;
    EXPECT_FLOAT_EQ(light->colour[0], c.colour0) << c.node;
    EXPECT_FLOAT_EQ(light->colour[3], 1.0f) << c.node;
    EXPECT_FLOAT_EQ(light->attenuation[0], c.attenuation0) << c.node;
    EXPECT_FLOAT_EQ(light->attenuation[2], c.attenuation2) << c.node;
    EXPECT_NEAR(light->falloff_angle, c.falloff, 1e-6f) << c.node;
    EXPECT_FLOAT_EQ(light->falloff_exponent, c.exponent) << c.node;
  }
}

TEST_F(ModelFolderTest, CamerasConvertDegreesAndClampNear) {
  ASSERT_EQ(LoadDocument(LightsAndCameras()), 1);
  const float default_fov = 36.0f * 3.1415927f / 180.0f;
  // The first camera asks for a near plane of 0.1 and gets 1, while the 2 of the orthographic one
  // stays. Unset planes become 1 and 10000, and an x field of view does not replace the default
  // for y.
  const struct {
    const char* node;
    float fov_x, fov_y, z_near, z_far, mag_x;
  } cases[] = {
      {"persp-node", 0, 45.0f * 3.1415927f / 180.0f, 1.0f, 500, 0},
      // Without a y field of view the default is 36 degrees, in radians.
      {"xonly-node", 60.0f * 3.1415927f / 180.0f, default_fov, 1.0f, 10000, 0},
      {"bare-node", 0, default_fov, 1.0f, 10000, 0},
      {"ortho-node", 0, default_fov, 2.0f, 50, 4},
  };
  for (const auto& c : cases) {
    const qn3D_Camera* camera = ObjectOf<qn3D_Camera>(*scene_, c.node);
    ASSERT_NE(camera, nullptr) << c.node;
    EXPECT_NEAR(camera->fov_x, c.fov_x, 1e-6f) << c.node;
    EXPECT_NEAR(camera->fov_y, c.fov_y, 1e-6f) << c.node;
    EXPECT_FLOAT_EQ(camera->z_near, c.z_near) << c.node;
    EXPECT_FLOAT_EQ(camera->z_far, c.z_far) << c.node;
    EXPECT_FLOAT_EQ(camera->mag_x, c.mag_x) << c.node;
  }
  // The first camera node read becomes current and visible; the others hide.
  ASSERT_NE(scene_->current_camera, nullptr);
  const std::string current = scene_->current_camera->node->name;
  for (const auto& [name, instance] : scene_->cameras) {
    // The map's key is the name of the camera's node, which is why it can be compared with the
    // current camera's node name.
    EXPECT_EQ(instance->node->visible, name == current ? 1 : 0) << name;
  }
  EXPECT_EQ(scene_->cameras.size(), 4u);
}

TEST_F(ModelFolderTest, CameraWithoutYFieldOfViewLooksTheRightWayUp) {
  ASSERT_EQ(LoadDocument(LightsAndCameras()), 1);
  // This camera gives only an x field of view of 60 degrees. The projection is expected to follow
  // the default y angle instead, with 18 degrees as its half.
  ASSERT_NE(scene_->SelectCamera("xonly-node"), nullptr);
  scene_->UpdateNow(0);
  pf::Matrix view, projection;
  scene_->current_camera->PrepareView(0, &view, &projection);
  // A positive y scale keeps the picture upright: 1 / tan(18 degrees).
  EXPECT_NEAR(projection.m[1][1], 1.0f / std::tan(18.0f * 3.1415927f / 180.0f), 1e-4f);
  // No device, so no viewport: the aspect is taken as 1 rather than 0 / 0.
  EXPECT_FLOAT_EQ(projection.m[0][0], projection.m[1][1]);
}

TEST_F(ModelFolderTest, LightsBecomeDirect3DRecords) {
  ASSERT_EQ(LoadDocument(LightsAndCameras()), 1);
  scene_->UpdateNow(0);
  pf::Matrix world;
  // The conversion takes its placement from this matrix, so the expected x position is 1 for
  // lights that have a position, wherever their nodes stand.
  pf::MatrixTranslation(&world, 1, 2, 3);
  const struct {
    const char* node;
    int result;
    uint32_t type;
    float range, phi, direction_z, position_x;
  } cases[] = {
      {"amb-node", kLightAmbientColour, 0, 0, 0, 0, 0},
      {"sun-node", kLightRecord, qn3D_D3DLight::kDirectional, 0, 0, -1, 0},
      {"bulb-node", kLightRecord, qn3D_D3DLight::kPoint, 10000, 0, 0, 1},
      {"spot45-node", kLightRecord, qn3D_D3DLight::kSpot, 10000, 0.7853982f, -1, 1},
  };
  for (const auto& c : cases) {
    const qn3D_ObjNode* node = scene_->FindNode("box.dae", c.node);
    ASSERT_NE(node, nullptr);
    const auto* instance = static_cast<const qn3D_InstanceLight*>(node->instances[0]);
    qn3D_D3DLight record;
    // A value that no case expects: the sun's range of 0 must then come from the conversion and
    // not from a record that began at zero.
    record.range = 123;
    float ambient[4] = {};
    EXPECT_EQ(ToDirect3DLight(*instance, world, &record, ambient), c.result) << c.node;
    // An ambient light yields a colour and no record, so the record's fields are not checked for
    // it.
    if (c.result == kLightAmbientColour) {
      EXPECT_FLOAT_EQ(ambient[2], 0.3f);
      continue;
    }
    EXPECT_EQ(record.type, c.type) << c.node;
    EXPECT_FLOAT_EQ(record.range, c.range) << c.node;
    EXPECT_FLOAT_EQ(record.phi, c.phi) << c.node;
    // The inner and the outer cone get the same angle, the light's falloff angle.
    EXPECT_FLOAT_EQ(record.theta, c.phi) << c.node;
    EXPECT_FLOAT_EQ(record.direction[2], c.direction_z) << c.node;
    EXPECT_FLOAT_EQ(record.position[0], c.position_x) << c.node;
    EXPECT_FLOAT_EQ(record.specular[0], 1.0f) << c.node;
    EXPECT_FLOAT_EQ(record.specular[3], 0.0f) << c.node;
  }
}

TEST_F(ModelFolderTest, TransformsInDocumentOrder) {
  cw::Document d;
  cw::Node n;
  n.name = n.id = "n";
  n.transforms = {{"matrix", {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1}, "m"},
                  {"skew", {45, 1, 0, 0, 0, 1, 0}, "k"},
                  {"lookat", {1, 2, 3, 0, 0, 0, 0, 1, 0}, "l"},
                  {"scale", {2, 3, 4}, "s"}};
  d.nodes = {n};
  ASSERT_EQ(LoadDocument(d), 1);
  const qn3D_ObjNode* node = scene_->FindNode("box.dae", "n");
  ASSERT_NE(node, nullptr);
  // Four transforms go in and three come out: the skew is left out and the lookat moves up to its
  // place.
  ASSERT_EQ(node->transforms.size(), 3u);
  EXPECT_EQ(node->transforms[0]->kind, kTransformMatrix);
  // Row-vector layout: the translation moves to the fourth row.
  EXPECT_FLOAT_EQ(node->transforms[0]->data[12], 5);
  // In the document the translation's 5 stands at index 3, at the end of the first row.
  // Transposed, it lies at 12 and index 3 holds 0.
  EXPECT_FLOAT_EQ(node->transforms[0]->data[3], 0);
  EXPECT_EQ(node->transforms[1]->kind, kTransformLookAt);
  // The three vectors of a lookat are spread to four floats each, so the y of the up vector moves
  // from index 7 in the document to 9 here.
  EXPECT_FLOAT_EQ(node->transforms[1]->data[9], 1);
  EXPECT_EQ(node->transforms[2]->kind, kTransformScale);
}

TEST_F(ModelFolderTest, LongNamesAreCutToTheirFields) {
  cw::Document d;
  cw::Node n;
  n.name = std::string(100, 'n');
  n.id = std::string(100, 'i');
  n.attributes = {{"Shader", std::string(80, 's')}};
  d.nodes = {n};
  d.visual_scene_name = std::string(90, 'v');
  ASSERT_EQ(LoadDocument(d, "model/" + std::string(70, 'm') + ".dae"), 1);
  // The node is reached through the root because the model's name is cut as well, and it is not
  // the name that other tests look up.
  const qn3D_ObjNode* node = scene_->root->first_child;
  ASSERT_NE(node, nullptr);
  // 63 characters and the closing zero fill a field of 64; the shader's name has 32, so 31 remain.
  EXPECT_EQ(std::string(node->name), std::string(63, 'n'));
  EXPECT_EQ(std::string(node->id), std::string(63, 'i'));
  EXPECT_EQ(std::string(node->shader_name), std::string(31, 's'));
  EXPECT_EQ(std::string(node->model).size(), 63u);
  EXPECT_EQ(std::string(scene_->root->name).size(), 63u);
}

TEST_F(ModelFolderTest, SkinReadsJointsWeightsAndItsGeometry) {
  cw::Document d = cw::BoxDocument();
  cw::Skin skin;
  skin.id = "skin";
  skin.geometry = "box-mesh";
  skin.joints = {"a", "b", "c", "d", "e", "f"};
  // Matrices for two joints only: the others keep the identity.
  skin.inverse_bind = {1, 0, 0, 7, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  skin.weights = {0.1f, 0.4f, 0.2f, 0.05f, 0.25f};
  // Vertex 0: five influences; vertex 1: the bind shape (-1), joint 9 and
  // weight 9 are skipped; vertex 2: its pairs run past the end of v.
  skin.vcount = {5, 3, 4};
  // Pairs of joint and weight index. Vertex 0 takes the first five, vertex 1 takes (-1,0), (9,1)
  // and (1,9), and vertex 2 asks for four pairs where only (0,1) is left.
  skin.v = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, -1, 0, 9, 1, 1, 9, 0, 1};
  d.skins = {skin};
  d.nodes[0].instances = {{"controller", "skin", {{"mat", "wood"}}}};
  ASSERT_EQ(LoadDocument(d), 1);
  const qn3D_ObjNode* box = scene_->FindNode("box.dae", "box");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->instances.size(), 1u);
  ASSERT_EQ(box->instances[0]->type, qn3D_Instance::kController);
  const qn3D_Controller* c = static_cast<const qn3D_InstanceController*>(box->instances[0])->controller();
  ASSERT_EQ(c->joints.size(), 6u);
  EXPECT_EQ(c->joint_names_are_ids, 1);
  EXPECT_STREQ(c->joints[5].name, "f");
  // One matrix per joint, although the document gave two: code that indexes this list by joint
  // stays inside it.
  ASSERT_EQ(c->inverse_bind.size(), 6u);
  EXPECT_FLOAT_EQ(c->inverse_bind[0].m[3][0], 7);
  EXPECT_FLOAT_EQ(c->inverse_bind[5].m[0][0], 1);
  EXPECT_FLOAT_EQ(c->inverse_bind[5].m[3][0], 0);
  // Vertex 2 gets no entry at all, not even for the one pair that was there.
  ASSERT_EQ(c->influences.size(), 2u);
  EXPECT_EQ(c->influences[0].weights, (std::vector<float>{0.4f, 0.25f, 0.2f, 0.1f, 0.05f}));
  // Influences are sorted by falling weight and the joints move with them: 0.4 belongs to joint 1,
  // 0.25 to joint 4. All five are kept.
  EXPECT_EQ(c->influences[0].joints, (std::vector<int>{1, 4, 2, 0, 3}));
  // A vertex whose pairs are all skipped keeps an empty entry, so entries still line up with
  // vertex numbers.
  EXPECT_EQ(c->influences[1].joints, std::vector<int>{});
  ASSERT_NE(c->geometry, nullptr);
  // The link goes both ways: the geometry points back to the controller that deforms it.
  EXPECT_EQ(c->geometry->controller, c);
  EXPECT_EQ(c->geometry->groups.size(), 1u);
  EXPECT_EQ(scene_->material_bindings.count("mat"), 1u);
}

TEST_F(ModelFolderTest, SkinWithoutGeometryIsDropped) {
  cw::Document d = cw::BoxDocument();
  cw::Skin skin;
  skin.id = "skin";
  skin.geometry = "nothing";
  skin.joints = {"a"};
  skin.weights = {1};
  d.skins = {skin};
  d.nodes[0].instances = {{"controller", "skin", {}}};
  ASSERT_EQ(LoadDocument(d), 1);
  // Only the instance is dropped; the load succeeds and the node stays in the scene.
  EXPECT_TRUE(scene_->FindNode("box.dae", "box")->instances.empty());
}

TEST_F(ModelFolderTest, UpAxisIsRecorded) {
  // An empty axis counts as Y up. It comes after Z_UP, so a value left over from the case before
  // would show as 2.
  const std::pair<const char*, int> cases[] = {{"X_UP", 0}, {"Y_UP", 1}, {"Z_UP", 2}, {"", 1}};
  for (const auto& [axis, value] : cases) {
    scene_.reset();
    cw::Document d = cw::BoxDocument();
    d.up_axis = axis;
    ASSERT_EQ(LoadDocument(d), 1) << axis;
    EXPECT_EQ(scene_->up_axis, value) << axis;
  }
}

}  // namespace
}  // namespace qvrtest
