/*
 * Runs the message window: takes its setup, text and reveal orders as messages, has a text plane
 * draw the page, and copies the changed area into the screen's tiles. A setup message creates the
 * text plane, and until then the handlers for text, marks and glyphs do nothing. Drawing starts in
 * Refresh, reached by a visibility message or a restyle, which decides whether a reveal runs.
 * While it does, Update draws up to the reveal clock and the message limit, pushes the change and
 * moves the clock on. The setup block kept in the task gives each upload its place on the screen.
 */
#include "task/string_plane2_task.h"

#include <climits>
#include <cstring>
#include <string_view>

#include "core/settings.h"
#include "core/shared_buffer.h"
#include "core/text_field.h"
#include "graphics/image.h"
#include "graphics/image_handle.h"
#include "graphics/screen.h"
#include "graphics/text_plane.h"
#include "task/plane_messages.h"
#include "task/string_plane2_messages.h"
#include "task/task_factory.h"
#include "task/task_host.h"
#include "task/task_numbers.h"

namespace {

constexpr int32_t kWeightNormal = 400;
constexpr int32_t kWeightBold = 700;

// Filled once, on the first call; later calls return the same object, so the reference stays valid
// after the call.
const qnSettings& BuiltInSettings() {
  static const qnSettings defaults = [] {
    qnSettings s{};
    qn::ApplyDefaultSettings(s);
    return s;
  }();
  return defaults;
}

// Lets go of one hold on an image-file holder: the holder goes with its
// last hold.
void ReleaseHolder(qnSharedBufferRef* holder) {
  if (!holder) return;
  if (holder->holder_count <= 1)
    qnSharedBufferRef::Delete(holder);
  else
    --holder->holder_count;
}

}  // namespace

void FillDefaultTextPlaneSetup(qnTextPlaneSetup* setup, const qnSettings* settings) {
  const qnSettings& s = settings ? *settings : BuiltInSettings();
  // Zeroing comes first, so what is not set below stays 0: the position, the attach flag and the
  // character delay, which means no reveal. The size word has to be written after it.
  std::memset(setup, 0, sizeof *setup);
  setup->size = qnTextPlaneSetup::kSize;
  qnTextStyle& style = setup->style;
  style.page_width = 800;
  style.page_height = 600;
  style.text_color = 0xFFFFFFFFu;
  style.shadow_color = 0xFF000000u;
  style.ruby_color = 0xFFFFFFFFu;
  for (int i = 0; i < 5; ++i) {
    style.sizes[i] = 24;
    style.ruby_sizes[i] = 10;
  }
  style.vertical_placement = 2;
  style.markup_applied = 1;
  style.markup_recognised = 0;
  style.kinsoku = 1;
  // Cut before a character that does not fit whole.
  qn::CopySjisBounded(style.face_name, sizeof style.face_name,
                      std::string_view(s.font_face, qn::FieldLength(s.font_face, sizeof s.font_face)));
  style.weight = s.font_bold ? kWeightBold : kWeightNormal;
  style.shadow = s.font_shadow_rightdown;
  style.outline = s.font_shadow_around;
  // With proportional text off, cells are fixed whatever font_fixed holds; with it on, font_fixed
  // decides.
  style.fixed_cells = s.font_proportional ? s.font_fixed : 1;
}

qnTaskStringPlane2::qnTaskStringPlane2(uint32_t frame_rate, int32_t id, const char* name, qnScreen* screen,
                                       const qnTaskSettings* settings)
    : qnTaskSimplePlane(frame_rate, id, name, screen), settings_(settings) {}

qnTaskStringPlane2::~qnTaskStringPlane2() {
  if (screen()) screen()->RemovePlane(owner());
  text_.reset();
}

void qnTaskStringPlane2::Upload(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  qnImage* page = text_ ? text_->PageImage() : nullptr;
  if (!page || !screen() || right <= left || bottom <= top) return;
  // The screen takes pictures through a handle; this one shares the page.
  qnImageHandle view;
  page->AddRef();
  view.image = page;
  // Added in 64 bits so a far-off position cannot wrap: x = 2147483647 with left = 1 gives
  // 2147483648, which fails the range check, and nothing is copied. An ordinary x = 100 with left
  // = 20 lands at 120.
  const int64_t dest_x = int64_t{setup_.x} + left, dest_y = int64_t{setup_.y} + top;
  if (dest_x >= INT32_MIN && dest_x <= INT32_MAX && dest_y >= INT32_MIN && dest_y <= INT32_MAX) {
    screen()->UploadImageToTiles(&view, left, top, right - left, bottom - top, static_cast<int32_t>(dest_x),
                                 static_cast<int32_t>(dest_y));
  }
}

