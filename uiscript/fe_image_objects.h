// The image family of UI-script objects. qnFEScriptObjCImage is a flat
// coloured rectangle with a place, a size, an opacity, a priority, a scale, a
// rotation and a base point; qnFEScriptObjImage adds a picture file with a
// cell, a table of 32 cell numbers, an animation, and the two ways of taking
// its picture from another object. Buttons, panels and the table objects
// build on qnFEScriptObjImage.
//
// The objects only hold values and change flags; the UI-script task shows
// each one as a layer of its image list and reads the flags once per frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "uiscript/fe_fixed_text.h"
#include "uiscript/fe_object_base.h"
#include "uiscript/fe_on_demand.h"

struct qnSharedBufferRef;

struct qnFERect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  bool operator==(const qnFERect&) const = default;
};

// A cell of a picture file named by a script (POS2, SIZE2): the file, the
// cell number, and whether the task still has to take it.
struct qnFECellRef {
  qnFEFixedText<128> name;
  int32_t number = 0;
  int32_t set = 0;

  // Takes a "name:number" reference (split as SplitCellReference does; a
  // name too long to hold is taken as empty) and marks it for the task.
  void Take(const char* reference);
};

namespace qn {

// The stored priority of an image is its PRI value plus this, so that the
// UI-script task's own layers stay below every script object.
inline constexpr int32_t kFEImagePriorityOffset = 20;
// Slots of an image's cell table.
inline constexpr int32_t kFECellTableSize = 32;
// An image's file names take fewer bytes than this.
inline constexpr size_t kFEImageFileNameSize = 256;

// A float truncated towards zero into an int32, held at the type's ends
// (NaN gives 0): motions may write any float into a field read as integer.
int32_t FETruncate(float value);
// a + b held at the ends of int32.
int32_t FEAddHeld(int32_t a, int32_t b);

}  // namespace qn

class qnFEScriptObjCImage : public qnFEScriptObjBase {
 public:
  explicit qnFEScriptObjCImage(qnFEScriptObjBase* parent);

  void SetUpFromParameters(const qnFEScriptParamRecord& record) override;
  void WriteMotionState() override;
  qnFEChannelState ChannelState() const override;

  // Each setter marks the object changed only when the stored value differs.
  void SetPosition(float x, float y);
  void SetBase(float x, float y);
  void SetScale(float x, float y);
  void SetRotation(float radians);
  void SetBlend(int32_t blend);
  // Showing and hiding also move the display count, which the task reads
  // by its sign to count the images shown on a plane.
  void SetShown(int32_t shown);
  void SetPlaneLink(const char* name, int32_t index);
  // A new colour always rebuilds the rectangle's plane.
  void SetColour(uint32_t colour);
  // A new size rebuilds the plane; unless the key position is fixed it
  // moves to (width - 16, height - 8), whether the size changed or not.
  void SetSize(int32_t width, int32_t height);
  void SetKeyPosition(int32_t x, int32_t y);
  void SetKeyPositionFixed(int32_t fixed) { key_fixed_ = fixed; }
  // A new tone remakes the picture.
  void SetTone(int32_t red, int32_t green, int32_t blue);
  void SetCoordinateMode(int32_t mode);
  // Stores (x, y, x + width, y + height) and raises the clip flag.
  void SetClip(int32_t x, int32_t y, int32_t width, int32_t height);
  // p against the stored priority, which holds p + 20: nearly every call
  // raises the priority-changed flag, and the task then re-sends the
  // priority, which is harmless.
  void SetPriority(int32_t p);
  void SetLayer(int32_t layer) { layer_ = layer; }

  // The clip flag, cleared; the clip rectangle comes out. An empty clip of
  // an object with a picture becomes the picture's rectangle first.
  int32_t TakeClip(qnFERect* clip);
  // origin + position - base, truncated, plus the same of each IMAGE
  // parent up the chain; other parents add nothing.
  void GetAbsolutePosition(int32_t* x, int32_t* y) const;

