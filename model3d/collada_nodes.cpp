// The visual scene: nodes, their transforms, instances and extras, and the
// lights and cameras the instances name.
#include <algorithm>
#include <cstdlib>

#include "model3d/collada_reader.h"

using Element = pf::ColladaElement;
using collada_text::Number;

namespace {

// The document gives angles in degrees, while rotations, spot falloff and camera fields of view
// are stored in radians: 90 becomes about 1.5708.
constexpr float kNodeDegreesToRadians = 3.1415927f / 180.0f;

// Writes exactly `count` floats whatever the list holds: missing entries become 0 and surplus ones
// are ignored, so "1 2" read with a count of 3 gives 1, 2, 0. `out` must have room for `count`
// floats.
void CopyElementReals(const Element& element, float* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = i < element.reals.size() ? float(element.reals[i]) : 0.0f;
}

// Reads a leading decimal number and ignores what follows it; text that does not start with a
// number gives 0.
int IntegerOfText(const std::string& text) { return int(std::strtol(text.c_str(), nullptr, 10)); }

}  // namespace

// Follows scene, instance_visual_scene and its url to the visual_scene element, and does nothing
// if a link is missing or leads to another kind of element. Without a parent it makes a top node,
// which becomes the root only if the scene has none yet.
void qn3D_ColladaReader::ReadVisualScene(qn3D_ObjNode* parent) {
  const Element* scene_element = root_.Child("scene");
  const Element* instance = scene_element ? scene_element->Child("instance_visual_scene") : nullptr;
  const Element* visual = instance ? Resolve(instance->AttributeOr("url")) : nullptr;
  if (!visual || visual->name != "visual_scene") return;
  qn3D_ObjNode* top = parent;
  if (!top) {
    top = new qn3D_ObjNode();
    CopyNameField(top->model, sizeof top->model, model_);
    const std::string_view name = visual->AttributeOr("name");
    // A visual scene called "room" gets the top node "@-TOPNODE-room", cut to the field if too
    // long. An unnamed one leaves the node's initial name in place.
    if (!name.empty()) CopyNameField(top->name, sizeof top->name, "@-TOPNODE-" + std::string(name));
    node_names_.insert(pf::LowerAsciiLetters(top->name));
    if (scene_.root) {
      // A second top tree has nowhere to hang; it stays out of the scene.
      delete top;
      return;
    }
    scene_.root = top;
  }
  // Holds the elements on the path from the top to the node being read. All the recursion below
  // shares it, and it is empty again after each top-level node.
  std::vector<const Element*> chain;
  for (const auto& child : visual->children) {
    if (child->name == "node") ReadNode(*child, top, chain);
  }
}

// Reads one node and then, depth first, everything below it. A refused node is dropped with its
// whole subtree, since its children are reached only from here.
void qn3D_ColladaReader::ReadNode(const Element& element, qn3D_ObjNode* parent, std::vector<const Element*>& chain) {
  // The count runs over the whole load, while the chain length is the current depth and so bounds
  // the recursion.
  if (nodes_read_ >= kMaxNodesPerModel || chain.size() >= size_t(pf::kColladaMaxDepth)) return;
  const std::string id(element.AttributeOr("id"));
  // The id is compared, in lower case, with the names gathered so far for this model. A node
  // without an id passes this check every time.
  if (!id.empty() && node_names_.count(pf::LowerAsciiLetters(id))) return;
  ++nodes_read_;
  auto* node = new qn3D_ObjNode();
  CopyNameField(node->name, sizeof node->name, std::string(element.AttributeOr("name")));
  CopyNameField(node->id, sizeof node->id, id);
  CopyNameField(node->sid, sizeof node->sid, std::string(element.AttributeOr("sid")));
  CopyNameField(node->model, sizeof node->model, model_);
  node_names_.insert(pf::LowerAsciiLetters(node->name));
  node->parent = parent;
  ReadTransforms(element, node);
  ReadInstances(element, node);
  // The instances are read before the node is linked, so the scene cannot yet find a light or
  // camera made for it by id; the made_ maps bridge that gap.
  qn3D_ObjNode::LinkChild(parent, node);
  // Pushed before the children so that they see this element as an ancestor. Each push needs the
  // pop below, so no return may come between the two.
  chain.push_back(&element);
  for (const auto& child : element.children) {
    if (child->name == "node") ReadNode(*child, node, chain);
  }
  // Copies come after the node's own children, wherever they stand in the document. If A instances
  // B and B instances A, the chain is A, B when B's reference is met, and A is refused. Two
  // siblings may still name the same target, subject to the checks at the top of ReadNode.
  for (const auto& child : element.children) {
    if (child->name != "instance_node") continue;
    const Element* target = Resolve(child->AttributeOr("url"));
    // A node that names its own ancestor would be read inside itself forever.
    if (target && target->name == "node" && std::find(chain.begin(), chain.end(), target) == chain.end()) {
      ReadNode(*target, node, chain);
    }
  }
  chain.pop_back();
  ReadNodeExtras(element, node);
}

