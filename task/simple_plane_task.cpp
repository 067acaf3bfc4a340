/*
 * Keeps one screen plane in step with the messages sent to its task, and optionally makes it a
 * button with pictures for its states, a tooltip and a history of cells. Creation messages add the
 * plane and record its kind and size; placement messages change it, refresh the input rectangle
 * and then pass a parent variant on to the descendants. An attached plane reads its position back
 * from its parent, so a plane must be moved before it forwards. Visibility combines the plane's
 * own request with its parent's state. The text plane helpers at the end reuse the same message
 * handling.
 */
#include "task/simple_plane_task.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/model_2d_div.h"
#include "graphics/plane_manager.h"
#include "graphics/screen.h"
#include "task/input_messages.h"
#include "task/input_task.h"
#include "task/plane_messages.h"
#include "task/task_factory.h"
#include "task/task_numbers.h"

namespace {

// The top bit of the value in the set-state and get-state messages; the state number shares that
// value.
constexpr uint32_t kLockBit = 0x80000000u;
// A plane made of more pieces than this is not a plane a script can mean.
constexpr intptr_t kMaxPieces = 1 << 20;

// Float to int32 toward zero; values outside the range (or NaN) give 0.
int32_t Trunc(float v) {
  // The largest int32 has no exact float, so the upper test uses the next power of two. The lower
  // limit itself also gives 0.
  if (!std::isfinite(v) || v <= -2147483648.0f || v >= 2147483648.0f) return 0;
  return static_cast<int32_t>(std::trunc(v));
}

}  // namespace

// Without a screen there is no plane manager to fetch, which is why the methods test planes_ and
// screen() before use.
qnTaskSimplePlane::qnTaskSimplePlane(uint32_t frame_rate, int32_t id, const char* name, qnScreen* screen)
    : qnTaskButton(frame_rate, id, name, screen), cells_(screen, static_cast<uint32_t>(id)) {
  if (screen) screen->GetPlaneManager(&planes_);
}

qnTaskSimplePlane::~qnTaskSimplePlane() {
  DestroyTree();
  // After a delete message the plane is already gone and removed_ prevents a second removal. The
  // other way to get here is destruction without that message.
  if (!removed_ && screen()) screen()->RemovePlane(owner());
}

int qnTaskSimplePlane::Animate(int32_t frame_time) {
  const int alive = qnTaskButton::Animate(frame_time);
  // The history stands still while the plane is hidden.
  if (alive && cells_.active() && !hidden_) cells_.Advance();
  return alive;
}

// Starts the history, or ends it when there is no block. The source is filled from what the
// creation messages left in kind_, geometry_, file_name_ and the size, so the plane has to be made
// first. The current blend preset goes along so that the cells begin with the plane's own
// blending.
void qnTaskSimplePlane::CreateCells(const qnPlaneCellBlock* block) {
  if (!block) {
    cells_.Remove();
    return;
  }
  qnPlaneCellSource source;
  source.kind = kind_;
  source.geometry = &geometry_;
  source.file_name = file_name_;
  // Rectangles stretch against the size they were made with; meshes have
  // no such block and use their bounds.
  const bool rectangle = kind_ == kImage || kind_ == kSolid;
  source.width = rectangle ? geometry_.width : width_;
  source.height = rectangle ? geometry_.height : height_;
  cells_.Create(*block, source, static_cast<uint32_t>(blend_preset_));
}

// Delivers one message to each descendant still found, not just to direct children. The parent
// handlers forward in turn, so a grandchild visited before its parent is brought up to date when
// that parent forwards. Repeats do no harm to a position because it is set, not added to.
void qnTaskSimplePlane::Forward(qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3) {
  // The routing map names every descendant; its values are only the direct
  // child on the way and may be cleared, so each one is looked up by id.
  std::vector<int32_t> ids;
  // The ids are copied out first because a delivery can change the routing map while it is being
  // walked.
  ids.reserve(routes().size());
  for (const auto& [key, via] : routes())
    if (via) ids.push_back(key);
  for (int32_t key : ids) {
    qnTaskBase* task = nullptr;
    if (!FindTask(key, &task) || !task) continue;
    qnTaskMessage msg;
    msg.target = key;
    msg.sender = id();
    msg.type = type;
    msg.p1 = p1;
    msg.p2 = p2;
    msg.p3 = p3;
    intptr_t ignored = 0;
    task->Deliver(&msg, &ignored);
  }
}

