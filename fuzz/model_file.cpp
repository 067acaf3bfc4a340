// Any bytes as a model file, plain or packed: the document is refused, or
// converted into a scene that then updates and plays without reading past
// any list or growing without bound.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "model3d/collada_reader.h"
#include "model3d/model_file.h"
#include "model3d/scene.h"
#include "platform/collada/collada_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text;
  bool packed = false;
  if (!ModelTextFromBytes(data, size, &text, &packed)) return 0;
  if (text.size() < 8 || text.back() != '\0') std::abort();
  auto root = pf::LoadColladaDocument(text.data(), MakeFileUri("model/fuzz.dae"));
  if (!root) return 0;
  qn3D_Scene scene("shader", "shd");
  qn3D_ColladaReader reader(scene, *root, "fuzz.dae");
  reader.ReadUpAxis();
  reader.ReadLibraries();
  reader.ReadVisualScene(nullptr);
  reader.BindAnimations();
  scene.UpdateNow(0);
  scene.PlayAnimation(nullptr, nullptr, 10, 100);
  scene.UpdateNow(60);
  if (scene.current_camera) {
    pf::Matrix view, projection;
    scene.current_camera->PrepareView(60, &view, &projection);
  }
  size_t nodes = 0;
  if (scene.root) scene.root->ForEachInSubtree([&](qn3D_ObjNode*) { ++nodes; });
  if (nodes > kMaxNodesPerModel + 1) std::abort();
  return 0;
}