// Adds the transforms in document order, which matters because they do not commute. A child of
// another kind is passed over, and the object prepared for it is freed by its unique_ptr.
void qn3D_ColladaReader::ReadTransforms(const Element& element, qn3D_ObjNode* node) {
  for (const auto& child : element.children) {
    auto transform = std::make_unique<qn3D_Transform>();
    const std::string& kind = child->name;
    // Three numbers of axis, then the angle: "0 0 1 90" is stored as 0, 0, 1, 1.5708.
    if (kind == "rotate") {
      transform->kind = kTransformRotate;
      CopyElementReals(*child, transform->data, 4);
      transform->data[3] *= kNodeDegreesToRadians;
    } else if (kind == "translate" || kind == "scale") {
      transform->kind = kind == "translate" ? kTransformTranslate : kTransformScale;
      CopyElementReals(*child, transform->data, 3);
    } else if (kind == "lookat") {
      transform->kind = kTransformLookAt;
      float values[9];
      CopyElementReals(*child, values, 9);
      // Eye, point of interest and up vector go to data[0], data[4] and data[8], so each starts
      // its own group of four. The fourth slot of the first two groups is not written.
      for (int a = 0; a < 3; ++a) {
        transform->data[a] = values[a];
        transform->data[4 + a] = values[3 + a];
        transform->data[8 + a] = values[6 + a];
      }
    } else if (kind == "matrix") {
      // The document's matrices act on column vectors.
      transform->kind = kTransformMatrix;
      float values[16];
      CopyElementReals(*child, values, 16);
      // Transposes while copying. The x translation ends the document's first row as value 3 and
      // lands in data[12], the start of the last row.
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) transform->data[r * 4 + c] = values[c * 4 + r];
      }
    } else {
      continue;
    }
    CopyNameField(transform->sid, sizeof transform->sid, std::string(child->AttributeOr("sid")));
    node->AddTransform(transform.release());
  }
}

// Connects the material symbols used by a geometry with materials. ReadMaterial returns a material
// the scene already has, or makes it now; an entry whose target cannot be turned into a material
// is skipped.
void qn3D_ColladaReader::BindMaterials(const Element& instance) {
  const Element* bind = instance.Child("bind_material");
  const Element* common = bind ? bind->Child("technique_common") : nullptr;
  if (!common) return;
  for (const auto& child : common->children) {
    if (child->name != "instance_material") continue;
    const Element* target = Resolve(child->AttributeOr("target"));
    qn3D_Material* material = target && target->name == "material" ? ReadMaterial(*target) : nullptr;
    if (material) scene_.BindMaterial(std::string(child->AttributeOr("symbol")), material);
  }
}

void qn3D_ColladaReader::ReadInstances(const Element& element, qn3D_ObjNode* node) {
  // The outer loop runs over the kinds, so a node's instances are grouped as geometry,
  // controllers, lights, cameras; document order holds only within a kind.
  for (const char* kind : {"instance_geometry", "instance_controller", "instance_light", "instance_camera"}) {
    for (const auto& child : element.children) {
      if (child->name != kind) continue;
      const Element* target = Resolve(child->AttributeOr("url"));
      if (!target) continue;
      if (child->name == "instance_geometry" && target->name == "geometry") {
        // If the geometry cannot be read, the node gets no instance and its materials are not
        // bound. Controllers below follow the same rule.
        if (qn3D_Geometry* geometry = ReadGeometry(*target, nullptr)) {
          node->AddInstance(new qn3D_InstanceGeometry(geometry));
          BindMaterials(*child);
        }
      } else if (child->name == "instance_controller" && target->name == "controller") {
        if (qn3D_Controller* controller = ReadController(*target)) {
          node->AddInstance(new qn3D_InstanceController(controller));
          BindMaterials(*child);
        }
      } else if (child->name == "instance_light" && target->name == "light") {
        if (qn3D_Light* light = ReadLight(*target)) node->AddInstance(new qn3D_InstanceLight(light));
      } else if (child->name == "instance_camera" && target->name == "camera") {
        if (qn3D_Camera* camera = ReadCamera(*target)) {
          auto* instance = new qn3D_InstanceCamera(camera);
          // The instance carries the node's name, not the camera element's id, and is registered
          // under that same name.
          CopyNameField(instance->id, sizeof instance->id, node->name);
          node->AddInstance(instance);
          scene_.RegisterCamera(instance, node->name);
        }
      }
    }
  }
}

// Applies the authoring tool's per-node values. Names match without regard to case, a repeated
// value overrides the earlier one, and an absent one leaves the node's field as it was.
void qn3D_ColladaReader::ReadNodeExtras(const Element& element, qn3D_ObjNode* node) {
  collada_text::ForEachDynamicAttribute(element, [&](const Element& value) {
    if (pf::EqualIgnoringAsciiCase(value.name, "Shader")) {
      CopyNameField(node->shader_name, sizeof node->shader_name, value.text);
    } else if (pf::EqualIgnoringAsciiCase(value.name, "Visible")) {
      node->visible = IntegerOfText(value.text);
    } else if (pf::EqualIgnoringAsciiCase(value.name, "Alpha")) {
      node->second_pass = IntegerOfText(value.text);
    }
  });
}

