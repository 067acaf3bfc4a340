// The process shell: the engine's user-interface entry. It makes the
// process-wide services, loads the settings, runs the boot checks, builds the
// main window, starts the start-up stages, runs the message loop and tears
// everything down in a fixed order. The application block ties the long-lived
// objects of a running game together.
#pragma once

#include <cstdint>
#include <memory>

#include "core/app_window.h"
#include "core/game_loop.h"
#include "core/game_screen.h"
#include "core/game_task_manager.h"
#include "core/sound_device.h"
#include "platform/os/named_objects.h"
#include "platform/ui/ui_types.h"

// An object of another part owned by the application block, released through
// the deleter its maker gave.
using qnOwnedObject = std::unique_ptr<void, void (*)(void*)>;

namespace qn {
// The empty slot of an owned object.
inline qnOwnedObject NoObject() {
  return qnOwnedObject(nullptr, [](void*) {});
}
}  // namespace qn

struct qnApplication {
  qnAppWindow* main_window = nullptr;  // owned
  qnGameLoop* game_loop = nullptr;     // owned
  qnOwnedObject display_mode = qn::NoObject();
  qnSoundDevice* sound_device = nullptr;      // owned
  qnGameTaskManager* task_manager = nullptr;  // borrowed from the game loop
  qnGameScreen* screen = nullptr;             // borrowed from the task manager
  qnInputDevices* input_devices = nullptr;    // borrowed from the main window
  std::unique_ptr<pf::NamedMutex> instance_mutex;
  qnWndMenu* menu = nullptr;  // owned
  qnOwnedObject ime_state = qn::NoObject();
  int32_t forced_full_screen = 0;
  uint32_t start_script_task_id = 0;
  void* variable_block = nullptr;  // a shared buffer: one reference held
  pf::WindowMessage debugger_message_id = pf::WM_NULL;
  qnOwnedObject breakpoint_list = qn::NoObject();  // a qnBreakpointList, made on first use
  qnOwnedObject debugger_link = qn::NoObject();    // the channel and the records sent to the debugger
  int32_t display_switch_pending = 0;
  pf::HWND debug_dialog = 0;
  uintptr_t camouflage_icon = 0;
  std::unique_ptr<pf::NamedEvent> settings_event;
  int32_t camouflage_active = 0;
  // A minimise came and its restore has not: the next restore is the way
  // back from it, any other the way back from an enlarged window.
  int32_t minimised = 0;
  uintptr_t large_icon = 0;
  int32_t engine_started = 0;  // stage 1036 finished: game loop, tree and archives exist
  int32_t running = 0;         // stage 1038 ran
};

// The one application block of the process.
qnApplication& TheApplication();

namespace qn {
// The window's icon (an icon.h handle): the one the game names (APP/icon,
// number APP/iconno, read from the game folder only), else the program's own.
uintptr_t LoadGameIcon();
}  // namespace qn

// Holds the engine lock for a scope when the game loop exists (nothing to
// guard against otherwise).
class qnEngineLockHold {
 public:
  explicit qnEngineLockHold(const qnApplication& app) : loop_(app.game_loop) {
    if (loop_) loop_->Lock();
  }
  ~qnEngineLockHold() {
    if (loop_) loop_->Unlock();
  }
  qnEngineLockHold(const qnEngineLockHold&) = delete;
  qnEngineLockHold& operator=(const qnEngineLockHold&) = delete;

 private:
  qnGameLoop* loop_;
};

// Runs start-up, the message loop and shut-down on the calling thread (the
// user-interface thread) in the current folder, the game folder. Returns the
// message loop's exit code, or 0 when the boot checks fail.
int WinMain();

// Registers "QVR_DEBUG_MESSAGE" when the settings name a debugger window:
// 1 when registered, else 0 (and the id cleared).
int RegisterDebuggerMessages();
// Releases the block's owned objects and the settings object in shut-down
// order: game loop, instance mutex, display mode, sound device, variable
// block, IME state, settings. Each field is cleared.
void ReleaseApplicationObjects();
// Run when the settings event is signalled: re-applies the settings under the
// engine lock (cursor, buttons, the screen-mode choice, the settings-changed
// flag). Nothing happens before the game loop and its task manager exist,
// since there is nothing to apply them to.
void ApplySettingsChange(void* application);
// Makes the settings' current client size (cur_width, cur_height) the
// window's real client area. The screen scales the pointer between the window
// and the logical screen by it, and the picture fills that area; without a
// player's setup.xml the settings only know the logical size, which differs
// from the window whenever the game's screen is not the window's size.
// Nothing changes when the window has no usable client area.
void StoreClientSize(pf::HWND window);
// The cursor of the settings: the game's own cursor picture, shown, when the
// settings ask for it and name one; the system cursor otherwise.
void ApplyCursorSettings(qnGameScreen* screen);