// Gives kNone for a parent that is not a simple plane, and also for no parent, as the cast of a
// null pointer is null.
int32_t qnTaskSimplePlane::ParentKind() const {
  const auto* p = dynamic_cast<const qnTaskSimplePlane*>(parent());
  return p ? p->kind_ : kNone;
}

// Takes over the parent's translation and expresses the offset through the origin. As the place on
// the screen is translation minus origin, subtracting the offset moves the plane right and down:
// parent translation 100, origin 0 and offset 30 give origin -30, hence 130. The depth offset is
// added instead.
void qnTaskSimplePlane::FollowParentPlane() {
  if (!parent() || !screen()) return;
  float translation[3] = {};
  float origin[3] = {};
  intptr_t ignored = 0;
  Send(id(), parent()->id(), kPlaneMsgGetTranslation, 0, TaskParam(translation), 0, &ignored);
  Send(id(), parent()->id(), kPlaneMsgGetOrigin, 0, TaskParam(origin), 0, &ignored);
  screen()->SetPlaneOrigin(owner(), origin[0] - offset_[0], origin[1] - offset_[1], origin[2] + offset_[2], 0);
  screen()->SetPlaneTranslation(owner(), translation[0], translation[1], translation[2], 0);
}

// Gives left, top, right and bottom from position 0 and the stored size. The sums are formed in
// float and cut once: 10.6 + 20.6 becomes 31, not 30.
void qnTaskSimplePlane::ComputeRect(int32_t rect[4]) const {
  float ox = 0, oy = 0, tx = 0, ty = 0;
  if (screen()) {
    screen()->GetPlaneOrigin(owner(), &ox, &oy, nullptr, 0);
    screen()->GetPlaneTranslation(owner(), &tx, &ty, nullptr, 0);
  }
  rect[0] = Trunc(tx - ox);
  rect[1] = Trunc(ty - oy);
  rect[2] = Trunc(tx - ox + width_);
  rect[3] = Trunc(ty - oy + height_);
}

// Has to follow each change of place, since the input task tests the pointer against the rectangle
// it was last sent. A plane that is not registered has nothing to update.
void qnTaskSimplePlane::UpdateHitRect(intptr_t p3) {
  if (!registered()) return;
  ComputeRect(rect_);
  ToInput(kInputMsgSetReceiverRect, id(), TaskParam(rect_), p3);
}

// Reads the size back from the plane manager. The differences are taken as absolute values so the
// size cannot turn negative, and a plane that cannot be found leaves everything at 0.
bool qnTaskSimplePlane::TakeBounds() {
  pf::Vector4 larger{}, smaller{};
  if (!planes_ || !planes_->GetPlaneBounds(&larger, &smaller, owner())) {
    left_ = top_ = width_ = height_ = 0;
    return false;
  }
  left_ = smaller.x;
  top_ = smaller.y;
  width_ = std::fabs(larger.x - smaller.x);
  height_ = std::fabs(larger.y - smaller.y);
  return true;
}

bool qnTaskSimplePlane::PointerOver(intptr_t p3) {
  // Starts at 0 so that a question left unanswered counts as not hovered.
  intptr_t over = 0;
  ToInput(kInputMsgGetHover, id(), 0, p3, &over);
  return over != 0;
}

void qnTaskSimplePlane::HideLinked() {
  if (linked_task_ < 0) return;
  intptr_t ignored = 0;
  Send(id(), linked_task_, kPlaneMsgVisible, 0, 0, 0, &ignored);
}

