// The draw path: a scene's tree drawn in two passes (opaque parts, then
// the parts marked for the second pass), each a light pass that collects the
// visible lights and a draw pass that draws every visible geometry instance
// with the shader variant that fits it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/d3d_device.h"
#include "graphics/texture.h"
#include "model3d/direct3d_light.h"
#include "model3d/draw_chunks.h"
#include "model3d/scene.h"
#include "model3d/shader.h"
#include "model3d/shader_constant_values.h"
#include "platform/gfx/d3dx_quaternion.h"

// The draw path's steps (a named namespace, so the one-file build of the
// library sees them nowhere else).
namespace scene_drawing {

// The farthest a spot light's projection reaches.
constexpr float kSpotFarLimit = 10000.0f;

pf::Vector3 Rotated(float x, float y, float z, const pf::Quaternion& q) {
  const pf::Vector3 v{x, y, z};
  pf::Vector3 out;
  pf::Vec3Rotate(&out, &v, &q);
  return out;
}

// Directional, spot and point lights are counted to pick a shader variant, but only the first
// directional and the first spot light supply values to the constants. First means first met in
// the tree walk of LightPass.
struct LightCounts {
  uint32_t directional = 0, spot = 0, point = 0;
  qn3D_InstanceLight* first_directional = nullptr;
  qn3D_InstanceLight* first_spot = nullptr;
};

LightCounts CountLights(const std::vector<qn3D_InstanceLight*>& lights) {
  LightCounts c;
  for (qn3D_InstanceLight* l : lights) {
    const qn3D_Light* light = l->light();
    if (!light) continue;
    switch (light->type) {
      case qn3D_Light::kDirectional:
        if (!c.first_directional) c.first_directional = l;
        ++c.directional;
        break;
      case qn3D_Light::kSpot:
        if (!c.first_spot) c.first_spot = l;
        ++c.spot;
        break;
      case qn3D_Light::kPoint: ++c.point; break;
      default: break;
    }
  }
  return c;
}

// Everything the constant codes read for one draw of a node's geometry.
qnShaderConstantInputs ConstantInputs(const qn3D_RenderContext& top, const qn3D_ObjNode& node,
                                      const qn3D_InstanceCamera& camera, const pf::Matrix& view,
                                      const pf::Matrix& projection, const LightCounts& lights,
                                      const qnShaderMaterialBlock& material) {
  qnShaderConstantInputs in;
  in.world = node.world_matrix;
  in.view = view;
  in.proj = projection;
  in.world_translation = {node.world_translation[0], node.world_translation[1], node.world_translation[2]};
  in.world_scale = {node.world_scale[0], node.world_scale[1], node.world_scale[2]};
  in.eye = camera.eye;
  in.target = camera.target;
  std::copy(top.ambient, top.ambient + 4, in.ambient);
  in.material = material;
  // A light shines along its node's local -Z: with no rotation the direction is (0, 0, -1).
  // Without a node there is no direction to hand over.
  if (lights.first_directional && lights.first_directional->node) {
    in.has_directional = true;
    in.directional = Rotated(0, 0, -1, lights.first_directional->node->world_rotation);
  }
  if (qn3D_InstanceLight* spot = lights.first_spot; spot && spot->node) {
    qn3D_D3DLight record;
    float ambient[4];
    if (ToDirect3DLight(*spot, spot->node->world_matrix, &record, ambient) == kLightRecord) {
      const qn3D_ObjNode& n = *spot->node;
      // The far plane follows the light's range up to the limit: a range of 500 stays 500, one of
      // 25000 is cut to 10000.
      const float far = std::min(record.range, kSpotFarLimit);
      const pf::Vector3 eye{n.world_translation[0], n.world_translation[1], n.world_translation[2]};
      const pf::Vector3 at = Rotated(0, 0, -far, n.world_rotation);
      const pf::Vector3 up = Rotated(0, 1, 0, n.world_rotation);
      pf::Matrix light_view, light_projection;
      pf::MatrixLookAtRH(&light_view, &eye, &at, &up);
      pf::MatrixPerspectiveFovRH(&light_projection, record.phi, 1.0f, 1.0f, far);
      pf::MatrixMultiply(&in.spot_view_proj, &light_view, &light_projection);
      in.has_spot = true;
    }
  }
  in.fog_near = top.fog_near;
  in.fog_far = top.fog_far;
  std::copy(top.fog_colour_floats, top.fog_colour_floats + 4, in.fog_color);
  return in;
}

void FillMaterialBlock(const qn3D_Material& m, qnShaderMaterialBlock* block) {
  std::copy(m.Diffuse(), m.Diffuse() + 4, block->diffuse);
  std::copy(m.Ambient(), m.Ambient() + 4, block->ambient);
  std::copy(m.Specular(), m.Specular() + 4, block->specular);
  std::copy(m.Emission(), m.Emission() + 4, block->emission);
  block->reflectivity = m.Reflectivity();
}

// The variant and material a group is drawn with, kept from group to group
// while the symbol does not change (or names nothing).
struct GroupChoice {
  std::string symbol;  // the previous group's
  qn3D_Shader* variant = nullptr;
  qn3D_Material* material = nullptr;
};

// Fills choice with the material bound to the group's symbol and the shader variant fitting it,
// and hands that variant its textures and fog colour. The caller must have checked the group's
// buffers, as the vertex format is read here without a test.
void ChooseForGroup(const qn3D_PrimitiveGroup& group, const qn3D_ObjNode& node, qn3D_RenderContext& top,
                    const LightCounts& lights, qnD3DDevice* device, GroupChoice* choice) {
  if (choice->symbol == group.symbol) return;
  // Noted before the lookup, so an unbound symbol is looked up once per run of groups. With groups
  // a, x, a and only a bound, x is drawn like a, and the third group is resolved afresh.
  choice->symbol = group.symbol;
  if (!top.material_bindings) return;
  auto bound = top.material_bindings->find(group.symbol);
  if (bound == top.material_bindings->end() || !bound->second) return;  // the previous choice stays
  qn3D_Material* material = bound->second;
  choice->material = material;
  // A script override on the node comes first, then the node's own shader name, then the
  // material's.
  const char* shader_name = node.shader_override[0] ? node.shader_override : node.shader_name;
  if (!shader_name[0]) shader_name = material->ShaderName();
  if (qn3D_ShaderFile* file = top.shader_library ? top.shader_library->Find(shader_name) : nullptr) {
    const uint32_t textures = static_cast<uint32_t>(std::min<size_t>(material->TextureCount(), UINT32_MAX));
    choice->variant = file->SelectVariant(
        qn3D_ShaderRequest{group.vertex_buffer->fvf, lights.directional, lights.spot, lights.point, textures});
  }
  qn3D_Shader* variant = choice->variant;
  if (!variant) return;
  for (size_t i = 0; i < material->TextureCount(); ++i) {
    qnTexture* texture = top.texture_cache ? top.texture_cache->Lookup(material->TextureName(i)) : nullptr;
    // A loaded picture is bound by name as tex0, tex1 and so on; a missing one clears the device
    // stage of that index, so that a texture set there by an earlier draw does not stay.
    if (texture) {
      char name[24];  // "tex" and any size_t
      std::snprintf(name, sizeof name, "tex%zu", i);
      variant->SetTexture(name, texture->GetTexture());
    } else if (i < pf::kMaxTextureStages) {
      // Only the device's stages exist; a material with more textures
      // leaves the rest alone.
      device->SetTexture(static_cast<pf::Texture8*>(nullptr), static_cast<uint32_t>(i));
    }
  }
  if (top.texture_slots) {
    for (const auto& [slot, path] : *top.texture_slots) {
      qnTexture* texture = top.texture_cache ? top.texture_cache->Lookup(path.c_str()) : nullptr;
      variant->SetTexture("tlts", texture ? texture->GetTexture() : nullptr);
    }
  }
  variant->SetColorDword("fogc", top.fog_colour);
}

// Draws the groups of one geometry, each with the material chosen for its symbol. Without a
// current camera, a device or the instance's node nothing is drawn. View, projection and light
// counts are worked out once and shared by all groups.
void DrawGeometryInstance(qn3D_InstanceGeometry& instance, qn3D_RenderContextStack& stack) {
  qn3D_Geometry* geometry = instance.geometry();
  qnD3DDevice* device = qnD3DDevice::Instance();
  qn3D_RenderContext& top = stack.Top();
  if (!geometry || !device || !top.camera || !instance.node) return;
  const qn3D_ObjNode& node = *instance.node;
  pf::Matrix view, projection;
  top.camera->PrepareView(top.time, &view, &projection);
  const LightCounts lights = CountLights(top.lights);
  // Fresh for each instance, so a group whose symbol is unbound never inherits the material of
  // another geometry.
  GroupChoice choice;
  for (const qn3D_PrimitiveGroup& group : geometry->groups) {
    if (!group.vertex_buffer || !group.index_buffer || !group.vertex_buffer->buffer || !group.index_buffer->buffer)
      continue;
    ChooseForGroup(group, node, top, lights, device, &choice);
    top.material = choice.material;
    qn3D_Shader* variant = choice.variant;
    if (!variant || !choice.material || !variant->HasEffect()) continue;
    const uint32_t fvf = group.vertex_buffer->fvf;
    // Without a vertex shader for this format the stride and program of an
    // earlier draw would still be current: such a group is not drawn.
    if (!variant->VertexShaderFor(fvf)) {
      variant->ReportNoVertexShader(fvf);
      continue;
    }
    const uint32_t passes = variant->Begin();
    for (uint32_t p = 0; p < passes; ++p) {
      variant->Pass(p);
      // The block is filled before ConstantInputs, which copies it; the constants in turn must be
      // set before the draw that uses them.
      FillMaterialBlock(*choice.material, &variant->material());
      qnShaderConstantValues values;
      ComputeShaderConstants(ConstantInputs(top, node, *top.camera, view, projection, lights, variant->material()),
                             &values);
      variant->SetConstants(fvf, values);
      DrawTriangleChunks(device, group.vertex_buffer->buffer, group.index_buffer->buffer, 0,
                         group.index_buffer->index_count);
    }
    // The skips above all come before Begin, so each Begin reaches its End.
    variant->End();
  }
}

// Collects lights from the siblings and subtrees of first, in tree order. It runs in full before
// drawing, so a light reaches geometry anywhere in the tree, and it ignores second_pass, so both
// passes see the same lights. With no ambient light the context's default of ones stays.
void LightPass(qn3D_ObjNode* first, qn3D_RenderContext& top) {
  for (qn3D_ObjNode* node = first; node; node = node->next) {
    if (!node->visible) continue;  // hidden with its subtree
    for (qn3D_Instance* instance : node->instances) {
      if (instance->type != qn3D_Instance::kLight) continue;
      auto* light_instance = static_cast<qn3D_InstanceLight*>(instance);
      const qn3D_Light* light = light_instance->light();
      if (!light) continue;
      if (light->type == qn3D_Light::kAmbient)
        std::copy(light->colour, light->colour + 4, top.ambient);  // the last one met wins
      else
        top.lights.push_back(light_instance);
    }
    if (node->first_child) LightPass(node->first_child, top);
  }
}

void DrawPass(qn3D_ObjNode* first, qn3D_RenderContextStack& stack) {
  for (qn3D_ObjNode* node = first; node; node = node->next) {
    if (!node->visible) continue;
    // Compared as truth values, so any nonzero second_pass means the second pass. The mark is not
    // inherited: in pass 0 a marked node is passed over while its unmarked child is still drawn.
    if ((node->second_pass != 0) == (stack.Top().pass != 0)) {
      for (qn3D_Instance* instance : node->instances)
        if (instance->type == qn3D_Instance::kGeometry)
          DrawGeometryInstance(*static_cast<qn3D_InstanceGeometry*>(instance), stack);
    }
    if (node->first_child) {
      // Children work on a copy, so the material they record in it is gone after Pop. Push may
      // move the vector's storage, so a reference from Top must not be held across it; the loop
      // asks for Top again at each node.
      stack.Push();
      DrawPass(node->first_child, stack);
      stack.Pop();
    }
  }
}

}  // namespace scene_drawing

