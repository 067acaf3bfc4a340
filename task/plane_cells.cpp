/*
 * Turns a plane's recent states into a trail of extra planes. Create checks the block, reads the
 * plane's state, builds the history and makes the cell planes; Advance then reads the state again,
 * shifts the history and hands its records to the placement helpers of the mode. States move from
 * record to record while keys stay put, so a given cell plane keeps showing the state of the same
 * age. The ribbon modes also turn the owner's plane, and Advance takes that turn out again before
 * it records anything. Remove ends all this and also runs first in Create.
 */
#include "task/plane_cells.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/shared_buffer.h"
#include "graphics/geometry_vector.h"
#include "graphics/matrix_ops.h"
#include "graphics/plane_manager.h"
#include "graphics/screen.h"
#include "task/simple_plane_task.h"

namespace {

constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2;

// Words 2 to 31 of a record: everything but the cell's own flag and key.
void CopyState(qnPlaneCellRecord* to, const qnPlaneCellRecord& from) {
  // The flag and key describe the slot's plane, so they stay while the state changes; copied
  // along, each Shift would carry record 0's key of 0 one slot further back.
  const int32_t has_plane = to->has_plane;
  const uint32_t key = to->key;
  *to = from;
  to->has_plane = has_plane;
  to->key = key;
}

// Equal points give angle 0, so a plane at rest yields an unturned streak.
float Angle(const pf::Vector4& from, const pf::Vector4& to) { return std::atan2(to.y - from.y, to.x - from.x); }

// Works on a copy, because callers pass a record's own matrix and the history must keep it
// unturned.
pf::Matrix Turned(const pf::Matrix& matrix, float angle) {
  pf::Matrix m = matrix;
  qn::MatrixRotateZ(&m, angle);
  return m;
}

}  // namespace

qnPlaneCells::qnPlaneCells(qnScreen* screen, uint32_t owner) : screen_(screen), owner_(owner) {
  // Without a screen planes_ stays null and Create refuses; the other public methods test records_
  // or active_ before they use either pointer.
  if (screen_) screen_->GetPlaneManager(&planes_);
}

qnPlaneCells::~qnPlaneCells() { Remove(); }

int64_t qnPlaneCells::StepsPerCell(const qnPlaneCellBlock& block) {
  if (block.mode == kJoinedStreaks) return 2;
  if (block.mode != kAfterimages) return 1;
  return block.steps;
}

bool qnPlaneCells::BlockUsable(const qnPlaneCellBlock& block, float width, float height) {
  if (block.count < 1 || block.mode < kAfterimages || block.mode > kRibbonAcross) return false;
  const int64_t steps = StepsPerCell(block);
  // Multiplied in 64 bits, since 70000 cells of 70000 steps would overflow 32 bits before the
  // limit is tested.
  if (steps < 1 || int64_t{block.count} * steps > kMaxCells) return false;
  // The streaks and ribbons divide by the plane's size.
  if (block.mode != kAfterimages && !(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height)))
    return false;
  return true;
}

bool qnPlaneCells::ReadState(int selector, qnPlaneCellRecord* out) const {
  int enable = 0, visible = 0;
  // Stops at the first getter that fails and may leave the record half filled, so callers read
  // into a local one and drop it on failure.
  if (!planes_->GetPlaneOrigin(selector, owner_, &out->origin) ||
      !planes_->GetPlaneTranslation(selector, owner_, &out->translation) ||
      !planes_->GetPlaneScale(selector, owner_, &out->scale) ||
      !planes_->GetPlaneMatrix(selector, owner_, &out->matrix) ||
      !planes_->GetPlaneFlatColor(&enable, &out->argb, owner_) || !planes_->GetPlaneVisible(owner_, &visible))
    return false;
  out->visible = visible;
  return true;
}

bool qnPlaneCells::PlaneMade(const qnPlaneCellRecord& r) const {
  // Depends on block_.mode, so block_ must still be the one the records were made with.
  return r.key != 0 && (r.has_plane || block_.mode != kAfterimages);
}

bool qnPlaneCells::MakePlane(uint32_t key, const qnPlaneCellSource& source) {
  const qnPlaneGeometry* g = source.geometry;
  switch (source.kind) {
    case qnTaskSimplePlane::kImage:
      return g && screen_->AddImagePlane(key, g->x, g->y, g->width, g->height, g->z, g->layer_a, g->layer_b);
    case qnTaskSimplePlane::kSolid:
      return g && screen_->AddColorPlane(g->argb, key, g->x, g->y, g->width, g->height, g->z);
    case qnTaskSimplePlane::kCallback: return screen_->AddCallbackPlane(key);
    case qnTaskSimplePlane::kMesh: return source.file_name && screen_->AddMeshPlaneFromFile(source.file_name, key);
    case qnTaskSimplePlane::kShape: return source.file_name && screen_->AddShapePlaneFromFile(source.file_name, key);
    default:
      // Recorded-only planes and pattern grids have nothing a cell can copy.
      return false;
  }
}

