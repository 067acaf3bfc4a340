// The conversion of one COLLADA document into a scene's objects: images,
// effects, materials, animations, the node tree with its instances, geometry
// with vertex and index buffers, skins, lights and cameras. Objects of the
// same id and model already in the scene are reused, so a model loaded twice
// neither duplicates its library objects nor its nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model3d/scene.h"
#include "platform/collada/collada_document.h"
#include "platform/os/ascii_case.h"

// Nodes one document may add, instance_node copies included: a document
// whose nodes name each other many times over cannot grow the tree without end.
inline constexpr size_t kMaxNodesPerModel = 10000;
// Corners of one primitive group: 16-bit indices address each chunk.
inline constexpr size_t kCornersPerGroup = 60000;
// Input offsets (of mesh corners and skin weights) above this cannot come
// from a real document; they would only stretch the stride past any index list.
inline constexpr int64_t kMaxInputOffset = 1024;

class qn3D_ColladaReader {
 public:
  using Element = pf::ColladaElement;

  qn3D_ColladaReader(qn3D_Scene& scene, const Element& root, const std::string& model);

  void ReadUpAxis();
  void ReadLibraries();
  // The visual scene under `parent`, or as a new top node.
  void ReadVisualScene(qn3D_ObjNode* parent);
  void BindAnimations();

  // Also used on its own by the benchmark.
  qn3D_Geometry* ReadGeometry(const Element& geometry, qn3D_Controller* controller);

 private:
  const Element* Resolve(std::string_view url) const;
  void IndexIds(const Element& element, int depth);

  void ReadImage(const Element& image);
  void AddImageTexture(const Element& image);
  qn3D_Effect* ReadEffect(const Element& effect);
  qn3D_Material* ReadMaterial(const Element& material);
  void ReadAnimation(const Element& animation);

  void ReadNode(const Element& element, qn3D_ObjNode* parent, std::vector<const Element*>& chain);
  void ReadTransforms(const Element& element, qn3D_ObjNode* node);
  void ReadInstances(const Element& element, qn3D_ObjNode* node);
  void ReadNodeExtras(const Element& element, qn3D_ObjNode* node);
  void BindMaterials(const Element& instance);
  qn3D_Light* ReadLight(const Element& light);
  qn3D_Camera* ReadCamera(const Element& camera);
  qn3D_Controller* ReadController(const Element& controller);

  qn3D_Scene& scene_;
  const Element& root_;
  std::string model_;
  // Image id to image base name.
  std::map<std::string, std::string> images_;
  std::unordered_map<std::string, const Element*> ids_;
  // Objects made by this load, by id (the scene finds them only once their
  // node is linked).
  std::map<std::string, qn3D_DataBase*> made_geometry_, made_lights_, made_cameras_, made_controllers_;
  size_t nodes_read_ = 0;
  // Lower-case names of this model's nodes in the scene: the check that
  // skips a node already read must not walk the whole tree per node.
  std::unordered_set<std::string> node_names_;
};

// Helpers shared by the reader's files.
namespace collada_text {
// The element's first number (list or text), or `fallback`.
double Number(const pf::ColladaElement* element, double fallback);
// The "#id" fragment of a local reference, or "" for other references.
std::string_view Fragment(std::string_view url);
// The whitespace-separated words of a text.
std::vector<std::string> Words(const std::string& text, size_t max_words);
// Calls visit(value) for each value the authoring tool left under the
// element's extra/technique/dynamic_attributes, in document order.
template <typename Visit>
void ForEachDynamicAttribute(const pf::ColladaElement& element, Visit visit) {
  for (const auto& extra : element.children) {
    if (extra->name != "extra") continue;
    for (const auto& technique : extra->children) {
      if (technique->name != "technique") continue;
      for (const auto& attributes : technique->children) {
        if (!pf::EqualIgnoringAsciiCase(attributes->name, "dynamic_attributes")) continue;
        for (const auto& value : attributes->children) visit(*value);
      }
    }
  }
}
}  // namespace collada_text
