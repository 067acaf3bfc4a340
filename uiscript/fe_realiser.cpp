/*
 * Keeps a record for each script object that has an engine side and uses it to carry the object's
 * state to tasks, pictures and sound channels. New names come from the context's awaiting list and
 * are given what their type needs; each later pass finds the objects again, pushes their changes,
 * or takes the engine side down when the object is gone. A record is tied to its object by name,
 * element and type, because scripts may delete or redefine objects between passes. Pictures in a
 * record are released here, while tasks are told by message to delete themselves. The order of the
 * records is the order of creation, and the button search depends on it.
 */
#include "uiscript/fe_realiser.h"

#include <algorithm>

#include "task/sound_messages.h"
#include "task/task_numbers.h"
#include "uiscript/fe_button_object.h"
#include "uiscript/fe_control_objects.h"
#include "uiscript/fe_panel_objects.h"
#include "uiscript/fe_picture_files.h"
#include "uiscript/fe_plane_objects.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_sound_objects.h"
#include "uiscript/fe_transition_objects.h"

namespace {

constexpr const char kFEButtonTaskName[] = "FE Button";
constexpr const char kFEScrollTaskName[] = "FE scroll";
constexpr const char kFESliderTaskName[] = "FE slider";

// Clearing the pointer lets the same record be released again without harm.
void ReleasePicture(qnImageHandle** picture) {
  qnImageHandle::ReleaseIfSet(*picture);
  *picture = nullptr;
}

}  // namespace

qnFERealiser::qnFERealiser(qnFEScriptContext& context, qnFETaskLink& link, qnFEPictureFiles* pictures)
    : context_(context), link_(link), pictures_(pictures) {}

qnFERealiser::~qnFERealiser() {
  // The engine sides belong to the task tree; only the pictures held here go.
  for (qnFERealisedObject& record : records_) {
    ReleasePicture(&record.picture);
    ReleasePicture(&record.second_picture);
    ReleaseTransitionIds(record);
  }
}

// Returns the out word, not the link's own return value. It starts at 0, so a message that nobody
// answers reads as no: an effect counts as not running, a sound as not playing.
intptr_t qnFERealiser::Send(int32_t target, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3) {
  intptr_t out = 0;
  link_.Send(target, type, p1, p2, p3, &out);
  return out;
}

void qnFERealiser::RealiseNewObjects() {
  std::vector<qnFEAwaitingObject>& awaiting = context_.awaiting();
  // Taken as a whole: making an engine side runs no script, so the list
  // cannot grow meanwhile.
  std::vector<qnFEAwaitingObject> taken;
  taken.swap(awaiting);
  for (const qnFEAwaitingObject& entry : taken) {
    qnFEScriptObjBase* object = context_.objects().Find(entry.name.c_str(), entry.index);
    if (!object) continue;
    qnFERealisedObject record;
    // Nothing has been made for the object yet, so a name that does not fit the record can be
    // dropped without clean-up.
    if (!record.name.Assign(entry.name)) continue;
    record.index = entry.index;
    // The type is fixed here; RealiseChanged compares it with the object's to notice a
    // redefinition.
    record.type = object->type();
    // The record is copied with its raw pointers and has no destructor that releases them, so the
    // copy in the list becomes the holder. A false result comes before anything was made, so
    // nothing is lost with the local record.
    if (MakeEngineSide(record, object)) records_.push_back(record);
  }
}

// Some types get only a record here, and their task or channel follows when they are first
// realised. Each path that returns false does so before it creates a task or picture.
bool qnFERealiser::MakeEngineSide(qnFERealisedObject& record, qnFEScriptObjBase* object) {
  switch (record.type) {
    case kFEObjBase:
    case kFEObjView: return false;
    case kFEObjCPlane:
    case kFEObjPlane: return true;  // the plane task comes with the first realise
    case kFEObjButton:
      record.picture = qnImageHandle::New();
      record.button_task = link_.CreateChild(kTaskTypeButton, kFEButtonTaskName);
      return true;
    case kFEObjDraw:
    case kFEObjWipe: {
      // A transition belongs to the plane it is under; elsewhere it has
      // nothing to show.
      if (!object->parent() || object->parent()->type() != kFEObjPlane) return false;
      // The record is kept whatever the call returns, so RemoveEngineSide can later let go of the
      // pictures and ids it took.
      MakeTransition(record, static_cast<qnFEScriptObjTransition&>(*object));
      return true;
    }
    case kFEObjSound:
    case kFEObjSndTable: return true;  // a channel comes with the file
    case kFEObjScroll: {
      record.control_task = link_.CreateChild(kTaskTypeCtrlScroll, kFEScrollTaskName);
      // The object is told its task as well, so both the object and the record know the control.
      static_cast<qnFEScriptObjScroll*>(object)->SetTaskId(record.control_task);
      return true;
    }
    case kFEObjSlider: {
      record.control_task = link_.CreateChild(kTaskTypeCtrlSlider, kFESliderTaskName);
      static_cast<qnFEScriptObjSlider*>(object)->SetTaskId(record.control_task);
      return true;
    }
    default:
      if (!qn::fe::IsImageFamily(record.type)) return false;
      record.picture = qnImageHandle::New();
      return true;
  }
}

