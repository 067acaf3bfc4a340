/*
 * Turns a model file into nodes of a scene. Load reads the text, parses it into a document,
 * settles which scene and parent node to use, and hands over to Convert, which runs the reader
 * over the document. LoadModelIntoScene wraps this with a temporary loader and the configured
 * shader settings. The loader owns its document until the next Load or its own destruction, but a
 * scene belongs to the caller once Load succeeds.
 */
#include "model3d/model_loader.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "core/file_manager_config.h"
#include "core/text_field.h"
#include "model3d/collada_reader.h"
#include "model3d/model_file.h"
#include "model3d/scene.h"
#include "platform/collada/collada_document.h"
#include "platform/os/console_note.h"
#include "platform/os/text_codec.h"

struct qn3D_ModelLoader::Document {
  std::unique_ptr<pf::ColladaElement> root;
  std::string uri;
};

qn3D_ModelLoader::qn3D_ModelLoader() = default;

qn3D_ModelLoader::~qn3D_ModelLoader() { delete document_; }

int qn3D_ModelLoader::Load(const char* path, const char* parent_name, const char* shader_folder,
                           const char* shader_extension, qn3D_Scene** scene) {
  delete document_;
  document_ = nullptr;
  if (!path || !scene) return 0;
  char model_path[kModelPathSize] = {};
  // ReadModelText may rewrite the ending in this buffer. The URI, the node lookup and Convert all
  // use the name as it stands afterwards.
  CopyNameField(model_path, sizeof model_path, path);
  std::vector<char> text;
  if (!ReadModelText(model_path, &text)) return 0;
  auto document = std::make_unique<Document>();
  document->uri = MakeFileUri(model_path);
  std::string why;
  document->root = pf::LoadColladaDocument(text.data(), document->uri, &why);
  // Swapping with an empty vector gives the memory back before the conversion starts; clear()
  // would keep the capacity.
  std::vector<char>().swap(text);
  if (!document->root) {
    pf::ConsoleNote("3D: the model %s is not loaded: %s", pf::SjisToUtf8Lossy(model_path).c_str(), why.c_str());
    return 0;
  }
  document_ = document.release();

  qn3D_ObjNode* parent = nullptr;
  // Owns a newly made scene until the conversion succeeds, so an early return destroys it and
  // *scene is written only on success.
  std::unique_ptr<qn3D_Scene> made;
  if (*scene) {
    scene_ = *scene;
    if (parent_name) {
      // The name is looked for within the model being loaded, and then, as
      // a node named without a model everywhere else, within the scene's
      // first model: a different model file can hang under "hand" of it.
      parent = scene_->FindNode(model_path, parent_name);
      if (!parent) parent = scene_->FindNode(scene_->RootModel(), parent_name);
      if (!parent) return 0;
    } else {
      parent = scene_->root;
    }
  } else {
    made = std::make_unique<qn3D_Scene>(shader_folder, shader_extension);
    scene_ = made.get();
  }
  if (!Convert(model_path, parent)) {
    // A scene made here dies on return, so the loader must not keep pointing at it.
    scene_ = nullptr;
    return 0;
  }
  if (made) *scene = made.release();
  return 1;
}

int qn3D_ModelLoader::Convert(const char* path, qn3D_ObjNode* parent) {
  // The root's name is the only check on the content. Once it passes, the result is 1 whatever the
  // reader finds.
  if (!document_ || !document_->root || !scene_ || document_->root->name != "COLLADA") return 0;
  qn3D_ColladaReader reader(*scene_, *document_->root, ModelFileName(path));
  reader.ReadUpAxis();
  reader.ReadLibraries();
  reader.ReadVisualScene(parent);
  reader.BindAnimations();
  return 1;
}

int LoadModelIntoScene(qn3D_Scene** scene, const char* path, const char* parent_name) {
  qnFileManager* manager = qnFileManager::Instance();
  const qnFileManagerConfig& config = manager ? manager->GetConfig() : ProcessSettingsFileManagerConfig();
  const int index = config.FindResourceCategory("shd", nullptr);
  const qnResourceCategory* category = index >= 0 ? config.GetResourceCategory(index) : nullptr;
  if (!category) return 0;
  const std::string folder(qn::FieldText(category->int_));
  const std::string extension(qn::FieldText(category->ext));
  qn3D_ModelLoader loader;
  return loader.Load(path, parent_name, folder.c_str(), extension.c_str(), scene);
}
