// How deep a COLLADA document may nest: a document within the limit is read
// whole, down to its deepest node; one level more is refused with its reason,
// and the model load fails instead of building a scene from part of it.
#include <gtest/gtest.h>

#include <string>

#include "platform/collada/collada_document.h"
#include "tests/model3d/model_test_fixture.h"

namespace qvrtest {
namespace {

// COLLADA, library_visual_scenes and visual_scene, then `nodes` nodes each
// inside the one before: the deepest node lies at depth 2 + nodes.
std::string NestedNodesDocument(int nodes) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
      "<library_visual_scenes><visual_scene id=\"deep\" name=\"deep\">";
  for (int i = 0; i < nodes; ++i)
    text += "<node id=\"n" + std::to_string(i) + "\" name=\"n" + std::to_string(i) + "\">";
  for (int i = 0; i < nodes; ++i) text += "</node>";
  text += "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#deep\"/></scene></COLLADA>\n";
  return text;
}

// Levels from the root down the first child of each element.
int Levels(const pf::ColladaElement& root) {
  int levels = 1;
  for (const pf::ColladaElement* e = &root; !e->children.empty(); e = e->children.front().get()) ++levels;
  return levels;
}

constexpr int kNodesAtTheLimit = pf::kColladaMaxDepth - 3;

TEST(ColladaNesting, ADocumentAtTheLimitIsReadWholeAndADeeperOneIsRefused) {
  std::string why;
  const auto whole = pf::LoadColladaDocument(NestedNodesDocument(kNodesAtTheLimit).c_str(), "file:///deep.dae", &why);
  ASSERT_NE(whole, nullptr) << why;
  EXPECT_EQ(Levels(*whole), pf::kColladaMaxDepth);

  const auto deeper =
      pf::LoadColladaDocument(NestedNodesDocument(kNodesAtTheLimit + 1).c_str(), "file:///deeper.dae", &why);
  EXPECT_EQ(deeper, nullptr);
  EXPECT_NE(why.find("nested deeper than " + std::to_string(pf::kColladaMaxDepth)), std::string::npos) << why;
}

TEST(ColladaNesting, OtherRefusalsSayWhy) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"<COLLADA", "not well-formed"},
      {"<?xml version=\"1.0\"?><root/>", "not a COLLADA"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(pf::LoadColladaDocument(c.text, "file:///bad.dae", &why), nullptr) << c.text;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

// Node depth below the scene's top node.
int NodeLevels(const qn3D_ObjNode* top) {
  int levels = 0;
  for (const qn3D_ObjNode* node = top ? top->first_child : nullptr; node; node = node->first_child) ++levels;
  return levels;
}

TEST_F(ModelFolderTest, ATooDeeplyNestedModelIsNotLoaded) {
  WriteFile("model/deeper.dae", NestedNodesDocument(kNodesAtTheLimit + 1));
  testing::internal::CaptureStderr();
  EXPECT_EQ(Load("model/deeper.dae"), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(scene_, nullptr);
  EXPECT_NE(said.find("deeper.dae"), std::string::npos) << said;
  EXPECT_NE(said.find("nested deeper than"), std::string::npos) << said;

  WriteFile("model/deep.dae", NestedNodesDocument(kNodesAtTheLimit));
  ASSERT_EQ(Load("model/deep.dae"), 1);
  ASSERT_NE(scene_, nullptr);
  EXPECT_EQ(NodeLevels(scene_->root), kNodesAtTheLimit);
}

}  // namespace
}  // namespace qvrtest
