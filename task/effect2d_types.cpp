// The factory entries of the screen transitions: each takes the screen it
// draws into and the settings its speed comes from.
#include "task/effect2d_alpha_wipe.h"
#include "task/effect2d_fade.h"
#include "task/effect2d_rule_wipe.h"
#include "task/task_numbers.h"

namespace {

template <typename T>
qnTaskBase* MakeImageEffect(const qnTaskCreateArgs& a) {
  return new T(a.frame_rate, a.id, a.name, a.settings, a.screen);
}

}  // namespace

void RegisterImageEffectTypes(qnTaskFactory& factory) {
  factory.Register(kTaskTypeEff2DWipe, MakeImageEffect<Task_Eff2D_Wipe>);
  factory.Register(kTaskTypeEff2DFade, MakeImageEffect<Task_Eff2D_Fade>);
  factory.Register(kTaskTypeEff2DWipeAlpha, MakeImageEffect<Task_Eff2D_WipeAlpha>);
  factory.Register(kTaskTypeEff2DWipe2, MakeImageEffect<Task_Eff2D_Wipe2>);
  factory.Register(kTaskTypeEff2DWipe3, MakeImageEffect<Task_Eff2D_Wipe3>);
  factory.Register(kTaskTypeEff2DWipeAlpha3, MakeImageEffect<Task_Eff2D_WipeAlpha3>);
}
