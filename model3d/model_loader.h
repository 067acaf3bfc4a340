// Loading a model file into a scene: the first model of a view makes the
// scene, later ones add their nodes under a named node of it. The document
// object lives only for the duration of one load.
#pragma once

#include <string>

class qn3D_Scene;
class qn3D_ObjNode;

namespace pf {
struct ColladaElement;
}

class qn3D_ModelLoader {
 public:
  qn3D_ModelLoader();
  ~qn3D_ModelLoader();
  qn3D_ModelLoader(const qn3D_ModelLoader&) = delete;
  qn3D_ModelLoader& operator=(const qn3D_ModelLoader&) = delete;

  // 1 and *scene set on success. On failure a scene this load made is
  // destroyed and an existing one is left as it was.
  int Load(const char* path, const char* parent_name, const char* shader_folder, const char* shader_extension,
           qn3D_Scene** scene);
  // The conversion of the loaded document; 0 when there is none.
  int Convert(const char* path, qn3D_ObjNode* parent);

 private:
  struct Document;
  Document* document_ = nullptr;
  qn3D_Scene* scene_ = nullptr;
};

// The view's load: the shader folder and extension come from the resource
// category "shd" (missing: the load fails). 1 with *scene set, else 0.
int LoadModelIntoScene(qn3D_Scene** scene, const char* path, const char* parent_name);
