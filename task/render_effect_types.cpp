// The factory entries of the render post effects.
#include "task/render_blur_task.h"
#include "task/render_capture_task.h"
#include "task/render_mosaic_task.h"
#include "task/render_shade_task.h"
#include "task/task_factory.h"
#include "task/task_numbers.h"

namespace {

// Gives the factory one plain function per class. The class needs a constructor that takes just
// the create arguments, and the new task passes to the caller.
template <typename Task>
qnTaskBase* MakeRenderEffect(const qnTaskCreateArgs& args) {
  return new Task(args);
}

}  // namespace

// A type can be created through this factory only once registered, so a further effect needs its
// own line here.
void RegisterRenderEffectTypes(qnTaskFactory& factory) {
  factory.Register(kTaskTypeRenderBlur, MakeRenderEffect<qnTaskRenderBlur>);
  factory.Register(kTaskTypeRenderMosaic, MakeRenderEffect<qnTaskRenderMosaic>);
  factory.Register(kTaskTypeRenderShade, MakeRenderEffect<qnTaskRenderShade>);
  factory.Register(kTaskTypeRenderDraw, MakeRenderEffect<qnTaskRenderDraw>);
  factory.Register(kTaskTypeRenderWipe, MakeRenderEffect<qnTaskRenderWipe>);
}
