// Scroll bars and sliders of a UI script: their control tasks get the
// picture and place, the range, the value and the enable and display flags,
// each when its flag says it changed.
#include <cstring>

#include "script/natives_resource_path.h"
#include "task/scroll_messages.h"
#include "task/slider_messages.h"
#include "uiscript/fe_control_objects.h"
#include "uiscript/fe_plane_objects.h"
#include "uiscript/fe_realiser.h"
#include "uiscript/fe_script_context.h"

namespace {

// The picture path of a control, resolved in "image" into its 260-byte
// field; empty when it does not resolve or fit.
void ControlPicturePath(const char* file, char (&path)[260]) {
  std::memset(path, 0, sizeof path);
  // An empty name never reaches the resolver, and a failed resolve puts the end mark back at the
  // first byte, so a path written only in part is not passed on.
  if (!*file || !qn::ResolveScriptResourcePath(file, "image", path, sizeof path)) path[0] = '\0';
}

}  // namespace

// Set-up goes out first, then range, then value, then the enable and display flags, so a scroll
// bar with every mark set has its picture before its numbers. Each block tests its own mark.
void qnFERealiser::RealiseScroll(qnFERealisedObject& record, qnFEScriptObjScroll& scroll) {
  const int32_t task = record.control_task;
  if (scroll.file_changed()) {
    // The named cell is turned into a position before the set-up block reads x() and y(). It is
    // looked at only when the file changed; dropping the mark makes it count once, so a position
    // set later is not overwritten by the same cell.
    if (scroll.pos2().set) {
      scroll.pos2().set = 0;
      int32_t x = 0;
      int32_t y = 0;
      CellOffset(scroll.pos2().name.c_str(), scroll.pos2().number, &x, &y);
      scroll.SetPosition(x, y);
    }
    qnScrollSetup setup{};
    setup.orientation = scroll.bar_type();
    setup.image_list = image_list_;
    ControlPicturePath(scroll.file_name(), setup.file);
    setup.layer_x = scroll.area_a();
    setup.layer_y = scroll.area_b();
    setup.screen_x = scroll.x();
    setup.screen_y = scroll.y();
    setup.layer_base = scroll.priority();
    setup.depth = scroll.secondary_priority();
    // The message carries the address of a local block, which is gone when this scope ends, so the
    // receiver must not keep the pointer.
    Send(task, kScrollMsgSetup, 0, TaskParam(&setup), 1);
    scroll.TakeFileChanged();
  }
  if (scroll.range_changed()) {
    int32_t range[3];
    scroll.TakeRange(&range[0], &range[1], &range[2]);
    Send(task, kScrollMsgRange, 0, TaskParam(range), 1);
  }
  if (scroll.value_changed()) Send(task, kScrollMsgValue, 0, scroll.TakeValue(), 1);
  if (scroll.changed()) {
    Send(task, kScrollMsgEnable, 0, scroll.enabled());
    Send(task, kScrollMsgVisible, 0, scroll.shown());
    scroll.SetChanged(0);
  }
}

void qnFERealiser::RealiseSlider(qnFERealisedObject& record, qnFEScriptObjSlider& slider) {
  const int32_t task = record.control_task;
  if (slider.file_changed()) {
    int32_t view_x = 0;
    int32_t view_y = 0;
    // A name that finds no object, or finds one that is not a PLANE, leaves the view offset at 0,
    // 0.
    if (const qnFEScriptObjPlane* plane =
            qn::fe::AsPlane(context_.objects().Find(slider.plane_name(), slider.plane_index()))) {
      view_x = qn::FETruncate(plane->view_offset()[0]);
      view_y = qn::FETruncate(plane->view_offset()[1]);
    }
    if (slider.pos2().set) {
      slider.pos2().set = 0;
      int32_t x = 0, y = 0, width = 0, height = 0;
      CellOffset(slider.pos2().name.c_str(), slider.pos2().number, &x, &y);
      CellSize(slider.pos2().name.c_str(), slider.pos2().number, &width, &height);
      // The rectangle holds edges, not a size: a cell at 40, 300 measuring 200 by 16 gives 40,
      // 300, 240, 316.
      slider.SetRectangle({x, y, qn::FEAddHeld(x, width), qn::FEAddHeld(y, height)});
    }
    qnSliderSetup setup{};
    setup.image_list = image_list_;
    ControlPicturePath(slider.file_name(), setup.file);
    setup.layer = slider.priority();
    const qnFERect& track = slider.rectangle();
    setup.track[0] = track.left;
    setup.track[1] = track.top;
    setup.track[2] = track.right;
    setup.track[3] = track.bottom;
    setup.knob_dx = view_x;
    setup.knob_dy = view_y;
    Send(task, kSliderMsgSetup, 0, TaskParam(&setup), 1);
    // The task can be asked for the orientation only after it has the set-up; its answer is stored
    // back in the slider object.
    slider.SetVertical(static_cast<int32_t>(Send(task, kSliderMsgOrientation, 0, TaskParam(&setup), 1)));
    slider.TakeFileChanged();
  }
  if (slider.range_changed()) {
    int32_t range[2];
    slider.TakeRange(&range[0], &range[1]);
    Send(task, kSliderMsgRange, 0, TaskParam(range));
  }
  if (slider.value_changed()) Send(task, kSliderMsgValue, 0, slider.TakeValue());
  if (slider.changed()) {
    Send(task, kSliderMsgEnable, 0, slider.enabled());
    Send(task, kSliderMsgVisible, 0, slider.shown());
    slider.SetChanged(0);
  }
}