bool qnPlaneCells::Create(const qnPlaneCellBlock& block, const qnPlaneCellSource& source, uint32_t blend) {
  // Has to run before block_ is replaced, since Remove relies on the old mode through PlaneMade. A
  // Create that fails therefore leaves no cells, not the previous ones.
  Remove();
  // Keys carry the owner above the 16 bits of the record index.
  if (!screen_ || !planes_ || owner_ > 0xFFFFu) return false;
  if (!BlockUsable(block, source.width, source.height)) return false;
  qnPlaneCellRecord now{};
  if (!ReadState(0, &now)) return false;
  qnPlaneCellRecord placement{};
  if (!ReadState(1, &placement)) return false;

  block_ = block;
  block_.steps = static_cast<int32_t>(StepsPerCell(block));
  const int64_t total = int64_t{block_.count} * block_.steps;
  // One record more than the cells need, for the plane's own state at index 0: 3 cells of 4 steps
  // take 13 records.
  void* bytes = qn::AllocSharedBuffer(static_cast<uint64_t>(total + 1) * sizeof(qnPlaneCellRecord));
  if (!bytes) return false;
  records_ = static_cast<qnPlaneCellRecord*>(bytes);
  last_ = static_cast<int32_t>(total);
  width_ = source.width;

  // The initial trail lies behind the plane, one offset per record.
  records_[0] = now;
  records_[0].has_plane = 0;
  records_[0].key = 0;
  for (int32_t i = 1; i <= last_; ++i) {
    qnPlaneCellRecord& r = records_[i];
    r = now;
    // With 3 cells of 4 steps, records 4, 8 and 12 get planes. Joined streaks have 2 steps, so
    // even records are copies and odd ones, which are keyed as well, are streaks.
    r.has_plane = i % block_.steps == 0 ? 1 : 0;
    r.key = r.has_plane || block_.mode != kAfterimages ? Key(owner_, i) : 0;
    // These past states are made up. Place takes the visibility from the record, so there a cell
    // appears only once a real state has shifted into it, and the trail grows outwards from the
    // plane.
    r.visible = 0;
    const pf::Vector4& newer = records_[i - 1].translation;
    r.translation = {newer.x - block_.offset[0], newer.y - block_.offset[1], newer.z - block_.offset[2],
                     newer.w - block_.offset[3]};
  }

  for (int32_t i = 1; i <= last_; ++i) {
    const qnPlaneCellRecord& r = records_[i];
    // A plane that the screen cannot make is passed over and Create still succeeds.
    if (!PlaneMade(r) || !MakePlane(r.key, source)) continue;
    if (source.kind == qnTaskSimplePlane::kImage || source.kind == qnTaskSimplePlane::kMesh) {
      planes_->SetPlaneOrigin(1, r.key, placement.origin.x, placement.origin.y, placement.origin.z);
      planes_->SetPlaneTranslation(1, r.key, placement.translation.x, placement.translation.y, placement.translation.z);
      planes_->SetPlaneScale(1, r.key, placement.scale.x, placement.scale.y, placement.scale.z);
      planes_->SetPlaneMatrix(1, r.key, &placement.matrix);
    }
    planes_->SetPlaneOrigin(0, r.key, now.origin.x, now.origin.y, now.origin.z);
    planes_->SetPlaneTranslation(0, r.key, now.translation.x, now.translation.y, now.translation.z);
    planes_->SetPlaneScale(0, r.key, now.scale.x, now.scale.y, now.scale.z);
    planes_->SetPlaneMatrix(0, r.key, &now.matrix);
    planes_->SetPlaneBlend(r.key, blend);
    planes_->SetPlaneVisible(r.key, 0);
  }

  // Has to follow the loop above, because the strips overwrite the selector 1 placement it has
  // just set.
  if (block_.mode == kRibbonDown || block_.mode == kRibbonAcross)
    LayOutStrips(placement.translation, source.width, source.height);
  else
    strip_length_ = source.width;
  ribbon_turned_ = false;
  // Set last, so that the early returns above leave Push and Advance switched off.
  active_ = true;
  return true;
}

