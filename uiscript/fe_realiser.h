// qnFERealiser: the bridge that makes a UI script's objects visible and
// audible. Objects are plain records with change flags; once per update (and
// after every input event) the UI-script task asks the realiser to give new
// objects their engine sides (planes, buttons, effect tasks, sound channels,
// controls, image-list layers) and to push every change to them as task
// messages. It keeps one record per realised object, in creation order.
//
// Every message leaves through the task link, so the task that owns the
// realiser sends them as itself and tests can record them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/image_handle.h"
#include "task/image_list_messages.h"
#include "task/task_message.h"
#include "uiscript/fe_fixed_text.h"
#include "uiscript/fe_image_objects.h"

class qnFEScriptContext;
class qnFEScriptObjBase;
class qnFEScriptObjCPlane;
class qnFEScriptObjSound;
class qnFEScriptObjScroll;
class qnFEScriptObjSlider;
class qnFEScriptObjTransition;
class qnFEScriptObjWipe;
class qnFEScriptObjCImage;
class qnFEScriptObjImage;
class qnFEScriptObjButton;
class qnFEScriptObjPanel;
class qnFEPictureFiles;

// How the realiser reaches the task tree: the UI-script task sends each
// message as itself and makes children under itself.
class qnFETaskLink {
 public:
  virtual ~qnFETaskLink() = default;
  // Send's answer; the out word comes back in *out when given.
  virtual intptr_t Send(int32_t target, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                        intptr_t* out) = 0;
  // A new child task of the type and name; its id, or 0 when none was made.
  virtual int32_t CreateChild(int32_t type, const char* name) = 0;
  // The task's frame time of the present update.
  virtual int32_t FrameTime() const = 0;
};

// One realised object and its engine side.
struct qnFERealisedObject {
  qnFEFixedText<32> name;
  int32_t index = 0;
  int32_t type = 0;
  int32_t plane_task = 0;                   // CPLANE, PLANE
  qnImageHandle* picture = nullptr;         // image family and BUTTON; DRAW and WIPE: the snapshot (owned use)
  int32_t button_task = 0;                  // BUTTON
  qnImageHandle* second_picture = nullptr;  // WIPE: the pattern (owned use)
  int32_t effect_task = 0;                  // DRAW, WIPE
  int32_t channel = -1;                     // SOUND, SNDTABLE
  int32_t control_task = 0;                 // SCROLL, SLIDER
  int32_t event_flag = 0;                   // SOUND, SNDTABLE
  // DRAW, WIPE: the image list's base picture (owned use), and the ids the
  // effect knows the snapshot, the base picture and the pattern by.
  qnImageHandle* base_picture = nullptr;
  uint32_t image_ids[3] = {};
  // The object the name and element found, kept while the object table's
  // generation stays the one it was found in (qnFERealiser::ObjectOf).
  qnFEScriptObjBase* object = nullptr;
  uint64_t object_generation = UINT64_MAX;
};

class qnFERealiser {
 public:
  // Neither is owned; both outlive the realiser. The picture files give
  // what the picture functions read (null: no picture is ever found).
  qnFERealiser(qnFEScriptContext& context, qnFETaskLink& link, qnFEPictureFiles* pictures = nullptr);
  ~qnFERealiser();
  qnFERealiser(const qnFERealiser&) = delete;
  qnFERealiser& operator=(const qnFERealiser&) = delete;

  // The tasks the engine sides talk to, and the image list's base rectangle.
  void SetImageList(int32_t id, const qnFERect& base) {
    image_list_ = id;
    base_rect_ = base;
  }
  void SetSoundTask(int32_t id) { sound_task_ = id; }
  void SetInputTask(int32_t id) { input_task_ = id; }

  // Takes every (name, element) of the context's awaiting list and makes its
  // engine side; an object gone meanwhile gets none.
  void RealiseNewObjects();
  // Brings every realised object's engine side up to date, or removes it
  // when the object is gone.
  void RealiseChanged();
  // Every realised PLANE remembers its present shown-image count.
  void SavePlaneCounters();
  // Moves the display counts of realised images onto the PLANEs they are
  // shown on.
  void ApplyDisplayCounts();
  // Finds the sounds that stopped and runs their STOP blocks.
  void CheckSoundsEnded();
  // Lets every channel of a realised sound go once it has played.
  void StopAllSounds();