void qnFERealiser::RealiseChanged() {
  // Objects that share a picture file read it once in this pass.
  const qnFEPictureFiles::ScopedReads reads(pictures_);
  // The records that stay close up behind the pass in one sweep: erasing
  // each gone record on its own moved every later one, which made a screen
  // of n objects going at once cost n squared.
  size_t kept = 0;
  for (size_t i = 0; i < records_.size(); ++i) {
    // This refers into the list itself, so nothing called in the loop may add or remove records.
    // Scripts run by a sound's PLAY block may define objects, but those wait in the awaiting list.
    qnFERealisedObject& record = records_[i];
    qnFEScriptObjBase* object = ObjectOf(record);
    // An element deleted and defined again as another type is a new object
    // with a record of its own.
    if (!object || object->type() != record.type) {
      RemoveEngineSide(record);
      continue;
    }
    Realise(record, object);
    // With records A, B and C and B gone, A stays in slot 0, B leaves kept at 1, C moves to slot
    // 1, and the list is cut to 2. The order of creation is kept.
    if (kept != i) records_[kept] = records_[i];
    // The record stays even if Realise has just removed its object, as a finished transition does;
    // the next pass finds no object and takes the engine side down.
    ++kept;
  }
  // The slots cut off hold removed records or old copies of moved ones. Dropping them releases
  // nothing, so pictures that moved down stay valid.
  records_.resize(kept);
}

// A failed search is remembered too, and is not repeated until the generation changes. This holds
// only if the object table changes its generation whenever an object comes or goes; otherwise a
// record could keep a pointer to a deleted object.
qnFEScriptObjBase* qnFERealiser::ObjectOf(qnFERealisedObject& record) const {
  const uint64_t generation = context_.objects().generation();
  if (record.object_generation != generation) {
    record.object = context_.objects().Find(record.name.c_str(), record.index);
    record.object_generation = generation;
  }
  return record.object;
}

// The casts rely on the record's type being the object's present type, which RealiseChanged checks
// just before the call.
void qnFERealiser::Realise(qnFERealisedObject& record, qnFEScriptObjBase* object) {
  switch (record.type) {
    case kFEObjCPlane:
    case kFEObjPlane: RealisePlane(record, static_cast<qnFEScriptObjCPlane&>(*object)); break;
    case kFEObjDraw:
    case kFEObjWipe: RealiseTransition(record, static_cast<qnFEScriptObjTransition&>(*object)); break;
    case kFEObjSound:
    case kFEObjSndTable: RealiseSound(record, static_cast<qnFEScriptObjSound&>(*object)); break;
    case kFEObjScroll: RealiseScroll(record, static_cast<qnFEScriptObjScroll&>(*object)); break;
    case kFEObjSlider: RealiseSlider(record, static_cast<qnFEScriptObjSlider&>(*object)); break;
    case kFEObjButton: RealiseButton(record, static_cast<qnFEScriptObjButton&>(*object)); break;
    case kFEObjPanel:
    case kFEObjSavePanel: RealisePanel(record, static_cast<qnFEScriptObjPanel&>(*object)); break;
    default:
      if (qn::fe::IsImageFamily(record.type)) RealiseImage(record, static_cast<qnFEScriptObjCImage&>(*object));
      break;
  }
}

// The layer is found by the picture's image, so this has to run before the picture is released.
void qnFERealiser::RemovePictureLayer(qnImageHandle* picture) {
  if (!picture || !picture->image) return;
  int32_t layer = -1;
  intptr_t found = 0;
  link_.Send(image_list_, kImageListMsgFindImage, TaskParam(picture->image), TaskParam(&layer), 0, &found);
  // The layer number means something only when the image list answered that it found the image.
  if (found) Send(image_list_, kImageListMsgRemoveLayer, layer);
}

