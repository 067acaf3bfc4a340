// The image plane task (type 2): owns one entry of the plane list and drives
// it through numbered messages: geometry (textured or solid rectangle,
// callback plane, mesh or shape from a file, a grid of pattern cells, ready
// made pieces), placement (origin, translation, scale, rotation, matrix),
// visibility, colour and blend, attachment to a parent plane, and a button
// side with state images and a tooltip. The picture a textured plane shows is
// whatever lies in the tile grid under it; the task never uploads pixels.
#pragma once

#include <cstdint>

#include "task/button_task.h"
#include "task/plane_cells.h"
#include "task/plane_messages.h"

class qnPlaneManager;

class qnTaskSimplePlane : public qnTaskButton {
 public:
  enum Kind : int32_t {
    kNone = 0,
    kImage = 1,
    kSolid = 2,
    kCallback = 3,
    kMesh = 4,
    kShape = 5,
    kRecorded = 6,
    kPattern = 7
  };
  enum State : int32_t { kNormal = 0, kOver = 1, kPressed = 2, kDisabled = 3 };
  // A grid larger than this would flood the tree with child tasks.
  static constexpr int32_t kMaxPatternCells = 4096;
  static constexpr int kFileNameSize = 260;

  qnTaskSimplePlane(uint32_t frame_rate, int32_t id, const char* name, qnScreen* screen);
  ~qnTaskSimplePlane() override;

  // The children's pass, then the cells follow the plane.
  int Animate(int32_t frame_time) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  int32_t kind() const { return kind_; }
  int32_t state() const { return state_; }
  bool locked() const { return locked_; }
  bool hidden() const { return hidden_; }
  bool button_registered() const { return button_registered_; }
  float width() const { return width_; }
  float height() const { return height_; }
  int32_t linked_task() const { return linked_task_; }
  int32_t blend_preset() const { return blend_preset_; }
  const qnPlaneCells& cells() const { return cells_; }

 protected:
  // Messages 40 and 41 for planes whose picture is text copied into the
  // tiles: the plane side runs only with `attach` (40) or while the plane is
  // wanted (41, else with the flag 0). True when the caller's text should be
  // refreshed afterwards.
  bool TextPlaneVisibility(int32_t sender, qnTaskMessageType type, bool attach, intptr_t p1, intptr_t p2, intptr_t p3,
                           intptr_t* out);
  // Whether the plane shows on the screen; -1 when the screen cannot say.
  // A plane found hidden is hidden on the screen again so its text stays off.
  int32_t TextPlaneShown();
  // Makes the textured plane a text task shows its page through: a
  // rectangle of the page's size with its top-left corner at (x, y).
  void PlaceTextPlane(int32_t x, int32_t y, int32_t width, int32_t height);
  bool PlaneVisible(int* visible) const;
  uint32_t owner() const { return static_cast<uint32_t>(id()); }
  qnPlaneManager* plane_manager() const { return planes_; }

 private:
  // Delivers the same parameters as message `type` to every descendant.
  void Forward(qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3);
  void FollowParentPlane();
  void UpdateHitRect(intptr_t p3);
  void ComputeRect(int32_t rect[4]) const;
  bool TakeBounds();
  void Visibility(qnTaskMessageType type, int32_t value, intptr_t p3);
  bool PointerOver(intptr_t p3);
  bool ApplyState(int32_t s, intptr_t p3);
  void ShowTooltip();
  void HideLinked();
  void RegisterButton(int32_t sender, int32_t user_value, intptr_t p3);
  void ButtonInput(int32_t sender, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t* out);
  void CreatePattern(const qnPlanePattern& pattern);
  void RemovePlaneAndRegistration(intptr_t p3);
  int32_t ParentKind() const;
  void CreateCells(const qnPlaneCellBlock* block);

  qnPlaneManager* planes_ = nullptr;
  float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool button_registered_ = false;
  bool locked_ = false;
  qnPlaneStateImage states_[4] = {};
  int32_t linked_task_ = -1;
  bool tooltip_ = false;
  int32_t state_ = kNormal;
  bool hidden_ = false;
  int32_t kind_ = kNone;
  int32_t blend_preset_ = 0;
  bool removed_ = false;
  qnPlaneGeometry geometry_ = {};
  qnPlanePattern pattern_ = {};
  char file_name_[kFileNameSize] = {};
  int32_t recorded_value_ = 0;
  qnPlaneCells cells_;
};

// Registers type 2.
void RegisterSimplePlaneTaskType(class qnTaskFactory& factory);