  // Written by the task when it loads the picture.
  void SetOrigin(float x, float y) {
    origin_x_ = x;
    origin_y_ = y;
  }
  void SetPicture(bool present, const qnFERect& rect) {
    has_picture_ = present;
    picture_rect_ = rect;
  }
  void SetFileChanged(int32_t value) { file_changed_ = value; }
  void SetDisplayCount(int32_t value) { display_count_ = value; }
  void ClearPriorityChanged() { priority_changed_ = 0; }
  // The task has placed the image at its POS2 cell.
  void ClearPos2Set() {
    if (cell_refs_.get().pos2.set) cell_refs_.edit().pos2.set = 0;
  }

  float position_x() const { return position_x_; }
  float position_y() const { return position_y_; }
  float origin_x() const { return origin_x_; }
  float origin_y() const { return origin_y_; }
  float base_x() const { return base_x_; }
  float base_y() const { return base_y_; }
  float rotation() const { return rotation_; }
  float scale_x() const { return scale_x_; }
  float scale_y() const { return scale_y_; }
  bool has_picture() const { return has_picture_; }
  const qnFERect& picture_rect() const { return picture_rect_; }
  const char* plane_name() const { return plane_name_.c_str(); }
  int32_t plane_index() const { return plane_index_; }
  int32_t blend() const { return blend_; }
  int32_t stored_priority() const { return stored_priority_; }
  int32_t file_changed() const { return file_changed_; }
  int32_t shown() const { return shown_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  uint32_t colour() const { return colour_; }
  int32_t display_count() const { return display_count_; }
  const qnFECellRef& pos2() const { return cell_refs_.get().pos2; }
  const qnFECellRef& size2() const { return cell_refs_.get().size2; }
  const qnFERect& clip() const { return clip_; }
  int32_t clip_changed() const { return clip_changed_; }
  int32_t priority_changed() const { return priority_changed_; }
  int32_t previous_priority() const { return previous_priority_; }
  int32_t key_fixed() const { return key_fixed_; }
  int32_t key_x() const { return key_x_; }
  int32_t key_y() const { return key_y_; }
  int32_t tone_red() const { return tone_[0]; }
  int32_t tone_green() const { return tone_[1]; }
  int32_t tone_blue() const { return tone_[2]; }
  int32_t coordinate_mode() const { return coordinate_mode_; }
  int32_t layer() const { return layer_; }

 protected:
  // The image set-up shared by every class of the family: POS, POS2,
  // SIZE2, PL, BLEND, PRI and DISP.
  void SetUpImageCommon(const qnFEScriptParamRecord& record);
  int32_t AdvanceOwnMotion(uint32_t time) override;

 private:
  float position_x_ = 0.0f, position_y_ = 0.0f;
  float origin_x_ = 0.0f, origin_y_ = 0.0f;
  float base_x_ = 0.0f, base_y_ = 0.0f;
  float rotation_ = 0.0f;
  float scale_x_ = 1.0f, scale_y_ = 1.0f;
  bool has_picture_ = false;
  qnFERect picture_rect_;
  qnFEFixedText<32> plane_name_;
  int32_t plane_index_ = 0;
  int32_t blend_ = 255;
  int32_t stored_priority_ = -1;
  int32_t file_changed_ = 0;
  int32_t shown_ = 0;
  int32_t width_ = -1, height_ = -1;
  uint32_t colour_ = 0xFFFFFFFFu;
  int32_t display_count_ = 0;
  struct CellRefs {
    qnFECellRef pos2;
    qnFECellRef size2;
  };
  qnFEOnDemand<CellRefs> cell_refs_;
  qnFERect clip_;
  int32_t clip_changed_ = 0;
  int32_t priority_changed_ = 0;
  int32_t previous_priority_ = -1;
  int32_t key_fixed_ = 0;
  int32_t key_x_ = 0, key_y_ = 0;
  int32_t tone_[3] = {100, 100, 100};
  int32_t coordinate_mode_ = 0;
  int32_t layer_ = -1;
};

// The part of a source picture a copy request takes.
struct qnFECopyRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// An object reference a request keeps.
struct qnFERequestRef {
  qnFEFixedText<64> name;
  int32_t index = 0;
};

class qnFEScriptObjImage : public qnFEScriptObjCImage {
 public:
  explicit qnFEScriptObjImage(qnFEScriptObjBase* parent);
  ~qnFEScriptObjImage() override;