void qnTaskStringPlane2::PushChanges() {
  if (!text_ || !setup_.attach) return;
  qnRect changed{};
  if (!text_->GetDirtyRect(&changed)) return;
  Upload(changed.left, changed.top, changed.right, changed.bottom);
  // Emptied only after the upload has used the rectangle; the next call then copies just what was
  // drawn since.
  text_->EmptyDirtyRect();
}

// Draws no text, only wipes the page. Restyle therefore calls Refresh afterwards, while ClearText
// has already emptied the text.
void qnTaskStringPlane2::Redraw() {
  if (!text_ || !text_->PageImage()) return;
  text_->PageImage()->FillRect(0, 0, text_->PageWidth(), text_->PageHeight(), 0);
  if (setup_.attach) Upload(0, 0, text_->PageWidth(), text_->PageHeight());
}

void qnTaskStringPlane2::Refresh() {
  const int32_t shown = TextPlaneShown();
  if (shown <= 0) {
    // Zero ends the reveal, so Update stops drawing and advancing the clock; a negative answer
    // leaves the reveal state as it was.
    if (shown == 0) revealing_ = false;
    return;
  }
  screen()->SetPlaneVisible(owner(), 1);
  if (text_) {
    revealing_ = text_->Layout().ActiveStyle().char_delay != 0;
    if (revealing_)
      text_->DrawRevealed(reveal_clock_, static_cast<uint32_t>(message_limit_));
    else
      text_->DrawRevealed(0xFFFFFFFFu, 0xFFFFFFFFu);
  } else {
    revealing_ = false;
  }
  PushChanges();
  // Restarts the time base, so the next Update does not add the time spent hidden to the reveal
  // clock.
  last_frame_time_ = frame_time();
}

void qnTaskStringPlane2::Setup(const qnTextPlaneSetup* block) {
  if (!block) return;
  if (screen()) screen()->RemovePlane(owner());
  if (text_)
    text_->Clear();
  else
    text_ = std::make_unique<qnTextPlane>();
  if (block->size != qnTextPlaneSetup::kSize) return;
  // Stored before the upload below, which reads the page's position from setup_.
  setup_ = *block;
  text_->ApplyStyle(setup_.style);
  reveal_clock_ = 0;
  // The plane takes the size of the page the text plane really has: a
  // refused style leaves no page (or the previous one) to show.
  const int32_t width = text_->PageWidth(), height = text_->PageHeight();
  if (width > 0 && height > 0) {
    PlaceTextPlane(setup_.x, setup_.y, width, height);
    if (setup_.attach) Upload(0, 0, width, height);
  }
  // A new page starts with no message marks to pass; message 358 raises the limit.
  message_limit_ = 0;
}

// Unlike Setup, this keeps the text, the reveal clock and the message limit, so a running reveal
// goes on from the point it had reached.
void qnTaskStringPlane2::Restyle(const qnTextPlaneSetup* block) {
  if (!text_ || !block || block->size != qnTextPlaneSetup::kSize) return;
  setup_ = *block;
  text_->ApplyStyle(setup_.style);
  Redraw();
  Refresh();
}

void qnTaskStringPlane2::ClearText() {
  if (text_) {
    text_->Clear();
    Redraw();
  }
  reveal_clock_ = 0;
  revealing_ = false;
  message_limit_ = 0;
}

void qnTaskStringPlane2::ShowAll() {
  int visible = 0;
  if (!text_ || !PlaneVisible(&visible) || !visible) return;
  // The largest clock and limit together lift both the delay and the message marks. The stored
  // limit is unchanged.
  text_->DrawRevealed(0xFFFFFFFFu, 0xFFFFFFFFu);
  PushChanges();
  revealing_ = false;
}