// Centres the linked task above the input rectangle. For a rectangle of 100, 50, 200, 80 and a
// tooltip of 60 by 20 that is x = 100 + (100 - 60) / 2 = 120 and y = 30. With no room above, it
// goes to the rectangle's lower edge.
void qnTaskSimplePlane::ShowTooltip() {
  if (linked_task_ < 0 || !tooltip_ || !screen()) return;
  int32_t screen_w = 0, screen_h = 0;
  screen()->GetLogicalSize(&screen_w, &screen_h);
  int32_t hit[4] = {};
  ToInput(kInputMsgGetReceiverRect, id(), TaskParam(hit), 0);
  float w = 0, h = 0;
  intptr_t ignored = 0;
  Send(id(), linked_task_, kPlaneMsgGetSize, TaskParam(&w), TaskParam(&h), 0, &ignored);
  const int64_t wi = Trunc(w);
  const int64_t hi = Trunc(h);
  int64_t x = hit[0] + (int64_t{hit[2]} - hit[0] - wi) / 2;
  // The right edge is fitted before the left, so a tooltip wider than the screen starts at 0.
  if (x + wi >= screen_w) x = screen_w - wi;
  if (x < 0) x = 0;
  int64_t y = hit[1] - hi;
  if (y < 0) y = hit[3];
  float position[3] = {static_cast<float>(x), static_cast<float>(y), 0.0f};
  // Moved before it is shown, so that it does not appear at its previous place first.
  Send(id(), linked_task_, kPlaneMsgTranslation, 0, TaskParam(position), 0, &ignored);
  Send(id(), linked_task_, kPlaneMsgVisible, 0, 1, 0, &ignored);
}

// Shows a state by shifting translation 1 to that state's x and y, with its depth kept. state_
// changes only when the table has a picture for the state, but the tooltip follows the requested
// state either way. The result is false for the disabled state and for a number outside 0 to 3.
bool qnTaskSimplePlane::ApplyState(int32_t s, intptr_t /*p3*/) {
  if (s < 0 || s > 3) return false;
  if (states_[s].present) {
    float tz = 0;
    if (screen()) {
      screen()->GetPlaneTranslation(owner(), nullptr, nullptr, &tz, 1);
      screen()->SetPlaneTranslation(owner(), static_cast<float>(states_[s].x), static_cast<float>(states_[s].y), tz, 1);
    }
    state_ = s;
  }
  if (s == kOver)
    ShowTooltip();
  else
    HideLinked();
  return s != kDisabled;
}

// Handles both the plane's own visibility message and the one passed down from its parent. The own
// wish is remembered in visibility_request_, so a parent that reappears does not bring back a
// plane that was itself switched off: request 0 with parent 1 stays 0.
void qnTaskSimplePlane::Visibility(qnTaskMessageType type, int32_t value, intptr_t p3) {
  if (type == kPlaneMsgVisible) visibility_request_ = value;
  // The cells are told to show only on the change from hidden to visible; hidden_ must therefore
  // be tested before it is overwritten.
  if (hidden_ && value != 0) cells_.Show();
  hidden_ = value == 0;
  if (hidden_) cells_.Hide();
  int32_t shown = 0;
  bool tell_input = false;
  if (type == kPlaneMsgVisible && !attached_) {
    shown = value;
    if (screen()) screen()->SetPlaneVisible(owner(), shown);
  } else if (type == kPlaneMsgVisible) {
    int32_t parent_visible = 0;
    // If the parent's visibility cannot be learned, neither the plane nor its input is changed.
    if (ParentVisibility(&parent_visible)) {
      shown = visibility_request_ ? parent_visible : 0;
      if (screen()) screen()->SetPlaneVisible(owner(), shown);
      tell_input = true;
    }
  } else {
    shown = visibility_request_ ? value : 0;
    if (screen()) screen()->SetPlaneVisible(owner(), shown);
    tell_input = true;
  }
  if (tell_input && button_registered_ && registered()) {
    ToInput(kInputMsgEnableReceiver, id(), shown, p3);
    // A hidden plane must not keep the hover, or the question below would still find the pointer
    // over it.
    if (shown == 0) ToInput(kInputMsgSetHover, id(), 0, p3);
  }
  // The pointer may have moved while the plane was hidden, so the picture is chosen anew from
  // where it is now.
  if (state_ != kDisabled) {
    if (PointerOver(p3) && states_[kOver].present)
      ApplyState(kOver, p3);
    else if (states_[kNormal].present)
      ApplyState(kNormal, p3);
  }
  // This comes last because applying the over state just above can show the tooltip again.
  if (value == 0) HideLinked();
}

