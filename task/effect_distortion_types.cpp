// The factory entries of the vertex-grid distortions: each takes the plane
// manager of the screen it is made for.
#include "graphics/screen.h"
#include "task/effect_glass_break.h"
#include "task/effect_rain_drop.h"
#include "task/effect_raster.h"
#include "task/task_numbers.h"

namespace {

qnPlaneManager* PlanesOf(const qnTaskCreateArgs& a) {
  qnPlaneManager* planes = nullptr;
  if (a.screen) a.screen->GetPlaneManager(&planes);
  return planes;
}

qnTaskBase* MakeRaster(const qnTaskCreateArgs& a) {
  return new Task_Eff_Raster(a.frame_rate, a.id, a.name, a.settings, PlanesOf(a));
}
qnTaskBase* MakeRainDrop(const qnTaskCreateArgs& a) {
  return new Task_Eff_RainDrop(a.frame_rate, a.id, a.name, PlanesOf(a));
}
qnTaskBase* MakeGlassBreak(const qnTaskCreateArgs& a) {
  return new Task_Eff_GlassBreak(a.frame_rate, a.id, a.name, PlanesOf(a));
}

}  // namespace

void RegisterDistortionEffectTypes(qnTaskFactory& factory) {
  factory.Register(kTaskTypeEffRaster, MakeRaster);
  factory.Register(kTaskTypeEffRainDrop, MakeRainDrop);
  factory.Register(kTaskTypeEffGlassBreak, MakeGlassBreak);
}
