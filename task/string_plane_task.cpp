/*
 * Runs a message-window text plane as a task driven by messages and frame updates. A setup message
 * gives it its records, text image and renderers, which the later text messages build on. Text
 * appended with reveal mode 1 waits for the walk in Update, while in other modes it is drawn and
 * pushed to the screen straight away. The reveal index, the revealing flag and the count of
 * message marks are shared by the walk and the message handler, and together decide how far the
 * text may show.
 */
#include "task/string_plane_task.h"

#include <algorithm>
#include <string>

#include "core/handle_table.h"
#include "core/settings.h"
#include "core/text_field.h"
#include "graphics/glyph_renderer.h"
#include "graphics/image_handle.h"
#include "graphics/screen.h"
#include "task/plane_messages.h"
#include "task/task_factory.h"
#include "task/task_host.h"
#include "task/task_numbers.h"

namespace {

constexpr int32_t kAllRecords = -1;
// RevealWalk does not count this value down, so marks no longer stop the walk.
constexpr int32_t kAllMessages = -1;

}  // namespace

// The settings are kept as a bare pointer and read when renderers are made, so they must outlive
// the task. Null is allowed.
qnTaskStringPlane::qnTaskStringPlane(uint32_t frame_rate, int32_t id, const char* name, qnScreen* screen,
                                     const qnTaskSettings* settings)
    : qnTaskSimplePlane(frame_rate, id, name, screen), settings_(settings) {}

qnTaskStringPlane::~qnTaskStringPlane() {
  // The tree goes first, while this class's handler still answers the final
  // delete request; the plane itself is removed by the image plane part.
  DestroyTree();
  if (screen()) screen()->RemovePlane(owner());
  ReleaseTextImage();
  ruby_renderer_ = nullptr;
}

// Gives back up to two uses of the image: the handle table's, if an id was handed out and is still
// registered, then the task's own. Id and pointer end cleared, so Setup and the destructor can
// both call it.
void qnTaskStringPlane::ReleaseTextImage() {
  if (image_id_) {
    // The table's use goes with the id, unless a script already let go of it.
    if (qn::HandleTable::Global().Remove(image_id_, qn::HandleType::kImage)) qnImageHandle::Release(image_);
    image_id_ = 0;
  }
  qnImageHandle::ReleaseIfSet(image_);
  image_ = nullptr;
}

// A mode outside 1 to 3 turns both effects off.
void qnTaskStringPlane::SetEffects(int32_t mode) {
  shadow_ = mode == 1;
  outline_ = mode == 2 || mode == 3;
}

int32_t qnTaskStringPlane::FontWeight() const {
  const qnSettings* values = settings_ ? settings_->Values() : nullptr;
  return values && values->font_bold ? 700 : 400;
}

// Makes what is missing, so a second setup keeps the renderers and their faces.
void qnTaskStringPlane::MakeRenderers() {
  const int32_t weight = FontWeight();
  auto make = [&](const std::string& face) {
    auto renderer = std::make_unique<qnGlyphRenderer>(kRendererSide, kRendererSide);
    renderer->SetShadowOffset(2, 2);
    // Without a face setting the renderer keeps its own default face.
    if (!face.empty()) renderer->FontHolder().SetFaceName(face.c_str());
    renderer->FontHolder().SetWeight(weight);
    return renderer;
  };
  const qnSettings* values = settings_ ? settings_->Values() : nullptr;
  if (!main_renderer_) main_renderer_ = make(values ? std::string(qn::FieldText(values->font_face)) : std::string());
  // Without a ruby face ruby_renderer_ borrows the main renderer, so code that changes both
  // compares the two pointers first.
  if (!ruby_renderer_) {
    const std::string ruby_face = values ? std::string(qn::FieldText(values->font_faceruby)) : std::string();
    if (!ruby_face.empty()) {
      own_ruby_renderer_ = make(ruby_face);
      ruby_renderer_ = own_ruby_renderer_.get();
    } else {
      ruby_renderer_ = main_renderer_.get();
    }
  }
}