// Registers the plane with the input task, using its depth, cut to an integer, as the priority. On
// a plane that is registered already, the receiver, its notify target and its user value stay as
// they were and just the flag is set.
void qnTaskSimplePlane::RegisterButton(int32_t sender, int32_t user_value, intptr_t p3) {
  float ox = 0, oy = 0, depth = 0;
  if (screen()) screen()->GetPlaneOrigin(owner(), &ox, &oy, &depth, 0);
  int32_t rect[4];
  ComputeRect(rect);
  const int32_t priority = Trunc(depth);
  if (!registered()) {
    qnInputReceiverRecord record{id(), priority, 7, {rect[0], rect[1], rect[2], rect[3]}, 0};
    ToInput(kInputMsgRegisterReceiver, priority, TaskParam(&record), p3);
    notify_target_ = sender;
    reserved_ = 0;
    user_value_ = user_value;
    take_result_ = 1;
    std::memcpy(rect_, rect, sizeof rect_);
  }
  button_registered_ = true;
}

// Chooses the picture for a press or release and then lets the button base class handle the event.
// A disabled plane drops it. A locked one drops mouse events alone; events without the mouse bit
// reach the base class and change no picture.
void qnTaskSimplePlane::ButtonInput(int32_t sender, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t* out) {
  if (state_ == kDisabled) return;
  intptr_t bits = 0;
  ToInput(kInputMsgLastEventBits, 0, 0, p3, &bits);
  if (bits & 2) {
    if (locked_) return;
    if (p2) {
      // A non-zero p2 is a press. On release the plane goes back to the over picture if the
      // pointer is still on it and there is one, otherwise to the normal picture.
      ApplyState(kPressed, p3);
    } else if (PointerOver(p3) && states_[kOver].present) {
      ApplyState(kOver, p3);
    } else if (states_[kNormal].present) {
      ApplyState(kNormal, p3);
    }
  }
  qnTaskButton::HandleMessage(sender, kTaskMsgReceiverButton, p1, p2, p3, out);
}

// Builds a grid from child planes, one for each cell, all attached to this plane so that they move
// with it. The plane itself is a callback plane that serves as their common parent.
void qnTaskSimplePlane::CreatePattern(const qnPlanePattern& pattern) {
  if (!screen() || !screen()->AddCallbackPlane(owner())) return;
  TakeBounds();
  // Nothing for an empty grid; a grid too large for the tree is refused whole.
  const int64_t cells = int64_t{pattern.columns} * pattern.rows;
  if (pattern.columns > 0 && pattern.rows > 0 && cells <= kMaxPatternCells) {
    for (int32_t r = 0; r < pattern.rows; ++r) {
      for (int32_t c = 0; c < pattern.columns; ++c) {
        intptr_t created = 0;
        Send(id(), id(), kTaskMsgCreate, kTaskTypeSimplePlane, TaskParam("ptn plane"), 0, &created);
        const auto* task = TaskParamPtr<qnTaskBase>(created);
        if (!task) continue;
        const int32_t child = task->id();
        qnPlaneGeometry cell = pattern.cell;
        // The cell's place comes from the attach offset alone; left in the rectangle, it would
        // count twice. With cell.x 10 and a width of 32, column 2 lies at 10 + 2 * 32 = 74.
        cell.x = cell.y = cell.z = 0;
        intptr_t ignored = 0;
        Send(id(), child, kPlaneMsgImageRect, 0, TaskParam(&cell), 0, &ignored);
        float offset[3] = {pattern.cell.x + static_cast<float>(c) * pattern.cell.width,
                           pattern.cell.y + static_cast<float>(r) * pattern.cell.height, pattern.cell.z};
        Send(id(), child, kPlaneMsgAttach, 0, TaskParam(offset), 0, &ignored);
      }
    }
  }
  pattern_ = pattern;
  // Children look at this kind through ParentKind to decide whether to take over a shift of
  // translation 1.
  kind_ = kPattern;
}

