// Image-family objects of a UI script as layers of the task's image list,
// and buttons as button tasks with a hit rectangle at the input task. The
// picture stage makes the picture (a filled rectangle, another object's
// picture or part of it, the cells of one or more files, or a file kept
// whole for the list to decode); the layer stage places it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/shared_buffer.h"
#include "core/util_rect.h"
#include "graphics/blit_request.h"
#include "graphics/glyph_compose.h"
#include "platform/os/game_name_parts.h"
#include "script/natives_resource_path.h"
#include "task/button_messages.h"
#include "task/input_messages.h"
#include "task/plane_messages.h"
#include "uiscript/fe_button_object.h"
#include "uiscript/fe_picture_files.h"
#include "uiscript/fe_plane_objects.h"
#include "uiscript/fe_realiser.h"
#include "uiscript/fe_script_context.h"

namespace {

// Buttons take input above the layers they are drawn in.
constexpr int32_t kFEButtonPriorityOffset = 100;

// A record may have no holder, a holder no image and an image no pixels, so all three are tested
// in that order before anyone touches the picture.
bool HasPicture(const qnImageHandle* holder) { return holder && holder->image && holder->image->pixels; }

// The file names of a FILE text, split at blanks.
std::vector<std::string> FileParts(const char* text) {
  std::vector<std::string> parts;
  std::string part;
  // Runs of blanks and blanks at either end give no empty names: "a  b " gives "a" and "b". Only
  // the space character splits.
  for (const char* p = text; *p; ++p) {
    if (*p == ' ') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += *p;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The animation file of a picture: its extension replaced by "anm" (a name
// without one gets ".anm"), resolved in "image".
std::string AnimationPath(const char* file) {
  const std::string name = pf::GameNameWithEnding(file, "anm");
  char path[260];
  // An unresolved name gives an empty string, which RealiseImage still sends to the list as the
  // path.
  if (!qn::ResolveScriptResourcePath(name.c_str(), "image", path, sizeof path)) return {};
  return path;
}

// Draws the part over the picture with alpha blending, at the part's offset
// from the picture's.
void Overlay(qnImageHandle& picture, const qnImageHandle& part) {
  const qnImage& to = *picture.image;
  const qnImage& from = *part.image;
  const int32_t w = static_cast<int32_t>(from.width), h = static_cast<int32_t>(from.height);
  // The offsets are subtracted in 64 bits so that the difference cannot overflow: a part at 30
  // over a picture at 10 is drawn at 20. The picture must still have its own offset here, so this
  // has to run before TakePictureGeometry sets it to 0.
  BlitBlend(GlyphBlitRequest(PixelViewOf(to), static_cast<int32_t>(int64_t{from.offset_x} - to.offset_x),
                             static_cast<int32_t>(int64_t{from.offset_y} - to.offset_y), w, h, PixelViewOf(from), 0, 0,
                             w, h));
}

// A filled 32-bit rectangle of that size; false when the size is refused.
bool FillRectangle(qnImageHandle& holder, int32_t width, int32_t height, uint32_t colour) {
  // Tested while still signed, since a width of -1 would turn into 4294967295 in the casts below.
  if (width <= 0 || height <= 0) return false;
  if (!holder.CreateBlank(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 4)) return false;
  qnFillRequest fill;
  fill.bpp = 4;
  fill.pixels = holder.image->pixels;
  fill.stride = holder.image->stride;
  fill.width = width;
  fill.height = height;
  fill.w = width;
  fill.h = height;
  fill.colour = colour;
  FillPixelRect(fill);
  return true;
}

}  // namespace

// Runs the picture stage through MakePicture when something asks for a new picture, then
// PlaceLayer, then the animation and the depth. The pending marks are read before MakePicture,
// because it takes them.
void qnFERealiser::RealiseImage(qnFERealisedObject& record, qnFEScriptObjCImage& image) {
  qnFEScriptObjImage* picture_object = qn::fe::AsImage(&image);
  const bool copy = picture_object && picture_object->copy_pending();
  const bool reference = picture_object && picture_object->reference_pending();
  const bool picture_stage = image.type() == kFEObjCImage
                                 ? image.rebuild() != 0
                                 : image.file_changed() || copy || reference || image.rebuild();
  // False ends the pass here, with the animation and priority marks left for a later one. A file
  // that fails to load is not such a case: MakePicture then returns true so that PlaceLayer still
  // runs.
  if (picture_stage && !MakePicture(record, image)) return;

  if (image.changed() || picture_stage) PlaceLayer(record, image);

  const int32_t layer = image.layer();
  // Comes after PlaceLayer, so the layer has its picture before an animation is loaded for it. The
  // mark is taken even when the layer is -1, and then nothing is sent.
  if (picture_object && picture_object->animation_changed()) {
    if (layer != -1) {
      if (picture_object->animation_on()) {
        const std::string path = AnimationPath(picture_object->animation_file());
        Send(image_list_, kImageListMsgLoadAnm, layer, TaskParam(path.c_str()));
        Send(image_list_, kImageListMsgPlay, layer, 1);
      } else {
        Send(image_list_, kImageListMsgPlay, layer, 0);
      }
    }
    picture_object->TakeAnimationChanged();
  }
  if (image.priority_changed()) {
    if (layer != -1) Send(image_list_, kImageListMsgSetDepth, layer, image.stored_priority());
    image.ClearPriorityChanged();
  }
}

// Returns true when the layer stage should follow, even if the picture ended up empty, and false
// when there is nothing to place. The picture comes from one of three sources, tried in this
// order: a fill for a CIMAGE, a pending copy or reference, then the object's file.
bool qnFERealiser::MakePicture(qnFERealisedObject& record, qnFEScriptObjCImage& image) {
  qnImageHandle* holder = record.picture;
  // Clears both marks, so a request that cannot be met is not tried again on every pass.
  auto give_up = [&image] {
    image.SetChanged(0);
    image.ClearRebuild();
    return false;
  };
  if (image.type() == kFEObjCImage) {
    int32_t width = image.width();
    int32_t height = image.height();
    if (image.size2().set && CellSize(image.size2().name.c_str(), image.size2().number, &width, &height))
      image.SetSize(width, height);
    // A size the picture code refuses (below 1 or too large) makes nothing.
    if (!holder || !FillRectangle(*holder, width, height, image.colour())) {
      image.ClearRebuild();
      return false;
    }
    TakePictureGeometry(*holder, image);
    image.SetPicture(true, {0, 0, width, height});
    return true;
  }

  // The cast is unchecked: any type other than CIMAGE must really be a qnFEScriptObjImage, as a
  // button is.
  auto& object = static_cast<qnFEScriptObjImage&>(image);
  const bool copy = object.copy_pending();
  const bool reference = object.reference_pending();
  if (copy || reference) {
    // A copy wins when both are pending, and only the chosen request is taken. Its source and
    // rectangle are read before that, while they are still sure to be there.
    const qnFERequestRef source_ref = copy ? object.copy_source() : object.reference_source();
    const qnFECopyRect rect = object.copy_rect();
    copy ? object.TakeCopy() : object.TakeReference();
    const qnFEScriptObjBase* source = context_.objects().Find(source_ref.name.c_str(), source_ref.index);
    const int32_t type = source ? source->type() : -1;
    // A source that does not exist has type -1 and fails this test like any other wrong type. The
    // object's layer stays as it is, whereas a source of the right type without a picture has the
    // layer removed below.
    if (type != kFEObjImage && type != kFEObjButton && type != kFEObjPanel && type != kFEObjSavePanel) return give_up();
    const qnFERealisedObject* source_record = FindRecord(source_ref.name.c_str(), source_ref.index);
    if (!source_record || !HasPicture(source_record->picture) || !holder) {
      give_up();
      RemoveLayer(image.layer());
      return false;
    }
    const qnImageHandle& from = *source_record->picture;
    bool made = false;
    // A zero width or height means the whole picture, and so does a reference, for which the
    // rectangle is ignored.
    if (copy && rect.width != 0 && rect.height != 0) {
      // The rectangle comes from the script: only its part inside the
      // source picture is copied.
      uint32_t source_width = 0;
      uint32_t source_height = 0;
      from.GetSize(&source_width, &source_height);
      // Worked in 64 bits so that x plus width cannot overflow. With a source of 100 by 80 and a
      // rectangle at -10, 20 of 50 by 100, the edges become 0, 20, 40 and 80, so 40 by 60 pixels
      // are copied. A negative size leaves right at or below left, and nothing is made.
      const int64_t left = std::max<int64_t>(rect.x, 0);
      const int64_t top = std::max<int64_t>(rect.y, 0);
      const int64_t right = std::min<int64_t>(int64_t{rect.x} + rect.width, source_width);
      const int64_t bottom = std::min<int64_t>(int64_t{rect.y} + rect.height, source_height);
      made = right > left && bottom > top &&
             holder->CopyRegionFrom(from, static_cast<int32_t>(left), static_cast<int32_t>(top),
                                    static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top));
    } else {
      made = holder->CopyFrom(from) != nullptr;
    }
    if (!made) {
      give_up();
      RemoveLayer(image.layer());
      return false;
    }
    // The tone is applied to a copy only; a referenced picture is shown with its source's colours.
    if (copy) ApplyTone(*holder, image);
    image.SetPicture(true, PictureRect(*holder));
    return true;
  }

  // Cleared before loading, so a missing file is tried once and not on every pass.
  image.SetFileChanged(0);
  if (object.cell() == -1) {
    // The list decodes the file itself, frame by frame.
    qnSharedBufferRef* file = pictures_ ? pictures_->GetPictureFile(object.file_name()) : nullptr;
    // The holder is released only after the object has been given the file through it.
    object.SetLoadedPicture(file);
    qn::fe::ReleaseFileHolder(file);
    // The emptied picture makes HasPicture fail in PlaceLayer, which then takes the branch that
    // sends the loaded file as frames.
    if (holder) holder->ResetEmpty();
    image.SetPicture(false, {});
    return true;
  }
  const std::vector<std::string> parts = FileParts(object.file_name());
  // The cell is mapped once, and the same mapped cell is taken from each file of the text.
  const int32_t cell = object.MapCell(object.cell());
  bool loaded = false;
  if (holder && pictures_ && !parts.empty()) {
    // The first file decides success. A later one that does not load is skipped, and the picture
    // keeps the parts drawn so far.
    loaded = pictures_->LoadObjectPicture(parts[0].c_str(), holder, cell) != 0;
    for (size_t k = 1; loaded && k < parts.size(); ++k) {
      qnImageHandle part;
      if (pictures_->LoadObjectPicture(parts[k].c_str(), &part, cell)) Overlay(*holder, part);
    }
  }
  // Returns true with no picture, so that PlaceLayer runs and the old pixels do not stay on the
  // layer.
  if (!loaded) {
    if (holder) holder->ResetEmpty();
    image.SetPicture(false, {});
    return true;
  }
  TakePictureGeometry(*holder, image);
  // If either side is -1, both are replaced by the picture's size.
  if (image.width() == -1 || image.height() == -1) {
    uint32_t width = 0;
    uint32_t height = 0;
    holder->GetSize(&width, &height);
    image.SetSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
  }
  image.SetBase(static_cast<float>(holder->image->base_x), static_cast<float>(holder->image->base_y));
  ApplyTone(*holder, image);
  image.SetPicture(true, PictureRect(*holder));
  return true;
}

// Moves the offset out of the picture and into the object's origin, then makes the canvas as large
// as the pixel block. An offset of 12, 5 becomes origin 12, 5 and the picture itself starts at 0,
// 0. The holder must have an image.
void qnFERealiser::TakePictureGeometry(qnImageHandle& holder, qnFEScriptObjCImage& image) {
  qnImage& picture = *holder.image;
  const auto x = static_cast<float>(picture.offset_x);
  const auto y = static_cast<float>(picture.offset_y);
  // A moved origin changes where the object is drawn, so the object is marked as changed; an equal
  // one leaves the mark alone.
  if (x != image.origin_x() || y != image.origin_y()) image.SetChanged(1);
  image.SetOrigin(x, y);
  picture.offset_x = 0;
  picture.offset_y = 0;
  picture.canvas_width = static_cast<int32_t>(picture.width);
  picture.canvas_height = static_cast<int32_t>(picture.height);
}

void qnFERealiser::ApplyTone(qnImageHandle& holder, const qnFEScriptObjCImage& image) {
  // The tones are percentages, so 100 for all three would change nothing and the pass over the
  // pixels is skipped. Negative values count as 0; there is no upper limit here.
  if (image.tone_red() == 100 && image.tone_green() == 100 && image.tone_blue() == 100) return;
  auto percent = [](int32_t value) { return static_cast<uint32_t>(value < 0 ? 0 : value); };
  holder.image->ScaleChannels(percent(image.tone_red()), percent(image.tone_green()), percent(image.tone_blue()));
}

qnFERect qnFERealiser::PictureRect(const qnImageHandle& holder) {
  uint32_t width = 0;
  uint32_t height = 0;
  holder.GetSize(&width, &height);
  return {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

void qnFERealiser::RemoveLayer(int32_t layer) {
  // A layer of -1 means the object has none.
  if (layer != -1) Send(image_list_, kImageListMsgRemoveLayer, layer);
}

const qnFERealisedObject* qnFERealiser::FindRecord(const char* name, int32_t index) const {
  for (const qnFERealisedObject& record : records_)
    if (record.index == index && record.name.view() == name) return &record;
  return nullptr;
}

// Sends the object's layer to the image list: its picture if it has pixels, else its loaded
// frames, else a removal. The placement rectangle serves twice, as the origin for the object's
// position and as the clip of the layer. With clip_layer false, as for panels, a pending clip is
// not taken.
void qnFERealiser::PlaceLayer(qnFERealisedObject& record, qnFEScriptObjCImage& image, bool clip_layer) {
  qnRect placement{base_rect_.left, base_rect_.top, base_rect_.right, base_rect_.bottom};
  if (const qnFEScriptObjPlane* plane =
          qn::fe::AsPlane(context_.objects().Find(image.plane_name(), image.plane_index()))) {
    const int32_t x = qn::FETruncate(plane->view_offset()[0]);
    const int32_t y = qn::FETruncate(plane->view_offset()[1]);
    // A view offset of 100, 50 on a plane of 800 by 600 gives 100, 50, 900, 650. Without a PLANE
    // the task's base rectangle is used.
    placement = {x, y, qn::FEAddHeld(x, plane->width()), qn::FEAddHeld(y, plane->height())};
  }
  if (image.pos2().set) {
    // Cleared on first use, so the cell moves the object once and later positions from the script
    // stand.
    image.ClearPos2Set();
    int32_t x = 0;
    int32_t y = 0;
    CellOffset(image.pos2().name.c_str(), image.pos2().number, &x, &y);
    image.SetPosition(static_cast<float>(x), static_cast<float>(y));
  }
  const int32_t layer = image.layer();
  qnImageHandle* holder = record.picture;
  const auto* object = qn::fe::AsImage(&image);
  // Held to 0 to 255 before the cast: -5 gives 0 and 300 gives 255.
  const uint32_t alpha = static_cast<uint32_t>(image.blend() < 0 ? 0 : image.blend() > 255 ? 255 : image.blend());
  const int32_t visible = image.shown() ? 1 : 0;
  // An untransformed layer at the image's place in the placement; the caller
  // puts the picture, or the frames the image loaded, into it.
  const auto plain_layer = [&] {
    int32_t x = 0;
    int32_t y = 0;
    image.GetAbsolutePosition(&x, &y);
    qnImageListLayerBlock block;
    block.x = qn::FEAddHeld(x, placement.left);
    block.y = qn::FEAddHeld(y, placement.top);
    block.alpha = alpha;
    block.spare = 1;
    block.visible = visible;
    return block;
  };
  if (layer != -1) {
    if (HasPicture(holder)) {
      qnFERect clip;
      if (clip_layer && image.TakeClip(&clip))
        holder->image->SetValidRect({clip.left, clip.top, clip.right, clip.bottom});
      // In this mode the list gets pivot, origin, angle and scale as floats, and the position
      // comes from position_x() and position_y() instead of GetAbsolutePosition.
      if (image.coordinate_mode()) {
        qnImageListTransformBlock block;
        block.image = holder->image;
        block.pivot_x = image.position_x() + static_cast<float>(placement.left);
        block.pivot_y = image.position_y() + static_cast<float>(placement.top);
        block.origin_x = image.base_x();
        block.origin_y = image.base_y();
        block.angle = image.rotation();
        block.scale_x = image.scale_x();
        block.scale_y = image.scale_y();
        block.alpha = alpha;
        block.visible = visible;
        Send(image_list_, kImageListMsgSetTransformed, layer, TaskParam(&block));
      } else {
        qnImageListLayerBlock block = plain_layer();
        block.image = holder->image;
        Send(image_list_, kImageListMsgSetLayer, layer, TaskParam(&block));
      }
      // The clip has its own message, sent once the layer is set, in the same coordinates as the
      // placement.
      Send(image_list_, kImageListMsgLayerClip, layer, TaskParam(&placement));
    } else if (object && object->loaded_picture()) {
      qnImageListLayerBlock block = plain_layer();
      block.frames = object->loaded_picture();
      Send(image_list_, kImageListMsgSetLayer, layer, TaskParam(&block));
      Send(image_list_, kImageListMsgLayerClip, layer, TaskParam(&placement));
    } else {
      Send(image_list_, kImageListMsgRemoveLayer, layer);
    }
  }
  // Cleared at the very end, because SetPosition above may mark the object again. This also
  // happens with no layer, so the object has to be marked anew once it gets one.
  image.SetChanged(0);
  image.ClearRebuild();
}

void qnFERealiser::RealiseButton(qnFERealisedObject& record, qnFEScriptObjButton& button) {
  // These marks and the two below are saved first, because RealiseImage clears them while it works
  // and the input side still needs to know what changed.
  const bool picture_stage =
      button.file_changed() || button.copy_pending() || button.reference_pending() || button.rebuild();
  const bool changed = button.changed() != 0;
  const bool priority_changed = button.priority_changed() != 0;
  const int32_t priority = qn::FEAddHeld(button.stored_priority(), kFEButtonPriorityOffset);
  RealiseImage(record, button);

  // The hit rectangle: the button's place with its size, the SIZE2 cell's
  // when one is named, or the picture's for a size below 0.
  int32_t x = 0;
  int32_t y = 0;
  // Asked after RealiseImage, which may have stored a new position from a named cell or a new size
  // from the picture.
  button.GetAbsolutePosition(&x, &y);
  int32_t width = button.width();
  int32_t height = button.height();
  // The cell's size goes into the local values only; the button's own size stays as it was.
  if (button.size2().set) CellSize(button.size2().name.c_str(), button.size2().number, &width, &height);
  if ((width < 0 || height < 0) && HasPicture(record.picture)) {
    uint32_t picture_width = 0;
    uint32_t picture_height = 0;
    record.picture->GetSize(&picture_width, &picture_height);
    width = static_cast<int32_t>(picture_width);
    height = static_cast<int32_t>(picture_height);
  }
  qnRect rect{x, y, qn::FEAddHeld(x, width), qn::FEAddHeld(y, height)};
  const int32_t task = record.button_task;
  if (picture_stage) {
    qnButtonRegistration block{{rect.left, rect.top, rect.right, rect.bottom}, priority, 0};
    const intptr_t registered_now = Send(task, kPlaneMsgRegisterButton, 0, TaskParam(&block));
    // The rectangle goes to the input task only when the registration answers zero, and never for
    // a locked button.
    if (!registered_now && !button.locked()) Send(input_task_, kInputMsgSetReceiverRect, task, TaskParam(&rect));
    Send(task, kButtonMsgEnable, 0, button.enabled());
    // The mask view points straight at the picture's pixels, so it is sent only after the new
    // picture is made and has to be sent again whenever the picture is replaced.
    if (button.button_type() && HasPicture(record.picture)) {
      const qnImage& picture = *record.picture->image;
      qnInputImageView view{picture.pixels, static_cast<int32_t>(picture.width), static_cast<int32_t>(picture.height),
                            static_cast<int32_t>(picture.stride)};
      Send(task, kButtonMsgHitMask, 0, TaskParam(&view));
    }
  } else if (changed) {
    // The picture is the same as before, so neither the registration nor the hit mask is repeated;
    // only the rectangle and the enable flag are.
    if (!button.locked()) Send(input_task_, kInputMsgSetReceiverRect, task, TaskParam(&rect));
    Send(task, kButtonMsgEnable, 0, button.enabled());
  }
  button.SetChanged(0);
  button.ClearRebuild();
  // In a picture stage the registration block has already carried the priority, so it is sent
  // alone only otherwise. A stored priority of 5000 arrives as 5100.
  if (!picture_stage && priority_changed) Send(input_task_, kInputMsgReceiverPriority, task, priority);
}
