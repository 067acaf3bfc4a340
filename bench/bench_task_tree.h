// The screen and settings a benchmark's task manager runs against.
#pragma once

#include "task/task_host.h"

namespace qvrbench {

// A screen with a plane manager token (never dereferenced), so the manager
// builds its tree.
class BenchScreen : public qnTaskScreenPort {
 public:
  qnScreen* GetScreen() override { return nullptr; }
  qnPlaneManager* GetPlaneManager() override { return reinterpret_cast<qnPlaneManager*>(&token_); }
  qnWindowHandle GetWindow() override { return nullptr; }

 private:
  int token_ = 0;
};

class BenchSettings : public qnTaskSettings {
 public:
  bool TakeSettingsChanged() override { return false; }
  int32_t EffectSpeed() const override { return 0; }
};

}  // namespace qvrbench