// Takes the plane off the screen but leaves the task alive, so that a later message can create a
// plane again.
void qnTaskSimplePlane::RemovePlaneAndRegistration(intptr_t p3) {
  if (screen()) screen()->RemovePlane(owner());
  width_ = height_ = 0;
  if (button_registered_ && registered()) Unregister(p3);
  button_registered_ = false;
}

// Returns 0 for messages it has dealt with; what it does not know goes to the button base class.
// In the placement messages p1 selects which of the plane's positions is meant, and attachment
// governs position 0.
intptr_t qnTaskSimplePlane::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                          intptr_t* out) {
  qnScreen* scr = screen();
  switch (type) {
    case kTaskMsgDelete:
      if (scr) scr->RemovePlane(owner());
      cells_.Remove();
      // Tells the destructor that the plane is gone. The base class is called last because it
      // handles the deletion of the task itself.
      removed_ = true;
      return qnTaskButton::HandleMessage(sender, type, p1, p2, p3, out);
    case kTaskMsgReceiverButton: ButtonInput(sender, p1, p2, p3, out); return 0;
    case kTaskMsgReceiverEnter:
    case kTaskMsgReceiverLeave:
      if (state_ == kDisabled || locked_) return 0;
      ApplyState(type == kTaskMsgReceiverEnter ? kOver : kNormal, p3);
      return qnTaskButton::HandleMessage(sender, type, p1, p2, p3, out);
    case kPlaneMsgImageRect:
    case kPlaneMsgSolidRect: {
      const auto* g = TaskParamPtr<const qnPlaneGeometry>(p2);
      if (!g || !scr) return 0;
      const int ok = type == kPlaneMsgImageRect
                         ? scr->AddImagePlane(owner(), g->x, g->y, g->width, g->height, g->z, g->layer_a, g->layer_b)
                         : scr->AddColorPlane(g->argb, owner(), g->x, g->y, g->width, g->height, g->z);
      if (!ok) return 0;
      TakeBounds();
      // A rectangle's local corner counts as 0, whatever the bounds say; only the size is kept
      // from them.
      left_ = top_ = 0;
      geometry_ = *g;
      kind_ = type == kPlaneMsgImageRect ? kImage : kSolid;
      // The preset may have been sent before the plane existed, so it is applied to the new plane
      // here.
      if (blend_preset_ && planes_) planes_->SetPlaneBlend(owner(), static_cast<uint32_t>(blend_preset_));
      return 0;
    }
    case kPlaneMsgCallbackPlane:
      if (!scr || !scr->AddCallbackPlane(owner())) return 0;
      TakeBounds();
      left_ = top_ = 0;
      kind_ = kCallback;
      return 0;
    case kPlaneMsgPatternGrid:
      if (const auto* pattern = TaskParamPtr<const qnPlanePattern>(p2)) CreatePattern(*pattern);
      return 0;
    case kPlaneMsgVisible:
    case kPlaneMsgParentVisible:
      Visibility(type, static_cast<int32_t>(p2), p3);
      Forward(kPlaneMsgParentVisible, p1, p2, p3);
      return 0;
    case kPlaneMsgOrigin:
    case kPlaneMsgTranslation: {
      // An attached plane ignores the vector for position 0 and takes its place from the parent;
      // the other position can still be set directly.
      if (attached_ && p1 == 0) {
        FollowParentPlane();
      } else if (const auto* v = TaskParamPtr<const float>(p2); v && scr) {
        if (type == kPlaneMsgOrigin)
          scr->SetPlaneOrigin(owner(), v[0], v[1], v[2], static_cast<int>(p1));
        else
          scr->SetPlaneTranslation(owner(), v[0], v[1], v[2], static_cast<int>(p1));
      }
      UpdateHitRect(p3);
      // Forwarded last, because attached children ask this plane for its new position while they
      // handle the message.
      Forward(type == kPlaneMsgOrigin ? kPlaneMsgParentOrigin : kPlaneMsgParentTranslation, p1, p2, p3);
      return 0;
    }
    case kPlaneMsgParentOrigin:
      if (attached_ && p1 == 0) FollowParentPlane();
      UpdateHitRect(p3);
      Forward(kPlaneMsgParentOrigin, p1, p2, p3);
      return 0;
    case kPlaneMsgParentTranslation:
      if (p1 == 0) {
        if (attached_) FollowParentPlane();
        UpdateHitRect(p3);
      } else if (ParentKind() == kPattern) {
        if (const auto* v = TaskParamPtr<const float>(p2); v && scr)
          scr->SetPlaneTranslation(owner(), v[0], v[1], v[2], static_cast<int>(p1));
      }
      Forward(kPlaneMsgParentTranslation, p1, p2, p3);
      return 0;
    case kPlaneMsgAttach:
      // Without a block the offset from an earlier attach stays in force.
      if (const auto* offset = TaskParamPtr<const float>(p2)) std::memcpy(offset_, offset, sizeof offset_);
      attached_ = 1;
      FollowParentPlane();
      return 0;
    case kPlaneMsgDetach: attached_ = 0; return 0;
    case kPlaneMsgRotation:
    case kPlaneMsgParentRotation:
      // The plane's own message always applies, the parent's only while attached. Both are
      // forwarded, and each descendant decides for itself. The matrix and scale messages follow
      // the same rule.
      if (type == kPlaneMsgRotation || attached_) {
        if (const auto* v = TaskParamPtr<const float>(p2); v && scr)
          scr->SetPlaneRotation(owner(), v[0], v[1], v[2], static_cast<int>(p1));
      }
      UpdateHitRect(p3);
      Forward(kPlaneMsgParentRotation, p1, p2, p3);
      return 0;
    case kPlaneMsgMatrix:
    case kPlaneMsgParentMatrix:
      if (type == kPlaneMsgMatrix || attached_) {
        if (const auto* m = TaskParamPtr<const pf::Matrix>(p2); m && planes_)
          planes_->SetPlaneMatrix(static_cast<int>(p1), owner(), m);
      }
      UpdateHitRect(p3);
      Forward(kPlaneMsgParentMatrix, p1, p2, p3);
      return 0;
    case kPlaneMsgScale:
    case kPlaneMsgParentScale:
      if (type == kPlaneMsgScale || attached_) {
        if (const auto* v = TaskParamPtr<const float>(p2); v && scr) scr->SetPlaneScale(owner(), v[0], v[1], v[2], 0);
      }
      UpdateHitRect(p3);
      Forward(kPlaneMsgParentScale, p1, p2, p3);
      return 0;
    case kPlaneMsgFlatColour:
      if (scr) scr->SetPlaneFlatColor(static_cast<uint32_t>(p2), owner(), p1 ? 1 : 0);
      return 0;
    case kPlaneMsgNoEffect: return 0;
    case kPlaneMsgGetOrigin:
      if (auto* v = TaskParamPtr<float>(p2); v && scr)
        scr->GetPlaneOrigin(owner(), &v[0], &v[1], &v[2], static_cast<int>(p1));
      return 0;
    case kPlaneMsgGetTranslation:
      if (auto* v = TaskParamPtr<float>(p2); v && scr)
        scr->GetPlaneTranslation(owner(), &v[0], &v[1], &v[2], static_cast<int>(p1));
      return 0;
    case kPlaneMsgAlpha: {
      int enable = 0;
      uint32_t argb = 0;
      // Replaces the top eight bits and keeps the colour: alpha 128 turns 0xFF336699 into
      // 0x80336699. It also switches the flat colour on, and does nothing if the present colour
      // cannot be read.
      if (scr && scr->GetPlaneFlatColor(&enable, &argb, owner()))
        scr->SetPlaneFlatColor((argb & 0x00FFFFFFu) | (static_cast<uint32_t>(p2 & 0xFF) << 24), owner(), 1);
      return 0;
    }
    case kPlaneMsgButtonHover: return 1;
    case kPlaneMsgRemove: RemovePlaneAndRegistration(p3); return 0;
    case kPlaneMsgMeshFile:
    case kPlaneMsgShapeFile: {
      const char* name = TaskParamPtr<const char>(p2);
      if (!name || !scr) return 0;
      const int ok = type == kPlaneMsgMeshFile ? scr->AddMeshPlaneFromFile(name, owner())
                                               : scr->AddShapePlaneFromFile(name, owner());
      if (!ok) return 0;
      TakeBounds();
      std::strncpy(file_name_, name, kFileNameSize - 1);
      kind_ = type == kPlaneMsgMeshFile ? kMesh : kShape;
      return 0;
    }
    // Records a name and a value without adding a plane, so the bounds are those of whatever plane
    // the owner has at that moment.
    case kPlaneMsgModelName: {
      const char* name = TaskParamPtr<const char>(p2);
      if (name) std::strncpy(file_name_, name, kFileNameSize - 1);
      recorded_value_ = static_cast<int32_t>(p1);
      kind_ = kRecorded;
      TakeBounds();
      return 0;
    }
    case kPlaneMsgStateTable:
      // The button is registered even without a table. A table is copied whole, so the sender must
      // supply an entry for each state, including absent ones.
      RegisterButton(sender, static_cast<int32_t>(p2), p3);
      if (const auto* table = TaskParamPtr<const qnPlaneStateImage>(p1)) {
        std::memcpy(states_, table, sizeof states_);
        if (states_[kNormal].present) ApplyState(kNormal, p3);
      }
      return 0;
    case kPlaneMsgSetState:
      // The low 16 bits hold the state and the top bit the lock: 0x80000002 applies state 2 and
      // locks it. An existing lock does not hold back this message, only pointer events.
      ApplyState(static_cast<int32_t>(p2 & 0xFFFF), p3);
      locked_ = (static_cast<uint32_t>(p2) & kLockBit) != 0;
      return 0;
    case kPlaneMsgGetState:
      if (out)
        *out = static_cast<intptr_t>(static_cast<int32_t>(static_cast<uint32_t>(state_) | (locked_ ? kLockBit : 0)));
      return 0;
    case kPlaneMsgGetSize:
      if (auto* w = TaskParamPtr<float>(p1)) *w = width_;
      if (auto* h = TaskParamPtr<float>(p2)) *h = height_;
      return 0;
    case kPlaneMsgGetLocalRect:
      if (auto* a = TaskParamPtr<float>(p1)) a[0] = left_, a[1] = top_, a[2] = 0;
      if (auto* b = TaskParamPtr<float>(p2)) b[0] = left_ + width_, b[1] = top_ + height_, b[2] = 0;
      return 0;
    case kPlaneMsgTooltipTask:
      linked_task_ = static_cast<int32_t>(p2);
      // A newly linked task starts hidden and waits for the over state to show it.
      HideLinked();
      return 0;
    case kPlaneMsgTooltipFlag: tooltip_ = p2 != 0; return 0;
    case kPlaneMsgBlendPreset:
      // Numbers outside 1 to 5 select preset 0. The cells get the same preset, or they would blend
      // differently from the plane.
      blend_preset_ = p2 >= 1 && p2 <= 5 ? static_cast<int32_t>(p2) : 0;
      if (planes_) planes_->SetPlaneBlend(owner(), static_cast<uint32_t>(blend_preset_));
      cells_.SetBlend(static_cast<uint32_t>(blend_preset_));
      return 0;
    case kPlaneMsgCells: CreateCells(p1 ? TaskParamPtr<const qnPlaneCellBlock>(p2) : nullptr); return 0;
    case kPlaneMsgPushCellState:
      if (const auto* state = TaskParamPtr<const qnPlaneCellRecord>(p2)) cells_.Push(*state);
      return 0;
    case kPlaneMsgCoordMode:
      if (planes_) planes_->SetPlaneCoordMode(owner(), static_cast<int>(p2));
      return 0;
    case kPlaneMsgPieces: {
      // The count comes from a script: only a positive count of pieces that
      // the sender can have handed in whole is taken.
      const auto* pieces = TaskParamPtr<const qnTexturedPiece>(p2);
      if (p1 <= 0 || p1 > kMaxPieces || !pieces || !planes_) return 0;
      if (planes_->AddPlaneFromTriangles(static_cast<uint32_t>(p1), pieces, owner())) TakeBounds();
      return 0;
    }
    case kPlaneMsgRegisterButton: RegisterButton(sender, static_cast<int32_t>(p2), p3); return 0;
    case kPlaneMsgUnregisterButton:
      // The pictures are forgotten here; the base class then deals with the registration itself.
      std::memset(states_, 0, sizeof states_);
      button_registered_ = false;
      return qnTaskButton::HandleMessage(sender, type, p1, p2, p3, out);
    default: return qnTaskButton::HandleMessage(sender, type, p1, p2, p3, out);
  }
}