void qnFERealiser::RemoveEngineSide(qnFERealisedObject& record) {
  switch (record.type) {
    case kFEObjCPlane:
    case kFEObjPlane:
      if (record.plane_task) Send(record.plane_task, kTaskMsgDelete);
      break;
    case kFEObjButton:
      RemovePictureLayer(record.picture);
      ReleasePicture(&record.picture);
      if (record.button_task) Send(record.button_task, kTaskMsgDelete);
      break;
    case kFEObjDraw:
    case kFEObjWipe:
      // The effect task is told to go first, since it knows the pictures by the ids released
      // below.
      if (record.effect_task) Send(record.effect_task, kTaskMsgDelete);
      ReleasePicture(&record.picture);
      ReleasePicture(&record.second_picture);
      ReleaseTransitionIds(record);
      break;
    case kFEObjSound:
    case kFEObjSndTable:
      // A channel of -1 means the sound never got one, so there is nothing to unload.
      if (record.channel != -1) {
        // A sound played without its event flag keeps its channel until it
        // has played; letting it go then keeps the group's channels free.
        Send(sound_task_, record.event_flag ? kSoundMsgUnload : kSoundMsgUnloadWhenDone, record.channel);
      }
      break;
    case kFEObjScroll:
    case kFEObjSlider:
      if (record.control_task) Send(record.control_task, kTaskMsgDelete);
      break;
    default:
      RemovePictureLayer(record.picture);
      ReleasePicture(&record.picture);
      break;
  }
}

// The stored count is what MakeTransition compares with the present one. It has to be stored
// before ApplyDisplayCounts moves the counts on; stored afterwards, both would be equal and the
// change would be lost.
void qnFERealiser::SavePlaneCounters() {
  for (qnFERealisedObject& record : records_) {
    if (record.type != kFEObjPlane) continue;
    qnFEScriptObjPlane* plane = qn::fe::AsPlane(ObjectOf(record));
    if (plane) plane->SetPreviousShownImageCount(plane->shown_image_count());
  }
}

// Only the sign of a display count matters: 3 adds one shown image to the plane and -2 takes one
// away.
void qnFERealiser::ApplyDisplayCounts() {
  for (qnFERealisedObject& record : records_) {
    qnFEScriptObjCImage* image = qn::fe::AsCImage(ObjectOf(record));
    if (!image || image->display_count() == 0) continue;
    qnFEScriptObjBase* target = context_.objects().Find(image->plane_name(), image->plane_index());
    // Without the plane the count waits for it.
    if (!target) continue;
    if (qnFEScriptObjPlane* plane = qn::fe::AsPlane(target))
      plane->SetShownImageCount(plane->shown_image_count() + (image->display_count() > 0 ? 1 : -1));
    // Cleared so that the next call does not count the image again. A target that is not a PLANE
    // also uses the count up, without effect.
    image->SetDisplayCount(0);
  }
}

// Task 0 stands for no task, so a button whose task could not be made is not matched by it.
const qnFERealisedObject* qnFERealiser::FindButtonByTask(int32_t task) const {
  for (const qnFERealisedObject& record : records_)
    if (record.type == kFEObjButton && record.button_task == task && task != 0) return &record;
  return nullptr;
}

// Where buttons overlap, the one created first wins. The records are read-only here, so the object
// is searched by name instead of through ObjectOf, which updates the record.
const qnFERealisedObject* qnFERealiser::FindButtonAt(int32_t x, int32_t y) const {
  for (const qnFERealisedObject& record : records_) {
    if (record.type != kFEObjButton) continue;
    const qnFEScriptObjButton* button = qn::fe::AsButton(context_.objects().Find(record.name.c_str(), record.index));
    if (!button) continue;
    const int64_t left = qn::FETruncate(button->position_x());
    const int64_t top = qn::FETruncate(button->position_y());
    // The right and bottom edges are outside: a button at 100 with width 50 holds 100 to 149. The
    // sums are made in 64 bits, so a position near the integer limit does not overflow.
    if (x >= left && y >= top && x < left + button->width() && y < top + button->height()) return &record;
  }
  return nullptr;
}

// Without picture files the answer is false and the outputs are left as they were, so callers must
// look at the result first.
bool qnFERealiser::CellOffset(const char* file, int32_t cell, int32_t* x, int32_t* y) {
  return pictures_ && pictures_->GetPictureOffset(file, cell, x, y);
}

bool qnFERealiser::CellSize(const char* file, int32_t cell, int32_t* width, int32_t* height) {
  return pictures_ && pictures_->GetPictureSize(file, cell, width, height);
}