void qnPlaneCells::LayOutStrips(const pf::Vector4& t, float width, float height) {
  // The plane is cut into strips of thickness r along the ribbon's axis: a
  // part of f before the strips, then one strip per cell.
  const bool down = block_.mode == kRibbonDown;
  const float size = down ? height : width;
  const double e = std::trunc(static_cast<double>(size));
  double f = std::floor(e / 2);
  double r = 1;
  // The thickness follows the parity so that both sides come out equal: 64 gives r = 2 and f = 31
  // (31 + 2 + 31), 65 gives r = 1 and f = 32 (32 + 1 + 32).
  if (std::fmod(e, 2.0) == 0) {
    r = 2;
    f -= 1;
  }
  const float ff = static_cast<float>(f), rf = static_cast<float>(r);
  auto scale = [&](uint32_t key, float along) {
    if (down)
      planes_->SetPlaneScale(1, key, 1, along, 1);
    else
      planes_->SetPlaneScale(1, key, along, 1, 1);
  };
  auto move = [&](uint32_t key, float by) {
    if (down)
      planes_->SetPlaneTranslation(1, key, t.x, t.y + by, t.z);
    else
      planes_->SetPlaneTranslation(1, key, t.x + by, t.y, t.z);
  };
  scale(owner_, ff / size);
  // All cells but the last share one place and are thinned to the strip, 2/64 for a size of 64.
  // The last is moved past it, by 33, and not thinned.
  for (int32_t i = 1; i < last_; ++i) {
    if (!records_[i].key) continue;
    move(records_[i].key, ff);
    scale(records_[i].key, rf / size);
  }
  if (records_[last_].key) move(records_[last_].key, ff + rf);
  scale(owner_, (size - (ff - rf)) / size);
  strip_length_ = rf;
}

void qnPlaneCells::Remove() {
  if (records_) {
    for (int32_t i = 1; i <= last_; ++i)
      if (PlaneMade(records_[i])) screen_->RemovePlane(records_[i].key);
    qn::ReleaseSharedBuffer(records_);
  }
  records_ = nullptr;
  last_ = 0;
  active_ = false;
  ribbon_turned_ = false;
}

void qnPlaneCells::Shift() {
  // Goes from oldest to newest so that each record takes its neighbour's state before that is
  // overwritten; the other way round record 0 would fill the whole history. Record 0 is left for
  // the caller to replace. Offsets add up: with an x offset of 2, a state that has reached record
  // 3 has drifted by 6.
  for (int32_t i = last_; i >= 1; --i) {
    qnPlaneCellRecord& r = records_[i];
    CopyState(&r, records_[i - 1]);
    r.translation.x += block_.offset[0];
    r.translation.y += block_.offset[1];
    r.translation.z += block_.offset[2];
    r.translation.w += block_.offset[3];
  }
}

// Changes the history only; the cell planes follow at the next Advance, which shifts once more and
// so shows this state from record 1.
void qnPlaneCells::Push(const qnPlaneCellRecord& state) {
  if (!active_) return;
  Shift();
  CopyState(&records_[0], state);
}

void qnPlaneCells::Show() {
  if (!records_) return;
  // The short and long streaks never place the oldest record: showing its
  // plane would leave a copy standing where the plane was when the cells
  // were made.
  const bool last_unused = block_.mode == kShortStreaks || block_.mode == kLongStreaks;
  for (int32_t i = 1; i <= last_; ++i) {
    if (last_unused && i == last_) break;
    // Joining streaks have a key but no has_plane, so they wait for Advance to place them.
    if (records_[i].has_plane && records_[i].key) planes_->SetPlaneVisible(records_[i].key, 1);
  }
}

void qnPlaneCells::Hide() {
  if (!records_) return;
  for (int32_t i = 1; i <= last_; ++i)
    if (PlaneMade(records_[i])) planes_->SetPlaneVisible(records_[i].key, 0);
}

void qnPlaneCells::SetBlend(uint32_t blend) {
  if (!records_) return;
  for (int32_t i = 1; i <= last_; ++i)
    if (PlaneMade(records_[i])) planes_->SetPlaneBlend(records_[i].key, blend);
}

pf::Vector4 qnPlaneCells::InterpolatedScale(int32_t i) const {
  const pf::Vector4& from = records_[i].scale;
  // The target is relative to the recorded scale, not the plane's current one: a recorded 2 with a
  // factor of 0.5 heads for 1.
  const pf::Vector4 to{from.x * block_.scale[0], from.y * block_.scale[1], from.z * block_.scale[2], from.w};
  pf::Vector4 out = from;
  qn::InterpolateVec3Clamped(&from, &out, &to, 0, static_cast<float>(last_), static_cast<float>(i));
  return out;
}

uint32_t qnPlaneCells::FadedColor(int32_t i) const {
  const uint32_t argb = records_[i].argb;
  const float alpha =
      std::trunc(qn::InterpolateClamped(static_cast<float>(argb >> 24), static_cast<float>(block_.end_alpha), 0,
                                        static_cast<float>(last_), static_cast<float>(i)));
  // An end alpha above 255 must not spill into the colour bits.
  const uint32_t a = alpha >= 255 ? 255u : alpha > 0 ? static_cast<uint32_t>(alpha) : 0u;
  return (argb & 0x00FFFFFFu) | a << 24;
}