  const std::vector<qnFERealisedObject>& records() const { return records_; }
  // The realised BUTTON of that button task, or null.
  const qnFERealisedObject* FindButtonByTask(int32_t task) const;
  // The first realised BUTTON whose rectangle (its position and size) holds
  // the point, or null.
  const qnFERealisedObject* FindButtonAt(int32_t x, int32_t y) const;

 private:
  // Makes the engine side of one new object; false when it gets no record.
  bool MakeEngineSide(qnFERealisedObject& record, qnFEScriptObjBase* object);
  void RemoveEngineSide(qnFERealisedObject& record);
  void Realise(qnFERealisedObject& record, qnFEScriptObjBase* object);
  // The record's object, or null when none has its name and element. Every
  // update visits every record more than once, and a search by name for
  // each visit made a screen of many objects slow to update.
  qnFEScriptObjBase* ObjectOf(qnFERealisedObject& record) const;
  intptr_t Send(int32_t target, qnTaskMessageType type, intptr_t p1 = 0, intptr_t p2 = 0, intptr_t p3 = 0);
  // Removes an image layer of a picture, when the image list has it.
  void RemovePictureLayer(qnImageHandle* picture);

  // Planes (fe_realise_planes.cpp).
  void RealisePlane(qnFERealisedObject& record, qnFEScriptObjCPlane& plane);
  // Transitions (fe_realise_transitions.cpp).
  bool MakeTransition(qnFERealisedObject& record, qnFEScriptObjTransition& transition);
  void RealiseTransition(qnFERealisedObject& record, qnFEScriptObjTransition& transition);
  // Lets go of the effect's picture ids and the base picture.
  static void ReleaseTransitionIds(qnFERealisedObject& record);
  // A snapshot of the plane's window of the base picture; null on failure.
  qnImageHandle* Snapshot(qnImageHandle* base, const qnFERect& window);
  // Sounds (fe_realise_sounds.cpp).
  void RealiseSound(qnFERealisedObject& record, qnFEScriptObjSound& sound);
  // Images and buttons (fe_realise_images.cpp).
  void RealiseImage(qnFERealisedObject& record, qnFEScriptObjCImage& image);
  void RealiseButton(qnFERealisedObject& record, qnFEScriptObjButton& button);
  // The picture stage; false when the realise ends there.
  bool MakePicture(qnFERealisedObject& record, qnFEScriptObjCImage& image);
  // The layer stage: the layer shows the picture at the object's place,
  // within the object's clip rectangle when `clip` is set.
  void PlaceLayer(qnFERealisedObject& record, qnFEScriptObjCImage& image, bool clip = true);
  // Panels (fe_realise_panels.cpp): the canvas, the composition, the layer.
  void RealisePanel(qnFERealisedObject& record, qnFEScriptObjPanel& panel);
  void ComposePanel(qnImageHandle& holder, qnFEScriptObjPanel& panel);
  // The picture's offset becomes the object's origin, and the picture is
  // laid flat (offset 0, canvas its own size).
  static void TakePictureGeometry(qnImageHandle& holder, qnFEScriptObjCImage& image);
  static void ApplyTone(qnImageHandle& holder, const qnFEScriptObjCImage& image);
  static qnFERect PictureRect(const qnImageHandle& holder);
  void RemoveLayer(int32_t layer);
  const qnFERealisedObject* FindRecord(const char* name, int32_t index) const;
  // Controls (fe_realise_controls.cpp).
  void RealiseScroll(qnFERealisedObject& record, qnFEScriptObjScroll& scroll);
  void RealiseSlider(qnFERealisedObject& record, qnFEScriptObjSlider& slider);
  // The offset pair of a cell of a picture file; false when it has none.
  bool CellOffset(const char* file, int32_t cell, int32_t* x, int32_t* y);
  bool CellSize(const char* file, int32_t cell, int32_t* width, int32_t* height);

  qnFEScriptContext& context_;
  qnFETaskLink& link_;
  qnFEPictureFiles* pictures_;
  std::vector<qnFERealisedObject> records_;
  int32_t image_list_ = 0;
  qnFERect base_rect_;
  int32_t sound_task_ = 0;
  int32_t input_task_ = 0;
};
