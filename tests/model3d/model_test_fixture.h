// A scratch game folder with the file manager, the picture codecs and the
// "image" and "shd" categories, in which tests write model files and load
// them into a scene; and a text dump of a scene that shows what a load made.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "core/file_manager.h"
#include "core/file_manager_config.h"
#include "graphics/image_codecs.h"
#include "model3d/model_loader.h"
#include "model3d/scene.h"
#include "platform/gfx/d3d_types.h"
#include "tests/support/collada_writer.h"
#include "tests/support/temp_dir.h"

namespace qvrtest {

// Makes a temporary folder the current directory and puts a file manager over it, so that tests
// can use short paths such as "model/box.dae". The manager gets its category table before the
// folders are mounted. Load and LoadDocument work on one scene owned by the fixture: the first
// successful load creates it and later loads add to it. Dump then writes a scene as text, walking
// the node tree first and the material, binding and effect lists after it, so that two loads can
// be compared as strings.
class CategoryTable : public qnFileManagerConfig {
 public:
  CategoryTable() {
    Set(0, "image", "hg3", "image");
    Set(1, "shader", "shd", "shd");
  }
  std::string GetGameCode() const override { return "MODELTEST"; }
  // The first slot with the name wins. Slots with an empty name are passed over, so an empty or
  // null name gives -1, as an unknown one does.
  int FindResourceCategory(const char* category_name, const char*) const override {
    for (int i = 0; i < kResourceCategoryCount; ++i) {
      if (categories[i].name[0] && category_name && std::strcmp(categories[i].name, category_name) == 0) return i;
    }
    return -1;
  }
  const qnResourceCategory* GetResourceCategory(int index) const override {
    return index >= 0 && index < kResourceCategoryCount ? &categories[index] : nullptr;
  }
  // The index is not checked, so it must be below kResourceCategoryCount. A string too long for
  // its field is cut but still terminated.
  void Set(int index, const char* mount_name, const char* ext, const char* name) {
    qnResourceCategory& c = categories[index];
    std::snprintf(c.int_, sizeof(c.int_), "%s", mount_name);
    std::snprintf(c.ext, sizeof(c.ext), "%s", ext);
    std::snprintf(c.name, sizeof(c.name), "%s", name);
  }
  // Zeroed, so that a slot never set has the empty name that the search skips.
  qnResourceCategory categories[kResourceCategoryCount] = {};
};

class ModelFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterPictureCodecs();
    // Saved before the change of directory, since TearDown has to return there.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    manager_.SetConfig(&categories_);
    // Each resource folder is mounted as the game's startup settings mount it.
    for (const char* folder : {"model", "extra", "image", "shader"}) {
      std::filesystem::create_directories(dir_.Join(folder));
      manager_.Mount(folder, "", folder, nullptr);
    }
  }
  void TearDown() override {
    // The scene goes while the manager and the folder still exist; then the process leaves the
    // folder before dir_ is destroyed.
    scene_.reset();
    std::filesystem::current_path(previous_);
  }

  void WriteFile(const std::string& name, const std::string& bytes) { dir_.WriteFile(name, bytes); }

  // Loads into the test's scene (made by the first load); the load's result.
  int Load(const std::string& path, const char* parent = nullptr) {
    // A null pointer here asks the loader to make the scene, which comes back through the same
    // variable.
    qn3D_Scene* scene = scene_.get();
    const int result = LoadModelIntoScene(&scene, path.c_str(), parent);
    // Taken over only when none is held: on later loads this is the pointer scene_ already owns,
    // and resetting to it would delete the live scene.
    if (result && !scene_) scene_.reset(scene);
    return result;
  }
  int LoadDocument(const qvrtest::collada::Document& document, const std::string& name = "model/box.dae",
                   const char* parent = nullptr) {
    WriteFile(name, qvrtest::collada::Write(document));
    return Load(name, parent);
  }

  qvrtest::TempDir dir_;
  std::filesystem::path previous_;
  qnFileManager manager_;
  CategoryTable categories_;
  // Declared last, so it would be destroyed before the members above it even without TearDown.
  std::unique_ptr<qn3D_Scene> scene_;
};

