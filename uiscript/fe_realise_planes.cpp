// Planes of a UI script as "FE Plane" tasks: made (again) when the plane's
// size or kind of surface changes, placed in the world of their PLANE
// parents whenever they change.
#include "task/plane_messages.h"
#include "task/task_numbers.h"
#include "uiscript/fe_plane_objects.h"
#include "uiscript/fe_realiser.h"

namespace {

constexpr const char kFEPlaneTaskName[] = "FE Plane";

}  // namespace

void qnFERealiser::RealisePlane(qnFERealisedObject& record, qnFEScriptObjCPlane& plane) {
  const bool is_plane = plane.type() == kFEObjPlane;
  bool made = false;
  // The first realise makes the plane as a rebuild does.
  if (plane.rebuild() || record.plane_task == 0) {
    if (record.plane_task) Send(record.plane_task, kTaskMsgDelete);
    record.plane_task = link_.CreateChild(kTaskTypeSimplePlane, kFEPlaneTaskName);
    plane.ClearRebuild();
    if (!record.plane_task) return;
    const qnFEVector4 world = plane.GetWorldPosition();
    const auto width = static_cast<float>(plane.width());
    const auto height = static_cast<float>(plane.height());
    if (is_plane) {
      qnPlaneGeometry geometry{0.0f, 0.0f, 0.0f, width, height, 4, 1, 0xFFFFFFFFu};
      Send(record.plane_task, kPlaneMsgImageRect, 0, TaskParam(&geometry));
      float position[4] = {world[0], world[1], world[2], world[3]};
      Send(record.plane_task, kPlaneMsgTranslation, 0, TaskParam(position));
    } else {
      qnPlaneGeometry geometry{world[0], world[1], world[2], width, height, 32, 1, plane.colour()};
      Send(record.plane_task, kPlaneMsgSolidRect, 0, TaskParam(&geometry));
    }
    made = true;
  }
  // A plane just made takes its place, turn and look at once.
  if (!plane.changed() && !made) return;
  const qnFEVector4 world = plane.GetWorldPosition();
  float position[4] = {world[0], world[1], world[2], world[3]};
  Send(record.plane_task, kPlaneMsgTranslation, 0, TaskParam(position), 1);
  const qnFEVector4 rotation = plane.GetWorldRotation();
  float origin[3] = {rotation[0], rotation[1], static_cast<float>(plane.priority())};
  Send(record.plane_task, kPlaneMsgOrigin, 0, TaskParam(origin), 1);
  if (const qnFEScriptObjPlane* view = qn::fe::AsPlane(&plane)) {
    float offset[4] = {view->view_offset()[0], view->view_offset()[1], view->view_offset()[2], view->view_offset()[3]};
    Send(record.plane_task, kPlaneMsgTranslation, 1, TaskParam(offset));
  }
  const qnFEVector4 scale = plane.GetWorldScale();
  float scales[4] = {scale[0], scale[1], scale[2], scale[3]};
  Send(record.plane_task, kPlaneMsgScale, 0, TaskParam(scales), 1);
  qnFEMatrix4 matrix = qn::fe::MultiplyMatrices(plane.GetParentMatrix(), plane.matrix());
  Send(record.plane_task, kPlaneMsgMatrix, 0, TaskParam(matrix.data()), 1);
  Send(record.plane_task, kPlaneMsgFlatColour, 1, static_cast<intptr_t>(plane.colour()), 1);
  Send(record.plane_task, kPlaneMsgVisible, 0, plane.shown(), 1);
  plane.SetChanged(0);
}
