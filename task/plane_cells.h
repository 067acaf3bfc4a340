// Plane cells: extra plane-list entries that show copies of an image plane at
// earlier states, so that a moving plane leaves afterimages, motion streaks
// or a ribbon of strips behind it.
//
// The cells keep a history of the plane's states, one 128-byte record per
// frame, newest first, in one shared buffer. Every second pass the history
// shifts by one (older records drift by a fixed offset), the plane's current
// state becomes record 0, and the mode decides how the records drive the
// cell planes. A cell plane is keyed in the plane manager by its record index
// in the low 16 bits and the owner task's id above them.
#pragma once

#include <cstdint>

#include "platform/gfx/d3dx_math.h"

class qnScreen;
class qnPlaneManager;
struct qnPlaneGeometry;

// The block of message 71.
struct qnPlaneCellBlock {
  int32_t count;       // N, the number of cells
  int32_t steps;       // K, history steps per cell (mode 0 only)
  uint32_t end_alpha;  // alpha the last cell reaches
  float scale[3];      // scale factors the last cell reaches, relative to its record
  int32_t unused;
  float offset[4];     // added to every older record's translation at each shift
  int32_t mode;        // qnPlaneCells::Mode
  int32_t depth_step;  // record i's plane sits i x step deeper
};
static_assert(sizeof(qnPlaneCellBlock) == 52);

// One state of the plane (message 72 hands one in; words 0 and 1 are ignored there).
struct qnPlaneCellRecord {
  int32_t has_plane;  // cell records only
  uint32_t key;       // owner key of the cell's plane entry; 0 = none
  int32_t visible;
  pf::Vector4 origin;  // x, y, depth, w
  pf::Vector4 translation;
  pf::Vector4 scale;
  pf::Matrix matrix;  // the custom matrix
  uint32_t argb;      // flat colour
};
static_assert(sizeof(qnPlaneCellRecord) == 128);

// What the cell planes are made from: how the plane itself was made.
struct qnPlaneCellSource {
  int32_t kind = 0;                           // the image plane task's kind
  const qnPlaneGeometry* geometry = nullptr;  // kinds 1 and 2
  const char* file_name = nullptr;            // kinds 4 and 5
  float width = 0, height = 0;                // the plane's creation size
};

class qnPlaneCells {
 public:
  enum Mode : int32_t {
    kAfterimages = 0,
    kJoinedStreaks = 1,  // afterimages joined by streaks
    kShortStreaks = 2,
    kLongStreaks = 3,
    kRibbonDown = 4,    // strips laid out along y
    kRibbonAcross = 5,  // strips laid out along x
  };
  // Record indexes fill the low 16 bits of a cell's key.
  static constexpr int64_t kMaxCells = 0xFFFF;

  // The cells of the plane `owner` on this screen (null: nothing is ever made).
  qnPlaneCells(qnScreen* screen, uint32_t owner);
  ~qnPlaneCells();
  qnPlaneCells(const qnPlaneCells&) = delete;
  qnPlaneCells& operator=(const qnPlaneCells&) = delete;

  // True when cells can be made from the block for a plane of this size:
  // at least one cell, a known mode, in mode 0 at least one step per cell,
  // no more than kMaxCells records behind the plane, and for the streak and
  // ribbon modes (which divide by the plane's size) a positive size.
  static bool BlockUsable(const qnPlaneCellBlock& block, float width, float height);
  // History steps per cell: the block's own count only for afterimages; a
  // joined streak takes two records per cell, every other mode one.
  static int64_t StepsPerCell(const qnPlaneCellBlock& block);
  // The key of record `index` of an owner's cells.
  static uint32_t Key(uint32_t owner, int32_t index) { return static_cast<uint32_t>(index) | (owner << 16); }

  // Replaces any cells by new ones from the block; the result is whether
  // cells are active afterwards. Nothing is made when the block is not
  // usable, a read of the plane's state fails or memory runs out.
  bool Create(const qnPlaneCellBlock& block, const qnPlaneCellSource& source, uint32_t blend);
  // Removes every cell plane and the history.
  void Remove();
  // Shifts the history and makes words 2 to 31 of `state` the newest record.
  void Push(const qnPlaneCellRecord& state);
  // The second pass: shifts the history, records the plane's current state
  // and applies the mode to the cell planes.
  void Advance();
  // With the plane: shows the cells that show a copy, or hides every cell plane.
  void Show();
  void Hide();
  void SetBlend(uint32_t blend);

  bool active() const { return active_; }
  // N x K, the records behind the newest one (0 without cells).
  int32_t depth() const { return records_ ? last_ : 0; }
  const qnPlaneCellRecord* records() const { return records_; }
  float strip_length() const { return strip_length_; }

 private:
  // The plane's origin, translation, scale, matrix, flat colour and visibility.
  bool ReadState(int selector, qnPlaneCellRecord* out) const;
  void Shift();
  bool PlaneMade(const qnPlaneCellRecord& r) const;
  bool MakePlane(uint32_t key, const qnPlaneCellSource& source);
  void LayOutStrips(const pf::Vector4& translation, float width, float height);
  // The record's state onto its cell plane with these matrix, scale and origin y.
  void Place(int32_t i, const pf::Matrix& matrix, const pf::Vector4& scale, float origin_y);
  pf::Vector4 InterpolatedScale(int32_t i) const;
  uint32_t FadedColor(int32_t i) const;
  // A joining streak of record i, stretched by `reach` times the distance
  // between its neighbours.
  void PlaceStreak(int32_t i, float reach);
  void PlaceRibbon(int32_t i);
  // The plane's custom matrix as the plane's owner set it (the ribbon turns
  // it each frame; that turn is not part of the recorded state).
  void UnturnPlaneMatrix(pf::Matrix* matrix) const;
  void TurnPlane();

  qnScreen* screen_;
  qnPlaneManager* planes_ = nullptr;
  uint32_t owner_;
  qnPlaneCellRecord* records_ = nullptr;  // last_ + 1 records in a shared buffer
  int32_t last_ = 0;
  qnPlaneCellBlock block_ = {};
  float width_ = 0;  // the creation width the streaks stretch against
  float strip_length_ = 0;
  bool active_ = false;
  bool ribbon_turned_ = false;
  pf::Matrix ribbon_base_ = {};     // the plane's matrix before the ribbon's turn
  pf::Matrix ribbon_applied_ = {};  // what the turn left on the plane
};
