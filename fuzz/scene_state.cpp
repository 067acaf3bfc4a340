// Any bytes as a saved 3D scene state record (the 2084 bytes a save file
// holds): restored into a scene with a node and a material to override,
// without reading past the record's fields, and written back within them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "model3d/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qn3D_Scene scene("shader", "shd");
  scene.root = new qn3D_ObjNode();
  std::strcpy(scene.root->model, "car.dae");
  auto* wheel = new qn3D_ObjNode();
  std::strcpy(wheel->name, "wheel");
  std::strcpy(wheel->model, "car.dae");
  qn3D_ObjNode::LinkChild(scene.root, wheel);
  auto* material = new qn3D_Material();
  material->SetNames("paint", "car.dae");
  scene.AddMaterial(material);
  scene.SetParameter("car.dae", "wheel", "Old");
  // Exactly one record on the heap, so a read past it is caught.
  auto record = std::make_unique<qn3D_SceneState>();
  std::memset(record.get(), 0, sizeof *record);
  std::memcpy(record.get(), data, size < sizeof *record ? size : sizeof *record);
  scene.RestoreState(record.get());
  auto written = std::make_unique<qn3D_SceneState>();
  scene.WriteState(written.get());
  if (written->size != kSceneStateSize) std::abort();
  for (const qn3D_SceneStateParameter& entry : written->parameters) {
    if (entry.key[kSceneStateFieldSize - 1] != '\0' || entry.value[kSceneStateFieldSize - 1] != '\0') std::abort();
  }
  return 0;
}