void qnTaskStringPlane2::TakeImageFile(qnSharedBufferRef* holder) {
  // The sender hands over its hold on the holder. Without a text plane
  // nobody keeps it; handed the holder already in use, the renderer keeps
  // the one hold it has and the extra one is let go.
  if (!text_) {
    ReleaseHolder(holder);
    return;
  }
  if (holder && holder == image_file_) {
    // The count falls from 2 to 1, for example, but a count of 1 is left alone because that is the
    // renderer's own hold.
    if (holder->holder_count > 1) --holder->holder_count;
    return;
  }
  text_->Renderer().SetImageFile(holder);
  // Kept only to recognise the same holder when it is sent again; a null holder resets it.
  image_file_ = holder;
}

void qnTaskStringPlane2::AddImageGlyph(uint16_t code, uint32_t frame_id) {
  if (!text_) return;
  text_->Renderer().AddImageGlyph(code, frame_id);
  // A picture in the text never begins a line.
  text_->Layout().AddKinsokuChar(code, 0);
}

int qnTaskStringPlane2::Update(int32_t frame_time, uint32_t frame_arg) {
  if (!UpdateChildren(frame_time, frame_arg)) return 0;
  if (revealing_ && text_) {
    // DrawRevealed answers non-zero once the reveal is finished. A limit of -1 becomes 0xFFFFFFFF
    // here, which means all marks.
    revealing_ = !text_->DrawRevealed(reveal_clock_, static_cast<uint32_t>(message_limit_));
    PushChanges();
    // Advanced after drawing: with the clock at 10, the last frame at 100 and this one at 103, the
    // page is drawn for 10 and the clock becomes 13.
    reveal_clock_ += static_cast<uint32_t>(frame_time - last_frame_time_);
    last_frame_time_ = frame_time;
  }
  return 1;
}

intptr_t qnTaskStringPlane2::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2,
                                           intptr_t p3, intptr_t* out) {
  switch (type) {
    case kPlaneMsgVisible:
    case kPlaneMsgParentVisible:
      if (TextPlaneVisibility(id(), type, setup_.attach != 0, p1, p2, p3, out)) Refresh();
      return 0;
    case kStringPlane2MsgDefaultSetup:
      // The sender must fill in the size word before asking; a block of another size is left
      // untouched, so nothing is written past its end.
      if (auto* block = TaskParamPtr<qnTextPlaneSetup>(p2); block && block->size == qnTextPlaneSetup::kSize)
        FillDefaultTextPlaneSetup(block, settings_ ? settings_->Values() : nullptr);
      return 0;
    case kStringPlane2MsgSetup: Setup(TaskParamPtr<const qnTextPlaneSetup>(p2)); return 0;
    case kStringPlane2MsgRestyle: Restyle(TaskParamPtr<const qnTextPlaneSetup>(p2)); return 0;
    case kStringPlane2MsgAppendText:
      // Does not set revealing_: text added after a reveal has ended is not picked up by Update,
      // but waits for the next Refresh or ShowAll.
      if (const char* text = TaskParamPtr<const char>(p2); text && text_) text_->AppendText(text);
      return 0;
    case kStringPlane2MsgClearText: ClearText(); return 0;
    case kStringPlane2MsgAllShown:
      if (out) *out = revealing_ ? 0 : 1;
      return 0;
    case kStringPlane2MsgShowAll: ShowAll(); return 0;
    case kStringPlane2MsgMessageMark:
      if (text_) text_->Layout().AppendMessageMark();
      return 0;
    case kStringPlane2MsgMessageLimit:
      // Replaces the limit rather than adding to it, so the sender passes the total number of
      // marks.
      if (text_) message_limit_ = static_cast<int32_t>(p2);
      return 0;
    case kStringPlane2MsgImageFile: TakeImageFile(TaskParamPtr<qnSharedBufferRef>(p2)); return 0;
    case kStringPlane2MsgImageGlyph: AddImageGlyph(static_cast<uint16_t>(p1), static_cast<uint32_t>(p2)); return 0;
    default: return qnTaskSimplePlane::HandleMessage(sender, type, p1, p2, p3, out);
  }
}

namespace {

qnTaskBase* MakeStringPlane2Task(const qnTaskCreateArgs& a) {
  return new qnTaskStringPlane2(a.frame_rate, a.id, a.name, a.screen, a.settings);
}

}  // namespace

void RegisterStringPlane2TaskType(qnTaskFactory& factory) {
  factory.Register(kTaskTypeStringPlane2, MakeStringPlane2Task);
}