namespace {

// A new object, or the one this load or an earlier one made for that id.
template <typename Object, typename FindInScene>
Object* Reuse(std::map<std::string, qn3D_DataBase*>& made, const std::string& id, FindInScene find) {
  // The map comes first because the scene does not find an object whose node is not linked yet. A
  // hit in the scene is remembered for next time. The result is null if neither has the id, and
  // the caller must then make and record the object. The cast relies on each map holding one type
  // only.
  auto found = made.find(id);
  if (found != made.end()) return static_cast<Object*>(found->second);
  Object* existing = find();
  if (existing) made.emplace(id, existing);
  return existing;
}

}  // namespace

// Returns the shared light for this id, or null if the element has no technique_common.
qn3D_Light* qn3D_ColladaReader::ReadLight(const Element& element) {
  const std::string id(element.AttributeOr("id"));
  if (qn3D_Light* existing =
          Reuse<qn3D_Light>(made_lights_, id, [&] { return scene_.FindLight(model_.c_str(), id.c_str()); }))
    return existing;
  const Element* common = element.Child("technique_common");
  if (!common) return nullptr;
  auto* light = new qn3D_Light();
  light->SetNames(id, model_);
  const std::pair<const char*, int> kinds[] = {{"ambient", qn3D_Light::kAmbient},
                                               {"directional", qn3D_Light::kDirectional},
                                               {"point", qn3D_Light::kPoint},
                                               {"spot", qn3D_Light::kSpot}};
  // The first kind present in this order wins, because of the break at the end. With none present
  // the light keeps its initial type.
  for (const auto& [kind, type] : kinds) {
    const Element* shape = common->Child(kind);
    if (!shape) continue;
    light->type = type;
    if (const Element* colour = shape->Child("color")) {
      CopyElementReals(*colour, light->colour, 3);
      light->colour[3] = 1.0f;
    }
    // Covers point and spot lights, and relies on both constants ranking above the ambient and
    // directional ones. An absent factor keeps its current value.
    if (type >= qn3D_Light::kPoint) {
      light->attenuation[0] = float(Number(shape->Child("constant_attenuation"), light->attenuation[0]));
      light->attenuation[1] = float(Number(shape->Child("linear_attenuation"), light->attenuation[1]));
      light->attenuation[2] = float(Number(shape->Child("quadratic_attenuation"), light->attenuation[2]));
    }
    if (type == qn3D_Light::kSpot) {
      // The fallback of 180 is in degrees, as it goes through the conversion too, and serves only
      // an element without a readable number. With no element at all the light's own angle stays.
      if (const Element* angle = shape->Child("falloff_angle"))
        light->falloff_angle = float(Number(angle, 180.0)) * kNodeDegreesToRadians;
      light->falloff_exponent = float(Number(shape->Child("falloff_exponent"), light->falloff_exponent));
    }
    break;
  }
  made_lights_.emplace(id, light);
  return light;
}

// Returns the shared camera for this id. Unlike a light, a camera is made even when its optics are
// missing, and then keeps its initial values apart from the near limit below.
qn3D_Camera* qn3D_ColladaReader::ReadCamera(const Element& element) {
  const std::string id(element.AttributeOr("id"));
  if (qn3D_Camera* existing =
          Reuse<qn3D_Camera>(made_cameras_, id, [&] { return scene_.FindCamera(model_.c_str(), id.c_str()); }))
    return existing;
  auto* camera = new qn3D_Camera();
  camera->SetNames(id, model_);
  const Element* optics = element.Child("optics");
  const Element* common = optics ? optics->Child("technique_common") : nullptr;
  if (const Element* perspective = common ? common->Child("perspective") : nullptr) {
    // Each field of view is set only if its element exists, so a document giving just one leaves
    // the other at its initial value.
    if (const Element* x = perspective->Child("xfov")) camera->fov_x = float(Number(x, 0.0)) * kNodeDegreesToRadians;
    if (const Element* y = perspective->Child("yfov")) camera->fov_y = float(Number(y, 36.0)) * kNodeDegreesToRadians;
    camera->z_near = float(Number(perspective->Child("znear"), camera->z_near));
    camera->z_far = float(Number(perspective->Child("zfar"), camera->z_far));
  } else if (const Element* orthographic = common ? common->Child("orthographic") : nullptr) {
    // Absent magnifications become 0, while absent near and far distances keep their current
    // values.
    camera->mag_x = float(Number(orthographic->Child("xmag"), 0.0));
    camera->mag_y = float(Number(orthographic->Child("ymag"), 0.0));
    camera->z_near = float(Number(orthographic->Child("znear"), camera->z_near));
    camera->z_far = float(Number(orthographic->Child("zfar"), camera->z_far));
  }
  // Applies to both projections and to the initial value too: a near distance of 0.1 becomes 1.
  // The far distance is not adjusted.
  if (camera->z_near < 1.0f) camera->z_near = 1.0f;
  made_cameras_.emplace(id, camera);
  return camera;
}
