// What the task system takes from the layers around it: the screen front end
// and the settings. Both come in through small interfaces handed to the task
// manager at construction, so the tree runs against the real screen and
// settings object in the engine and against fakes in tests.
#pragma once

#include <cstdint>

class qnScreen;        // the screen front end (graphics)
class qnPlaneManager;  // the screen's plane list (graphics)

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
};

// The settings that tasks read, and the flag by which whoever changes them
// asks for the once-per-frame broadcast of message 18.
class qnTaskSettings {
 public:
  virtual ~qnTaskSettings() = default;
  // Returns the settings-changed flag and clears it in one step.
  virtual bool TakeSettingsChanged() = 0;
  // EFFECT/speed.
  virtual int32_t EffectSpeed() const = 0;
};
