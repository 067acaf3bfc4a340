// What the task system takes from the layers around it: the screen front end
// and the settings. Both come in through small interfaces handed to the task
// manager at construction, so the tree runs against the real screen and
// settings object in the engine and against fakes in tests.
#pragma once

#include <cstdint>

class qnScreen;        // the screen front end (graphics)
class qnPlaneManager;  // the screen's plane list (graphics)
class qnInputScreen;   // what the input task needs of the screen (task/input_screen.h)
struct qnSettings;     // the settings record (core/settings.h)

// The main window, opaque to the task system: tasks only pass it on to the
// dialogs and services that own windows.
using qnWindowHandle = void*;

// The screen as the task manager sees it. The manager owns it and destroys it
// after the tree.
class qnTaskScreenPort {
 public:
  virtual ~qnTaskScreenPort() = default;
  // The screen handed to the tasks that draw; may be null where a test runs
  // the tree without one.
  virtual qnScreen* GetScreen() = 0;
  // Null when the screen has no Direct3D path; the manager builds no tree then.
  virtual qnPlaneManager* GetPlaneManager() = 0;
  // The window the screen draws into (the wallpaper task takes it from here).
  virtual qnWindowHandle GetWindow() = 0;
  // The cursor and the logical/client conversion for the input task; null
  // where the screen offers none (the input task then converts 1:1).
  virtual qnInputScreen* GetInputScreen() { return nullptr; }
};

// The settings that tasks read, and the flag by which whoever changes them
// asks for the once-per-frame broadcast of message 18.
class qnTaskSettings {
 public:
  virtual ~qnTaskSettings() = default;
  // Returns the settings-changed flag and clears it in one step; values
  // derived from the settings (the effective volumes) are made current first.
  virtual bool TakeSettingsChanged() = 0;
  // EFFECT/speed.
  virtual int32_t EffectSpeed() const = 0;
  // EFFECT/auto_c: scripts may move the pointer.
  virtual int32_t AutoPointerMove() const { return 0; }
  // EFFECT/auto_cd and EFFECT/auto_cds: hide the cursor after that many
  // seconds without movement.
  virtual int32_t AutoHideCursor() const { return 0; }
  virtual int32_t AutoHideSeconds() const { return 0; }
  // The whole settings record, for tasks that take several values from it
  // (the font settings, for instance); null where none is loaded.
  virtual const qnSettings* Values() const { return nullptr; }
  // ETC/picture: the folder the next wallpaper copy is offered in (a CP932
  // engine path). Called on the game thread; nothing where none is loaded.
  virtual void StorePicturesFolder(const char* /*folder*/) {}
};