void qn3D_Scene::Render(uint32_t time) {
  if (!root) return;
  const uint32_t fog = PackFogColour(fog_colour);
  if (qnD3DDevice* device = qnD3DDevice::Instance()) device->SetRenderPreset(0, 5, 0);
  // Must come before both passes: lights and geometry are placed by the nodes' world values.
  root->Update(time, 0);
  for (int pass = 0; pass < 2; ++pass) {
    // A fresh record for each pass empties the light list; kept over, the second pass would count
    // every light twice.
    qn3D_RenderContext context;
    context.pass = pass;
    context.material_bindings = &material_bindings;
    context.camera = current_camera;
    context.texture_cache = &texture_cache;
    context.shader_library = &shader_library;
    context.time = time;
    context.texture_slots = &texture_slots;
    context.fog_near = fog_near;
    context.fog_far = fog_far;
    context.fog_colour = fog;
    std::copy(fog_colour, fog_colour + 4, context.fog_colour_floats);
    render_contexts.SetTop(context);
    // The lights go into the bottom record, from which each Push copies them down the tree.
    scene_drawing::LightPass(root, render_contexts.Top());
    scene_drawing::DrawPass(root, render_contexts);
  }
  // Reached only after both passes; without a root the flag stays as it was.
  changed = 0;
}