void qnTaskStringPlane::Setup(const void* block) {
  if (!block) return;
  qnStringPlaneSetup setup;
  std::string why;
  if (!ReadStringPlaneSetup(block, &setup, &why)) return;
  // The old plane leaves the screen before its records and image are replaced; PlaceTextPlane
  // below puts up the new one.
  if (screen()) screen()->RemovePlane(owner());
  text_.Setup(setup);
  SetEffects(setup.effects_mode);
  // The old reveal index pointed into records that are gone.
  reveal_index_ = 0;
  rects_.clear();
  rects_.reserve(static_cast<size_t>(setup.capacity));

  ReleaseTextImage();
  image_ = qnImageHandle::New();
  // On failure image_ goes back to null, and the setup still goes on to the renderers and the
  // plane.
  if (!image_->CreateBlank(static_cast<uint32_t>(setup.width), static_cast<uint32_t>(setup.height),
                           static_cast<uint32_t>(setup.bytes_per_pixel))) {
    ReleaseTextImage();
  }
  MakeRenderers();

  PlaceTextPlane(setup.x, setup.y, setup.width, setup.height);
  if (setup.attach) UploadWholeImage();
}

void qnTaskStringPlane::ClearText() {
  if (image_) ClearImage();
  text_.Clear();
  reveal_index_ = 0;
  // The count goes back to 0 even from -1, so new text stops at its first mark again.
  message_count_ = 0;
}

// Draws due records one at a time and leaves the index at the first one still to come. A mark is
// stepped over before the stop, so the next walk starts behind it. With a count of 2 the first
// mark leaves 1 and the walk goes on, and the second leaves 0 and ends it.
void qnTaskStringPlane::RevealWalk(uint32_t now, bool ignore_times) {
  const std::vector<qnStringGlyph>& records = text_.records();
  int32_t i = reveal_index_;
  while (i < text_.count()) {
    const qnStringGlyph& record = records[static_cast<size_t>(i)];
    if (record.code == kStringGlyphMessageMark) {
      if (message_count_ != kAllMessages && message_count_ != 0) --message_count_;
      ++i;
      if (message_count_ == 0) {
        revealing_ = false;
        break;
      }
      continue;
    }
    if (!ignore_times && record.reveal_time > now) break;
    DrawGlyphs(i + 1, i);
    ++i;
  }
  reveal_index_ = i;
}

int qnTaskStringPlane::Update(int32_t frame_time, uint32_t frame_arg) {
  if (!qnTaskSimplePlane::Update(frame_time, frame_arg)) return 0;
  if (revealing_ && text_.setup().reveal_mode == 1) {
    RevealWalk(static_cast<uint32_t>(frame_time), false);
    PushChanges();
    if (reveal_index_ >= text_.count()) revealing_ = false;
  }
  return 1;
}