// The stream's default precision of six digits applies, so smaller differences do not show in a
// dump.
inline std::string Floats(const float* values, int count) {
  std::ostringstream out;
  for (int i = 0; i < count; ++i) out << (i ? "," : "") << values[i];
  return out.str();
}

inline void DumpNode(std::ostringstream& out, const qn3D_ObjNode& node, int depth) {
  const std::string indent(size_t(depth) * 2, ' ');
  out << indent << "node " << node.name << " id=" << node.id << " model=" << node.model;
  if (node.shader_name[0]) out << " shader=" << node.shader_name;
  out << " visible=" << node.visible << " pass2=" << node.second_pass << "\n";
  // The first four values are printed whatever the kind, so a difference further on, as in a
  // look-at's later values, does not show.
  for (const qn3D_Transform* t : node.transforms)
    out << indent << "  transform " << t->kind << " " << t->sid << " " << Floats(t->data, 4) << "\n";
  for (const qn3D_Instance* instance : node.instances) {
    out << indent << "  instance " << instance->type << " " << (instance->object ? instance->object->id : "-");
    if (instance->object) out << " uses=" << instance->object->use_count;
    out << "\n";
    // Only geometry has groups, and the cast below relies on this check.
    if (instance->type != qn3D_Instance::kGeometry) continue;
    const qn3D_Geometry* g = static_cast<const qn3D_InstanceGeometry*>(instance)->geometry();
    for (const qn3D_PrimitiveGroup& group : g->groups) {
      out << indent << "    group " << group.symbol << " fvf=" << group.vertex_buffer->fvf
          << " stride=" << group.vertex_buffer->stride << " vertices=" << group.vertex_buffer->vertex_count
          << " indices=" << group.index_buffer->index_count;
      // Up to four triangles are listed index by index, so a quad's 6 indices appear in full; a
      // larger group shows only its count.
      if (group.index_buffer->index_count <= 12) {
        out << " [";
        for (size_t i = 0; i < group.index_buffer->indices.size(); ++i)
          out << (i ? " " : "") << group.index_buffer->indices[i];
        out << "]";
      }
      out << "\n";
    }
  }
  // Children appear in chain order, so a change in linking order changes the dump too.
  for (const qn3D_ObjNode* child = node.first_child; child; child = child->next) DumpNode(out, *child, depth + 1);
}

// Nodes, transforms, instances, groups (FVF, stride, index lists), materials,
// bindings and effects with their textures.
inline std::string Dump(const qn3D_Scene& scene) {
  std::ostringstream out;
  out << "up " << scene.up_axis << "\n";
  if (scene.root) DumpNode(out, *scene.root, 0);
  for (const qn3D_Material* m : scene.materials) {
    out << "material " << m->id << " shader=" << m->ShaderName() << " effect=" << (m->effect ? m->effect->id : "-")
        << "\n";
  }
  for (const auto& [symbol, material] : scene.material_bindings)
    out << "bind " << symbol << " -> " << material->id << "\n";
  for (const qn3D_Effect* e : scene.effects) {
    out << "effect " << e->id << " diffuse=" << Floats(e->diffuse, 4) << " shininess=" << e->shininess << " textures=";
    for (const std::string& t : e->textures) out << t << ";";
    out << "\n";
  }
  return out.str();
}

// The nth geometry group of the named node's first instance.
inline const qn3D_PrimitiveGroup* GroupOf(const qn3D_Scene& scene, const char* model, const char* node, size_t n = 0) {
  // Gives null when the node is missing, has no instances, starts with another kind of instance or
  // has too few groups. The result points into the scene's geometry and must not outlive it.
  const qn3D_ObjNode* found = scene.FindNode(model, node);
  if (!found || found->instances.empty() || found->instances[0]->type != qn3D_Instance::kGeometry) return nullptr;
  const qn3D_Geometry* g = static_cast<const qn3D_InstanceGeometry*>(found->instances[0])->geometry();
  return n < g->groups.size() ? &g->groups[n] : nullptr;
}

}  // namespace qvrtest