void qnPlaneCells::Place(int32_t i, const pf::Matrix& matrix, const pf::Vector4& scale, float origin_y) {
  const qnPlaneCellRecord& r = records_[i];
  // With a depth_step of 2, record 3 is moved by 6 from its recorded depth.
  const float depth = r.origin.z + static_cast<float>(i) * static_cast<float>(block_.depth_step);
  planes_->SetPlaneOrigin(0, r.key, r.origin.x, origin_y, depth);
  planes_->SetPlaneTranslation(0, r.key, r.translation.x, r.translation.y, r.translation.z);
  planes_->SetPlaneMatrix(0, r.key, &matrix);
  planes_->SetPlaneScale(0, r.key, scale.x, scale.y, scale.z);
  planes_->SetPlaneFlatColor(1, FadedColor(i), r.key);
  planes_->SetPlaneVisible(r.key, r.visible);
}

// Reads both neighbours, so i must lie between 1 and last_ - 1. Joined streaks keep to this
// because they sit on odd records and last_ is even.
void qnPlaneCells::PlaceStreak(int32_t i, float reach) {
  const pf::Vector4& before = records_[i - 1].translation;
  const pf::Vector4& after = records_[i + 1].translation;
  const float d = qn::Vec3Distance(&after, &before);
  pf::Vector4 scale = InterpolatedScale(i);
  // Replaces the interpolated x. Width 64 and distance 32 give 1.25 at reach 0.5 and 1.5 at reach
  // 1.
  scale.x = (d * reach + width_) / width_;
  Place(i, Turned(records_[i].matrix, Angle(before, after)), scale, records_[i].origin.y);
}

void qnPlaneCells::PlaceRibbon(int32_t i) {
  const qnPlaneCellRecord& r = records_[i];
  // The quarter turn makes y the strip's long axis: a path straight along positive y has the angle
  // pi/2 and needs no turn.
  const pf::Matrix turned = Turned(r.matrix, Angle(records_[i - 1].translation, r.translation) - kQuarterTurn);
  pf::Vector4 scale = InterpolatedScale(i);
  // The oldest record has no older neighbour to measure to, so its strip is not stretched.
  if (i == last_) {
    Place(i, turned, scale, 0);
    return;
  }
  const float d = qn::Vec3Distance(&records_[i - 1].translation, &records_[i + 1].translation);
  scale.y = (d + strip_length_) / strip_length_;
  Place(i, turned, scale, strip_length_ / 2);
}

void qnPlaneCells::UnturnPlaneMatrix(pf::Matrix* matrix) const {
  // A matrix that still equals what TurnPlane wrote is traded for the one before the turn;
  // otherwise the turns would pile up frame by frame. A differing matrix was set by someone else
  // since and is taken as it is.
  if (ribbon_turned_ && std::memcmp(matrix, &ribbon_applied_, sizeof *matrix) == 0) *matrix = ribbon_base_;
}

void qnPlaneCells::TurnPlane() {
  const qnPlaneCellRecord& newest = records_[0];
  ribbon_base_ = newest.matrix;
  ribbon_applied_ = Turned(newest.matrix, Angle(newest.translation, records_[1].translation) - kQuarterTurn);
  planes_->SetPlaneMatrix(0, owner_, &ribbon_applied_);
  ribbon_turned_ = true;
}

void qnPlaneCells::Advance() {
  if (!active_) return;
  qnPlaneCellRecord now{};
  // A failed read returns before the shift, so the history stays whole.
  if (!ReadState(0, &now)) return;
  UnturnPlaneMatrix(&now.matrix);
  Shift();
  CopyState(&records_[0], now);

  switch (block_.mode) {
    case kAfterimages:
    case kJoinedStreaks:
      for (int32_t i = 1; i <= last_; ++i) {
        const qnPlaneCellRecord& r = records_[i];
        if (!r.key) continue;
        if (r.has_plane)
          Place(i, r.matrix, InterpolatedScale(i), r.origin.y);
        else if (block_.mode == kJoinedStreaks)
          PlaceStreak(i, 1.0f);
        else
          planes_->SetPlaneVisible(r.key, 0);
      }
      break;
    case kShortStreaks:
    case kLongStreaks:
      for (int32_t i = 1; i < last_; ++i) PlaceStreak(i, block_.mode == kShortStreaks ? 0.5f : 1.0f);
      break;
    case kRibbonDown:
    case kRibbonAcross:
      // Needs the new record 0 and the shifted record 1, whose translations give the direction.
      TurnPlane();
      for (int32_t i = 1; i <= last_; ++i)
        if (records_[i].key) PlaceRibbon(i);
      break;
    default: break;
  }
}
