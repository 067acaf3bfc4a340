// The factory entries of the classes that live in the task library itself.
#include "task/button_task.h"
#include "task/effect2d_task.h"
#include "task/effect_raster.h"
#include "task/effect_tasks_idle.h"
#include "task/image_list_task.h"
#include "task/input_task.h"
#include "task/render_effect_task.h"
#include "task/scroll_task.h"
#include "task/simple_plane_task.h"
#include "task/slider_task.h"
#include "task/string_plane2_task.h"
#include "task/string_plane_task.h"
#include "task/task_factory.h"
#include "task/task_numbers.h"
#include "task/wallpaper_task.h"

namespace {

// Passes on just the frame rate, id and name, since the plain base class takes nothing else from
// the creation arguments.
qnTaskBase* MakePlainTask(const qnTaskCreateArgs& a) { return new qnTaskBase(a.frame_rate, a.id, a.name); }

}  // namespace

void RegisterTaskSystemTypes(qnTaskFactory& factory) {
  factory.Register(kTaskTypeBase, MakePlainTask);
  RegisterIdleEffectTypes(factory);
  RegisterImageEffectTypes(factory);
  RegisterDistortionEffectTypes(factory);
  // Has to run before a qnTaskTop is constructed with this factory: its constructor creates the
  // input child at once, and if the type is not registered by then the child is missing and its id
  // stays -1 for the root's whole life.
  RegisterInputTaskType(factory);
  RegisterButtonTaskType(factory);
  RegisterSimplePlaneTaskType(factory);
  RegisterStringPlaneTaskType(factory);
  RegisterStringPlane2TaskType(factory);
  RegisterImageListTaskType(factory);
  RegisterScrollTaskType(factory);
  RegisterSliderTaskType(factory);
  RegisterRenderEffectTypes(factory);
  RegisterWallpaperTaskType(factory);
}