  void SetUpFromParameters(const qnFEScriptParamRecord& record) override;

  // One or more file names separated by blanks; the picture is remade.
  // false (nothing changed) for a text longer than 255 bytes.
  virtual bool SetFileName(const char* text);
  // With the cell table in use a cell above 31 is ignored; the present cell
  // again is ignored too, except while the cell is forced (a new image, or
  // a new table entry), so the first SetCell (0) still makes the picture.
  void SetCell(int32_t cell);
  // The cell the picture shows for n: the table's slot n while the table
  // is in use (0 for n outside the table), else n itself.
  int32_t MapCell(int32_t n) const;
  // Slots outside 0-31 are ignored.
  void SetCellTableEntry(int32_t slot, int32_t value);
  void RequestCopy(const char* name, int32_t index, int32_t x, int32_t y, int32_t width, int32_t height);
  void RequestReference(const char* name, int32_t index);
  // The pending flag of the request, cleared with the other request's flag
  // and the file-changed flag: the task acts on one of them at a time.
  int32_t TakeCopy();
  int32_t TakeReference();
  void SetAnimationFile(const char* text);
  void SetAnimation(int32_t on);
  int32_t TakeAnimationChanged();
  // Keeps a reference to the holder of the picture file's bytes (null
  // releases the present one).
  void SetLoadedPicture(qnSharedBufferRef* holder);

  const char* file_name() const { return file_name_.c_str(); }
  int32_t cell() const { return cell_; }
  int32_t cell_table(int32_t slot) const;
  int32_t cell_forced() const { return cell_forced_; }
  int32_t cell_table_in_use() const { return cell_table_in_use_; }
  const qnFERequestRef& copy_source() const { return requests_.get().copy_source; }
  const qnFECopyRect& copy_rect() const { return requests_.get().copy_rect; }
  int32_t copy_pending() const { return copy_pending_; }
  const qnFERequestRef& reference_source() const { return requests_.get().reference_source; }
  int32_t reference_pending() const { return reference_pending_; }
  const char* animation_file() const { return animation_file_.get().c_str(); }
  int32_t animation_on() const { return animation_on_; }
  int32_t animation_changed() const { return animation_changed_; }
  qnSharedBufferRef* loaded_picture() const { return loaded_picture_; }

 protected:
  // The IMAGE set-up: the common part, FILE, IDN and the ID slots.
  void SetUpImage(const qnFEScriptParamRecord& record);

 private:
  // What a copy or a reference request names.
  struct Requests {
    qnFERequestRef copy_source;
    qnFECopyRect copy_rect;
    qnFERequestRef reference_source;
  };
  using CellTable = std::array<int32_t, qn::kFECellTableSize>;

  // Held as a 256-byte field would hold it (SetFileName refuses a longer
  // text), but taking only the room of the text: nearly every image and
  // button has a short file name.
  std::string file_name_;
  qnFEOnDemand<CellTable> cell_table_;
  int32_t cell_ = 0;
  int32_t copy_pending_ = 0;
  int32_t reference_pending_ = 0;
  qnFEOnDemand<Requests> requests_;
  int32_t cell_forced_ = 1;
  int32_t cell_table_in_use_ = 0;
  qnFEOnDemand<qnFEFixedText<256>> animation_file_;
  int32_t animation_on_ = 0;
  int32_t animation_changed_ = 0;
  qnSharedBufferRef* loaded_picture_ = nullptr;
};

namespace qn::fe {

// A "name:number" cell reference (POS2, SIZE2) split at its last ':'; the
// number is 0 without one.
void SplitCellReference(const char* text, qnFEFixedText<128>* name, int32_t* number);

// The object as its class, by its type; null for another type.
qnFEScriptObjCImage* AsCImage(qnFEScriptObjBase* object);  // the whole image family
qnFEScriptObjImage* AsImage(qnFEScriptObjBase* object);    // the family without CIMAGE
const qnFEScriptObjCImage* AsCImage(const qnFEScriptObjBase* object);
const qnFEScriptObjImage* AsImage(const qnFEScriptObjBase* object);

}  // namespace qn::fe
