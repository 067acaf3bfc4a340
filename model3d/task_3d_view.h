// qnTask3DView (task type 42): shows one 3D scene as an entry of the 2D
// plane list. It owns a qn3D_View (the scene once a model is loaded) and
// answers messages 315-342 (task/view3d_messages.h). The plane manager calls
// its draw callback while drawing the plane list, so the scene lands at the
// plane's depth among the 2D planes. Without a device or a plane entry the
// task exists but leaves every message to the base handling.
#pragma once

#include <cstdint>
#include <memory>

#include "model3d/scene.h"
#include "task/task_base.h"
#include "task/view3d_messages.h"

class qnScreen;
class qnPlaneManager;
class qnTaskFactory;

struct qn3D_View {
  std::unique_ptr<qn3D_Scene> scene;
  int draw_enabled = 1;
};

// A node reference split into its model and part names, each at most
// k3DViewTextSize - 1 characters (longer texts are cut). False for a null
// or empty text, which names nothing.
struct qn3D_NodeReference {
  char model[k3DViewTextSize] = {};
  char part[k3DViewTextSize] = {};
};
bool SplitNodeReference(const char* text, const char* root_model, qn3D_NodeReference* out);

class qnTask3DView : public qnTaskBase {
 public:
  qnTask3DView(uint32_t frame_rate, int32_t id, const char* name, qnScreen* screen);
  ~qnTask3DView() override;

  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  // The plane manager's callback: mode 0 asks whether a redraw is due, any
  // other mode draws.
  static int DrawCallback(qnTaskBase* user, int mode);

  bool plane_present() const { return plane_present_; }
  float plane_depth() const { return plane_depth_; }
  qn3D_Scene* current_scene() const { return current_scene_; }
  const qn3D_View* view() const { return view_.get(); }

 private:
  // Messages that need a scene; the scene is current when they run.
  intptr_t HandleSceneMessage(qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t* out);
  void Load(const char* path);
  void LoadUnder(const char* path, const char* parent);
  // The node a reference names, or null.
  qn3D_ObjNode* FindNode(const char* reference) const;
  void MoveNode(const char* reference, const char* parent_reference, bool null_parent_is_root);

  qnScreen* screen_;
  qnPlaneManager* planes_ = nullptr;
  std::unique_ptr<qn3D_View> view_;
  qn3D_Scene* current_scene_ = nullptr;
  float plane_depth_ = 0.0f;
  bool plane_present_ = false;
  int redraw_pending_ = 0;
};

void Register3DViewTaskType(qnTaskFactory& factory);