namespace {

qnTaskBase* MakeSimplePlaneTask(const qnTaskCreateArgs& a) {
  return new qnTaskSimplePlane(a.frame_rate, a.id, a.name, a.screen);
}

}  // namespace

void RegisterSimplePlaneTaskType(qnTaskFactory& factory) {
  factory.Register(kTaskTypeSimplePlane, MakeSimplePlaneTask);
}

// Tells a text plane whether its text should be visible after a visibility message. The calls name
// this class explicitly so that they do not land in an override of a derived class.
bool qnTaskSimplePlane::TextPlaneVisibility(int32_t sender, qnTaskMessageType type, bool attach, intptr_t p1,
                                            intptr_t p2, intptr_t p3, intptr_t* out) {
  if (type == kPlaneMsgVisible) {
    // The text reaches the screen only through the tiles: without attach the
    // plane's own visibility is left as it is.
    if (attach) qnTaskSimplePlane::HandleMessage(sender, type, p1, p2, p3, out);
    return p2 != 0;
  }
  // The plane's own request is off, so the parent's message is passed on as hidden whatever it
  // says.
  if (!visibility_request_) {
    qnTaskSimplePlane::HandleMessage(sender, type, p1, 0, p3, out);
    return false;
  }
  qnTaskSimplePlane::HandleMessage(sender, type, p1, p2, p3, out);
  return p2 != 0;
}

