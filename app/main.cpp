// qvr: runs the game whose data lies in the current folder. The process main
// thread runs the window server; the engine's user-interface entry runs on a
// thread of its own.
#include "core/application.h"
#include "mahjong/mahjong_game_instance.h"
#include "mahjong/mahjong_natives.h"
#include "model3d/task_3d_view.h"
#include "net/network_task.h"
#include "platform/ui/run_window_server.h"
#include "script/script_start_hooks.h"
#include "script/script_task.h"
#include "sound/movie_natives.h"
#include "sound/sound_layer.h"
#include "task/engine_task_manager.h"
#include "task/input_task.h"
#include "task/name_entry_dialog.h"
#include "task/task_factory.h"
#include "tools/debug_tools.h"
#include "tools/settings_sheet_dialog.h"
#include "uiscript/fe_script_task.h"

namespace {

// The core reaches the layers above it only through what is registered here:
// the task classes, the sound device, the task manager the game loop builds, the entries
// through which the start-up stages create and run the start script, and the player's dialogs.
void RegisterEngineLayers() {
  RegisterTaskSystemTypes(EngineTaskFactory());
  qn::RegisterScriptTaskTypes(EngineTaskFactory());
  qn::RegisterSoundLayer(EngineTaskFactory());
  qn::RegisterNetworkTaskType(EngineTaskFactory());
  qn::RegisterFEScriptTaskType(EngineTaskFactory());
  Register3DViewTaskType(EngineTaskFactory());
  qn::RegisterMovieNatives();
  qn::InstallEngineTaskManager();
  qn::RegisterStartScriptHooks();
  // The mahjong game is built, and its generator seeded from the start
  // time, before the first script runs; its natives go into the table.
  qn::ProcessMahjongGame();
  qn::RegisterMahjongNatives();
  // The name a script asks the player for, which the input task shows.
  qn::SetNameEntryDialog(qn::AskNameEntry);
  // The settings sheet and the information dialogs the menu opens.
  qn::RegisterSettingsDialogs();
  // The authors' debug tools, which scripts make as tasks.
  qn::RegisterDebugToolTaskTypes(EngineTaskFactory());
}

}  // namespace

int main() {
  RegisterEngineLayers();
  return pf::RunWindowServer(WinMain);
}