intptr_t qnTaskStringPlane::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                          intptr_t* out) {
  qnStringPlaneSetup& setup = text_.setup();
  switch (type) {
    case kTaskMsgStringPlaneService:  // the face changed
      ChangeFace(TaskParamPtr<const char>(p2), setup.effects_mode == 1 ? static_cast<int32_t>(p1) : setup.effects_mode);
      return 0;
    case kPlaneMsgVisible:
    case kPlaneMsgParentVisible:
      if (TextPlaneVisibility(sender, type, setup.attach != 0, p1, p2, p3, out)) Refresh();
      return 0;
    case kStringPlaneMsgSetup: Setup(TaskParamPtr<const void>(p2)); return 0;
    case kStringPlaneMsgAppendText:
      // With reveal mode 1 the new records stay undrawn until the walk in Update reaches them.
      if (text_.AppendText(TaskParamPtr<const char>(p2)) && setup.reveal_mode != 1) {
        DrawGlyphs(kAllRecords);
        PushChanges();
      }
      return 0;
    case kStringPlaneMsgClear: ClearText(); return 0;
    case kStringPlaneMsgMarkup: setup.markup = static_cast<int32_t>(p2); return 0;
    case kStringPlaneMsgRevealMode:
      setup.reveal_mode = static_cast<int32_t>(p1);
      setup.char_delay = static_cast<int32_t>(p2);
      reveal_index_ = 0;
      return 0;
    case kStringPlaneMsgLineSpacing: setup.line_spacing = static_cast<int32_t>(p2); return 0;
    case kStringPlaneMsgIsRevealDone:
      if (out) *out = revealing_ ? 0 : 1;
      return 0;
    case kStringPlaneMsgRevealAll: {
      int visible = 0;
      // A hidden plane keeps its place in the reveal. On a visible one the walk ignores times but
      // still ends at a mark when the count runs out.
      if (PlaneVisible(&visible) && visible) {
        RevealWalk(0, true);
        PushChanges();
        revealing_ = false;
      }
      return 0;
    }
    case kStringPlaneMsgSize: text_.set_size(static_cast<int32_t>(p2)); return 0;
    case kStringPlaneMsgVerticalAlign:
      setup.vertical_align = static_cast<int32_t>(p2);
      text_.AlignLines(setup.vertical_align);
      return 0;
    case kStringPlaneMsgMessageMark: text_.AppendMessageMark(); return 0;
    case kStringPlaneMsgMessageCount:
      // Adding -1 to a count of 0 gives -1, which lets the walk pass every mark. The sum is taken
      // unsigned, so overflow wraps instead of being undefined.
      if (message_count_ != kAllMessages)
        message_count_ = static_cast<int32_t>(static_cast<uint32_t>(message_count_) + static_cast<uint32_t>(p2));
      Refresh();
      return 0;
    case kStringPlaneMsgGlyphSheet: {
      const auto* sheet = TaskParamPtr<const qnImage>(p2);
      if (main_renderer_) main_renderer_->SetGlyphSheet(sheet);
      if (ruby_renderer_ && ruby_renderer_ != main_renderer_.get()) ruby_renderer_->SetGlyphSheet(sheet);
      return 0;
    }
    case kStringPlaneMsgSheetGlyph: {
      const auto* glyph = TaskParamPtr<const qnSheetGlyphRecord>(p2);
      if (!glyph) return 0;
      if (main_renderer_) main_renderer_->AddSheetGlyph(glyph->code, glyph->x, glyph->y, glyph->w, glyph->h);
      if (ruby_renderer_ && ruby_renderer_ != main_renderer_.get())
        ruby_renderer_->AddSheetGlyph(glyph->code, glyph->x, glyph->y, glyph->w, glyph->h);
      return 0;
    }
    case kStringPlaneMsgPen: text_.SetPen(static_cast<int32_t>(p1), static_cast<int32_t>(p2)); return 0;
    case kStringPlaneMsgTextImage: {
      auto* word = TaskParamPtr<int32_t>(p2);
      if (!word) return 0;
      // The id is made on the first request and reused until the image is released. AddRef covers
      // the handle table's use, so it happens only when the table gave an id.
      if (image_ && !image_id_) {
        image_id_ = qn::HandleTable::Global().Add(qn::HandleType::kImage, image_);
        if (image_id_) image_->AddRef();
      }
      *word = image_ ? static_cast<int32_t>(image_id_) : 0;
      return 0;
    }
    case kStringPlaneMsgBracketIndent: text_.set_bracket_indent_option(static_cast<int32_t>(p2)); return 0;
    case kStringPlaneMsgShadowColour: shadow_colour_ = static_cast<uint32_t>(p2); return 0;
    case kStringPlaneMsgColour:
      // Setting the default as well lets the colour survive Clear, unlike one set by markup in the
      // text.
      text_.set_colour(static_cast<uint32_t>(p2));
      setup.default_colour = static_cast<uint32_t>(p2);
      return 0;
    case kStringPlaneMsgSizes: {
      const auto* sizes = TaskParamPtr<const int32_t>(p2);
      if (!sizes) return 0;
      // The sender must supply five values, in the slot order of qnStringPlaneText.
      int32_t five[qnStringPlaneText::kSizeSlots];
      std::copy(sizes, sizes + qnStringPlaneText::kSizeSlots, five);
      text_.SetSizes(five);
      return 0;
    }
    default: return qnTaskSimplePlane::HandleMessage(sender, type, p1, p2, p3, out);
  }
}

namespace {

// Ownership of the new task passes to the caller.
qnTaskBase* MakeStringPlaneTask(const qnTaskCreateArgs& a) {
  return new qnTaskStringPlane(a.frame_rate, a.id, a.name, a.screen, a.settings);
}

}  // namespace

void RegisterStringPlaneTaskType(qnTaskFactory& factory) {
  factory.Register(kTaskTypeStringPlane, MakeStringPlaneTask);
}