bool qnTaskSimplePlane::PlaneVisible(int* visible) const {
  return screen() && screen()->GetPlaneVisible(owner(), visible);
}

// Answers 1 for shown, 0 for hidden and -1 when there is no screen or the plane's visibility
// cannot be read.
int32_t qnTaskSimplePlane::TextPlaneShown() {
  int visible = 0;
  if (!PlaneVisible(&visible)) return -1;
  if (!visible) screen()->SetPlaneVisible(owner(), 0);
  return visible ? 1 : 0;
}

// Makes the plane with the rectangle message and then sets translation 1. Position 0 is untouched,
// so this works the same for an attached plane.
void qnTaskSimplePlane::PlaceTextPlane(int32_t x, int32_t y, int32_t width, int32_t height) {
  qnPlaneGeometry rect{0, 0, 0, static_cast<float>(width), static_cast<float>(height), 0, 0, 0};
  intptr_t ignored = 0;
  qnTaskSimplePlane::HandleMessage(id(), kPlaneMsgImageRect, 0, TaskParam(&rect), 0, &ignored);
  float position[3] = {static_cast<float>(x), static_cast<float>(y), 0.0f};
  qnTaskSimplePlane::HandleMessage(id(), kPlaneMsgTranslation, 1, TaskParam(position), 0, &ignored);
}
